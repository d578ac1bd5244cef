pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The dark card that carries the newest report through its workflow: where it stands, a live
// progress line or its last analysis error, and exactly the buttons that fit its local scan and
// status (local extraction first, then the optional AI analysis, and the original at any time).
// `report` is the page's ReportDetail of that report.
Item {
    id: root

    required property ReportDetail report

    readonly property bool anyExtraction: AppModel.scanningReportID !== null
    readonly property bool extractingThis: anyExtraction && AppModel.scanningReportID === report.id
    readonly property var line: TodayRules.heroLine(extractingThis, report.status, AppModel.scanProgress,
                                                    AppModel.analysisProgress, report.errorMessage)

    function run(key: string) {
        const id = root.report.id
        switch (key) {
        case "scan":
        case "extract":
        case "scanAgain":
            AppModel.scanReport(id, AppModel.Section.History)
            break
        case "trend":
            AppModel.selectedReportID = id
            AppModel.selection = AppModel.Section.History
            break
        case "analyze":
        case "updateAnalysis":
            AppModel.requestAnalysis(id)
            break
        case "cancel":
            AppModel.cancelAnalysis(id)
            break
        case "viewAnalysis":
            AppModel.viewInsights(id)
            break
        case "original":
            AppModel.previewReport(id)
            break
        }
    }

    objectName: "hero"
    implicitHeight: Math.max(260, content.implicitHeight + 60)

    DarkCardBackground {
        anchors.fill: parent
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 30
        spacing: 24

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignLeft | Qt.AlignBottom
            spacing: 0

            KitText {
                objectName: "hero.status"
                text: TodayRules.heroStatus(root.report.status)
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 1.2
                color: Qt.rgba(1, 1, 1, 0.58)
            }
            KitText {
                objectName: "hero.title"
                Layout.fillWidth: true
                Layout.topMargin: 15
                text: RecordsRules.displayName(root.report.fileName)
                size: 28
                weight: Font.DemiBold
                tracking: -1.1
                color: "white"
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            KitText {
                objectName: "hero.source"
                Layout.fillWidth: true
                Layout.topMargin: 9
                text: TodayRules.heroSourceLine(root.report.sourceSummary, root.report.byteCount)
                size: 11
                mono: true
                color: Qt.rgba(1, 1, 1, 0.58)
                wrapMode: Text.Wrap
            }
            RowLayout {
                objectName: "hero.progress"
                Layout.topMargin: 22
                visible: root.line.kind === "progress"
                spacing: 9
                Spinner {
                    Layout.alignment: Qt.AlignVCenter
                    color: "white"
                }
                KitText {
                    objectName: "hero.progressText"
                    Layout.alignment: Qt.AlignVCenter
                    text: root.line.kind === "progress" ? root.line.text : ""
                    size: 11
                    weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.78)
                }
            }
            KitText {
                objectName: "hero.error"
                Layout.fillWidth: true
                Layout.topMargin: 14
                visible: root.line.kind === "error"
                text: root.line.kind === "error" ? root.line.text : ""
                size: 11
                color: Qt.rgba(1, 1, 1, 0.75)
                wrapMode: Text.Wrap
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignRight | Qt.AlignBottom
            spacing: 10

            Repeater {
                model: TodayRules.heroActions(root.report.sourceKind, root.report.status, root.report.hasLocalScan)
                StyledButton {
                    required property var modelData
                    objectName: "hero." + modelData.key
                    Layout.alignment: Qt.AlignRight
                    buttonStyle: modelData.style
                    text: modelData.title
                    enabled: TodayRules.heroActionEnabled(modelData.key, root.anyExtraction)
                    onClicked: root.run(modelData.key)
                }
            }
        }
    }
}
