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

    spacing: 8

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 5

        KitText {
            objectName: "sheetHeader.kicker"
            Layout.fillWidth: true
            text: root.kicker
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 1
            color: OrvuPalette.accentForeground
        }
        KitText {
            objectName: "sheetHeader.title"
            Layout.fillWidth: true
            text: root.title
            size: 24
            weight: Font.DemiBold
            tracking: -0.8
            wrapMode: Text.Wrap
        }
    }

    StyledButton {
        objectName: "sheet.close"
        Layout.alignment: Qt.AlignTop
        buttonStyle: "secondary"
        text: qsTr("Close")
        onClicked: if (typeof root.dismiss === "function") root.dismiss()
    }
}
