import QtQuick
import Orvu

// One line of a bullet list; the dot is the accent colour when `blue`, else a muted grey, and
// stays level with the first line of a wrapped text. The bullet is as tall as its text wrapped
// at the width it is given, worked out from that width itself (not from a layout's earlier pass),
// so a list of bullets never leaves gaps or overlaps when a line wraps.
Item {
    id: root

    property string text
    property bool blue: false

    implicitWidth: label.x + label.implicitWidth
    implicitHeight: label.height

    Rectangle {
        objectName: "summaryBullet.dot"
        y: 5
        width: 5
        height: 5
        radius: 2.5
        color: root.blue ? OrvuPalette.accentForeground : ViewRules.withAlpha(Theme.secondaryText, 0.55)
    }
    KitText {
        id: label
        objectName: "summaryBullet.text"
        x: 5 + 9
        width: Math.max(0, root.width - x)
        text: root.text
        textStyle: Units.body
        wrapMode: Text.Wrap
    }
}
