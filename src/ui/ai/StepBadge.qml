import QtQuick
import Orvu

// A step number on an accent disc, 30 × 30.
Rectangle {
    id: root

    property string text

    implicitWidth: 30
    implicitHeight: 30
    radius: 15
    color: OrvuPalette.accentFill

    KitText {
        anchors.centerIn: parent
        text: root.text
        size: 11
        weight: Font.DemiBold
        mono: true
        color: OrvuPalette.onAccent
    }
}
