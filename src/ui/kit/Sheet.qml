import QtQuick
import QtQuick.Templates as T
import Orvu

// A modal sheet: a SheetSurface centred over the window's content below its menu bar, above a
// faint dim, never closer than `edgeMargin` to the menu bar or the window's top edge, closed by
// Escape while `dismissable`. A sheet whose content could be taller than `roomHeight` fits itself
// into it, so it also keeps `edgeMargin` above the window's bottom edge.
// The keyboard starts on `firstField`, or where a sheet names none on its first text field (its
// first control besides "Close" where it has no field), from the moment the sheet opens, so keys
// typed at once land there; closing the sheet gives the keyboard back to what opened it
// (KeyboardFocus).
// Create a fresh instance for every presentation (the sheet host does), so no state survives.
T.Popup {
    id: root

    property real sheetWidth: 520
    default property alias content: surface.content
    // Whether the person may close the sheet (Escape). A sheet that may not is closed only by its
    // own controls calling close().
    property bool dismissable: true

    // The least room kept free between the sheet and the window's edges.
    readonly property real edgeMargin: Units.sheetEdgeMargin
    // The window's menu bar, while it shows, is not the sheet's: the sheet opens below it.
    readonly property real menuBarRoom: {
        const bar = T.ApplicationWindow.menuBar
        return bar && bar.visible ? bar.height : 0
    }
    // The height a sheet may take without touching the menu bar or the window's bottom edge; a
    // sheet whose content could be taller fits it into this.
    readonly property real roomHeight: parent ? ViewRules.sheetRoom(parent.height, menuBarRoom, edgeMargin) : 0
    // When above 0, the sheet is placed as if it were this tall, so its top stays put while its
    // content grows and shrinks (the command palette while the person types).
    property real placementHeight: 0
    // Whether the sheet keeps clear of the window's sidebar (a sheet about the content area, as the
    // command palette): in a narrow window it moves right of it instead of centring over it.
    property bool keepsClearOfSidebar: false
    // Where the keyboard starts; null: the first field (KeyboardFocus.firstField).
    property Item firstField: null

    function _holdsKeyboard(): bool {
        for (let at = surface.Window.activeFocusItem; at; at = at.parent) {
            if (at === surface)
                return true
        }
        return false
    }
    function _focusFirstField() {
        if (firstField !== null && firstField.visible && firstField.enabled)
            firstField.forceActiveFocus(KeyboardFocus.keyboardInUse ? Qt.TabFocusReason : Qt.OtherFocusReason)
        else
            KeyboardFocus.focusFirstField(surface)
    }
    // As it opens; and once open, where the field was not made yet then.
    onVisibleChanged: if (visible) _focusFirstField()
    onOpened: if (!_holdsKeyboard()) _focusFirstField()

    parent: T.Overlay.overlay
    x: parent ? ViewRules.sheetLeft(parent.width, width,
                                    keepsClearOfSidebar ? Units.panelMargin + Units.sidebarWidth + 1 : 0, edgeMargin)
              : 0
    y: parent ? ViewRules.sheetTop(parent.height, menuBarRoom, height, placementHeight, edgeMargin) : 0
    modal: true
    dim: true
    focus: true
    closePolicy: dismissable ? T.Popup.CloseOnEscape : T.Popup.NoAutoClose
    padding: 0
    background: null
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding

    // The popup's one child, so the popup takes its implicit size. (Not the deferred contentItem:
    // the alias above needs the surface made at once.)
    SheetSurface {
        id: surface
        anchors.fill: parent
        sheetWidth: root.sheetWidth
    }

    T.Overlay.modal: Rectangle {
        color: Theme.dimColor
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Units.shortDuration }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Units.shortDuration }
    }
}
