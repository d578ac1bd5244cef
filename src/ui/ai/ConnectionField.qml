import QtQuick
import QtQuick.Templates as T
import Orvu

// A chrome-less one-line text field of the connection sheet: monospaced, on a faint rounded
// fill, with a placeholder. Return ends the edit and does nothing else: the field keeps the
// keyboard (Tab moves on).
T.TextField {
    id: control

    property real fieldHeight: 40
    property real fieldRadius: 10
    property real textSize: 11
    property bool outlined: false

    implicitWidth: 200
    implicitHeight: fieldHeight
    leftPadding: 12
    rightPadding: 12
    verticalAlignment: TextInput.AlignVCenter
    color: Theme.primaryText
    selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
    selectedTextColor: Theme.primaryText
    placeholderTextColor: Theme.tertiaryText
    font.family: Theme.monoFamily
    font.pixelSize: textSize
    selectByMouse: true
    Accessible.name: placeholderText

    Keys.onReturnPressed: event => {
        control.deselect()
        event.accepted = true
    }
    Keys.onEnterPressed: event => {
        control.deselect()
        event.accepted = true
    }

    KitText {
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height
        text: control.placeholderText
        size: control.textSize
        mono: true
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        visible: control.length === 0 && control.preeditText.length === 0
    }

    background: Rectangle {
        radius: control.fieldRadius
        color: ViewRules.withAlpha(Theme.primaryText, 0.045)
        border.width: control.activeFocus ? 1.5 : control.outlined ? 1 : 0
        border.color: control.activeFocus ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.7)
                                          : ViewRules.withAlpha(Theme.primaryText, 0.09)
    }
}
