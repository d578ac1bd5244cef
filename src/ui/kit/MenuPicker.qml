pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu

// A pop-up picker: the caption `label` before the chosen entry's title, and a list of every entry
// under it while open. `model` is a list of {"title", "symbol" (optional)}; `currentIndex` is the
// chosen entry; `activated(index)` fires when the person picks one. Tab stops at it (its keys
// then open it and move through the entries); a click does not take the keyboard, and a choice
// made with the pointer leaves it with the page, so the page keys (Home, End) scroll the page
// rather than choose another entry.
T.ComboBox {
    id: control

    opacity: enabled ? 1 : Theme.disabledOpacity

    property string label

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 32
    leftPadding: 11
    rightPadding: 11
    textRole: "title"
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    font.family: Theme.fontFamily
    onActivated: if (!KeyboardFocus.keyboardInUse) focus = false
    font.pixelSize: 11

    Accessible.name: label

    contentItem: RowLayout {
        spacing: 6

        KitText {
            visible: control.label.length > 0
            text: control.label
            size: 11
            color: Theme.secondaryText
        }
        Symbol {
            readonly property var entry: control.currentIndex >= 0 && control.model ? control.model[control.currentIndex] : null
            visible: entry !== null && entry !== undefined && entry.symbol !== undefined
            name: visible ? entry.symbol : ""
            size: 11
            color: OrvuPalette.accentForeground
        }
        KitText {
            objectName: "menuPicker.value"
            Layout.fillWidth: true
            text: control.displayText
            size: 11
            weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Symbol {
            name: "chevron.down"
            size: 9
            color: Theme.secondaryText
        }
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 32
        radius: 9
        color: Theme.thinMaterial
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.85)
                                          : ViewRules.withAlpha(Theme.primaryText, 0.09)
    }

    delegate: T.ItemDelegate {
        id: entry
        required property var modelData
        required property int index

        objectName: "menuPicker.entry." + index
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 28
        leftPadding: 9
        rightPadding: 9
        highlighted: control.highlightedIndex === index
        hoverEnabled: true

        contentItem: RowLayout {
            spacing: 7
            Symbol {
                visible: entry.modelData.symbol !== undefined
                name: visible ? entry.modelData.symbol : ""
                size: 11
                color: OrvuPalette.accentForeground
            }
            KitText {
                objectName: "menuPicker.entry." + entry.index + ".title"
                Layout.fillWidth: true
                text: entry.modelData.title
                size: 11
                weight: control.currentIndex === entry.index ? Font.DemiBold : Font.Normal
                elide: Text.ElideRight
            }
        }
        background: Rectangle {
            radius: 6
            color: entry.highlighted || entry.hovered ? ViewRules.withAlpha(OrvuPalette.blue, 0.14) : "transparent"
        }
    }

    // The widest entry title as the open list draws it (the chosen one in bold).
    readonly property real _widestEntry: {
        let widest = 0
        const entries = control.model ? control.model : []
        for (let i = 0; i < entries.length; ++i)
            widest = Math.max(widest, entryMetrics.advanceWidth(entries[i].title))
        return Math.ceil(widest)
    }

    FontMetrics {
        id: entryMetrics
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }

    popup: T.Popup {
        y: control.height + 4
        // Wide enough that every entry shows whole (padding, a symbol and its gap, the scroll
        // bar's room), up to what the window leaves beside the field.
        width: {
            const wanted = Math.max(control.width, 200, control._widestEntry + 2 * 4 + 18 + 18 + 12)
            const window = control.Window.window
            if (!window)
                return wanted
            const left = control.mapToItem(null, 0, 0).x
            return Math.max(control.width, Math.min(wanted, window.width - left - 12))
        }
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
        }
        background: Rectangle {
            radius: 9
            color: Theme.sheetFill
            border.width: 1
            border.color: ViewRules.withAlpha(Theme.primaryText, 0.12)
        }
    }
}
