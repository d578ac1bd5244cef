import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The review inbox, the care team, the recent-measurements card and the biomarkers page over a
// real coordinator on the small sample library (newest.pdf ready, older.pdf analysed by OpenAI
// and not reviewed, one weight measurement). Each test leaves the workspace as it found it.
TestCase {
    id: testCase
    name: "Longitudinal"
    width: 1320
    height: 1400
    visible: true
    when: windowShown

    Component {
        id: reviewComponent
        ReviewCenterScreen { width: 1100 }
    }
    Component {
        id: careTeamComponent
        CareTeamScreen { width: 1100 }
    }
    Component {
        id: measurementsComponent
        RecentMeasurementsCard { width: 900 }
    }
    Component {
        id: biomarkersComponent
        BiomarkersScreen { width: 1100 }
    }

    Instantiator {
        id: inboxRows
        model: AppModel.reviewItems
        delegate: QtObject {
            required property var model
            readonly property var entry: model
        }
    }
    Instantiator {
        id: sheetRows
        model: AppModel.dataSheets
        delegate: QtObject {
            required property var model
            readonly property string sheetId: model.id
            readonly property string fileName: model.fileName
        }
    }

    // Waits for an import batch to end; true when its one file was imported.
    function landed(batch) {
        tryCompare(batch, "running", false)
        return batch.importedCount === 1
    }

    function sheetId(fileName) {
        for (let i = 0; i < sheetRows.count; ++i) {
            if (sheetRows.objectAt(i).fileName === fileName)
                return sheetRows.objectAt(i).sheetId
        }
        return ""
    }

    function importReviewedSheet(fileName, csv) {
        verify(landed(ImportRouter.importDataSheet(AppModel, TestServices.writeTemporaryFile(fileName, csv))))
        const id = sheetId(fileName)
        verify(id.length > 0, fileName)
        AppModel.markDataSheetReviewed(id)
        return id
    }

    function cleanup() {
        AppModel.selection = AppModel.Section.Today
        AppModel.reviewingDataSheet = null
    }

    // Rows in the coordinator's order; a row's button hands back its own entry (the data
    // sheet's review opens on Biomarkers).
    function test_inboxRowsFollowTheCoordinator() {
        verify(landed(ImportRouter.importDataSheet(AppModel, TestServices.writeTemporaryFile("inbox-labs.csv",
               "Test Name,Result,Units,Collection Date\nGlucose,95,mg/dL,2024-01-05\n"))))
        const sheet = sheetId("inbox-labs.csv")
        const screen = createTemporaryObject(reviewComponent, testCase)
        tryCompare(inboxRows, "count", AppModel.reviewItems.count)
        verify(inboxRows.count >= 2)
        // The inbox is built off the GUI thread: wait for the sheet's row, drawn in place.
        tryVerify(() => sheetId("inbox-labs.csv") !== "" && findChild(screen, "review.item." + (inboxRows.count - 1)) !== null)
        waitForRendering(screen)

        let blocking = 0, verifying = 0, sheetRow = -1
        for (let i = 0; i < inboxRows.count; ++i) {
            const entry = inboxRows.objectAt(i).entry
            const row = findChild(screen, "review.item." + i)
            verify(row !== null, "row " + i)
            compare(findChild(row, "review.item." + i + ".title").text, entry.title)
            compare(findChild(row, "review.item." + i + ".detail").text, entry.detail)
            compare(findChild(row, "review.item." + i + ".action").text, entry.actionTitle)
            compare(findChild(row, "review.item." + i + ".badge").text, ["BLOCKED", "VERIFY", "NEXT"][entry.priority])
            if (entry.priority === 0) ++blocking
            if (entry.priority === 1) ++verifying
            if (entry.kind === "reviewDataSheet" && entry.recordID === sheet) sheetRow = i
        }
        compare(findChild(screen, "review.blocked.value").text, String(blocking))
        compare(findChild(screen, "review.verify.value").text, String(verifying))
        compare(findChild(screen, "review.reviewed.value").text,
                String(AppModel.verifiedCount + AppModel.reviewedSheetCount))
        verify(!findChild(screen, "review.empty").visible)
        verify(sheetRow >= 0)

        mouseClick(findChild(screen, "review.item." + sheetRow + ".action"))
        compare(AppModel.reviewingDataSheet.id, sheet)
        compare(AppModel.selection, AppModel.Section.Biomarkers)
        AppModel.reviewingDataSheet = null

        AppModel.deleteDataSheet(sheet)
        compare(sheetId("inbox-labs.csv"), "")
    }

    // The copy button waits for the shown analysis to be reviewed; "View original" shows with a
    // selected report.
    function test_careTeamCopyWaitsForReview() {
        const screen = createTemporaryObject(careTeamComponent, testCase)
        verify(AppModel.selectedReport !== null)
        compare(AppModel.selectedReport.fileName, "older.pdf")
        compare(AppModel.selectedReport.isReviewed, false)
        const copy = findChild(screen, "careTeam.copy")
        verify(!copy.enabled)
        compare(findChild(screen, "careTeam.title").text, "Review a report before exporting.")
        verify(findChild(screen, "careTeam.viewOriginal").visible)

        // A disabled button does nothing.
        mouseClick(copy)
        verify(AppModel.toast !== "Clinician-ready summary copied. It clears from the clipboard after 60 seconds.")

        AppModel.verifyAnalysis(AppModel.selectedReport.id)
        tryVerify(() => copy.enabled)
        compare(findChild(screen, "careTeam.title").text, "A user-reviewed summary is ready.")
        mouseClick(copy)
        compare(AppModel.toast, "Clinician-ready summary copied. It clears from the clipboard after 60 seconds.")
    }

    function addWeight(value) {
        verify(AppModel.addMeasurement(AppModel.Measurement.Weight, "", String(value), "", "kg",
                                       new Date(2025, 0, value - 60), ""), AppModel.toast)
    }

    // The text of a row's part, or "" while the row is still being built (rows are built over
    // the frames after they arrive).
    function rowText(card, name) {
        const item = findChild(card, name)
        return item ? item.text : ""
    }

    // Four rows at most; "View all measurements" from the fifth on; the row menu deletes.
    function test_recentMeasurements() {
        const card = createTemporaryObject(measurementsComponent, testCase)
        const before = AppModel.measurements.count
        compare(before, 1)
        addWeight(70)
        addWeight(71)
        addWeight(72)
        tryVerify(() => findChild(card, "measurements.row.3") !== null)
        verify(!findChild(card, "measurements.viewAll").visible)
        tryVerify(() => rowText(card, "measurements.row.0.value") === "72 kg")

        addWeight(73)
        tryVerify(() => findChild(card, "measurements.viewAll").visible)
        tryVerify(() => rowText(card, "measurements.row.0.value") === "73 kg")
        verify(findChild(card, "measurements.row.4") === null)

        mouseClick(findChild(card, "measurements.viewAll"))
        compare(AppModel.selection, AppModel.Section.History)

        // Deleting the first row moves the fifth measurement up and hides the link again.
        const menuButton = findChild(card, "measurements.row.0.menu")
        waitForRendering(card)
        mouseClick(menuButton)
        // The menu lives in the window's overlay, apart from the card's items.
        let menu = null
        for (let i = 0; i < menuButton.data.length; ++i) {
            if (menuButton.data[i].objectName === "measurements.row.0.menu.popup")
                menu = menuButton.data[i]
        }
        verify(menu !== null)
        tryVerify(() => menu.opened)
        const remove = findChild(menu.contentItem, "measurements.row.0.delete")
        verify(remove !== null)
        mouseClick(remove)
        compare(AppModel.toast, "Measurement removed.")
        tryCompare(AppModel.measurements, "count", 4)
        verify(!findChild(card, "measurements.viewAll").visible)
        tryVerify(() => rowText(card, "measurements.row.0.value") === "72 kg")
        tryVerify(() => findChild(card, "measurements.row.3") !== null)

        while (AppModel.measurements.count > before)
            AppModel.deleteMeasurement(AppModel.measurements.keyAt(0))
    }

    // With only the measurement there is one source: no "Source" picker, and the selection moves
    // from "sheet" to "manual" with its first marker.
    function test_biomarkersOneSourceHidesThePicker() {
        const screen = createTemporaryObject(biomarkersComponent, testCase)
        const picker = findChild(screen, "biomarkers.source")
        verify(!picker.visible)
        compare(findChild(screen, "biomarkers.count").text, "1 SOURCE VALUE")
        compare(findChild(screen, "biomarkers.marker").displayText, "Weight")
        verify(findChild(screen, "biomarkers.exportPNG").enabled)
        verify(!findChild(screen, "biomarkers.empty").visible)
    }

    // Deleting, from its card, the sheet that holds the selected marker selects the first marker
    // left; deleting the last sheet leaves the source selected with nothing to chart.
    function test_biomarkersDeleteKeepsTheChoiceValid() {
        const first = importReviewedSheet("bio-a.csv", "Test Name,Result,Units,Collection Date\n"
                                          + "Albumin,44,g/L,2024-01-05\nGlucose,95,mg/dL,2024-01-05\n")
        const second = importReviewedSheet("bio-b.csv", "Test Name,Result,Units,Collection Date\n"
                                           + "Glucose,97,mg/dL,2024-03-05\nSodium,140,mmol/L,2024-03-05\n")
        const screen = createTemporaryObject(biomarkersComponent, testCase)
        const picker = findChild(screen, "biomarkers.source")
        verify(picker.visible)
        compare(picker.displayText, "Reviewed data sheets")
        const marker = findChild(screen, "biomarkers.marker")
        compare(marker.displayText, "Albumin")
        compare(findChild(screen, "biomarkers.count").text, "5 SOURCE VALUES")
        verify(findChild(screen, "dataSheetCard.bio-a") !== null)
        compare(findChild(screen, "dataSheetCard.bio-a.status").text, "CSV \u00b7 REVIEWED")

        mouseClick(findChild(screen, "dataSheetCard.bio-a.delete"))
        compare(sheetId("bio-a.csv"), "")
        tryCompare(marker, "displayText", "Glucose")
        compare(picker.displayText, "Reviewed data sheets")
        verify(findChild(screen, "biomarkers.exportPNG").enabled)

        mouseClick(findChild(screen, "dataSheetCard.bio-b.delete"))
        compare(sheetId("bio-b.csv"), "")
        tryCompare(marker, "displayText", "")
        verify(!findChild(screen, "biomarkers.exportPNG").enabled)
        // One source is left, so the picker goes; "Export Excel" has nothing to export.
        verify(!picker.visible)
        mouseClick(findChild(screen, "biomarkers.exportExcel"))
        compare(AppModel.toast, "There is no biomarker data to export yet.")
    }

    // Choosing a source selects its first marker, whatever was selected before.
    function test_biomarkersSourceSwitchSelectsFirstMarker() {
        const id = importReviewedSheet("bio-c.csv", "Test Name,Result,Units,Collection Date\n"
                                       + "Weight,80,kg,2024-01-05\nAlbumin,44,g/L,2024-01-05\n")
        const screen = createTemporaryObject(biomarkersComponent, testCase)
        const picker = findChild(screen, "biomarkers.source")
        const marker = findChild(screen, "biomarkers.marker")
        compare(marker.displayText, "Albumin")
        // Manual measurements come first by label.
        picker.activated(0)
        compare(picker.displayText, "Manual measurements")
        compare(marker.displayText, "Weight")
        marker.activated(0)
        picker.activated(1)
        compare(marker.displayText, "Albumin")
        AppModel.deleteDataSheet(id)
    }

    // The chart card under the controls shows the selected source's selected marker: its
    // heading, the step between its last two values and the chart; another source brings its
    // own first marker.
    function test_biomarkersSeriesCardFollowsTheChoice() {
        const id = importReviewedSheet("bio-d.csv", "Test Name,Result,Units,Collection Date\n"
                                       + "Albumin,40,g/L,2024-01-05\nAlbumin,44,g/L,2024-03-05\n")
        const screen = createTemporaryObject(biomarkersComponent, testCase)
        // The chart card is built once the page is on screen.
        const loader = findChild(screen, "biomarkers.series")
        verify(loader.visible)
        tryVerify(() => loader.item !== null)
        const card = loader.item
        const heading = findChild(card, "seriesCard.heading")
        compare(heading.title, "Albumin")
        compare(heading.detail, "2 POINTS \u00b7 g/L")
        verify(findChild(card, "comparison").visible)
        compare(findChild(card, "comparison.direction").text, "Higher")
        compare(findChild(card, "comparison.previous.value").text, "40 g/L")
        compare(findChild(card, "comparison.latest.value").text, "44 g/L")
        verify(findChild(card, "seriesCard.chart").item !== null)

        findChild(screen, "biomarkers.source").activated(0)
        compare(findChild(screen, "biomarkers.source").displayText, "Manual measurements")
        compare(heading.title, "Weight")
        compare(heading.detail, "1 POINT \u00b7 kg")
        verify(!findChild(card, "comparison").visible)
        verify(findChild(card, "seriesCard.chart").item !== null)
        AppModel.deleteDataSheet(id)
    }

    // Without any source value the page ends with its empty state: no controls, no chart card.
    function test_biomarkersWithoutValuesHasNoChart() {
        AppModel.deleteMeasurement(AppModel.measurements.keyAt(0))
        const screen = createTemporaryObject(biomarkersComponent, testCase)
        verify(findChild(screen, "biomarkers.empty").visible)
        verify(!findChild(screen, "biomarkers.controls").visible)
        verify(!findChild(screen, "biomarkers.series").visible)
        compare(findChild(screen, "seriesCard"), null)
        TestServices.loadLibrary("sample")
    }

    // Every sheet gets its card: the first three with the page, the others once it is on screen.
    function test_biomarkersCardsBelowTheFirstScreenFollow() {
        const ids = []
        const names = ["bio-e", "bio-f", "bio-g", "bio-h"]
        for (let i = 0; i < names.length; ++i)
            ids.push(importReviewedSheet(names[i] + ".csv", "Test Name,Result,Units,Collection Date\n"
                                         + "Albumin," + (40 + i) + ",g/L,2024-01-0" + (i + 1) + "\n"))
        const screen = createTemporaryObject(biomarkersComponent, testCase)
        // Newest first: the oldest sheet's card is the fourth.
        verify(findChild(screen, "dataSheetCard.bio-h") !== null)
        tryVerify(() => findChild(screen, "dataSheetCard.bio-e") !== null)
        compare(findChild(screen, "dataSheetCard.bio-e.status").text, "CSV \u00b7 REVIEWED")
        for (const id of ids)
            AppModel.deleteDataSheet(id)
    }
}
