import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// One section entry of the sidebar: symbol, title and count badge; filled with the accent while
// its section is the selected one. A click selects the section at once (again, if it is already
// selected, which changes nothing). Tab stops at it; a click does not take the keyboard: chosen
// with the pointer, the entry says so (`chosenByPointer`) and the page it opens takes the keys.
T.AbstractButton {
    id: control

    signal chosenByPointer()

    required property int section
    required property string title
    required property string symbol

    readonly property bool selected: AppModel.selection === section
    readonly property var _accent: ShellRules.selectionColours(Theme.skin, Theme.schemeDark, Theme.increaseContrast)
    // The workspace counts the badges are made from (the sidebar reads them once for all entries).
    property var counts: ({})
    readonly property string count: ShellRules.navBadge(section, counts)
    // What the badge counts, in words ("272 source values").
    readonly property string countMeaning: ShellRules.navBadgeMeaning(section, counts)

    objectName: "nav." + ShellRules.sectionKey(section)
    implicitWidth: 200
    implicitHeight: 31 // the sidebar sets the height (lower in a short window)
    leftInset: 8
    rightInset: 8
    leftPadding: 20
    rightPadding: 20
    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: countMeaning
    Accessible.checkable: true
    Accessible.checked: selected

    // The list this entry scrolls in; a selected or focused entry outside its view is scrolled
    // into it.
    property Flickable scroller: null

    function reveal() {
        if (scroller === null)
            return
        const top = mapToItem(scroller.contentItem, 0, 0).y
        if (top < scroller.contentY)
            scroller.contentY = Math.max(0, top)
        else if (top + height > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(top + height - scroller.height, scroller.contentHeight - scroller.height)
    }

    // The neighbouring entry in the tab order, or null at either end of the list.
    function neighbour(forward: bool): Item {
        const next = nextItemInFocusChain(forward)
        return next !== null && next.objectName.startsWith("nav.") && next !== control ? next : null
    }

    onClicked: {
        AppModel.selection = section
        if (!KeyboardFocus.keyboardInUse)
            control.chosenByPointer()
    }
    onSelectedChanged: if (selected) reveal()
    onActiveFocusChanged: if (activeFocus) reveal()
    Component.onCompleted: if (selected) reveal()

    // Up and Down move through the list (Return and Enter choose the entry as Space does, as for
    // every button: KeyboardFocus).
    Keys.onUpPressed: {
        const previous = neighbour(false)
        if (previous !== null)
            previous.forceActiveFocus(Qt.BacktabFocusReason)
    }
    Keys.onDownPressed: {
        const next = neighbour(true)
        if (next !== null)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    contentItem: RowLayout {
        spacing: 11

        Symbol {
            Layout.preferredWidth: 17
            name: control.symbol
            size: 12
            color: control.selected ? control._accent.label : Theme.secondaryText
        }
        KitText {
            objectName: control.objectName + ".title"
            Layout.fillWidth: true
            text: control.title
            size: 12
            weight: control.selected ? Font.DemiBold : Font.Normal
            color: control.selected ? control._accent.label : Theme.secondaryText
            elide: Text.ElideRight
        }
        KitText {
            objectName: control.objectName + ".badge"
            visible: control.count !== ""
            text: control.count
            size: 11
            mono: true
            color: control.selected ? control._accent.label : Theme.secondaryText
        }
    }

    background: Item {
        Shadow {
            anchors.fill: parent
            radius: 10
            blur: 8
            offsetY: 4
            color: control.selected ? ViewRules.withAlpha(control._accent.fill, 0.22) : "transparent"
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            visible: control.selected
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: control._accent.fill }
                GradientStop { position: 1; color: ViewRules.withAlpha(control._accent.fill, 0.89) }
            }
        }
        // Keyboard focus only (the entry has no hover look): a ring just outside the entry, on the
        // panel, so it shows on the selected entry's accent fill too.
        Rectangle {
            objectName: control.objectName + ".focusRing"
            anchors.fill: parent
            anchors.margins: -2
            radius: 12
            color: "transparent"
            visible: control.visualFocus
            border.width: Units.focusRingWidth
            border.color: Theme.focusRing
        }
    }
}
