import QtQuick
import Orvu

// The window's bottom layer: the two-colour diagonal gradient of the skin and scheme over its
// solid second colour, an accent glow at the top left and a light one at the bottom right, both
// kept at their offsets from the centre (on a small window they lie partly outside it). The window
// is opaque, so there is no desktop to show through: the base is the solid colour whether or not
// transparency is reduced. Decorative only: no input, no state, nothing moves.
Item {
    id: root

    Accessible.ignored: true

    readonly property var colours: ViewRules.ambientColours(Theme.skin, Theme.schemeDark)

    Rectangle {
        anchors.fill: parent
        color: root.colours[1]
    }

    DiagonalGradient {
        anchors.fill: parent
        opacity: Theme.schemeDark ? 0.82 : 0.74
        first: root.colours[0]
        last: root.colours[1]
    }

    Glow {
        diameter: 520
        blurRadius: 72
        colour: ViewRules.withAlpha(OrvuPalette.blue, Theme.schemeDark ? 0.24 : 0.16)
        x: root.width / 2 - 480 - reach
        y: root.height / 2 - 310 - reach
    }
    Glow {
        diameter: 470
        blurRadius: 74
        // Faint wherever the canvas is dark: the terminal skin's is near-black in the light scheme
        // too, where a bright glow would show as a grey blotch through the panel.
        colour: Qt.rgba(1, 1, 1, Theme.dark ? 0.06 : 0.8)
        x: root.width / 2 + 500 - reach
        y: root.height / 2 + 350 - reach
    }
}
