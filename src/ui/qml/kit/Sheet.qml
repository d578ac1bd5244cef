import QtQuick
import QtQuick.Templates as T
import Orvu

// A modal sheet: a SheetSurface centred over the window above a faint dim, closed by Escape while
// `dismissable`.
// Create a fresh instance for every presentation (the sheet host does), so no state survives.
T.Popup {
    id: root

    property real sheetWidth: 520
    default property alias content: surface.content
    // Whether the person may close the sheet (Escape). A sheet that may not is closed only by its
    // own controls calling close().
    property bool dismissable: true

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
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
