import QtQuick
import QtQuick.Shapes
import Orvu

// A rectangle filled with a linear gradient from its top-leading to its bottom-trailing corner.
Shape {
    id: root

    property color first
    property color last

    ShapePath {
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: 0; y1: 0; x2: root.width; y2: root.height
            GradientStop { position: 0; color: root.first }
            GradientStop { position: 1; color: root.last }
        }
        PathSvg { path: ViewRules.roundedRectPath(0, 0, root.width, root.height, 0) }
    }
}
