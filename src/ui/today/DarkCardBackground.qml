import QtQuick
import Orvu

// The back of a dark call-to-action card: a rounded rectangle filled from the leading to the
// trailing edge with ink, deep blue and blue, a faint white ring cut off by the card's outline,
// and a deep-blue shadow. QPainter paints the face antialiased into a texture, so it looks the
// same in the OpenGL and the software renderer; the ring is already cut to the outline. Under
// reduced transparency the blue end is opaque.
Item {
    id: root

    property real radius: 28
    // The opacity of the blue end of the gradient.
    property real blueOpacity: 0.84
    // The ring: its diameter and line, and how far it moves from the leading edge (right) and
    // from the vertical centre (down).
    property real ringDiameter: 310
    property real ringLine: 32
    property real ringOffsetX: 790
    property real ringOffsetY: -160

    Shadow {
        anchors.fill: parent
        radius: root.radius
        blur: 24
        offsetY: 14
        color: ViewRules.withAlpha(OrvuPalette.deepBlue, 0.24)
    }

    DarkCardPainting {
        objectName: "darkCard.face"
        anchors.fill: parent
        radius: root.radius
        stops: [OrvuPalette.ink, OrvuPalette.deepBlue,
                ViewRules.withAlpha(OrvuPalette.blue, Theme.reduceTransparency ? 1 : root.blueOpacity)]
        ringDiameter: root.ringDiameter
        ringLine: root.ringLine
        ringOffsetX: root.ringOffsetX
        ringOffsetY: root.ringOffsetY
    }
}
