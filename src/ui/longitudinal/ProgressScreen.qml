import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The Progress section: only what was really done in this workspace — six counters, the
// readiness of every report with a way to its analysis, and the recent measurements.
ColumnLayout {
    id: root

    readonly property bool hasReports: AppModel.reports.count > 0
    readonly property bool hasMeasurements: AppModel.measurements.count > 0

    objectName: "screen.progress"
    spacing: 24

    PageHeader {
        Layout.fillWidth: true
        kicker: "REAL ACTIVITY ONLY"
        title: "Proof over promises."
        description: "Orvu shows only work completed in this workspace. There are no sample streaks, invented trends, or mystery scores."
    }

    // Adaptive columns of at least 165 sharing the width.
    GridLayout {
        id: grid
        objectName: "progress.metrics"
        Layout.fillWidth: true
        columns: Math.max(1, Math.floor((width + columnSpacing) / (165 + columnSpacing)))
        columnSpacing: 12
        rowSpacing: 12

        RealMetric {
            objectName: "progress.metric.reports"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 165
            value: ViewRules.countNumber(AppModel.reports.count)
            label: "REPORTS"
            detail: "Encrypted originals on this computer"
        }
        RealMetric {
            objectName: "progress.metric.measurements"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 165
            value: ViewRules.countNumber(AppModel.measurements.count)
            label: "MEASUREMENTS"
            detail: "Values entered by the user"
        }
        RealMetric {
            objectName: "progress.metric.scans"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 165
            value: ViewRules.countNumber(AppModel.scannedCount)
            label: "OCR SCANS"
            detail: "Private page-linked previews"
        }
        RealMetric {
            objectName: "progress.metric.analyses"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 165
            value: ViewRules.countNumber(AppModel.analyzedCount)
            label: "ANALYSES"
            detail: "Structured AI results returned"
        }
        RealMetric {
            objectName: "progress.metric.reviewed"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 165
            value: ViewRules.countNumber(AppModel.verifiedCount)
            label: "USER REVIEWED"
            detail: "Reports compared against their originals"
        }
        RealMetric {
            objectName: "progress.metric.actions"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 165
            value: ViewRules.countNumber(AppModel.completedActionIDs.length)
            label: "ACTIONS"
            detail: "Marked complete by you"
        }
    }

    EmptyState {
        objectName: "progress.empty"
        Layout.fillWidth: true
        visible: !root.hasReports && !root.hasMeasurements
        title: "Nothing to measure yet."
        detail: "Your real activity appears here after you add a report or measurement."
        buttonTitle: "Add measurement"
        action: () => AppModel.showingQuickEntry = true
    }

    GlassCard {
        objectName: "progress.readiness"
        Layout.fillWidth: true
        visible: root.hasReports
        padding: 20

        ColumnLayout {
            spacing: 15

            SectionLabel {
                Layout.fillWidth: true
                title: "Report readiness"
                detail: "LOCAL VAULT"
            }
            // Rows are made as they come into the page's view and reused as it scrolls.
            ViewportList {
                objectName: "progress.reports"
                Layout.fillWidth: true
                spacing: 15
                model: root.hasReports ? AppModel.reports : null
                delegate: Item {
                    id: row

                    required property var model
                    required property int index

                    readonly property string name: "progress.report." + index

                    // Nameless while it waits in the list's pool.
                    objectName: visible && index >= 0 ? name : ""
                    width: ListView.view.width
                    implicitHeight: rowContent.implicitHeight + 10
                    ListView.onPooled: visible = false
                    ListView.onReused: visible = true

                    RowLayout {
                        id: rowContent

                        y: 5
                        width: parent.width
                        spacing: 11

                        Rectangle {
                            objectName: row.name + ".dot"
                            implicitWidth: 7
                            implicitHeight: 7
                            radius: 3.5
                            color: row.model.isReviewed ? OrvuPalette.accentForeground : ViewRules.withAlpha(Theme.secondaryText, 0.35)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            KitText {
                                objectName: row.name + ".title"
                                Layout.fillWidth: true
                                text: RecordsRules.displayName(row.model.fileName)
                                size: 11
                                weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            KitText {
                                objectName: row.name + ".status"
                                Layout.fillWidth: true
                                text: LongitudinalRules.readinessStatus(row.model.status, row.model.isReviewed)
                                size: 11
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                            }
                        }
                        StyledButton {
                            objectName: row.name + ".open"
                            text: LongitudinalRules.readinessButton(row.model.hasShownAnalysis)
                            onClicked: {
                                if (row.model.hasShownAnalysis)
                                    AppModel.viewInsights(row.model.id)
                                else
                                    AppModel.selection = AppModel.Section.Records
                            }
                        }
                    }
                }
            }
        }
    }

    RecentMeasurementsCard {
        Layout.fillWidth: true
        visible: root.hasMeasurements
    }
}
