import QtQuick
import QtQuick.Layouts
import Orvu

// A switch with its label beside it; clicking the label switches too.
RowLayout {
    id: root

    property alias checked: toggle.checked
    property string text
    property string toggleName: "toggle"

    spacing: 10

    ToggleSwitch {
        id: toggle
        objectName: root.toggleName
        Layout.alignment: Qt.AlignTop
        Accessible.name: root.text
    }
    KitText {
        objectName: root.toggleName + ".label"
        Layout.fillWidth: true
        text: root.text
        size: 11
        wrapMode: Text.Wrap
        TapHandler {
            onTapped: toggle.toggle()
        }
    }
}
