import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu

// A small menu of commands under the control that opens it (its parent), or above it where the
// window has no room for it below: its entries (PopupMenuEntry, or a Repeater of them) in a column
// on the sheet fill. It takes the keyboard as it opens, on the entry
// at `startIndex` (by the Tab key's reason while the keyboard is in use, so its ring shows); Up and
// Down move between the entries, Home and End to the first and last, Space and Return choose,
// Escape and a click outside close it, and closing gives the keyboard back to what opened it
// (KeyboardFocus).
T.Popup {
    id: root

    default property alias entries: column.data
    property int startIndex: 0

    // The entries that show, in order.
    function _shownEntries(): var {
        const shown = []
        for (let i = 0; i < column.children.length; ++i) {
            const child = column.children[i]
            if (child.visible && child.activeFocusOnTab)
                shown.push(child)
        }
        return shown
    }
    function _focusEntry(index: int, reason: int) {
        const shown = _shownEntries()
        if (shown.length > 0)
            shown[Math.max(0, Math.min(shown.length - 1, index))].forceActiveFocus(reason)
    }
    function _move(by: int) {
        const shown = _shownEntries()
        let at = -1
        for (let i = 0; i < shown.length; ++i) {
            if (shown[i].activeFocus)
                at = i
        }
        _focusEntry(at < 0 ? 0 : at + by, Qt.TabFocusReason)
    }

    // Counts the openings, so the place is worked out afresh each time (the opener may have moved).
    property int _openings: 0
    onAboutToShow: ++_openings

    padding: 5
    // Kept inside the window, also beside a control at its edge.
    margins: 8
    y: {
        const opener = parent as Item
        const overlay = T.Overlay.overlay
        if (opener === null || overlay === null || _openings < 0)
            return 0
        const top = opener.mapToItem(overlay, 0, 0).y
        const roomBelow = overlay.height - margins - (top + opener.height + 4)
        const roomAbove = top - 4 - margins
        return height > roomBelow && roomAbove > roomBelow ? -height - 4 : opener.height + 4
    }
    focus: true
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    onVisibleChanged: if (visible) _focusEntry(startIndex, KeyboardFocus.keyboardInUse ? Qt.TabFocusReason : Qt.OtherFocusReason)

    background: Rectangle {
        radius: 9
        color: Theme.sheetFill
        border.width: 1
        border.color: ViewRules.withAlpha(Theme.primaryText, 0.12)
    }

    // The popup's one child: it takes the child's size.
    ColumnLayout {
        id: column
        spacing: 0
        Keys.onUpPressed: root._move(-1)
        Keys.onDownPressed: root._move(1)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Home)
                root._focusEntry(0, Qt.TabFocusReason)
            else if (event.key === Qt.Key_End)
                root._focusEntry(Number.MAX_SAFE_INTEGER, Qt.TabFocusReason)
            else
                return
            event.accepted = true
        }
    }
}
