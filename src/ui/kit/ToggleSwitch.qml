import QtQuick
import QtQuick.Templates as T
import Orvu

// An on/off switch: a rounded track, accent-filled when on, with a white knob. It has no label of
// its own (give it Accessible.name). Disabled it fades and takes no input. Keyboard focus shows
// an outline.
T.Switch {
    id: control

    implicitWidth: 38
    implicitHeight: 22
    padding: 0
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    opacity: enabled ? 1 : Theme.disabledOpacity

    indicator: Rectangle {
        x: 0
        y: Math.round((control.height - height) / 2)
        width: 38
        height: 22
        radius: 11
        color: control.checked ? OrvuPalette.accentFill : ViewRules.withAlpha(Theme.primaryText, 0.16)
        border.width: 1
        border.color: ViewRules.withAlpha(Theme.primaryText, control.checked ? 0 : 0.06)

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 18
            height: 18
            radius: 9
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Behavior on x {
                NumberAnimation { duration: Units.shortDuration; easing.type: Easing.OutCubic }
            }
        }

        Rectangle {
            objectName: "switch.focusOutline"
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.85)
            visible: control.visualFocus
        }
    }

    contentItem: null
}
