import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// One inbox entry: its priority badge, title and detail as the coordinator wrote them, and the
// button that hands exactly this entry back to the coordinator. `model` is the entry's row of
// AppModel.reviewItems.
GlassCard {
    id: root

    required property var model
    required property int index

    readonly property string name: "review.item." + index

    objectName: name
    padding: 17

    RowLayout {
        spacing: 15

        Rectangle {
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: OrvuPalette.accentForeground
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            KitText {
                objectName: root.name + ".badge"
                text: LongitudinalRules.priorityBadge(root.model.priority)
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.7
                color: OrvuPalette.accentForeground
            }
            KitText {
                objectName: root.name + ".title"
                Layout.fillWidth: true
                text: root.model.title
                textFormat: Text.PlainText
                size: 13.5
                weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".detail"
                Layout.fillWidth: true
                text: root.model.detail
                textFormat: Text.PlainText
                size: 11
                extraLineSpacing: 2
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        Item {
            implicitWidth: 20
        }
        StyledButton {
            objectName: root.name + ".action"
            buttonStyle: "primary"
            text: root.model.actionTitle
            onClicked: AppModel.perform(root.model.item)
        }
    }
}
