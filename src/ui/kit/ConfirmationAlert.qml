import QtQuick
import QtQuick.Layouts
import Orvu

// A modal question with two answers: "Cancel" and a confirming button (`confirmTitle`, drawn as
// destructive when `destructive`). Escape and closing answer "Cancel"; `confirmed` fires only for
// the confirming button, once. Build it fresh for each question and destroy it once closed.
Sheet {
    id: root

    property string title
    property string message
    property string confirmTitle: "OK"
    property bool destructive: false

    signal confirmed()

    sheetWidth: 440

    ColumnLayout {
        spacing: 12

        KitText {
            objectName: "alert.title"
            Layout.fillWidth: true
            text: root.title
            size: 17
            weight: Font.DemiBold
            tracking: -0.3
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "alert.message"
            Layout.fillWidth: true
            text: root.message
            size: 12
            color: Theme.secondaryText
            extraLineSpacing: 3
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 10

            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "alert.cancel"
                buttonStyle: "secondary"
                text: "Cancel"
                focus: true
                onClicked: root.close()
            }
            StyledButton {
                objectName: "alert.confirm"
                buttonStyle: root.destructive ? "danger" : "primary"
                text: root.confirmTitle
                onClicked: {
                    root.close()
                    root.confirmed()
                }
            }
        }
    }
}
