import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The analysis page's marker panels against the real coordinator: the range map's rows, the
// systems panel's list, the marker table and its correction sheet presented by the sheet host.
TestCase {
    id: testCase
    name: "Markers"
    width: 1320
    height: 1600
    visible: true
    when: windowShown

    function marker(name, value, low, high, flag) {
        return {
            name: name, result_text: String(value), numeric_value: value, has_numeric_value: true, unit: "mmol/L",
            reference_text: low + " - " + high, reference_low: low, reference_high: high,
            has_reference_bounds: low < high, laboratory_flag: "", interpreted_flag: flag,
            explanation: name + " explained.", confidence: 0.95, source_page: 1
        }
    }

    // Fourteen markers: thirteen with bounds (the map draws twelve), the last without.
    function reply(systems) {
        const markers = []
        for (let i = 1; i <= 13; ++i)
            markers.push(marker("Marker " + i, 10 + i, 10, 20, i === 2 ? "critical" : "in_range"))
        const bare = marker("Ferritin", 40, 0, 0, "unknown")
        bare.has_reference_bounds = false
        bare.reference_text = ""
        bare.confidence = 0.4
        bare.source_page = 0
        markers.push(bare)
        return JSON.stringify({
            report: { report_date: "2026-03-01", laboratory: "Lab", patient_name: "", document_type: "Blood panel",
                      extraction_confidence: 0.92, page_quality_notes: [] },
            simple_summary: ["Summary."], what_remains_unknown: [],
            systems: systems !== undefined ? systems : [
                { name: "Metabolic", status: "prompt_review", summary: "Marker 2 is flagged.", marker_names: ["Marker 2"] },
                { name: "Thyroid", status: "no_result", summary: "Nothing measured.", marker_names: [] },
                { name: "Iron", status: "no_result", summary: "Ferritin only.", marker_names: ["Ferritin"] },
                { name: "Kidney", status: "", summary: "Blank status.", marker_names: [] }
            ],
            markers: markers, actions: [], doctor_questions: [],
            urgency: { level: "monitor", reason: "" }, limitations: []
        })
    }

    Component {
        id: pageComponent
        Item {
            width: 1320
            height: 1600
            property alias detail: detail
            property alias page: page
            property alias host: host

            ReportDetail { id: detail }
            Flickable {
                id: page
                objectName: "test.page"
                width: 1000
                height: 700
                clip: true
                contentWidth: width
                contentHeight: column.height
                Column {
                    id: column
                    width: page.width
                    spacing: 24
                    MarkerRangeMap { objectName: "test.map"; width: parent.width; detail: detail }
                    SystemsPanel { objectName: "test.systems"; width: parent.width; detail: detail }
                    MarkerTable { objectName: "test.table"; width: parent.width; detail: detail }
                }
            }
            SheetHost { id: host; anchors.fill: parent }
        }
    }

    function init() {
        // The first-run sheet would cover the page.
        AppModel.showingProfileSetup = false
        TestServices.loadSampleLibrary()
        verify(TestServices.useAnalysis("older.pdf", "claude", reply()))
    }

    function cleanup() {
        AppModel.markerCorrection = null
        AppModel.showingPreview = false
    }

    function createPage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        waitForRendering(page)
        return page
    }

    function named(root, name) {
        const item = findChild(root, name)
        verify(item !== null, name)
        return item
    }

    function test_rangeMapDrawsTheFirstTwelve() {
        const page = createPage()
        const map = named(page, "test.map")
        verify(named(map, "rangeMap.row12").visible)
        compare(findChild(map, "rangeMap.row13"), null)
        verify(!named(map, "rangeMap.empty").visible)
        // Marker 1 is 11 in 10 … 20: its dot's centre at 0.3 of the bar.
        const bar = named(map, "rangeMap.row1.bar")
        const dot = named(map, "rangeMap.row1.dot")
        fuzzyCompare(dot.x + 5, bar.width * 0.3, 0.01)
        compare(named(map, "rangeMap.row1.low").text, "10")
        compare(String(named(map, "rangeMap.row2.result").color), String(OrvuPalette.urgentForeground))
        compare(String(named(map, "rangeMap.row1.result").color), String(Theme.secondaryText))
    }

    function test_systemsPanelLeavesOutUnnamedNoResult() {
        const page = createPage()
        const systems = named(page, "test.systems")
        compare(named(systems, "systems.row1.name").text, "Metabolic")
        compare(named(systems, "systems.row1.status").text, "PROMPT REVIEW")
        compare(String(named(systems, "systems.row1.status").color), String(OrvuPalette.urgentForeground))
        compare(named(systems, "systems.row2.name").text, "Iron")
        compare(named(systems, "systems.row2.status").text, "NO RESULT")
        compare(String(named(systems, "systems.row2.status").color), String(OrvuPalette.accentForeground))
        compare(named(systems, "systems.row3.name").text, "Kidney")
        compare(named(systems, "systems.row3.status").text, "")
        compare(findChild(systems, "systems.row4"), null)
        verify(!named(systems, "systems.empty").visible)

        verify(TestServices.useAnalysis("older.pdf", "claude", reply([])))
        tryVerify(() => named(systems, "systems.empty").visible)
        verify(named(page, "test.map").visible)
    }

    // Scrolls the page down until the table's row `row` is made (rows are made as they come near
    // the page's view), and returns the row.
    function tableRow(page, row) {
        const flick = page.page
        let item = null
        tryVerify(() => {
            item = findChild(page, "markerTable.row" + row)
            if (item !== null && item.visible)
                return true
            flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height), flick.contentY + 200)
            return false
        }, 5000, "row " + row)
        return item
    }

    function test_tableRows() {
        const page = createPage()
        const table = named(page, "test.table")
        compare(String(named(table, "markerTable.row1.confidence").color), String(OrvuPalette.accentForeground))
        compare(named(table, "markerTable.row2.flag").text, "Critical flag in report")
        compare(named(table, "markerTable.row1.source").text, "Page 1")
        compare(named(table, "markerTable.row1.result").text, "11 mmol/L")
        tableRow(page, 14)
        compare(named(table, "markerTable.row14.name").text, "Ferritin")
        compare(named(table, "markerTable.row14.reference").text, "Not stated")
        compare(named(table, "markerTable.row14.labFlag").text, "\u2014")
        compare(named(table, "markerTable.row14.source").text, "\u2014")
        compare(named(table, "markerTable.row14.confidence").text, "40%")
        compare(String(named(table, "markerTable.row14.confidence").color), String(OrvuPalette.urgentForeground))
        // Wider than the card: it scrolls sideways.
        const scroller = named(table, "markerTable.scroller")
        verify(scroller.contentWidth > scroller.width)
    }

    // A vertical wheel turn over the table scrolls the page, not the table.
    function test_verticalWheelScrollsThePage() {
        const page = createPage()
        const flick = page.page
        const scroller = named(page, "markerTable.scroller")
        const point = scroller.mapToItem(flick, 200, 40)
        flick.contentY = Math.max(0, scroller.mapToItem(flick.contentItem, 0, 0).y - 100)
        const before = flick.contentY
        mouseWheel(flick, 200, 150, 0, -120)
        tryVerify(() => flick.contentY > before)
        compare(scroller.contentX, 0)
    }

    // Sideways wheel turns move the table and leave the page where it is: a touchpad's or a tilted
    // wheel's sideways turn, and a plain turn with Shift held.
    function test_sidewaysWheelScrollsTheTable_data() {
        return [
            { tag: "sideways turn", x: -120, y: 0, modifiers: Qt.NoModifier },
            { tag: "shift and wheel", x: 0, y: -120, modifiers: Qt.ShiftModifier }
        ]
    }
    function test_sidewaysWheelScrollsTheTable(data) {
        const page = createPage()
        const flick = page.page
        const scroller = named(page, "markerTable.scroller")
        flick.contentY = Math.max(0, scroller.mapToItem(flick.contentItem, 0, 0).y - 100)
        waitForRendering(page)
        const before = flick.contentY
        const point = scroller.mapToItem(flick, 200, 60)
        mouseWheel(flick, point.x, point.y, data.x, data.y, Qt.NoButton, data.modifiers)
        tryVerify(() => scroller.contentX > 0)
        compare(flick.contentY, before)
        // Turning back returns to the first column, and no further.
        for (let i = 0; i < 6; ++i)
            mouseWheel(flick, point.x, point.y, -data.x, -data.y, Qt.NoButton, data.modifiers)
        tryCompare(scroller, "contentX", 0)
    }

    // The sideways scroll bar shows while any row of the table does: along the bottom of the
    // page's view while that cuts through the rows, below the last row once it shows, and not at
    // all while the view shows only what is above the rows. Dragging it reaches the last columns.
    function test_scrollBarStaysInSightWithTheRows() {
        const page = createPage()
        const flick = page.page
        const table = named(page, "test.table")
        const bar = named(table, "markerTable.scrollBar")
        const area = named(table, "markerTable.area")
        const header = named(table, "markerTable.header")
        const scroller = named(table, "markerTable.scroller")
        const areaTop = () => area.mapToItem(flick.contentItem, 0, 0).y
        const barInView = () => bar.mapToItem(flick, 0, 0).y

        // The view ends a hundred points into the rows: the bar sits on the view's bottom edge.
        flick.contentY = areaTop() + header.height + 100 - flick.height
        waitForRendering(page)
        verify(bar.visible)
        fuzzyCompare(barInView() + bar.height, flick.height, 1)

        // The view shows the end of the table: the bar is below the last row.
        flick.contentY = Math.min(flick.contentHeight - flick.height, areaTop() + area.height - flick.height + 40)
        waitForRendering(page)
        verify(bar.visible)
        fuzzyCompare(bar.y, scroller.height, 1)
        verify(barInView() + bar.height <= flick.height)

        // The view ends above the rows: no bar over the cards above the table.
        flick.contentY = Math.max(0, areaTop() + header.height - flick.height - 20)
        waitForRendering(page)
        if (areaTop() + header.height > flick.contentY + flick.height)
            verify(!bar.visible)

        // Dragging the bar to its end shows the last column.
        flick.contentY = areaTop() + header.height + 100 - flick.height
        waitForRendering(page)
        const from = bar.mapToItem(flick, bar.leftPadding + 10, bar.height / 2)
        mouseDrag(flick, from.x, from.y, bar.width, 0)
        tryCompare(scroller, "contentX", scroller.contentWidth - scroller.width)
        const edit = named(table, "markerTable.row1.edit")
        const right = edit.mapToItem(scroller, edit.width, 0).x
        verify(right <= scroller.width, "Edit ends at " + right + " of " + scroller.width)
    }

    // The edge with more columns beyond it fades: the trailing one at the start, the leading one
    // at the end.
    function test_edgesWithMoreColumnsFade() {
        const page = createPage()
        const table = named(page, "test.table")
        const scroller = named(table, "markerTable.scroller")
        verify(named(table, "markerTable.fadeTrailing").visible)
        verify(!named(table, "markerTable.fadeLeading").visible)
        scroller.contentX = scroller.contentWidth - scroller.width
        verify(named(table, "markerTable.fadeLeading").visible)
        verify(!named(table, "markerTable.fadeTrailing").visible)
    }

    // The marker column stays put while the others scroll sideways beneath it, by the scroll bar
    // or by Tab to an Edit button: every made row keeps its marker's name where it was, whole and
    // in sight, and the heading above it with it; the cells that passed beneath it do not show
    // through.
    function test_markerColumnStaysPut_data() {
        return [{ tag: "scrolled to the end", tab: false }, { tag: "Tab to Edit", tab: true }]
    }
    function test_markerColumnStaysPut(data) {
        const page = createPage()
        const flick = page.page
        const table = named(page, "test.table")
        const scroller = named(table, "markerTable.scroller")
        flick.contentY = Math.max(0, scroller.mapToItem(flick.contentItem, 0, 0).y - 100)
        waitForRendering(page)
        const name = named(table, "markerTable.row1.name")
        const heading = named(table, "markerTable.heading0")
        const before = name.mapToItem(scroller, 0, 0)
        const headingBefore = heading.mapToItem(scroller, 0, 0).x
        verify(!named(table, "markerTable.fadeLeading").visible)
        if (data.tab)
            named(table, "markerTable.row1.edit").forceActiveFocus(Qt.TabFocusReason)
        else
            scroller.contentX = scroller.contentWidth - scroller.width
        tryVerify(() => scroller.contentX > 100, 2000, "scrolled by " + scroller.contentX)
        waitForRendering(page)
        for (let row = 1; row <= 3; ++row) {
            const shown = named(table, "markerTable.row" + row + ".name")
            const at = shown.mapToItem(scroller, 0, 0)
            compare(at.x, before.x)
            verify(at.x + shown.width <= table.frozenWidth)
        }
        compare(heading.mapToItem(scroller, 0, 0).x, headingBefore)
        // The columns that passed beneath it are cut at its edge, where the hairline and shadow
        // show.
        verify(named(table, "markerTable.fadeLeading").visible)
        compare(named(table, "markerTable.fadeLeading").mapToItem(scroller, 0, 0).x, table.frozenWidth - 1)
        scroller.contentX = 0
        waitForRendering(page)
        compare(name.mapToItem(scroller, 0, 0).x, before.x)
        verify(!named(table, "markerTable.fadeLeading").visible)
    }

    // A row's Edit button that takes the keyboard focus comes into view sideways, clear of the
    // frozen marker column and the trailing edge and out from under the scroll bar; so does the
    // next row's when the table was scrolled back meanwhile.
    function test_focusedEditButtonComesIntoViewSideways() {
        const page = createPage()
        const flick = page.page
        const table = named(page, "test.table")
        const scroller = named(table, "markerTable.scroller")
        flick.contentY = Math.max(0, scroller.mapToItem(flick.contentItem, 0, 0).y - 100)
        waitForRendering(page)
        const edit = named(table, "markerTable.row1.edit")
        compare(scroller.contentX, 0)
        edit.forceActiveFocus(Qt.TabFocusReason)
        verify(edit.activeFocus)
        const right = () => edit.mapToItem(scroller, edit.width, 0).x
        tryVerify(() => right() <= scroller.width, 2000, "Edit ends at " + right())
        // Not under a fade: the trailing one is gone, or the button ends before it.
        verify(!named(table, "markerTable.fadeTrailing").visible || right() <= scroller.width - table.fadeWidth)
        verify(edit.mapToItem(scroller, 0, 0).x >= table.frozenWidth, "Edit is not under the marker column")

        // Scrolled back to the first column, and the page so that the next row's button is under
        // the scroll bar along the view's bottom; then Tab to that button: it comes out from under.
        const nextEdit = named(table, "markerTable.row2.edit")
        const bar = named(table, "markerTable.scrollBar")
        scroller.contentX = 0
        flick.contentY += nextEdit.mapToItem(flick, 0, nextEdit.height).y - flick.height + 2
        waitForRendering(page)
        verify(bar.visible)
        verify(nextEdit.mapToItem(flick, 0, nextEdit.height).y > bar.mapToItem(flick, 0, 0).y)
        nextEdit.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(() => nextEdit.mapToItem(scroller, nextEdit.width, 0).x <= scroller.width)
        tryVerify(() => nextEdit.mapToItem(flick, 0, nextEdit.height).y <= bar.mapToItem(flick, 0, 0).y, 2000,
                  "the button stays under the scroll bar")
    }

    // Scrolls the page and the table so the item is in view, as a person would.
    function reveal(page, item) {
        const flick = page.page
        const scroller = named(page, "markerTable.scroller")
        const inPage = item.mapToItem(flick.contentItem, 0, 0)
        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, inPage.y - 100))
        const inTable = item.mapToItem(scroller.contentItem, 0, 0)
        scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width, inTable.x - 100))
        waitForRendering(page)
        return item
    }

    function openSheet(page, row) {
        mouseClick(reveal(page, named(page, "markerTable.row" + row + ".edit")))
        tryVerify(() => AppModel.markerCorrection !== null)
        let sheet = null
        tryVerify(() => {
            sheet = findSheet(page)
            return sheet !== null && sheet.opened
        })
        return sheet
    }

    function findSheet(page) {
        const slots = page.host.slots
        for (let i = 0; i < slots.length; ++i)
            if (slots[i].objectName === "sheets.markerCorrection")
                return slots[i].sheet
        return null
    }

    function field(sheet, name) {
        return named(sheet.contentItem, "editMarker." + name)
    }

    // The roles in the order MarkerListModel lists them.
    readonly property var markerRoleNames: ["id", "name", "resultText", "numericValue", "unit", "referenceText",
        "referenceLow", "referenceHigh", "laboratoryFlag", "interpretedFlag", "explanation", "confidence",
        "sourcePage", "resultWithUnit", "isGraphable", "key"]

    // A role of the shown analysis's marker in `row` (from 1).
    function shownMarker(page, row, role) {
        const markers = page.detail.markers
        return markers.data(markers.index(row - 1, 0), Qt.UserRole + 1 + markerRoleNames.indexOf(role))
    }

    function test_sheetStartsFromTheMarker() {
        const page = createPage()
        const sheet = openSheet(page, 3)
        compare(AppModel.markerCorrection.provider, "claude")
        compare(field(sheet, "name").text, "Marker 3")
        compare(field(sheet, "result").text, "13")
        compare(field(sheet, "numeric").text, "13.0")
        compare(field(sheet, "page").text, "1")
        compare(field(sheet, "explanation").text, "Marker 3 explained.")
        compare(field(sheet, "name.caption").text, "MARKER")
        tryVerify(() => field(sheet, "name").activeFocus)
        verify(field(sheet, "save").enabled)
        // Blank name or result: no save.
        field(sheet, "name").text = "   "
        verify(!field(sheet, "save").enabled)
        field(sheet, "name").text = "Marker 3"
        field(sheet, "result").text = "\n"
        verify(!field(sheet, "save").enabled)
    }

    // Grouped thousands read; a number that does not read is refused in the sheet, which keeps
    // what was typed; an emptied field removes the number.
    function test_groupedThousandsUnreadableAndEmptyNumber() {
        const page = createPage()
        let sheet = openSheet(page, 3)
        field(sheet, "numeric").text = "1,250"
        mouseClick(field(sheet, "save"))
        tryCompare(AppModel, "markerCorrection", null)
        tryCompare(AppModel, "toast", "Marker updated. Review this provider result again before relying on it.")
        compare(shownMarker(page, 3, "numericValue"), 1250)

        sheet = openSheet(page, 3)
        field(sheet, "name").text = "Renamed"
        field(sheet, "numeric").text = "7,2,5"
        mouseClick(field(sheet, "save"))
        tryCompare(AppModel, "toast", "Enter a valid numeric value.")
        verify(sheet.opened)
        compare(field(sheet, "numeric").text, "7,2,5")
        compare(shownMarker(page, 3, "numericValue"), 1250)
        compare(shownMarker(page, 3, "name"), "Marker 3")

        field(sheet, "numeric").text = ""
        mouseClick(field(sheet, "save"))
        tryCompare(AppModel, "markerCorrection", null)
        compare(shownMarker(page, 3, "numericValue"), null)
        compare(shownMarker(page, 3, "name"), "Renamed")
    }

    function test_failedSaveKeepsTheSheet() {
        const page = createPage()
        const sheet = openSheet(page, 4)
        field(sheet, "name").text = "Corrected"
        field(sheet, "unit").text = "mg/dL"
        TestServices.failNextSave()
        mouseClick(field(sheet, "save"))
        tryCompare(AppModel, "toast", "Orvu could not save the encrypted library.")
        verify(sheet.opened)
        compare(field(sheet, "name").text, "Corrected")
        compare(field(sheet, "unit").text, "mg/dL")
        verify(AppModel.markerCorrection !== null)
        compare(shownMarker(page, 4, "name"), "Marker 4")

        // Saved on the next try.
        mouseClick(field(sheet, "save"))
        tryCompare(AppModel, "markerCorrection", null)
        compare(shownMarker(page, 4, "name"), "Corrected")
    }

    function test_goneMarkerKeepsTheSheet() {
        const page = createPage()
        const sheet = openSheet(page, 5)
        field(sheet, "result").text = "15.5"
        // The analysis is replaced meanwhile: its fifth marker reads differently now.
        verify(TestServices.useAnalysis("older.pdf", "claude", reply().replace('"Marker 5"', '"Marker Five"')))
        mouseClick(field(sheet, "save"))
        tryCompare(AppModel, "toast", "The selected marker could not be edited.")
        verify(sheet.opened)
        compare(field(sheet, "result").text, "15.5")
        // Closing changes nothing.
        mouseClick(named(sheet.contentItem, "sheet.close"))
        tryCompare(AppModel, "markerCorrection", null)
        compare(shownMarker(page, 5, "resultText"), "15")
    }

    function test_limitationOnceAfterTwoSaves() {
        const page = createPage()
        const sentence = "One or more marker fields were manually edited in Orvu and should be checked against the original record."
        for (const row of [6, 7]) {
            const sheet = openSheet(page, row)
            field(sheet, "labFlag").text = "H"
            mouseClick(field(sheet, "save"))
            tryCompare(AppModel, "markerCorrection", null)
        }
        compare(page.detail.limitations.filter(line => line === sentence).length, 1)
        compare(page.detail.extractionConfidence, 0.7)
        compare(shownMarker(page, 6, "confidence"), 0.7)
        compare(page.detail.selectedProvider, "claude")
        verify(page.detail.verifiedProviders.indexOf("claude") < 0)
    }

    // The original opens above the sheet, which keeps its texts.
    function test_openOriginalKeepsTheSheet() {
        const page = createPage()
        const sheet = openSheet(page, 3)
        field(sheet, "name").text = "Typed"
        mouseClick(field(sheet, "original"))
        // The sample's originals are not in the vault: the coordinator says so; the sheet stays.
        tryCompare(AppModel, "toast", "The encrypted original could not be opened.")
        verify(sheet.opened)
        compare(field(sheet, "name").text, "Typed")
    }
}
