import QtQuick
import QtTest
import Orvu
import Orvu.App
import "RootFixture.js" as RootFixture

// The window from the keyboard: Return and Enter press a focused button as Space does, Up and
// Down move through the sidebar, a focused entry scrolls into view, and the focus ring shows on
// the selected entry too.
TestCase {
    id: testCase
    name: "Keyboard"
    width: 1080
    height: 560
    visible: true
    when: windowShown

    Component {
        id: rootComponent
        RootView { anchors.fill: parent }
    }
    Component {
        id: buttonComponent
        StyledButton { text: "Save" }
    }

    SignalSpy { id: clicks; signalName: "clicked" }

    function init() {
        AppModel.selection = AppModel.Section.Today
        AppModel.showingQuickEntry = false
        AppModel.showingProfileSetup = false
    }

    function test_keysPressAFocusedButton_data() {
        return [{ tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return },
                { tag: "enter", key: Qt.Key_Enter }]
    }
    function test_keysPressAFocusedButton(data) {
        const button = createTemporaryObject(buttonComponent, testCase, { buttonStyle: "primary" })
        clicks.target = button
        clicks.clear()
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.visualFocus)
        keyClick(data.key)
        compare(clicks.count, 1)
    }

    function test_returnChoosesASidebarEntry() {
        const root = createRoot()
        const entry = findChild(root, "nav.plan")
        entry.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(AppModel.selection, AppModel.Section.Plan)
    }

    function test_returnPressesATopBarButton() {
        const root = createRoot()
        findChild(root, "topbar.addMeasurement").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Enter)
        compare(AppModel.showingQuickEntry, true)
        AppModel.showingQuickEntry = false
    }

    function createRoot() {
        return RootFixture.create(testCase, rootComponent)
    }

    // Down and Up walk the entries in the sidebar's order, across the group dividers, and stop
    // at the ends; in this short window the list scrolls so the focused entry is in view.
    function test_upAndDownWalkTheSidebar() {
        const root = createRoot()
        const list = findChild(root, "sidebar.navigation")
        verify(list.contentHeight > list.height, "the list must scroll at this height")
        const order = ["today", "review", "records", "biomarkers", "trends", "history", "timeline", "plan", "coach",
                       "progress", "careTeam", "modelSettings", "privacy"]
        findChild(root, "nav.today").forceActiveFocus(Qt.TabFocusReason)
        for (let i = 1; i < order.length; ++i) {
            keyClick(Qt.Key_Down)
            const entry = findChild(root, "nav." + order[i])
            verify(entry.activeFocus, order[i])
            const top = entry.mapToItem(list, 0, 0).y
            verify(top >= -0.5 && top + entry.height <= list.height + 0.5, order[i] + " is in view")
        }
        keyClick(Qt.Key_Down)
        verify(findChild(root, "nav.privacy").activeFocus, "Down stops at the last entry")
        for (let i = order.length - 2; i >= 0; --i) {
            keyClick(Qt.Key_Up)
            verify(findChild(root, "nav." + order[i]).activeFocus, order[i])
        }
        compare(list.contentY, 0)
    }

    // The page moves by the keys no control takes: once the workspace shows the screen area holds
    // the keyboard, and Page Down, Space, Down, End, Page Up, Shift+Space, Up and Home move it,
    // within its ends, its scroll bar showing; a key a control takes (Down on a sidebar entry,
    // Home in a field) stays with the control.
    function test_pageKeysMoveTheScreen() {
        AppModel.selection = AppModel.Section.Today
        const root = createRoot()
        const area = findChild(root, "root.screenArea")
        tryVerify(() => area.activeFocus, 2000, "the screen area holds the keyboard")
        const end = area.contentHeight - area.height
        verify(end > area.height, "the page must be taller than two views")
        verify(findChild(root, "root.scrollBar").visible)
        const moves = [
            { key: Qt.Key_PageDown, modifiers: Qt.NoModifier, down: true },
            { key: Qt.Key_Space, modifiers: Qt.NoModifier, down: true },
            { key: Qt.Key_Down, modifiers: Qt.NoModifier, down: true },
            { key: Qt.Key_PageUp, modifiers: Qt.NoModifier, down: false },
            { key: Qt.Key_Space, modifiers: Qt.ShiftModifier, down: false },
            { key: Qt.Key_Up, modifiers: Qt.NoModifier, down: false },
        ]
        for (const move of moves) {
            const before = area.contentY
            keyClick(move.key, move.modifiers)
            verify(move.down ? area.contentY > before : area.contentY < before, "key " + move.key)
        }
        keyClick(Qt.Key_End)
        compare(area.contentY, end)
        keyClick(Qt.Key_PageDown)
        compare(area.contentY, end)
        keyClick(Qt.Key_Home)
        compare(area.contentY, 0)

        findChild(root, "nav.today").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        verify(findChild(root, "nav.review").activeFocus)
        compare(area.contentY, 0)
        keyClick(Qt.Key_PageDown)
        verify(area.contentY > 0, "Page Down moves the page from the sidebar too")
    }

    // A control of the page that Tab reaches below the view comes into view whole.
    function test_tabBringsTheFocusedControlIntoView() {
        AppModel.selection = AppModel.Section.Records
        const root = createRoot()
        const area = findChild(root, "root.screenArea")
        tryVerify(() => area.activeFocus, 2000)
        let seen = 0
        for (let i = 0; i < 60 && seen < 12; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = root.Window.activeFocusItem
            let inPage = false
            for (let at = focused ? focused.parent : null; at; at = at.parent)
                inPage = inPage || at === area.contentItem
            if (!inPage)
                continue
            ++seen
            const top = focused.mapToItem(area, 0, 0).y
            verify(top >= 0 && top + focused.height <= area.height + 0.5,
                   (focused.objectName || focused) + " at " + top + " of " + area.height)
        }
        verify(seen >= 12, "Tab reached " + seen + " controls of the page")
        verify(area.contentY > 0, "the page scrolled along")
    }

    // Menu titles underline their mnemonic only while Alt is held.
    function test_altShowsMnemonics() {
        verify(!KeyboardState.altHeld)
        compare(ShellRules.mnemonicTitle("&Workspace", KeyboardState.altHeld), "Workspace")
        keyPress(Qt.Key_Alt)
        verify(KeyboardState.altHeld)
        compare(ShellRules.mnemonicTitle("&Workspace", KeyboardState.altHeld), "<u>W</u>orkspace")
        keyRelease(Qt.Key_Alt)
        verify(!KeyboardState.altHeld)
    }

    // The selected entry shows its focus ring outside its accent fill, in the ring colour.
    function test_focusRingOnTheSelectedEntry() {
        const root = createRoot()
        const entry = findChild(root, "nav.today")
        verify(entry.selected)
        entry.forceActiveFocus(Qt.TabFocusReason)
        const ring = findChild(entry, "nav.today.focusRing")
        verify(ring.visible)
        verify(Qt.colorEqual(ring.border.color, Theme.focusRing))
        verify(ring.width > entry.background.width, "the ring lies outside the fill")
    }
}
