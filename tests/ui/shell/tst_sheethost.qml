import QtQuick
import QtTest
import Orvu
import Orvu.App
import "RootFixture.js" as RootFixture

// The sheet host shows one sheet at a time: a sheet asked for while another is up waits and
// comes up when that one closes. The first-run sheet cannot be closed by the person while no
// profile name is stored.
TestCase {
    id: testCase
    name: "SheetHost"
    width: 1320
    height: 860
    visible: true
    when: windowShown

    Component {
        id: rootComponent
        RootView { anchors.fill: parent }
    }

    function init() {
        AppModel.showingAddReport = false
        AppModel.showingCommandPalette = false
        AppModel.showingQuickEntry = false
        AppModel.showingProfileSetup = false
    }

    function createRoot() {
        return RootFixture.create(testCase, rootComponent)
    }

    function test_laterSheetWaitsForTheFirst() {
        const root = createRoot()
        const host = findChild(root, "root.sheets")
        const addReport = findChild(root, "sheets.addReport")
        const palette = findChild(root, "sheets.commandPalette")
        AppModel.showingAddReport = true
        AppModel.showingCommandPalette = true
        verify(addReport.sheet !== null)
        tryCompare(addReport.sheet, "opened", true)
        compare(palette.sheet, null, "the palette must wait")
        compare(host.current, addReport)

        keyClick(Qt.Key_Escape)
        tryCompare(AppModel, "showingAddReport", false)
        tryVerify(() => palette.sheet !== null && palette.sheet.opened, 3000, "the waiting sheet comes up")
        compare(host.current, palette)
        compare(AppModel.showingCommandPalette, true)

        keyClick(Qt.Key_Escape)
        tryCompare(AppModel, "showingCommandPalette", false)
        tryCompare(host, "current", null)
    }

    // A waiting sheet whose flag is cleared before its turn never shows.
    function test_withdrawnWaitingSheetNeverShows() {
        const root = createRoot()
        const quickEntry = findChild(root, "sheets.quickEntry")
        const palette = findChild(root, "sheets.commandPalette")
        AppModel.showingQuickEntry = true
        AppModel.showingCommandPalette = true
        AppModel.showingCommandPalette = false
        tryCompare(quickEntry.sheet, "opened", true)
        AppModel.showingQuickEntry = false
        tryCompare(findChild(root, "root.sheets"), "current", null)
        wait(50)
        compare(palette.sheet, null)
    }

    // With a name stored the first-run sheet closes like any other.
    function test_profileSheetClosesOnceANameIsStored() {
        const root = createRoot()
        verify(AppModel.clientName !== "")
        const slot = findChild(root, "sheets.profileSetup")
        AppModel.showingProfileSetup = true
        tryCompare(slot.sheet, "opened", true)
        verify(slot.sheet.dismissable)
        keyClick(Qt.Key_Escape)
        tryCompare(AppModel, "showingProfileSetup", false)
    }

    // Without a name (all data deleted) the sheet ignores Escape and offers no Close button.
    function test_profileSheetStaysWhileNoNameIsStored() {
        const root = createRoot()
        const slot = findChild(root, "sheets.profileSetup")
        AppModel.deleteAllData()
        tryCompare(AppModel, "clientName", "", 5000)
        tryCompare(AppModel, "showingProfileSetup", true, 5000)
        tryVerify(() => slot.sheet !== null && slot.sheet.opened, 3000)
        verify(!slot.sheet.dismissable)
        const close = findChild(slot.sheet.contentItem, "sheet.close")
        verify(close === null || !close.visible, "no Close button")
        keyClick(Qt.Key_Escape)
        wait(200)
        verify(slot.sheet !== null && slot.sheet.opened, "Escape must not close it")
        compare(AppModel.showingProfileSetup, true)
    }
}
