pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The Trends section: the report intelligence page. It shows the coordinator's selected report
// through the analysis that report shows, with the panels in which the user reads and verifies
// it; before any analysis, the values its on-device extraction found and a trend preview of the
// dated candidates of every report (none when the report has no report date: its values are in
// no trend); with nothing to show, an empty state. Every value the report's extraction found is
// listed on the page, with its page and source text. The chosen local marker is the page's only
// state and starts empty each time the section is shown.
ColumnLayout {
    id: root

    // The shown report and its shown analysis, for every panel of the analysis layout.
    readonly property ReportDetail detail: shown
    // The local extraction's points, their marker names and the chosen marker's series.
    readonly property HistorySeries local: localPoints
    readonly property string layout: TrendsRules.pageLayout(shown.hasAnalysis, localPoints.points.count > 0,
                                                            shownValues.count > 0)
    // The shown report's own values have no report date: no trend shows them.
    readonly property bool undated: shownValues.scanned && !shownValues.dated && shownValues.count > 0
    // The marker chosen in the local trend preview.
    property string localMarkerName: ""
    // The marker the preview opens on: that of the shown report's first value marked for review,
    // which the page lists first (its ring on the chart is the report's own), else the report's
    // first marker not marked for review.
    readonly property string firstLocalMarker: {
        const marked = localPoints.firstMarkedMarkerOf(shownValues.resolvedReportId)
        return marked !== "" ? marked : localPoints.defaultMarkerOf(shownValues.resolvedReportId)
    }

    objectName: "screen.trends"
    spacing: Units.screenSpacing

    ReportDetail {
        id: shown
    }
    // The values the shown report's local extraction found.
    LocalValueList {
        id: shownValues
        markedFirst: true
    }
    // A property rather than a child: Qt 6.4's tools do not see this type as a QObject.
    readonly property HistorySeries localPoints: HistorySeries {
        source: "ocr"
        markerName: root.localMarkerName
        // A chosen marker that is no longer found gives way to the first one.
        onMarkersChanged: if (root.layout === "localPreview")
                              root.localMarkerName = TrendsRules.keptMarker(root.localMarkerName, markers, false,
                                                                            root.firstLocalMarker)
    }

    // Only the layout shown is built; another is built when the page turns to it. Of the analysis
    // layout, the panels below the window's first screen are built over the frames after the
    // page's first (they are ready long before the page can be scrolled to them).
    ComponentHost {
        Layout.fillWidth: true
        active: root.layout === "analysis"
        visible: active
        sourceComponent: analysisLayout
    }
    ComponentHost {
        Layout.fillWidth: true
        active: root.layout === "localPreview"
        visible: active
        sourceComponent: localPreviewLayout
    }
    ComponentHost {
        Layout.fillWidth: true
        active: root.layout === "empty"
        visible: active
        sourceComponent: emptyLayout
    }

    // --- the analysis layout ------------------------------------------------------------------
    Component {
        id: analysisLayout
        ColumnLayout {
            objectName: "trends.analysis"
            spacing: Units.screenSpacing

            PageHeader {
                Layout.fillWidth: true
                kicker: "REPORT INTELLIGENCE"
                title: "See the facts clearly."
                description: "A source-linked snapshot of the report. No invented history, no hidden medical score."
            }
            ComponentHost {
                Layout.fillWidth: true
                active: AppModel.analyzedCount >= 2
                visible: active
                sourceComponent: ReportPicker {}
            }
            AnalysisProviderBar {
                Layout.fillWidth: true
                detail: root.detail
            }
            ComponentHost {
                Layout.fillWidth: true
                active: root.detail.analysisProviders.length >= 2
                visible: active
                sourceComponent: ProviderComparisonPanel {
                    detail: root.detail
                }
            }
            AnalysisExportBar {
                Layout.fillWidth: true
                detail: root.detail
            }
            UrgencyBanner {
                Layout.fillWidth: true
                detail: root.detail
            }
            ComponentHost {
                Layout.fillWidth: true
                asynchronous: true
                sourceComponent: VerificationPanel {
                    detail: root.detail
                }
            }
            ComponentHost {
                Layout.fillWidth: true
                asynchronous: true
                sourceComponent: AnalysisSummaryPanel {
                    detail: root.detail
                }
            }

            // The range map takes the width the systems panel (340 wide) leaves.
            ComponentHost {
                Layout.fillWidth: true
                asynchronous: true
                sourceComponent: RowLayout {
                    spacing: 14

                    MarkerRangeMap {
                        objectName: "trends.rangeMap"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        detail: root.detail
                    }
                    SystemsPanel {
                        objectName: "trends.systems"
                        Layout.preferredWidth: 340
                        Layout.alignment: Qt.AlignTop
                        detail: root.detail
                    }
                }
            }

            ComponentHost {
                Layout.fillWidth: true
                asynchronous: true
                sourceComponent: MarkerTable {
                    objectName: "trends.markerTable"
                    detail: root.detail
                }
            }

            // The values the report's own local extraction found, beside the analysis.
            ComponentHost {
                Layout.fillWidth: true
                active: shownValues.count > 0
                visible: active
                asynchronous: true
                sourceComponent: LocalValuesPanel {
                    values: shownValues
                }
            }

            // The questions take the width the provenance panel (390 wide) leaves.
            ComponentHost {
                Layout.fillWidth: true
                asynchronous: true
                sourceComponent: RowLayout {
                    spacing: 14

                    QuestionsPanel {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        questions: root.detail.doctorQuestions
                    }
                    ProvenancePanel {
                        Layout.preferredWidth: 390
                        Layout.alignment: Qt.AlignTop
                        detail: root.detail
                    }
                }
            }
        }
    }

    // --- the local trend preview --------------------------------------------------------------
    Component {
        id: localPreviewLayout
        ColumnLayout {
            objectName: "trends.localPreview"
            spacing: Units.screenSpacing

            PageHeader {
                objectName: "trends.localHeader"
                Layout.fillWidth: true
                kicker: root.undated ? "LOCAL EXTRACTION · NO REPORT DATE" : "LOCAL TREND PREVIEW"
                title: root.undated ? "Every value keeps its source." : "Biomarkers appear before AI."
                description: root.undated
                             ? "Orvu read these values on this computer. Without a report date they stay out of "
                               + "History and trends; compare each with the original."
                             : "Orvu extracted numeric candidates locally from Records. Connect an AI only when you "
                               + "want explanation and a structured medical analysis."
            }
            // Values marked for review come first: they wait for the person's check.
            LocalValuesPanel {
                objectName: "trends.localValues"
                Layout.fillWidth: true
                visible: shownValues.marked > 0
                values: shownValues
            }
            RowLayout {
                id: localControls
                Layout.fillWidth: true
                visible: !root.undated && root.localPoints.points.count > 0
                spacing: 12
                // Shown (built): an empty choice becomes the report's first clean marker.
                Component.onCompleted: root.localMarkerName = TrendsRules.keptMarker(root.localMarkerName,
                                                                                     root.localPoints.markers, true,
                                                                                     root.firstLocalMarker)

                MenuPicker {
                    objectName: "trends.localMarker"
                    Layout.preferredWidth: 300
                    label: "Biomarker"
                    model: Array.from(root.localPoints.markers, name => ({ title: name }))
                    currentIndex: Array.from(root.localPoints.markers).indexOf(root.localMarkerName)
                    onActivated: index => root.localMarkerName = root.localPoints.markers[index]
                }
                Item { Layout.fillWidth: true }
                StyledButton {
                    objectName: "trends.localExcel"
                    text: "Export Excel"
                    // Every local point, of every report; the workbook does not use the title.
                    onClicked: root.localPoints.exportPointsExcel("Orvu Local Biomarkers")
                }
                StyledButton {
                    objectName: "trends.localPNG"
                    text: "Export PNG"
                    enabled: root.localPoints.series.count > 0
                    onClicked: root.localPoints.exportSeriesPNG(TrendsRules.localTrendTitle(root.localMarkerName))
                }
                StyledButton {
                    objectName: "trends.analyze"
                    buttonStyle: "primary"
                    text: "Analyze with AI"
                    onClicked: if (root.detail.exists) AppModel.requestAnalysis(root.detail.id)
                }
            }
            BiomarkerSeriesCard {
                objectName: "trends.localSeries"
                Layout.fillWidth: true
                visible: localControls.visible
                history: root.localPoints
            }
            LocalValuesPanel {
                objectName: "trends.localValues"
                Layout.fillWidth: true
                visible: shownValues.count > 0 && shownValues.marked === 0
                values: shownValues
            }
            // Without a trend, analysis is still one step away.
            StyledButton {
                objectName: "trends.analyzeUndated"
                visible: !localControls.visible
                buttonStyle: "primary"
                text: "Analyze with AI"
                onClicked: if (root.detail.exists) AppModel.requestAnalysis(root.detail.id)
            }
        }
    }

    // --- the empty layout ---------------------------------------------------------------------
    Component {
        id: emptyLayout
        ColumnLayout {
            objectName: "trends.empty"
            spacing: Units.screenSpacing

            PageHeader {
                Layout.fillWidth: true
                kicker: "REPORT INTELLIGENCE"
                title: "Trends appear here."
                description: "Import a report and Orvu will automatically extract local biomarker candidates first. "
                             + "AI analysis remains optional."
            }
            EmptyState {
                objectName: "trends.emptyState"
                Layout.fillWidth: true
                title: "No trend data yet."
                detail: "A report must be imported and locally extracted before Orvu can create a graph. "
                        + "AI is only needed for deeper explanation."
                buttonTitle: AppModel.reportCount > 0 ? "Open reports" : "Add report"
                // Decided again when pressed.
                action: () => {
                    if (AppModel.reportCount > 0)
                        AppModel.selection = AppModel.Section.Records
                    else
                        AppModel.showingAddReport = true
                }
            }
        }
    }
}
