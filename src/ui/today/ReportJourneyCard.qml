import QtQuick
import QtQuick.Layouts
import Orvu

// The four-step loop for the newest report (import, local scan, optional AI, verification): the
// steps done and the ones to do next. Without a report the first step is the one to do.
// `report` is the page's ReportDetail of the newest report (not existing without one).
GlassCard {
    id: root

    required property ReportDetail report

    readonly property bool hasReport: report.exists
    readonly property bool scanned: report.hasLocalScan
    readonly property bool analysed: report.hasAnalysis
    readonly property bool verified: report.isReviewed

    // The rules read the four facts above, so bindings that call these follow them.
    function stepComplete(step: int): bool {
        return TodayRules.journeyStepComplete(step, hasReport, scanned, analysed, verified)
    }
    function stepActive(step: int): bool {
        return TodayRules.journeyStepActive(step, hasReport, scanned, analysed, verified)
    }
    function connectorComplete(connector: int): bool {
        return TodayRules.journeyConnectorComplete(connector, hasReport, scanned, analysed, verified)
    }

    objectName: "journey"

    ColumnLayout {
        spacing: 22

        SectionLabel {
            Layout.fillWidth: true
            title: "The Orvu loop"
            detail: "UNDERSTAND FIRST \u00B7 RECOMMEND SECOND"
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            JourneyStep {
                objectName: "journey.step0"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                number: "1"
                title: "Import"
                detail: "Encrypt the original record."
                complete: root.stepComplete(0)
                active: root.stepActive(0)
            }
            JourneyConnector {
                objectName: "journey.connector0"
                complete: root.connectorComplete(0)
            }
            JourneyStep {
                objectName: "journey.step1"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                number: "2"
                title: "Scan"
                detail: "Create a private OCR preview."
                complete: root.stepComplete(1)
                active: root.stepActive(1)
            }
            JourneyConnector {
                objectName: "journey.connector1"
                complete: root.connectorComplete(1)
            }
            JourneyStep {
                objectName: "journey.step2"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                number: "3"
                title: "AI optional"
                detail: "Choose a model when ready."
                complete: root.stepComplete(2)
                active: root.stepActive(2)
            }
            JourneyConnector {
                objectName: "journey.connector2"
                complete: root.connectorComplete(2)
            }
            JourneyStep {
                objectName: "journey.step3"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                number: "4"
                title: "Verify"
                detail: "Compare values with the original."
                complete: root.stepComplete(3)
                active: root.stepActive(3)
            }
        }
    }
}
