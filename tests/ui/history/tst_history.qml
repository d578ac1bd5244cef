import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The History and Health Timeline screens over the seeder's sample libraries: the empty state and
// its way to Records, the manual source's table, "View original" following the selected report,
// the series card's parts, and the timeline's connecting lines.
TestCase {
    id: testCase
    name: "History"
    width: 1200
    height: 1600
    visible: true
    when: windowShown

    Component {
        id: historyComponent
        HistoryScreen {
            width: 1100
        }
    }

    Component {
        id: timelineComponent
        HealthTimelineScreen {
            width: 1100
        }
    }

    Component {
        id: seriesComponent
        Item {
            property alias history: history
            property alias card: card
            width: 900
            height: 700
            HistorySeries {
                id: history
            }
            BiomarkerSeriesCard {
                id: card
                width: 900
                history: history
            }
        }
    }

    function reportRole(row, role) {
        return AppModel.reports.data(AppModel.reports.index(row, 0), role)
    }

    // The id of the first report whose local scan is (or is not) there.
    function reportWithScan(hasScan) {
        const hasLocalScanRole = Qt.UserRole + 21
        for (let row = 0; row < AppModel.reports.count; ++row) {
            if (reportRole(row, hasLocalScanRole) === hasScan)
                return reportRole(row, Qt.UserRole + 1)
        }
        return ""
    }

    function choose(picker, index) {
        mouseClick(picker)
        tryVerify(() => picker.popup.opened)
        let entry = null
        tryVerify(() => (entry = findChild(picker.popup.contentItem, "menuPicker.entry." + index)) !== null)
        mouseClick(entry)
        tryVerify(() => !picker.popup.visible)
    }

    function init() {
        AppModel.selection = AppModel.Section.History
    }

    function test_emptyWorkspaceOpensRecords() {
        verify(TestServices.loadSample("empty"))
        const screen = createTemporaryObject(historyComponent, testCase)
        waitForRendering(screen)
        const empty = findChild(screen, "history.empty")
        verify(empty.visible)
        compare(findChild(empty, "emptyState.title").text, "No local trend yet.")
        compare(findChild(empty, "emptyState.action").text, "Open reports")
        verify(!findChild(screen, "history.marker").visible)
        verify(!findChild(screen, "history.sourceCard").visible)
        verify(!findChild(screen, "history.chartCard").visible)
        compare(findChild(screen, "history.source").displayText, "Local extraction \u00B7 no AI")

        mouseClick(findChild(empty, "emptyState.action"))
        compare(AppModel.selection, AppModel.Section.Records)
    }

    // Measurements: the fourth column is headed TYPE and reads ENTRY on every row, the source
    // column the builder's "Manual entry"; the first marker in code-point order is shown.
    function test_manualSourceTable() {
        verify(TestServices.loadSample("longitudinal"))
        const screen = createTemporaryObject(historyComponent, testCase)
        waitForRendering(screen)
        compare(findChild(screen, "pageHeader.kicker").text, "PRIVATE LOCAL PREVIEW")
        choose(findChild(screen, "history.source"), 2)
        waitForRendering(screen)

        compare(findChild(screen, "pageHeader.kicker").text, "USER-ENTERED HISTORY")
        compare(findChild(screen, "history.marker").displayText, "Blood Pressure \u00B7 Diastolic")
        compare(findChild(screen, "history.sourceCard.summary").text,
                "24 local measurements \u00B7 36 chart points")
        verify(findChild(screen, "history.addMeasurement").visible)
        verify(!findChild(screen, "history.viewOriginal").visible)
        compare(findChild(screen, "history.rows.lastHeader").text, "TYPE")
        const chartCard = findChild(screen, "history.chartCard")
        compare(findChild(chartCard, "sectionLabel.detail").text, "12 VERIFIED POINTS \u00B7 mmHg")
        verify(findChild(screen, "history.caption").text.startsWith("The line connects values entered by the user."))

        const rows = findChild(screen, "history.rows")
        compare(rows.count, 12)
        // Every value stands on the page: the table is as tall as all its rows, none hidden
        // behind a scroll of its own.
        compare(rows.height, 12 * findChild(screen, "history.rowsCard").rowHeight)
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.view.itemAtIndex(i)
            verify(row, "row " + i)
            compare(findChild(row, "history.row.page").text, "ENTRY")
            compare(findChild(row, "history.row.source").text, "Manual entry")
        }
        compare(findChild(rows.view.itemAtIndex(0), "history.row.result").text, "86 mmHg")

        // A marker chosen in the picker changes only the series.
        choose(findChild(screen, "history.marker"), 2)
        compare(findChild(screen, "history.marker").displayText, "Weight")
        compare(findChild(chartCard, "sectionLabel.detail").text, "12 VERIFIED POINTS \u00B7 kg")
        compare(findChild(screen, "pageHeader.kicker").text, "USER-ENTERED HISTORY")
    }

    // "View original" shows on the OCR card only while the selected report has a local scan.
    function test_viewOriginalFollowsTheSelectedReport() {
        verify(TestServices.loadSample("longitudinal"))
        AppModel.selectedReportID = reportWithScan(true)
        const screen = createTemporaryObject(historyComponent, testCase)
        waitForRendering(screen)
        compare(findChild(screen, "history.source").displayText, "Local extraction \u00B7 no AI")
        const button = findChild(screen, "history.viewOriginal")
        verify(findChild(screen, "history.sourceCard").visible)
        verify(button.visible)
        verify(findChild(screen, "history.scanAnother").visible)

        AppModel.selectedReportID = reportWithScan(false)
        verify(!button.visible)
        AppModel.selectedReportID = reportWithScan(true)
        verify(button.visible)
        mouseClick(button)
        tryCompare(AppModel, "showingPreview", true)
        AppModel.showingPreview = false
    }

    // The chart card of a series: one point gives the detail, the chart and the note without a
    // comparison, and says what it leaves out for its unit; a marker without comparable points
    // gives the sentence alone.
    function test_seriesCardParts() {
        verify(TestServices.loadSample("longitudinal"))
        const item = createTemporaryObject(seriesComponent, testCase)
        const history = item.history
        const card = item.card
        history.source = "ollama"
        history.markerName = "LDL Cholesterol"
        compare(history.series.count, 1)
        compare(findChild(card, "sectionLabel.title").text, "LDL Cholesterol")
        compare(findChild(card, "sectionLabel.detail").text, "1 POINT \u00B7 mmol/L")
        // One value in each unit: the newer unit forms the series, the older LDL in mg/dL is not
        // drawn in it.
        const otherUnits = findChild(card, "seriesCard.otherUnits")
        verify(otherUnits.visible)
        compare(otherUnits.text, "1 of 2 values not shown: it is in mg/dL; the chart shows mmol/L.")
        verify(!findChild(card, "comparison").visible)
        verify(findChild(card, "seriesCard.chart").item !== null)
        verify(findChild(card, "seriesCard.note").visible)
        verify(!findChild(card, "seriesCard.noValue").visible)

        history.source = "openai"
        history.markerName = "Glucose"
        compare(history.series.count, 2)
        verify(!otherUnits.visible)
        verify(findChild(card, "comparison").visible)
        compare(findChild(card, "comparison.direction").text, "Lower")
        compare(findChild(card, "comparison.previous.value").text, "5.9 mmol/L")
        compare(findChild(card, "comparison.latest.value").text, "5.6 mmol/L")
        compare(findChild(card, "comparison.change").text, "-0.3 mmol/L")
        compare(findChild(card, "comparison.percentage").text, "-5.1%")

        history.markerName = ""
        compare(findChild(card, "sectionLabel.title").text, "Biomarker")
        compare(findChild(card, "sectionLabel.detail").text, "NO COMPARABLE UNIT")
        verify(findChild(card, "seriesCard.noValue").visible)
        verify(!findChild(card, "comparison").visible)
        verify(!findChild(card, "seriesCard.note").visible)
        compare(findChild(card, "seriesCard.chart").item, null)
    }

    // The chart receives the series' points and its axes' labelled grid lines.
    function test_chartFollowsTheSeries() {
        verify(TestServices.loadSample("longitudinal"))
        const item = createTemporaryObject(seriesComponent, testCase)
        item.history.source = "manual"
        item.history.markerName = "Weight"
        const chart = findChild(item.card, "seriesCard.chart").item
        verify(chart)
        compare(chart.plot.pointCount, 12)
        verify(chart.plot.dateLabels.length >= 3)
        verify(chart.plot.valueLabels.length >= 4)
        // The labels sit on their grid lines, inside the plot, in axis order.
        tryVerify(() => chart.plot.width > 0 && chart.plot.height > 0)
        const dates = chart.plot.dateLabels
        for (let i = 0; i < dates.length; ++i) {
            verify(dates[i].x >= 0 && dates[i].x <= chart.plot.width)
            if (i > 0)
                verify(dates[i].x > dates[i - 1].x)
        }
        const values = chart.plot.valueLabels
        for (let i = 1; i < values.length; ++i)
            verify(values[i].y < values[i - 1].y)
        // The picture is drawn off the GUI thread and then shown.
        tryVerify(() => chart.plot.drawnPictures > 0)
        item.history.markerName = "Blood Pressure \u00B7 Systolic"
        compare(chart.plot.pointCount, 12)
        compare(chart.plot.pointAt(0).y, 132)
        const drawn = chart.plot.drawnPictures
        tryVerify(() => chart.plot.drawnPictures > drawn)
    }

    // Every row but the last draws the line to the next event.
    function test_timelineLines() {
        verify(TestServices.loadSample("longitudinal"))
        const screen = createTemporaryObject(timelineComponent, testCase)
        waitForRendering(screen)
        compare(findChild(screen, "pageHeader.title").text, "Your health timeline.")
        const rows = findChild(screen, "timeline.rows")
        tryVerify(() => rows.count > 3)
        // Rows are made near the view only: make them all (rows ahead of the view are made over
        // the following frames).
        rows.overscan = 100000
        tryVerify(() => {
            for (let i = 0; i < rows.count; ++i) {
                if (rows.itemAt(i) === null)
                    return false
            }
            return true
        }, 5000, "not every row was made")
        for (let i = 0; i < rows.count; ++i) {
            const line = findChild(rows.itemAt(i), "timeline.line")
            compare(line.visible, i < rows.count - 1, "row " + i)
        }
        verify(!findChild(screen, "timeline.empty").visible)
    }

    function test_emptyTimelineAddsAReport() {
        verify(TestServices.loadSample("empty"))
        const screen = createTemporaryObject(timelineComponent, testCase)
        waitForRendering(screen)
        const empty = findChild(screen, "timeline.empty")
        tryVerify(() => empty.visible)
        verify(!findChild(screen, "timeline.card").visible)
        compare(findChild(empty, "emptyState.title").text, "Your timeline is quiet.")
        mouseClick(findChild(empty, "emptyState.action"))
        verify(AppModel.showingAddReport)
        AppModel.showingAddReport = false
    }
}
