import QtQuick
import QtQuick.Shapes
import Orvu

// An indeterminate progress ring of the small control size. It turns unless motion is reduced.
Item {
    id: root

    property color color: "white"

    implicitWidth: 18
    implicitHeight: 18

    Accessible.role: Accessible.ProgressBar

    Shape {
        id: ring
        anchors.fill: parent
        antialiasing: true
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4

        ShapePath {
            strokeColor: ViewRules.withAlpha(root.color, 0.22)
            strokeWidth: 2
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: root.width / 2 - 1.5; radiusY: root.height / 2 - 1.5
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: root.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: root.width / 2 - 1.5; radiusY: root.height / 2 - 1.5
                startAngle: -90; sweepAngle: 100
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.visible && !Theme.reduceMotion
        }
    }
}
