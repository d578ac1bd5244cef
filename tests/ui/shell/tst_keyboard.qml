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
