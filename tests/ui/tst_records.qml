import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The records library over the coordinator's report list (the small sample library: newest.pdf
// ready, older.pdf analysed): a card's open delete question survives a change of another report,
// and "Cancel" keeps the report.
TestCase {
    id: testCase
    name: "Records"
    width: 1200
    height: 900
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        RecordsScreen {
            width: 1100
        }
    }

    function reportId(fileName) {
        const model = AppModel.reports
        for (let row = 0; row < model.count; ++row) {
            const index = model.index(row, 0)
            if (model.data(index, Qt.UserRole + 2) === fileName)
                return model.data(index, Qt.UserRole + 1)
        }
        return ""
    }

    function test_deleteQuestionSurvivesAnotherReportsChange() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const card = findChild(screen, "reportCard.newest")
        verify(card, "the newest report's card")
        mouseClick(findChild(card, "reportCard.newest.delete"))
        const alert = card.deleteAlert
        verify(alert !== null)
        tryCompare(alert, "opened", true)

        // The older report's local extraction ends (its original is not in the vault, so it
        // ends with an error): its row changes while the question is open.
        TestServices.holdWork()
        AppModel.scanReport(reportId("older.pdf"), AppModel.Section.Records)
        TestServices.releaseWork()
        tryVerify(() => {
            const line = findChild(screen, "reportCard.older.localScanError")
            return line !== null && line.visible
        }, 5000)

        compare(findChild(screen, "reportCard.newest"), card)
        compare(card.deleteAlert, alert)
        verify(alert.opened)
        verify(card.confirmingDelete)

        mouseClick(findChild(alert.contentItem, "alert.cancel"))
        tryCompare(card, "confirmingDelete", false)
        compare(AppModel.reports.count, 2)
        compare(findChild(screen, "reportCard.newest"), card)
    }

    // The banner speaks of the first listed report that waits for an analysis, and follows the
    // name query.
    function test_bannerFollowsTheQuery() {
        const screen = createTemporaryObject(screenComponent, testCase)
        tryVerify(() => findChild(screen, "banner") !== null)
        compare(findChild(screen, "banner").model.fileName, "newest.pdf")
        screen.query = "older"
        tryVerify(() => findChild(screen, "banner") === null)
        verify(findChild(screen, "reportCard.older") !== null)
        verify(findChild(screen, "reportCard.newest") === null)
        screen.query = "  \n"
        tryVerify(() => findChild(screen, "banner") !== null)
    }

    // With the reports filter a query that matches nothing shows the no-match state, and
    // "Clear filter" brings everything back at once.
    function test_noMatchAndClearFilter() {
        const screen = createTemporaryObject(screenComponent, testCase)
        screen.filter = "Reports"
        screen.query = "zzz"
        const noMatch = findChild(screen, "records.noMatch")
        tryVerify(() => noMatch.visible)
        verify(findChild(screen, "reportCard.newest") === null)
        mouseClick(findChild(noMatch, "emptyState.action"))
        compare(screen.filter, "All")
        compare(screen.query, "")
        tryVerify(() => !noMatch.visible)
        verify(findChild(screen, "reportCard.newest") !== null)
    }
}
