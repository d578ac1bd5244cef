import QtQuick
import QtQuick.Templates as T
import Orvu

// The one-line text field of the views: plain text in the kit's font on a faint rounded fill with
// a hairline outline, the placeholder in the secondary colour. Keyboard focus strengthens the
// outline in the accent colour. What the person types is never read as markup.
T.TextField {
    id: control

    opacity: enabled ? 1 : Theme.disabledOpacity

    property real textSize: 13
    property real radius: 11
    // Drawn in the alarm colour (text that cannot be read as what the field asks for).
    property bool invalid: false

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
    implicitHeight: 40

    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: Theme.primaryText
    selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
    selectedTextColor: Theme.primaryText
    placeholderTextColor: Theme.secondaryText
    font.family: Theme.fontFamily
    font.pixelSize: textSize

    Accessible.name: placeholderText

    Text {
        id: placeholder
        objectName: "entryField.placeholder"
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height
        text: control.placeholderText
        textFormat: Text.PlainText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        visible: !control.length && !control.preeditText
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 40
        radius: control.radius
        color: ViewRules.withAlpha(Theme.primaryText, 0.045)
        border.width: control.activeFocus || control.invalid ? 1.5 : 1
        border.color: control.invalid ? OrvuPalette.urgentForeground
                    : control.activeFocus ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.7)
                    : ViewRules.withAlpha(Theme.primaryText, 0.08)
    }
}
