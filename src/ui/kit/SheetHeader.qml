import QtQuick
import QtQuick.Layouts
import Orvu

// The head of a sheet: accent kicker and title, and a "Close" button at the top trailing edge that
// calls `dismiss`.
RowLayout {
    id: root

    property string kicker
    property string title
    property var dismiss: null
    // The "Close" button; a sheet the person may not close leaves it out.
    property bool showsClose: true

    spacing: Units.smallSpacing

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 5

        KitText {
            objectName: "sheetHeader.kicker"
            Layout.fillWidth: true
            text: root.kicker
            textStyle: Units.sheetKicker
            color: OrvuPalette.accentForeground
        }
        KitText {
            objectName: "sheetHeader.title"
            Layout.fillWidth: true
            text: root.title
            textStyle: Units.sheetTitle
            wrapMode: Text.Wrap
        }
    }

    StyledButton {
        objectName: "sheet.close"
        Layout.alignment: Qt.AlignTop
        visible: root.showsClose
        buttonStyle: "secondary"
        text: qsTr("Close")
        onClicked: {
            const dismiss = root.dismiss // a function, or null
            if (typeof dismiss === "function")
                dismiss()
        }
    }
}
