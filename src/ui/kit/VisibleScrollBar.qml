import QtQuick
import QtQuick.Templates as T
import Orvu

// A scroll bar that shows whenever its view has more than fits (not only while it moves): a
// rounded handle on no track, darker while pressed. Dragging the handle or clicking beside it
// scrolls the view.
T.ScrollBar {
    id: control

    policy: T.ScrollBar.AsNeeded
    minimumSize: 0.05
    implicitWidth: orientation === Qt.Vertical ? 10 : 0
    implicitHeight: orientation === Qt.Horizontal ? 10 : 0
    padding: 2
    visible: size < 1
    hoverEnabled: true

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: ViewRules.withAlpha(Theme.primaryText, control.pressed ? 0.45 : control.hovered ? 0.36 : 0.28)
    }
}
