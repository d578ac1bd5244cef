import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test
import "RootFixture.js" as RootFixture

// The window's frame against the real coordinator: the screen switch, the covers and the
// appearance toggle.
TestCase {
    id: testCase
    name: "Shell"
    width: 1320
    height: 860
    visible: true
    when: windowShown

    Component {
        id: rootComponent
        RootView { anchors.fill: parent }
    }

    // A button with its hover label.
    Component {
        id: labelledButton
        Item {
            property alias label: label
            width: 80
            height: 30
            ToolTipText { id: label; text: "Help" }
        }
    }

    // A button that leaves the window while its hover label waits to show (a row dropped by its
    // list under the pointer) takes the label along: it never opens outside a window.
    function test_hoverLabelOfAButtonLeavingTheWindowStaysShut() {
        failOnWarning(/cannot find any window/)
        const button = createTemporaryObject(labelledButton, testCase)
        button.label.visible = true
        verify(!button.label.opened, "the label waits before it shows")
        button.parent = null
        wait(button.label.delay + 300)
        verify(!button.label.opened)
    }

    function init() {
        AppModel.selection = AppModel.Section.Today
        AppModel.showingProfileSetup = false
    }

    function createRoot() {
        return RootFixture.create(testCase, rootComponent)
    }

    // With the workspace open when the window's content is made, the panel (and in it the first
    // screen) is built after the first frame, behind the opening cover, which goes once the screen
    // is there and a frame has laid it out under the cover (its text's glyphs are made then).
    function test_screenIsBuiltAfterTheFirstFrame() {
        verify(!AppModel.isLoadingWorkspace)
        const root = createTemporaryObject(rootComponent, testCase)
        verify(findChild(root, "root.panelContent").item === null, "the panel was built before the first frame")
        verify(findChild(root, "screen.content") === null, "the screen was built before the first frame")
        compare(root.cover, "vaultOpening")
        waitForRendering(root)
        tryVerify(() => findChild(root, "screen.content") !== null)
        const content = findChild(root, "screen.content")
        tryVerify(() => content.item !== null && content.item.objectName === "screen.today")
        tryCompare(root, "cover", "")
        // Later sections are built at once.
        AppModel.selection = AppModel.Section.Records
        compare(content.item.objectName, "screen.records")
    }

    // Another section builds a new screen; the shown section selected again keeps its screen.
    function test_sameSectionTwiceKeepsTheScreen() {
        const root = createRoot()
        const content = findChild(root, "screen.content")
        mouseClick(findChild(root, "nav.records"))
        compare(AppModel.selection, AppModel.Section.Records)
        const records = content.item
        compare(records.objectName, "screen.records")
        compare(findChild(records, "pageHeader.title").text, "Your source of truth.")

        mouseClick(findChild(root, "nav.records"))
        verify(content.item === records, "the records screen was rebuilt")

        mouseClick(findChild(root, "nav.today"))
        compare(content.item.objectName, "screen.today")
        mouseClick(findChild(root, "nav.records"))
        verify(content.item !== records, "coming back must build the screen afresh")
    }

    // Every section shows its own page, read from the page's file when the section is chosen.
    function test_everySectionShowsItsPage_data() {
        const rows = []
        for (const key of ["today", "records", "review", "biomarkers", "trends", "history", "timeline", "plan",
                           "coach", "progress", "careTeam", "modelSettings", "privacy"])
            rows.push({ tag: key, key: key })
        return rows
    }
    function test_everySectionShowsItsPage(data) {
        const root = createRoot()
        const content = findChild(root, "screen.content")
        const button = findChild(root, "nav." + data.key)
        verify(button, "no entry for " + data.key)
        AppModel.selection = button.section
        tryVerify(() => content.item !== null && content.item.objectName === "screen." + data.key)
    }

    // Every sheet the host shows comes from a file that reads without an error, and the files
    // read ahead are the pages' and the sheets', each once.
    function test_everySheetFileReads() {
        const root = createRoot()
        const sheets = findChild(root, "root.sheets").sheetFiles()
        compare(sheets.length, 12)
        for (const file of sheets) {
            const component = Qt.createComponent(file)
            compare(component.status, Component.Ready, file + ": " + component.errorString())
        }
        const pages = findChild(root, "screen.content").pageFiles()
        compare(pages.length, 13)
        compare(new Set(pages.concat(sheets).map(String)).size, 25)
    }

    // Sections chosen elsewhere (the menus, the coordinator) move the highlight too.
    function test_highlightFollowsTheSelection() {
        const root = createRoot()
        AppModel.selection = AppModel.Section.Privacy
        verify(findChild(root, "nav.privacy").selected)
        verify(!findChild(root, "nav.today").selected)
        mouseClick(findChild(root, "topbar.profile"))
        compare(AppModel.selection, AppModel.Section.Privacy)
        compare(findChild(root, "screen.content").item.objectName, "screen.privacy")
    }

    // While the workspace opens, its cover shows and the panel takes no input; afterwards the
    // panel is back. The panel fades out as the cover comes; as the cover goes it is whole at once
    // beneath it, and the cover's own fade shows it.
    function test_openingCoverTakesThePanelAway() {
        const root = createRoot()
        const panel = findChild(root, "root.panel")
        const cover = findChild(root, "cover.vaultOpening")
        verify(panel.enabled)
        verify(!cover.visible)
        const seen = []
        const note = () => seen.push([panel.opacity, cover.opacity])
        panel.opacityChanged.connect(note)

        TestServices.holdWork()
        AppModel.beginWorkspaceLoad()
        verify(AppModel.isLoadingWorkspace)
        verify(!panel.enabled)
        tryCompare(cover, "opacity", 1)
        tryCompare(panel, "visible", false)
        verify(seen.some(([opacity]) => opacity > 0 && opacity < 1), JSON.stringify(seen))
        const selected = AppModel.selection
        mouseClick(root, 130, 330) // where the sidebar's entries are
        compare(AppModel.selection, selected)

        seen.length = 0
        TestServices.releaseWork()
        tryCompare(AppModel, "isLoadingWorkspace", false, 5000)
        AppModel.showingProfileSetup = false
        verify(panel.enabled)
        tryCompare(cover, "visible", false)
        panel.opacityChanged.disconnect(note)
        compare(panel.opacity, 1)
        // One change, to whole, made while the cover was still whole over it.
        compare(JSON.stringify(seen), JSON.stringify([[1, 1]]))
    }

    // From system the toggle gives dark, then light, then dark: never system again.
    function test_appearanceToggleCycle() {
        const root = createRoot()
        const button = findChild(root, "topbar.appearance")
        const symbol = findChild(root, "topbar.appearanceSymbol")
        AppModel.setAppearance(AppModel.Appearance.System)
        compare(symbol.name, "circle.lefthalf.filled")
        const expected = [[AppModel.Appearance.Dark, "moon"], [AppModel.Appearance.Light, "sun.max"],
                          [AppModel.Appearance.Dark, "moon"]]
        for (const [appearance, name] of expected) {
            mouseClick(button)
            compare(AppModel.appearance, appearance)
            compare(symbol.name, name)
            compare(Theme.appearance, appearance === AppModel.Appearance.Dark ? "dark" : "light")
        }
        AppModel.setAppearance(AppModel.Appearance.Light)
    }

    // A sheet flag opens its sheet fresh; closing the sheet clears the flag.
    function test_sheetFlagOpensAndClosingClearsIt() {
        const root = createRoot()
        mouseClick(findChild(root, "topbar.addMeasurement"))
        compare(AppModel.showingQuickEntry, true)
        const slot = findChild(root, "sheets.quickEntry")
        verify(slot.sheet !== null)
        tryCompare(slot.sheet, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(AppModel, "showingQuickEntry", false)
        compare(slot.sheet, null)
    }

    Component {
        id: pickerComponent
        SkinPicker { width: 700 }
    }

    // A tile switches the skin and carries the checkmark; the current skin's tile keeps it.
    function test_skinPickerSwitchesTheSkin() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        waitForRendering(picker)
        const before = AppModel.skin
        mouseClick(findChild(picker, "skinPicker." + AppModel.Skin.Terminal))
        compare(AppModel.skin, AppModel.Skin.Terminal)
        compare(Theme.skin, "CLI Terminal")
        verify(findChild(picker, "skinPicker." + AppModel.Skin.Terminal + ".check").visible)
        verify(!findChild(picker, "skinPicker." + AppModel.Skin.Glass + ".check").visible)
        mouseClick(findChild(picker, "skinPicker." + AppModel.Skin.Terminal))
        compare(AppModel.skin, AppModel.Skin.Terminal)
        verify(findChild(picker, "skinPicker." + AppModel.Skin.Terminal + ".check").visible)
        AppModel.setSkin(before)
    }

    // The grid holds as many 150-point columns as fit, at most five.
    function test_skinPickerColumnsFollowTheWidth_data() {
        return [{ tag: "narrow", width: 300, columns: 1 }, { tag: "two", width: 400, columns: 2 },
                { tag: "wide", width: 1100, columns: 5 }]
    }
    function test_skinPickerColumnsFollowTheWidth(data) {
        const picker = createTemporaryObject(pickerComponent, testCase, { width: data.width })
        waitForRendering(picker)
        const first = findChild(picker, "skinPicker.0")
        const second = findChild(picker, "skinPicker.1")
        const last = findChild(picker, "skinPicker.4")
        const sameRow = Math.abs(first.y - second.y) < 1
        compare(sameRow, data.columns > 1)
        compare(Math.abs(first.y - last.y) < 1, data.columns === 5)
    }
}
