import QtQuick
import QtQuick.Templates as T
import Orvu

// The hover help of the window's buttons: a small dark label below the button after a short wait.
// A button that leaves the window while its label waits (a row dropped or reused by its list
// under the pointer) takes the label with it: it does not open afterwards outside any window.
T.ToolTip {
    id: root

    readonly property bool _inWindow: parent !== null && parent.Window.window !== null
    on_InWindowChanged: if (!_inWindow) close()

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
