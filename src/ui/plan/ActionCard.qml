import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// One suggested action of the plan (a row of PlanActions.actions): its priority badge, category,
// text, reason and safety note, the button that marks it complete or takes the mark back, and
// under a divider the public pages it can be checked against. The badge colour, the struck-through
// text and the button all follow the row's isComplete.
GlassCard {
    id: root

    // The action's key (what toggleAction takes) and its fields.
    property string actionID
    property int priority
    property string category
    property string action
    property string why
    property string safetyNote
    property bool isComplete
    // The prefix of the card's object names ("plan.action1").
    property string name: "plan.action"

    objectName: name
    padding: 18

    ColumnLayout {
        spacing: 13

        RowLayout {
            Layout.fillWidth: true
            spacing: 15

            Rectangle {
                objectName: root.name + ".badge"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 34
                implicitHeight: 34
                radius: 10
                color: root.isComplete ? OrvuPalette.ink : OrvuPalette.accentFill

                KitText {
                    objectName: root.name + ".priority"
                    anchors.centerIn: parent
                    text: AnalysisViewRules.priorityBadge(root.priority)
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    color: root.isComplete ? "white" : OrvuPalette.onAccent
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6

                KitText {
                    objectName: root.name + ".category"
                    Layout.fillWidth: true
                    text: root.category.toUpperCase()
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    tracking: 0.75
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: root.name + ".text"
                    Layout.fillWidth: true
                    text: root.action
                    size: 14
                    weight: Font.DemiBold
                    font.strikeout: root.isComplete
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: root.name + ".why"
                    Layout.fillWidth: true
                    text: root.why
                    size: 11
                    color: Theme.secondaryText
                    extraLineSpacing: 3
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: root.name + ".safety"
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    visible: root.safetyNote.length > 0
                    text: "Safety: " + root.safetyNote
                    size: 11
                    weight: Font.Medium
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }

            StyledButton {
                objectName: root.name + ".complete"
                Layout.alignment: Qt.AlignTop
                buttonStyle: root.isComplete ? "secondary" : "primary"
                text: root.isComplete ? "Complete" : "Mark complete"
                onClicked: AppModel.toggleAction(root.actionID)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: ViewRules.withAlpha(Theme.primaryText, 0.12)
            opacity: 0.55
        }

        EvidenceSourcesView {
            Layout.fillWidth: true
            actionID: root.actionID
            name: root.name + ".evidence"
        }
    }
}
