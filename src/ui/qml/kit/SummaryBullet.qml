import QtQuick
import QtQuick.Layouts
import Orvu

// One line of a bullet list; the dot is the accent colour when `blue`, else a muted grey, and
// stays level with the first line of a wrapped text.
RowLayout {
    id: root

    property string text
    property bool blue: false

    spacing: 9

    Rectangle {
        objectName: "summaryBullet.dot"
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 5
        implicitWidth: 5
        implicitHeight: 5
        radius: 2.5
        color: root.blue ? OrvuPalette.accentForeground : ViewRules.withAlpha(Theme.secondaryText, 0.55)
    }
    KitText {
        objectName: "summaryBullet.text"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: root.text
        textStyle: Units.body
        wrapMode: Text.Wrap
    }
}
