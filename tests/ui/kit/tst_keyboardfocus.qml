import QtQuick
import QtQuick.Templates as T
import QtTest
import Orvu

// The keyboard's rules for every window (KeyboardFocus): where a sheet's keyboard starts, the
// keyboard coming back to what opened a sheet or a menu, a focused control coming into view in
// the scroll areas it sits in, a menu walked by the arrows, and a picker chosen with the pointer
// keeping no keyboard.
TestCase {
    id: testCase
    name: "KeyboardFocus"
    width: 900
    height: 600
    visible: true
    when: windowShown

    // A sheet's content: Close, then the controls in `kinds`, each {kind, component}: "button",
    // "field", "hidden field", "disabled field", "read-only editor", "editor".
    Component {
        id: contentComponent
        Column {
            property var kinds: []
            StyledButton { objectName: "sheet.close"; text: "Close" }
            Repeater {
                model: parent.kinds
                Loader {
                    required property var modelData
                    required property int index
                    sourceComponent: modelData.component
                    onLoaded: {
                        item.objectName = "control" + index
                        item.visible = modelData.kind !== "hidden field"
                        item.enabled = modelData.kind !== "disabled field"
                        if (modelData.kind === "read-only editor")
                            item.readOnly = true
                    }
                }
            }
        }
    }
    Component { id: button; StyledButton { text: "Choose" } }
    Component { id: field; TextInput { width: 200; height: 24; activeFocusOnTab: true } }
    Component { id: editor; TextEdit { width: 200; height: 48; activeFocusOnTab: true } }

    function test_firstField_data() {
        return [
            { tag: "a field after buttons", kinds: ["button", "field"], expected: "control1" },
            { tag: "no field: the first control besides Close", kinds: ["button", "button"], expected: "control0" },
            { tag: "only Close", kinds: [], expected: "sheet.close" },
            { tag: "a hidden field is passed over", kinds: ["hidden field", "field"], expected: "control1" },
            { tag: "a disabled field is passed over", kinds: ["disabled field", "button"], expected: "control1" },
            { tag: "a read-only editor is no field", kinds: ["read-only editor", "editor"], expected: "control1" },
        ]
    }
    function test_firstField(data) {
        const kinds = data.kinds.map(kind => ({
            kind: kind,
            component: kind === "button" ? button : kind.endsWith("editor") ? editor : field
        }))
        const content = createTemporaryObject(contentComponent, testCase, { kinds: kinds })
        waitForRendering(content)
        const first = KeyboardFocus.firstField(content)
        verify(first !== null)
        compare(first.objectName, data.expected)
    }

    Component {
        id: openerComponent
        Item {
            property alias opener: opener
            property alias sheet: sheet
            anchors.fill: parent
            StyledButton {
                id: opener
                objectName: "opener"
                text: "Add"
                onClicked: sheet.open()
            }
            Sheet {
                id: sheet
                Column {
                    spacing: 8
                    SheetHeader { width: parent.width; title: "Add"; dismiss: () => sheet.close() }
                    TextInput { objectName: "sheet.name"; width: parent.width; height: 24; activeFocusOnTab: true }
                }
            }
        }
    }

    // Opened from the keyboard, the sheet starts on its field, so what is typed at once lands
    // there; Escape closes it and the keyboard is back on the opener, its ring showing.
    function test_sheetStartsOnItsFieldAndGivesTheKeyboardBack() {
        const view = createTemporaryObject(openerComponent, testCase)
        view.opener.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        verify(view.sheet.visible, "Return pressed the opener")
        compare(view.Window.activeFocusItem.objectName, "sheet.name")
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        compare(findChild(view.sheet.contentItem, "sheet.name").text, "ab")
        tryCompare(view.sheet, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(view.sheet, "visible", false)
        tryVerify(() => view.opener.activeFocus, 2000, "the keyboard is back on the opener")
        verify(view.opener.visualFocus, "with its ring")
    }

    // Opened with the pointer, the keyboard still comes back to the opener (without a ring).
    function test_aSheetOpenedByThePointerGivesTheKeyboardBack() {
        const view = createTemporaryObject(openerComponent, testCase)
        mouseClick(view.opener)
        tryCompare(view.sheet, "opened", true)
        mouseClick(findChild(view.sheet.contentItem, "sheet.close"))
        tryCompare(view.sheet, "visible", false)
        tryVerify(() => view.opener.activeFocus, 2000)
        verify(!view.opener.visualFocus)
    }

    Component {
        id: menuComponent
        Item {
            id: menuView
            property alias opener: opener
            property alias menu: menu
            property string chosen: ""
            function choose(title: string) {
                menu.close()
                chosen = title
            }
            StyledButton {
                id: opener
                objectName: "opener"
                text: "More"
                onClicked: menu.open()
                PopupMenu {
                    id: menu
                    startIndex: 1
                    PopupMenuEntry {
                        objectName: "entry.First"
                        text: "First"
                        onClicked: menuView.choose(text)
                    }
                    PopupMenuEntry {
                        objectName: "entry.Second"
                        text: "Second"
                        onClicked: menuView.choose(text)
                    }
                    PopupMenuEntry {
                        objectName: "entry.Third"
                        text: "Third"
                        onClicked: menuView.choose(text)
                    }
                }
            }
        }
    }

    // A menu opens on its start entry; the arrows, Home and End move between the entries within
    // its ends; Space chooses; the keyboard is back on the opener.
    function test_menuByTheKeyboard_data() {
        return [
            { tag: "start entry", keys: [], chosen: "Second" },
            { tag: "down", keys: [Qt.Key_Down], chosen: "Third" },
            { tag: "down past the end", keys: [Qt.Key_Down, Qt.Key_Down], chosen: "Third" },
            { tag: "up past the start", keys: [Qt.Key_Up, Qt.Key_Up], chosen: "First" },
            { tag: "home", keys: [Qt.Key_Home], chosen: "First" },
            { tag: "end", keys: [Qt.Key_Home, Qt.Key_End], chosen: "Third" },
        ]
    }
    function test_menuByTheKeyboard(data) {
        const view = createTemporaryObject(menuComponent, testCase)
        view.opener.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(view.menu, "opened", true)
        for (const key of data.keys)
            keyClick(key)
        const focused = view.Window.activeFocusItem
        verify(focused.visualFocus, "the entry holding the keyboard shows its ring")
        keyClick(Qt.Key_Return)
        compare(view.chosen, data.chosen)
        tryCompare(view.menu, "visible", false)
        tryVerify(() => view.opener.activeFocus, 2000, "the keyboard is back on the opener")
    }

    Component {
        id: scrollerComponent
        Flickable {
            width: 300
            height: 200
            contentWidth: 900
            contentHeight: 1200
            clip: true
            StyledButton { objectName: "top"; x: 10; y: 10; text: "Top" }
            StyledButton { objectName: "below"; x: 10; y: 900; text: "Below" }
            StyledButton { objectName: "right"; x: 700; y: 900; text: "Right" }
        }
    }

    // A control the keyboard reaches comes into view whole, down and sideways; one the pointer
    // focuses leaves the view where it is.
    function test_aFocusedControlComesIntoView_data() {
        return [
            { tag: "below", name: "below", reason: Qt.TabFocusReason, moves: true },
            { tag: "below and to the right", name: "right", reason: Qt.TabFocusReason, moves: true },
            { tag: "by the pointer", name: "below", reason: Qt.MouseFocusReason, moves: false },
        ]
    }
    function test_aFocusedControlComesIntoView(data) {
        const scroller = createTemporaryObject(scrollerComponent, testCase)
        const control = findChild(scroller, data.name)
        control.forceActiveFocus(data.reason)
        const box = control.mapToItem(scroller, 0, 0)
        const shows = box.y >= 0 && box.y + control.height <= scroller.height
                      && box.x >= 0 && box.x + control.width <= scroller.width
        compare(shows, data.moves)
        if (!data.moves)
            compare(scroller.contentY, 0)
    }

    Component {
        id: settlingComponent
        Flickable {
            property alias above: aboveRow
            width: 300
            height: 200
            contentHeight: column.height
            clip: true
            Column {
                id: column
                Rectangle { id: aboveRow; width: 280; height: 600 }
                StyledButton { objectName: "control"; text: "Below" }
                Rectangle { width: 280; height: 600 }
            }
        }
    }

    // Rows above a control the keyboard reached can take their real height a few frames later
    // (a list made as it scrolls): the control stays in view as they do, until the wheel moves
    // the page.
    function test_aFocusedControlStaysInViewAsThePageSettles() {
        const scroller = createTemporaryObject(settlingComponent, testCase)
        const control = findChild(scroller, "control")
        const shows = () => {
            const box = control.mapToItem(scroller, 0, 0)
            return box.y >= 0 && box.y + control.height <= scroller.height
        }
        control.forceActiveFocus(Qt.TabFocusReason)
        verify(shows())
        scroller.above.height = 680
        tryVerify(shows, 1000, "the control came back into view")
        mouseWheel(scroller, 150, 100, 0, 120)
        tryVerify(() => !scroller.moving, 2000)
        const left = scroller.contentY
        scroller.above.height = 760
        wait(100)
        compare(scroller.contentY, left, "the page stays where the wheel put it")
    }

    Component {
        id: pickerComponent
        MenuPicker {
            label: "Marker"
            model: [{ title: "Ferritin" }, { title: "TSH" }, { title: "Vitamin D" }]
            currentIndex: 0
            onActivated: index => currentIndex = index
        }
    }

    // A choice made with the pointer leaves the keyboard where it was: End then reaches the page,
    // not the picker. Reached by Tab, the picker keeps the keyboard: closed, its keys choose
    // nothing; Return and Space open it, and in its open list they choose.
    function test_aPickerChosenWithThePointerKeepsNoKeyboard() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        tryVerify(() => findChild(picker.popup.contentItem, "menuPicker.entry.1") !== null)
        mouseClick(findChild(picker.popup.contentItem, "menuPicker.entry.1"))
        compare(picker.currentIndex, 1)
        verify(!picker.activeFocus, "the picker keeps no keyboard")
        keyClick(Qt.Key_End)
        compare(picker.currentIndex, 1, "End did not choose the last entry")

        picker.forceActiveFocus(Qt.TabFocusReason)
        for (const key of [Qt.Key_Down, Qt.Key_Up, Qt.Key_End, Qt.Key_Home, Qt.Key_PageDown])
            keyClick(key)
        compare(picker.currentIndex, 1, "a closed picker keeps its choice")
        verify(!picker.popup.visible)
        keyClick(Qt.Key_Return)
        tryCompare(picker.popup, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(picker.popup, "visible", false)
        compare(picker.currentIndex, 2)
        keyClick(Qt.Key_Space)
        tryCompare(picker.popup, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(picker.popup, "visible", false)
        compare(picker.currentIndex, 2)
    }
}
