import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu

// One command of a PopupMenu: its title (in `textColor`), after a check mark column where
// `showsCheck` (the mark shown while `marked`). Tinted while the pointer is over it or it holds
// the keyboard, which also rings it.
T.ItemDelegate {
    id: control

    property color textColor: Theme.primaryText
    property color tint: OrvuPalette.blue
    property bool showsCheck: false
    property bool marked: false

    Layout.fillWidth: true
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 28
    leftPadding: showsCheck ? 8 : 12
    rightPadding: 12
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    contentItem: RowLayout {
        spacing: 6
        Symbol {
            visible: control.showsCheck
            Layout.preferredWidth: 14
            name: "checkmark"
            size: 10
            opacity: control.marked ? 1 : 0
        }
        KitText {
            Layout.fillWidth: true
            text: control.text
            size: control.showsCheck ? 11 : 12
            color: control.textColor
            verticalAlignment: Text.AlignVCenter
        }
    }
    background: Rectangle {
        radius: 6
        color: control.hovered || control.visualFocus ? ViewRules.withAlpha(control.tint, 0.14) : "transparent"
        border.width: control.visualFocus ? Units.focusRingWidth : 0
        border.color: Theme.focusRing
    }
}
