import QtQuick
import Orvu

// An indeterminate progress ring of the small control size. It turns unless motion is reduced:
// the ring is painted once and the item turns, so turning repaints nothing.
Item {
    id: root

    property color color: "white"

    implicitWidth: 18
    implicitHeight: 18

    Accessible.role: Accessible.ProgressBar

    SpinnerPainting {
        id: ring
        anchors.fill: parent
        color: root.color

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.visible && !Theme.reduceMotion
        }
    }
}
