import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The records library over the coordinator's report list (the small sample library: newest.pdf
// ready, older.pdf analysed): a card's open delete question survives a change of another report,
// and "Cancel" keeps the report. Over 200 reports in a scrolling page: cards are made as they
// come into view (the first view's over the frames after the page's first), the delete question
// outlives its card and deletes at the press of "Delete", and Tab walks the cards in order.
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

    Component {
        id: pageComponent
        Flickable {
            property alias screen: screen
            width: 1100
            height: 700
            clip: true
            contentWidth: width
            contentHeight: screen.height + 40
            RecordsScreen {
                id: screen
                y: 20
                width: 1000
            }
        }
    }

    function init() {
        TestServices.loadSampleLibrary()
    }

    // The report cards shown (made and not waiting in the list's pool), top to bottom.
    function shownCards(item) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            const name = String(child.objectName)
            if (name.startsWith("reportCard.") && name.split(".").length === 2)
                found.push(child)
            else
                found = found.concat(shownCards(child))
        }
        return found.sort((a, b) => a.model.index - b.model.index)
    }

    // Whether `item` lies wholly inside the page's view.
    function inView(page, item) {
        const top = item.mapToItem(page, 0, 0).y
        return top >= -0.5 && top + item.height <= page.height + 0.5
    }

    // The card named after the report in row `row` of the coordinator's list.
    function cardName(row) {
        const fileName = AppModel.reports.data(AppModel.reports.index(row, 0), Qt.UserRole + 2)
        return "reportCard." + RecordsRules.displayName(fileName)
    }

    function createLargePage() {
        verify(TestServices.loadSample("lib200"))
        compare(AppModel.reports.count, 200)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        // The first view's cards are made over the frames after the page's first.
        tryVerify(() => shownCards(page.screen).length > 3)
        waitForRendering(page)
        return page
    }

    function reportIdAt(row) {
        return AppModel.reports.data(AppModel.reports.index(row, 0), Qt.UserRole + 1)
    }

    // The page opens with its first card only; the rest of the first view fills in over the next
    // frames, and a row that changes or goes while its card is being made leaves a whole card
    // for its new state, or none.
    function test_firstViewFillsInOverFrames() {
        failOnWarning(/TypeError|ReferenceError/)
        verify(TestServices.loadSample("lib200"))
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        verify(shownCards(page.screen).length <= 1, shownCards(page.screen).length + " cards at once")

        const goneName = cardName(1)
        const goneID = reportIdAt(1)
        const changedName = cardName(2)
        TestServices.holdWork()
        AppModel.scanReport(reportIdAt(2), AppModel.Section.Records)
        TestServices.releaseWork()
        AppModel.deleteReport(goneID)

        tryCompare(AppModel.reports, "count", 199)
        tryVerify(() => shownCards(page.screen).length > 3)
        verify(findChild(page.screen, goneName) === null)
        // The extraction ends (with values or an error): the card shows the row as it ends.
        tryVerify(() => AppModel.scanningReportID === null, 5000)
        const changed = findChild(page.screen, changedName)
        verify(changed !== null)
        tryVerify(() => findChild(changed, changedName + ".localScan").visible === changed.model.hasLocalScan
                        && findChild(changed, changedName + ".localScanError").visible === (changed.scanErrorLine.length > 0))
        verify(changed.model.hasLocalScan || changed.scanErrorLine.length > 0)
        // The cards of the rows that moved up are made again over the next frames; once made,
        // they are the rows from the first on, in order, each whole.
        tryVerify(() => shownCards(page.screen).every((card, row) => card.model.index === row), 5000,
                  "the shown cards are not the first rows in order")
        const shown = shownCards(page.screen)
        for (let i = 0; i < shown.length; ++i) {
            compare(shown[i].model.index, i)
            verify(findChild(shown[i], shown[i].objectName + ".delete") !== null, shown[i].objectName + " has its steps")
        }
    }

    // Only the cards near the page's view are made; the page is as tall as every card, so its
    // end shows the last report, also after the page went back and forth, and the first card's
    // row is let go.
    function test_cardsAreMadeAsThePageScrolls() {
        const page = createLargePage()
        const made = shownCards(page.screen).length
        verify(made > 3 && made < 40, made + " cards made")
        verify(findChild(page.screen, cardName(0)) !== null)
        verify(findChild(page.screen, cardName(199)) === null)

        const lastInView = () => {
            page.contentY = Math.max(0, page.contentHeight - page.height)
            const last = findChild(page.screen, cardName(199))
            return last !== null && last.visible && inView(page, last)
        }
        tryVerify(lastInView, 10000)
        verify(shownCards(page.screen).length < 40)
        const first = findChild(page.screen, cardName(0))
        verify(first === null || !first.visible)

        // Back by a few cards and to the end again (as End does): the last card is made again.
        page.contentY -= 1500
        tryVerify(() => shownCards(page.screen).some(card => inView(page, card)))
        tryVerify(lastInView, 10000)
    }

    // The question stays open, and about its own report, while its card scrolls away and its
    // delegate serves other rows; "Delete" then deletes that report.
    function test_deleteQuestionOutlivesItsCard() {
        const page = createLargePage()
        const name = cardName(0)
        const id = AppModel.reports.data(AppModel.reports.index(0, 0), Qt.UserRole + 1)
        const card = findChild(page.screen, name)
        mouseClick(findChild(card, name + ".delete"))
        const alert = card.deleteAlert
        verify(alert !== null)
        tryCompare(alert, "opened", true)

        page.contentY = page.contentHeight - page.height
        waitForRendering(page)
        page.contentY = page.contentHeight / 2
        waitForRendering(page)
        verify(alert.opened)
        compare(page.screen.deleteQuestion, alert)
        for (const shown of shownCards(page.screen))
            verify(!shown.confirmingDelete, shown.objectName + " does not ask")

        page.contentY = 0
        waitForRendering(page)
        tryVerify(() => findChild(page.screen, name) !== null && findChild(page.screen, name).confirmingDelete)
        mouseClick(findChild(alert.contentItem, "alert.delete"))
        // Gone at the press, while the question is still closing: a window closed now deletes it.
        verify(alert.visible)
        compare(AppModel.reports.count, 199)
        compare(AppModel.reports.indexOf(id), -1)
        tryVerify(() => page.screen.deleteQuestion === null)
        compare(AppModel.reports.count, 199)
    }

    // Tab walks the cards' controls in row order past the cards first made, and the page keeps
    // the focused control in view.
    function test_tabWalksTheCardsInOrder() {
        const page = createLargePage()
        const made = shownCards(page.screen).length
        findChild(page.screen, cardName(0) + ".original").forceActiveFocus(Qt.TabFocusReason)
        let row = 0
        for (let presses = 0; presses < 400 && row <= made + 5; ++presses) {
            keyClick(Qt.Key_Tab)
            waitForRendering(page)
            let card = testCase.Window.activeFocusItem
            while (card && !(String(card.objectName).startsWith("reportCard.")
                             && String(card.objectName).split(".").length === 2))
                card = card.parent
            verify(card !== null, "the focus stays in the cards")
            verify(card.model.index === row || card.model.index === row + 1,
                   "row " + card.model.index + " after row " + row)
            row = card.model.index
            verify(inView(page, testCase.Window.activeFocusItem), "the focused control is in view")
        }
        verify(row > made + 5, "Tab reached row " + row)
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
        tryVerify(() => findChild(screen, "reportCard.older") !== null)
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
        // The no-match state is made while it shows.
        tryVerify(() => findChild(screen, "records.noMatch") !== null)
        const noMatch = findChild(screen, "records.noMatch")
        verify(noMatch.visible)
        verify(findChild(screen, "reportCard.newest") === null)
        mouseClick(findChild(noMatch, "emptyState.action"))
        compare(screen.filter, "All")
        compare(screen.query, "")
        tryVerify(() => findChild(screen, "records.noMatch") === null)
        // The list lays its cards out for the next frame.
        tryVerify(() => findChild(screen, "reportCard.newest") !== null)
    }
}
