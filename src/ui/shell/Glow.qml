import QtQuick
import QtQuick.Shapes
import Orvu

// A soft round glow: a disc `diameter` across in `colour`, fading out over `blurRadius` beyond
// and within its edge. The item is the glow's full reach square; place it by its centre.
Shape {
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
            GradientStop { position: Math.max(0, (glow.diameter / 2 - glow.blurRadius) / glow.reach); color: glow.colour }
            GradientStop { position: 1; color: ViewRules.withAlpha(glow.colour, 0) }
        }
        PathSvg { path: ViewRules.roundedRectPath(0, 0, glow.width, glow.height, glow.reach) }
    }
}
