import QtQuick
import Orvu

// The keyboard's ring around a control that draws no outline of its own (a text link, an icon):
// the theme's focus colour, `inset` outside the edge of what it fills (its parent), shown while
// `shown` (bind the control's visualFocus).
Rectangle {
    property bool shown: false
    property real inset: 3
    property real cornerRadius: 6

    anchors.fill: parent
    anchors.margins: -inset
    radius: cornerRadius + inset
    color: "transparent"
    border.width: Units.focusRingWidth
    border.color: Theme.focusRing
    visible: shown
}
