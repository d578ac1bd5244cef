import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test
import "../shell/RootFixture.js" as RootFixture

// The capture sheets against the real coordinator: the quick measurement sheet, and the
// data-sheet review with its row correction.
TestCase {
    id: testCase
    name: "Capture"
    width: 1320
    height: 860
    visible: true
    when: windowShown

    Component {
        id: rootComponent
        RootView { anchors.fill: parent }
    }

    property string sheetId: ""
    // A second copy for the tests that correct rows.
    property string correctedSheetId: ""

    // Waits for an import batch to end; true when its one file was imported.
    function landed(batch) {
        tryCompare(batch, "running", false)
        return batch.importedCount === 1
    }

    // One data sheet of four rows: Ferritin has no date, Sodium no unit.
    function initTestCase() {
        const csv = "Test Name,Result,Units,Collection Date\n"
                  + "Glucose,95,mg/dL,2024-01-05\n"
                  + "Ferritin,40,ng/mL,\n"
                  + "Sodium,140,,2024-01-05\n"
                  + "Potassium,4.1,mmol/L,2024-01-05\n"
        verify(landed(ImportRouter.importDataSheet(AppModel, TestServices.writeTemporaryFile("capture-labs.csv", csv))))
        sheetId = findSheetId("capture-labs.csv")
        verify(sheetId.length > 0)
        verify(landed(ImportRouter.importDataSheet(AppModel, TestServices.writeTemporaryFile("capture-corrections.csv", csv + "Iron,12,umol/L,\n"))))
        correctedSheetId = findSheetId("capture-corrections.csv")
        verify(correctedSheetId.length > 0)
    }

    // The workspace's data sheets and measurements, row by row.
    Instantiator {
        id: sheetRows
        model: AppModel.dataSheets
        delegate: QtObject {
            required property string id
            required property string fileName
        }
    }
    Instantiator {
        id: measurementRows
        model: AppModel.measurements
        delegate: QtObject {
            required property real value
            required property string unit
        }
    }

    // The newest measurement's row: an object with the delegate's properties.
    function newestMeasurement() {
        return measurementRows.objectAt(0)
    }

    function findSheetId(fileName) {
        for (let i = 0; i < sheetRows.count; ++i) {
            if (sheetRows.objectAt(i).fileName === fileName)
                return sheetRows.objectAt(i).id
        }
        return ""
    }

    function init() {
        AppModel.selection = AppModel.Section.Today
        AppModel.showingProfileSetup = false
    }

    function cleanup() {
        AppModel.showingQuickEntry = false
        AppModel.reviewingDataSheet = null
    }

    function createRoot() {
        return RootFixture.create(testCase, rootComponent)
    }

    function openedSheet(root, name) {
        let sheet = null
        tryVerify(() => { sheet = findChild(root, name); return sheet !== null && sheet.opened }, 2000,
                  name + " did not open")
        return sheet
    }

    // Items inside a sheet are found through its content (a sheet is not an item itself).
    function inSheet(sheet, name) {
        return findChild(sheet.contentItem, name)
    }

    function typeText(text) {
        for (const character of text)
            keyClick(character)
    }

    function typeInto(field, text) {
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        typeText(text)
    }

    function chooseKind(sheet, index) {
        const picker = inSheet(sheet, "measure.kind")
        mouseClick(picker)
        tryVerify(() => picker.popup.opened)
        let entry = null
        tryVerify(() => { entry = findChild(picker.popup.contentItem, "menuPicker.entry." + index); return entry !== null })
        mouseClick(entry)
        tryVerify(() => !picker.popup.visible)
    }

    // A fresh sheet: blood pressure, mmHg, systolic and diastolic, no name, focus in systolic.
    function test_measurementSheetStartsOnBloodPressure() {
        const root = createRoot()
        AppModel.showingQuickEntry = true
        const sheet = openedSheet(root, "sheet.quickEntry")
        compare(inSheet(sheet, "measure.kind").displayText, "Blood pressure")
        compare(inSheet(sheet, "measure.unit").text, "mmHg")
        compare(inSheet(sheet, "measure.value.caption").text, "SYSTOLIC")
        compare(inSheet(sheet, "measure.secondary.caption").text, "DIASTOLIC")
        verify(inSheet(sheet, "measure.secondary").visible)
        verify(!inSheet(sheet, "measure.name").visible)
        compare(inSheet(sheet, "measure.value").placeholderText, "0")
        verify(inSheet(sheet, "measure.observed").text.length > 0)
        tryVerify(() => inSheet(sheet, "measure.value").activeFocus, 1000, "systolic has no keyboard focus")
    }

    // A kind change sets the kind's unit over a typed one and keeps the values; only custom keeps
    // the name, and custom's unit is empty.
    function test_kindChangeRules() {
        const root = createRoot()
        AppModel.showingQuickEntry = true
        const sheet = openedSheet(root, "sheet.quickEntry")
        const value = inSheet(sheet, "measure.value")
        const unit = inSheet(sheet, "measure.unit")
        const name = inSheet(sheet, "measure.name")
        typeInto(value, "120")
        typeInto(inSheet(sheet, "measure.secondary"), "80")
        typeInto(unit, "mm Hg")

        chooseKind(sheet, AppModel.Measurement.Weight)
        compare(unit.text, "kg")
        compare(value.text, "120")
        compare(inSheet(sheet, "measure.value.caption").text, "VALUE")
        verify(!inSheet(sheet, "measure.secondary").visible)

        chooseKind(sheet, AppModel.Measurement.Custom)
        compare(unit.text, "")
        compare(unit.placeholderText, "")
        verify(name.visible)
        compare(name.placeholderText, "e.g. Body temperature")
        typeInto(name, "Body temperature")
        chooseKind(sheet, AppModel.Measurement.Steps)
        compare(name.text, "")
        compare(unit.text, "steps")
        chooseKind(sheet, AppModel.Measurement.Custom)
        compare(name.text, "")

        // The second value typed for blood pressure is still there when it comes back.
        chooseKind(sheet, AppModel.Measurement.BloodPressure)
        compare(inSheet(sheet, "measure.secondary").text, "80")
        compare(unit.text, "mmHg")
    }

    // A refused entry keeps the sheet open with what was typed; an accepted one closes it.
    function test_refusalsKeepTheSheetOpen() {
        const root = createRoot()
        AppModel.showingQuickEntry = true
        const sheet = openedSheet(root, "sheet.quickEntry")
        chooseKind(sheet, AppModel.Measurement.Weight)
        const value = inSheet(sheet, "measure.value")
        // "7,2,5" fits no comma rule: neither 725 nor 7.25.
        typeInto(value, "7,2,5")
        mouseClick(inSheet(sheet, "measure.add"))
        compare(AppModel.toast, "Enter a valid numeric value.")
        verify(sheet.opened)
        verify(AppModel.showingQuickEntry)
        compare(value.text, "7,2,5")

        const observed = inSheet(sheet, "measure.observed")
        typeInto(observed, "yesterday")
        verify(observed.invalid)
        typeInto(value, "72.5")
        mouseClick(inSheet(sheet, "measure.add"))
        verify(sheet.opened)

        typeInto(observed, "2020-01-02 08:30")
        verify(!observed.invalid)
        const before = AppModel.measurements.count
        mouseClick(inSheet(sheet, "measure.add"))
        tryCompare(AppModel, "showingQuickEntry", false)
        compare(AppModel.measurements.count, before + 1)
        compare(newestMeasurement().value, 72.5)
        compare(newestMeasurement().unit, "kg")
    }

    function openReview(root, id) {
        AppModel.reviewDataSheet(id || testCase.sheetId)
        return openedSheet(root, "sheet.dataSheetReview")
    }

    function metric(sheet, name) {
        return findChild(inSheet(sheet, name), name + ".value").text
    }

    // "Mark rows reviewed" waits for the acknowledgement; a failing save keeps "Reviewed" "No"
    // and the sheet open.
    function test_reviewNeedsTheAcknowledgement() {
        const root = createRoot()
        const sheet = openReview(root)
        compare(inSheet(sheet, "sheetHeader.title").text, "capture-labs")
        // The rows in a 330-high scroll area, in a sheet at least 700 high that keeps clear of the
        // window's edges.
        tryCompare(inSheet(sheet, "review.table"), "height", 330)
        verify(sheet.height >= 700)
        verify(sheet.y >= 16 && sheet.y + sheet.height <= testCase.height - 16)
        compare(metric(sheet, "review.detected"), "4")
        compare(metric(sheet, "review.missingDate"), "1")
        compare(metric(sheet, "review.missingUnit"), "1")
        compare(metric(sheet, "review.reviewed"), "No")
        const button = inSheet(sheet, "review.markReviewed")
        compare(button.text, "Mark rows reviewed")
        verify(!button.enabled)
        mouseClick(inSheet(sheet, "review.acknowledge"))
        verify(button.enabled)

        TestServices.failNextSave()
        mouseClick(button)
        compare(AppModel.toast, "Orvu could not save the encrypted library.")
        verify(sheet.opened)
        compare(metric(sheet, "review.reviewed"), "No")
    }

    // A correction changes its row in place: the row leaves "Missing date", the search, the
    // filter and the acknowledgement stay, and the sheet shows "No" under "Reviewed".
    function test_correctionKeepsTheReview() {
        const root = createRoot()
        const sheet = openReview(root, testCase.correctedSheetId)
        const table = inSheet(sheet, "review.table")
        mouseClick(inSheet(sheet, "review.acknowledge"))
        const filterPicker = inSheet(sheet, "review.filter")
        mouseClick(filterPicker)
        tryVerify(() => filterPicker.popup.opened)
        let entry = null
        tryVerify(() => { entry = findChild(filterPicker.popup.contentItem, "menuPicker.entry.1"); return entry !== null })
        mouseClick(entry)
        compare(inSheet(sheet, "review.shownCount").text, "2 shown")
        const search = inSheet(sheet, "review.search")
        typeInto(search, "ferr")
        compare(inSheet(sheet, "review.shownCount").text, "1 shown")

        // Ferritin's "Edit" once the table holds the searched row: a row the search took away
        // stays in the table, without a place in the rows, until the table lays out again.
        let edit = null
        tryVerify(() => {
            edit = null
            const lines = table.contentItem.children
            for (let i = 0; i < lines.length; ++i) {
                const line = lines[i]
                if (line.visible && line.index >= 0 && line.name === "Ferritin")
                    edit = findChild(line, "review.edit")
            }
            return edit !== null && edit.visible
        }, 5000, "no Edit for the Ferritin row")
        mouseClick(edit)
        const correction = openedSheet(sheet.contentItem, "sheet.rowCorrection")
        compare(inSheet(correction, "sheetHeader.title").text, "Ferritin")
        compare(inSheet(correction, "correction.name").text, "Ferritin")
        const hasDate = inSheet(correction, "correction.hasDate")
        verify(!hasDate.checked)
        mouseClick(hasDate)
        const date = inSheet(correction, "correction.observed")
        verify(date.visible)
        typeInto(date, "2024-01-05 08:00")
        // Turning the date off and on again keeps it.
        mouseClick(hasDate)
        mouseClick(hasDate)
        compare(date.text, "2024-01-05 08:00")
        mouseClick(inSheet(correction, "correction.save"))
        // A closed correction sheet is destroyed: closed is not opened, or gone.
        tryVerify(() => correction.opened !== true, 5000, "the correction sheet did not close")
        compare(AppModel.toast, "Source row updated. Review the sheet again before it enters trends.")

        verify(sheet.opened, "the review stays open after a correction")
        compare(inSheet(sheet, "review.shownCount").text, "0 shown")
        compare(metric(sheet, "review.missingDate"), "1")
        compare(metric(sheet, "review.reviewed"), "No")
        compare(search.text, "ferr")
        compare(filterPicker.currentIndex, 1)
        verify(inSheet(sheet, "review.acknowledge").checked, "the acknowledgement stays")
    }

    // A date typed in the future stays as typed and is refused: nothing is saved, and the sheet
    // stays open with the date, so it can be put right.
    function test_futureDateIsRefusedAsTyped() {
        const root = createRoot()
        const sheet = openReview(root, testCase.correctedSheetId)
        let edit = null
        tryVerify(() => { edit = findChild(inSheet(sheet, "review.table"), "review.edit"); return edit !== null })
        mouseClick(edit)
        const correction = openedSheet(sheet.contentItem, "sheet.rowCorrection")
        const hasDate = inSheet(correction, "correction.hasDate")
        if (!hasDate.checked)
            mouseClick(hasDate)
        const date = inSheet(correction, "correction.observed")
        const rowsBefore = JSON.stringify(AppModel.reviewingDataSheet)
        typeInto(date, "2030-01-01 10:00")
        // Leaving the field keeps the date as typed.
        mouseClick(inSheet(correction, "correction.name"))
        compare(date.text, "2030-01-01 10:00")
        mouseClick(inSheet(correction, "correction.save"))
        compare(AppModel.toast, "Choose an observation time that is not in the future.")
        verify(correction.opened)
        compare(date.text, "2030-01-01 10:00")
        compare(JSON.stringify(AppModel.reviewingDataSheet), rowsBefore)
    }

    // A refused correction keeps the correction sheet open with what was typed.
    function test_refusedCorrectionStaysOpen() {
        const root = createRoot()
        const sheet = openReview(root, testCase.correctedSheetId)
        let edit = null
        tryVerify(() => { edit = findChild(inSheet(sheet, "review.table"), "review.edit"); return edit !== null })
        mouseClick(edit)
        const correction = openedSheet(sheet.contentItem, "sheet.rowCorrection")
        const result = inSheet(correction, "correction.result")
        typeInto(result, "pending")
        mouseClick(inSheet(correction, "correction.save"))
        compare(AppModel.toast, "Enter a marker name and a readable numeric result.")
        verify(correction.opened)
        compare(result.text, "pending")
        // Escape closes the correction only.
        keyClick(Qt.Key_Escape)
        // A closed correction sheet is destroyed: closed is not opened, or gone.
        tryVerify(() => correction.opened !== true, 5000, "the correction sheet did not close")
        verify(sheet.opened)
    }
}
