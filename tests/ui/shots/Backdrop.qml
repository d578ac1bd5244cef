import QtQuick
import QtQuick.Shapes
import Orvu

// The window's ambient backdrop as the pictures need it: the two-colour diagonal gradient of the
// skin and scheme over its solid second colour, an accent glow at the top left and a light one at
// the bottom right, both kept at their offsets from the centre.
Item {
    id: root

    readonly property var colours: ViewRules.ambientColours(Theme.skin, Theme.schemeDark)

    Rectangle {
        anchors.fill: parent
        color: root.colours[1]
    }

    Shape {
        anchors.fill: parent
        opacity: Theme.schemeDark ? 0.82 : 0.74
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: root.width; y2: root.height
                GradientStop { position: 0; color: root.colours[0] }
                GradientStop { position: 1; color: root.colours[1] }
            }
            PathSvg { path: ViewRules.roundedRectPath(0, 0, root.width, root.height, 0) }
        }
    }

    component Glow: Shape {
        id: glow
        property real diameter
        property real blurRadius
        property color colour
        readonly property real reach: diameter / 2 + blurRadius
        width: 2 * reach
        height: 2 * reach
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: glow.reach; centerY: glow.reach; centerRadius: glow.reach
                focalX: glow.reach; focalY: glow.reach
                GradientStop { position: 0; color: glow.colour }
                GradientStop { position: (glow.diameter / 2 - glow.blurRadius) / glow.reach; color: glow.colour }
                GradientStop { position: 1; color: ViewRules.withAlpha(glow.colour, 0) }
            }
            PathSvg { path: ViewRules.roundedRectPath(0, 0, glow.width, glow.height, glow.reach) }
        }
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
        colour: Qt.rgba(1, 1, 1, Theme.schemeDark ? 0.06 : 0.8)
        x: root.width / 2 + 500 - reach
        y: root.height / 2 + 350 - reach
    }
}
