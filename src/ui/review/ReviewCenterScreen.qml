import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The Review section: one inbox of everything that needs a person before the record can be
// trusted, under three counts. The coordinator decides the entries, their order and what each
// button does; the screen shows them as delivered.
ColumnLayout {
    id: root

    objectName: "screen.review"
    spacing: 24

    ReviewSummary {
        id: summary
    }

    PageHeader {
        Layout.fillWidth: true
        kicker: "HUMAN-IN-THE-LOOP WORKSPACE"
        title: "Review what matters."
        description: "One inbox for failed processing, source verification, and unfinished setup. "
                     + "Orvu never treats an AI extraction as trusted history until a person checks it."
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ReviewSummaryCard {
            objectName: "review.blocked"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            value: ViewRules.countNumber(summary.blockingCount)
            label: "Blocked"
            detail: "Processing or vault issues"
        }
        ReviewSummaryCard {
            objectName: "review.verify"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            // Values, as its detail says, in the verify items below.
            value: ViewRules.countNumber(summary.verifyValueCount)
            label: "Verify"
            detail: LongitudinalRules.verifyDetail(summary.verifyCount)
        }
        ReviewSummaryCard {
            objectName: "review.reviewed"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            // Reports, values and data sheets checked against their originals, as its detail says.
            value: ViewRules.countNumber(summary.reviewedCount)
            label: "Reviewed"
            detail: summary.reviewedDetail
        }
    }

    GlassCard {
        objectName: "review.empty"
        Layout.fillWidth: true
        visible: AppModel.reviewItems.count === 0
        padding: 20

        RowLayout {
            spacing: 18

            Rectangle {
                implicitWidth: 46
                implicitHeight: 46
                radius: 23
                color: OrvuPalette.accentFill
                Symbol {
                    anchors.centerIn: parent
                    name: "checkmark"
                    size: 18
                    color: OrvuPalette.onAccent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                KitText {
                    objectName: "review.empty.title"
                    Layout.fillWidth: true
                    text: "Your review inbox is clear."
                    size: 17
                    weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: "review.empty.detail"
                    Layout.fillWidth: true
                    text: "New reports, imported rows, and provider analyses will return here whenever human review is needed."
                    size: 11
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            StyledButton {
                objectName: "review.addRecord"
                text: "Add health record"
                onClicked: AppModel.showingAddReport = true
            }
        }
    }

    // Rows are made as they come into the page's view and reused as it scrolls.
    ViewportList {
        objectName: "review.inbox"
        Layout.fillWidth: true
        visible: AppModel.reviewItems.count > 0
        spacing: 11
        model: AppModel.reviewItems
        delegate: ReviewItemRow {
            width: ListView.view.width
            // Nameless while it waits in the list's pool.
            objectName: visible && index >= 0 ? name : ""
            ListView.onPooled: visible = false
            ListView.onReused: visible = true
        }
    }
}
