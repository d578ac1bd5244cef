import QtQuick
import QtQuick.Shapes
import Orvu

// The product mark from vector paths, `size` × `size`: in white on a rounded gradient tile, or
// alone in the accent colour.
Item {
    id: root

    property real size: 32
    property bool showsBackground: true

    readonly property real _s: size

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Accessible.role: Accessible.Graphic
    Accessible.name: "Orvu"

    Shape {
        id: tile
        objectName: "logo.tile"
        anchors.fill: parent
        visible: root.showsBackground
        antialiasing: true
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.sourceRect: Qt.rect(-2, -2, width + 4, height + 4)

        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.34)
            strokeWidth: ViewRules.logoOutlineWidth(root._s)
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: root._s
                y2: root._s
                GradientStop { position: 0; color: OrvuPalette.ink }
                GradientStop { position: 0.5; color: OrvuPalette.deepBlue }
                GradientStop { position: 1; color: OrvuPalette.blue }
            }
            PathSvg { path: ViewRules.roundedRectPath(0, 0, root._s, root._s, 0.29 * root._s) }
        }
    }

    Shape {
        objectName: "logo.mark"
        anchors.fill: parent
        antialiasing: true
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4

        ShapePath {
            strokeColor: root.showsBackground ? "white" : OrvuPalette.accentForeground
            strokeWidth: 0.095 * root._s
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: 0.29 * root._s
            startY: 0.28 * root._s
            PathLine { x: 0.29 * root._s; y: 0.57 * root._s }
            PathCubic {
                x: 0.71 * root._s
                y: 0.57 * root._s
                control1X: 0.29 * root._s
                control1Y: 0.79 * root._s
                control2X: 0.71 * root._s
                control2Y: 0.79 * root._s
            }
            PathLine { x: 0.71 * root._s; y: 0.34 * root._s }
        }
    }
}
