import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu

// A chrome-less check box: a square symbol, filled and in the accent colour while checked, and
// its wrapped label. A click anywhere on it flips `checked`.
T.AbstractButton {
    id: control

    opacity: enabled ? 1 : Theme.disabledOpacity

    checkable: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    Accessible.role: Accessible.CheckBox
    Accessible.name: text

    contentItem: RowLayout {
        spacing: 10
        Symbol {
            Layout.alignment: Qt.AlignTop
            name: control.checked ? "checkmark.square.fill" : "square"
            size: 15
            color: control.checked ? OrvuPalette.accentForeground : Theme.secondaryText
        }
        KitText {
            objectName: control.objectName + ".text"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: control.text
            size: 11
            weight: Font.Medium
            wrapMode: Text.Wrap
        }
    }

    background: Rectangle {
        color: "transparent"
        radius: 6
        border.width: control.visualFocus ? 2 : 0
        border.color: OrvuPalette.accentForeground
    }
}
