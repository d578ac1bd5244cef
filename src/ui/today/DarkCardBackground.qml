import QtQuick
import QtQuick.Shapes
import Orvu

// The back of a dark call-to-action card: a rounded rectangle filled from the leading to the
// trailing edge with ink, deep blue and blue, a faint white ring cut off by the card's outline,
// and a deep-blue shadow. Shapes draw it, so it looks the same in the OpenGL and the software
// renderer; the ring's path is already cut to the outline. Under reduced transparency the blue
// end is opaque.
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

    Shape {
        anchors.fill: parent
        antialiasing: true
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: root.width
                y2: 0
                GradientStop { position: 0; color: OrvuPalette.ink }
                GradientStop { position: 0.5; color: OrvuPalette.deepBlue }
                GradientStop {
                    position: 1
                    color: ViewRules.withAlpha(OrvuPalette.blue, Theme.reduceTransparency ? 1 : root.blueOpacity)
                }
            }
            PathSvg { path: TodayRules.roundedRectPath(root.width, root.height, root.radius) }
        }

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillColor: Qt.rgba(1, 1, 1, 0.08)
            fillRule: ShapePath.OddEvenFill
            PathSvg {
                path: TodayRules.ringPath(root.width, root.height, root.radius, root.ringDiameter, root.ringLine,
                                          root.ringOffsetX, root.ringOffsetY)
            }
        }
    }
}
