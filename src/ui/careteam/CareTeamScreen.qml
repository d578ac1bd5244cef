import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The Care team section: the one way health data leaves for a clinician — copying the summary
// of the selected report's reviewed analysis, which the coordinator clears from the clipboard
// after a minute — and the sharing boundary.
ColumnLayout {
    id: root

    // The selected report's shown analysis was compared with the original.
    readonly property bool summaryReviewed: AppModel.selectedReport !== null && AppModel.selectedReport.isReviewed === true

    objectName: "screen.careTeam"
    spacing: 24

    PageHeader {
        Layout.fillWidth: true
        kicker: "CARE TEAM"
        title: "Bring a clearer summary."
        description: "Orvu does not invite, sync, or silently share with anyone. You choose what leaves this computer."
    }

    GlassCard {
        objectName: "careTeam.summaryCard"
        Layout.fillWidth: true
        padding: 20

        ColumnLayout {
            spacing: 16

            KitText {
                objectName: "careTeam.kicker"
                text: "CLINICIAN-READY SUMMARY"
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.9
                color: OrvuPalette.accentForeground
            }
            KitText {
                objectName: "careTeam.title"
                Layout.fillWidth: true
                text: LongitudinalRules.careTeamTitle(root.summaryReviewed)
                size: 22
                weight: Font.DemiBold
                tracking: -0.7
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "careTeam.explanation"
                Layout.fillWidth: true
                Layout.maximumWidth: 660
                text: LongitudinalRules.careTeamExplanation(root.summaryReviewed)
                size: 11
                extraLineSpacing: 3
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.topMargin: 5
                spacing: 10
                StyledButton {
                    objectName: "careTeam.copy"
                    buttonStyle: "primary"
                    text: "Copy clinician-ready summary"
                    enabled: root.summaryReviewed
                    onClicked: AppModel.copyClinicianSummary()
                }
                StyledButton {
                    objectName: "careTeam.viewOriginal"
                    visible: AppModel.selectedReport !== null
                    text: "View original"
                    onClicked: AppModel.previewReport(AppModel.selectedReport.id)
                }
            }
        }
    }

    GlassCard {
        objectName: "careTeam.boundary"
        Layout.fillWidth: true
        padding: 20

        ColumnLayout {
            spacing: 12
            SectionLabel {
                Layout.fillWidth: true
                title: "Sharing boundary"
                detail: "PRIVATE BY DEFAULT"
            }
            SummaryBullet {
                Layout.fillWidth: true
                blue: true
                text: "No clinician account, family access, cloud sync, or background sharing is enabled."
            }
            SummaryBullet {
                Layout.fillWidth: true
                text: "Copying a summary is explicit. Orvu clears unchanged summary text from the system clipboard after 60 seconds."
            }
            SummaryBullet {
                Layout.fillWidth: true
                text: "Production sharing must be consent-based, time-limited, revocable, selected-record only, and recorded in an access log."
            }
        }
    }
}
