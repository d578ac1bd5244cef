import QtQuick
import QtQuick.Shapes
import Orvu

// A rounded-rectangle outline stroked with a linear gradient from the top-leading to the
// bottom-trailing corner through evenly spaced stops; the line is centred on the item's bounds.
Shape {
    id: root

    property real radius: 0
    property real lineWidth: 1
    // Three colours: first, middle, last.
    property var stops: []

    antialiasing: true
    // The geometry renderer draws unsmoothed edges under OpenGL: render through a multisampled layer.
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4
    layer.sourceRect: Qt.rect(-lineWidth - 1, -lineWidth - 1, width + 2 * lineWidth + 2, height + 2 * lineWidth + 2)

    ShapePath {
        strokeColor: "transparent"
        strokeWidth: 0
        fillRule: ShapePath.OddEvenFill
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: root.width
            y2: root.height
            GradientStop { position: 0; color: root.stops.length > 0 ? root.stops[0] : "transparent" }
            GradientStop { position: 0.5; color: root.stops.length > 1 ? root.stops[1] : "transparent" }
            GradientStop { position: 1; color: root.stops.length > 2 ? root.stops[2] : "transparent" }
        }
        PathSvg { path: ViewRules.outlinePath(root.width, root.height, root.radius, root.lineWidth) }
    }
}
