pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// One imported report in the records library: what it is, what was learned from it, what went
// wrong, where it stands (a live badge or its status pill) and the workflow steps that fit its
// state. `model` is the report's row of the coordinator's report list. "Delete" asks the screen
// for the "Delete this report?" question (`deleteRequested`); the screen keeps the question, so it
// survives this card being reused for another row.
GlassCard {
    id: root

    required property var model
    // The screen's open delete question, whichever report it is about.
    property DeleteReportAlert deleteQuestion: null

    // The open question about this card's report, and whether there is one.
    readonly property DeleteReportAlert deleteAlert: deleteQuestion !== null && deleteQuestion.reportID === model.id
                                                     ? deleteQuestion : null
    readonly property bool confirmingDelete: deleteAlert !== null

    signal deleteRequested(id: string)

    readonly property string name: "reportCard." + RecordsRules.displayName(model.fileName)
    readonly property bool underExtraction: AppModel.scanningReportID !== null && AppModel.scanningReportID === model.id
    readonly property string badge: RecordsRules.badge(underExtraction, model.status)
    readonly property string scanErrorLine: RecordsRules.localScanErrorLine(model.hasLocalScan, model.localScanError)

    function perform(key: string) {
        const id = root.model.id
        switch (key) {
        case "original": AppModel.previewReport(id); break
        case "retryScan":
        case "scan":
        case "extractText": AppModel.scanReport(id, AppModel.Section.History); break
        case "ocrTrend": AppModel.showLocalTrend(id); break
        // The report's page lists the values of an extraction without a report date.
        case "values": AppModel.viewInsights(id); break
        case "analyze":
        case "analyzeAgain": AppModel.requestAnalysis(id); break
        case "cancel": AppModel.cancelAnalysis(id); break
        case "insights": AppModel.viewInsights(id); break
        case "delete": root.deleteRequested(id); break
        }
    }

    objectName: name
    padding: 18

    // What the report is, where it stands and its steps in one row; where the card is too narrow
    // for the steps beside at least 300 of text, the steps go on a line of their own below.
    GridLayout {
        id: cardLayout

        // Settled after each layout pass, not inside it: the flip changes the grid's own layout.
        // While the width is not known yet (0), in one row, so a card in a list that fits its
        // steps beside its text is not first made at a height it leaves a turn later.
        property bool stacked: false
        Binding {
            target: cardLayout
            property: "stacked"
            value: cardLayout.width > 0 && cardLayout.width < 300 + status.implicitWidth + actions.implicitWidth + 2 * cardLayout.columnSpacing
            delayed: true
        }

        columns: stacked ? 2 : 3
        columnSpacing: 16
        rowSpacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 6

            KitText {
                objectName: root.name + ".title"
                Layout.fillWidth: true
                text: RecordsRules.displayName(root.model.fileName)
                size: 15
                weight: Font.DemiBold
                tracking: -0.3
                elide: Text.ElideRight
            }
            KitText {
                objectName: root.name + ".meta"
                Layout.fillWidth: true
                text: RecordsRules.metadataLine(root.model.sourceKind, root.model.sourceSummary, root.model.byteCount,
                                                root.model.importedAt)
                size: 11
                mono: true
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".analysis"
                Layout.fillWidth: true
                visible: root.model.hasShownAnalysis
                text: RecordsRules.analysisLine(root.model.analysisProviders.length, root.model.markerCount,
                                                root.model.reviewCount)
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".localScan"
                Layout.fillWidth: true
                visible: root.model.hasLocalScan
                text: RecordsRules.localScanLine(root.model.sourceKind, root.model.localMarkerCount,
                                                 root.model.localOCRPageCount, root.model.localMarkedCount)
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            // Values without a report date are seen here and on the report's page, not in History.
            KitText {
                objectName: root.name + ".undated"
                Layout.fillWidth: true
                visible: text !== ""
                text: RecordsRules.undatedLine(root.model.hasLocalScan, root.model.localScanDated,
                                               root.model.localMarkerCount)
                size: 11
                weight: Font.Medium
                wrapMode: Text.Wrap
            }
            ComponentHost {
                Layout.fillWidth: true
                Layout.topMargin: 4
                active: root.model.hasLocalScan && !root.model.localScanDated && root.model.localMarkerCount > 0
                visible: active
                sourceComponent: ColumnLayout {
                    objectName: root.name + ".valueList"
                    spacing: 8

                    LocalValueList {
                        id: firstValues
                        reportId: root.model.id ?? ""
                        limit: 3
                        markedFirst: true
                    }
                    Repeater {
                        model: firstValues.rows
                        delegate: LocalValueRow {
                            required property int index
                            required property string key
                            objectName: root.name + ".value." + index
                            Layout.fillWidth: true
                            reportId: root.model.id ?? ""
                            valueKey: key
                            reserveMark: firstValues.marked > 0
                        }
                    }
                    KitText {
                        objectName: root.name + ".moreValues"
                        visible: text !== ""
                        text: firstValues.moreText
                        size: 11
                        color: Theme.secondaryText
                    }
                }
            }
            KitText {
                objectName: root.name + ".error"
                Layout.fillWidth: true
                visible: root.model.errorMessage !== null && root.model.errorMessage !== undefined
                text: visible ? root.model.errorMessage : ""
                size: 11
                color: OrvuPalette.urgentForeground
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".localScanError"
                Layout.fillWidth: true
                visible: root.scanErrorLine.length > 0
                text: root.scanErrorLine
                size: 11
                color: OrvuPalette.urgentForeground
                wrapMode: Text.Wrap
            }
        }

        // Where it stands: the live badge or the status pill.
        RowLayout {
            id: status
            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
            spacing: 0

            // Made only while the report is being read or analysed, which few reports ever are at once.
            ComponentHost {
                active: root.badge !== "pill"
                visible: active
                sourceComponent: RowLayout {
                    objectName: root.name + ".liveBadge"
                    spacing: 8
                    Spinner {
                        implicitWidth: 14
                        implicitHeight: 14
                        color: Theme.secondaryText
                    }
                    KitText {
                        objectName: root.name + ".badge"
                        text: RecordsRules.badgeText(root.badge)
                        size: 11
                        weight: Font.DemiBold
                        mono: true
                        tracking: root.badge === "analyzing" ? 0.8 : 0
                        color: Theme.secondaryText
                    }
                }
            }
            StatusPill {
                objectName: root.name + ".pill"
                visible: root.badge === "pill"
                status: root.model.status
                verified: root.model.isReviewed
            }
        }

        RowLayout {
            id: actions
            objectName: root.name + ".actions"
            Layout.columnSpan: cardLayout.stacked ? 2 : 1
            Layout.alignment: Qt.AlignVCenter | (cardLayout.stacked ? Qt.AlignLeft : Qt.AlignRight)
            spacing: 8
            Repeater {
                model: RecordsRules.cardActions(root.model.sourceKind, root.model.status, root.model.hasLocalScan,
                                                root.model.localScanError !== null
                                                && root.model.localScanError !== undefined,
                                                root.model.localMarkerCount, root.model.localScanDated)
                // The action's control, made in the slot's own context (Qt 6.4's Loader refuses
                // components of a file whose components are bound).
                delegate: Item {
                    id: slot
                    required property var modelData
                    implicitWidth: childrenRect.width
                    implicitHeight: childrenRect.height
                    Component.onCompleted: (modelData.style === "menu" ? engineMenu : actionButton).createObject(slot)
                    Component {
                        id: actionButton
                        StyledButton {
                            objectName: root.name + "." + slot.modelData.key
                            buttonStyle: slot.modelData.style
                            text: slot.modelData.title
                            enabled: RecordsRules.actionEnabled(slot.modelData.key, AppModel.scanningReportID !== null)
                            onClicked: root.perform(slot.modelData.key)
                        }
                    }
                    Component {
                        id: engineMenu
                        OCRModeMenu {
                            objectName: root.name + ".ocrEngine"
                            compact: true
                        }
                    }
                }
            }
        }
    }
}
