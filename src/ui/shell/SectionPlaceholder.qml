import QtQuick
import QtQuick.Layouts
import Orvu

// The screen of a section whose page is not in the window yet: its title, nothing else.
ColumnLayout {
    id: root

    required property string title

    spacing: 0

    KitText {
        objectName: "screen.title"
        Layout.fillWidth: true
        text: root.title
        size: 34
        weight: Font.DemiBold
        tracking: -1.2
        wrapMode: Text.Wrap
    }
}
