import QtQuick
import QtQuick.Templates as T
import Orvu

// The hover help of the window's buttons: a small dark label below the button after a short wait.
T.ToolTip {
    id: root

    delay: 600
    y: parent ? parent.height + 6 : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    padding: 7
    leftPadding: 9
    rightPadding: 9
    implicitWidth: Math.min(320, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: KitText {
        text: root.text
        size: 11
        color: "white"
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 7
        color: ViewRules.withAlpha(OrvuPalette.ink, 0.94)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
