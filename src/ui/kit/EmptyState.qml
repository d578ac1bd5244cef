import QtQuick
import QtQuick.Layouts
import Orvu

// What a screen shows instead of its content when there is nothing to show: a card with a
// headline, an explanation at most 520 wide and one primary action, centred in at least 230.
GlassCard {
    id: root

    property string title
    property string detail
    property string buttonTitle
    property var action: null

    padding: Units.cardPadding

    Item {
        implicitWidth: column.implicitWidth
        implicitHeight: Math.max(230, column.implicitHeight)

        ColumnLayout {
            id: column
            anchors.centerIn: parent
            width: parent.width
            spacing: 13

            KitText {
                objectName: "emptyState.title"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                text: root.title
                textStyle: Units.sheetTitle
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "emptyState.detail"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 520
                text: root.detail
                textStyle: Units.body
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            StyledButton {
                objectName: "emptyState.action"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                buttonStyle: "primary"
                text: root.buttonTitle
                onClicked: {
                    const action = root.action // a function, or null
                    if (typeof action === "function")
                        action()
                }
            }
        }
    }
}
