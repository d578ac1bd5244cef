import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The report intelligence page against the coordinator on the test services: provider order in
// the bar and the comparison, provider clicks, marking reviewed with a failing save, and the
// export bar through the save panel.
TestCase {
    id: testCase
    name: "Trends"
    width: 1200
    height: 900
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        TrendsScreen {
            width: 1100
        }
    }

    SignalSpy {
        id: toasts
        target: AppModel
        signalName: "toastChanged"
    }

    function cleanup() {
        TestServices.loadSampleLibrary()
    }

    function texts(item, name) {
        const found = []
        const walk = node => {
            if (node.objectName === name && node.visible)
                found.push(node.text)
            for (let i = 0; i < node.children.length; ++i)
                walk(node.children[i])
        }
        walk(item)
        return found
    }

    // The page with its analysis layout built: the panels below the first screen are built over
    // the frames after the page's first.
    function createAnalysisPage() {
        const screen = createTemporaryObject(screenComponent, testCase)
        compare(screen.layout, "analysis")
        const later = ["verification", "summary", "trends.rangeMap", "trends.systems", "trends.markerTable", "questions",
                       "provenance"]
        tryVerify(() => later.every(name => findChild(screen, name) !== null), 5000,
                  later.filter(name => findChild(screen, name) === null).join(", "))
        waitForRendering(screen)
        return screen
    }

    // Only the layout shown is built, and it is built again when the page turns to another.
    function test_onlyTheShownLayoutIsBuilt() {
        TestServices.loadAnalysedReport(["openai"], "openai")
        const screen = createAnalysisPage()
        verify(findChild(screen, "trends.analysis").visible)
        compare(findChild(screen, "trends.localPreview"), null)
        compare(findChild(screen, "trends.empty"), null)

        TestServices.loadAnalysedReport([], null)
        tryCompare(screen, "layout", "empty")
        tryVerify(() => findChild(screen, "trends.analysis") === null)
        verify(findChild(screen, "trends.empty").visible)
        compare(findChild(screen, "trends.localPreview"), null)
    }

    function test_comparisonListsProvidersInProviderOrder() {
        TestServices.loadAnalysedReport(["claude", "openai"], "claude")
        const screen = createTemporaryObject(screenComponent, testCase)
        compare(screen.layout, "analysis")
        const openai = findChild(screen, "comparison.openai")
        const claude = findChild(screen, "comparison.claude")
        verify(openai && claude)
        tryVerify(() => openai.visible && claude.visible)
        // Side by side: OpenAI's card first, though Claude's analysis was stored first.
        tryVerify(() => openai.mapToItem(screen, 0, 0).x < claude.mapToItem(screen, 0, 0).x)
        const bar = findChild(screen, "providerBar.openai")
        tryVerify(() => bar.mapToItem(screen, 0, 0).x < findChild(screen, "providerBar.claude").mapToItem(screen, 0, 0).x)
        // The three figures of a card share its width equally, whatever their texts.
        for (const card of [openai, claude]) {
            const widths = ["values", "review", "confidence"].map(part => findChild(card, card.objectName + "." + part).width)
            verify(widths[0] > 80)
            fuzzyCompare(widths[1], widths[0], 1)
            fuzzyCompare(widths[2], widths[0], 1)
        }
    }

    function test_oneAnalysisHasNoComparison() {
        TestServices.loadAnalysedReport(["gemini"], "gemini")
        const screen = createTemporaryObject(screenComponent, testCase)
        compare(screen.layout, "analysis")
        // The side-by-side panel is not built: it would hold a card per provider.
        compare(findChild(screen, "comparison.gemini"), null)
        verify(findChild(screen, "providerBar.gemini").visible)
    }

    function test_providerClickSelectsAlsoWhenSelected() {
        TestServices.loadAnalysedReport(["claude", "openai"], null)
        const screen = createAnalysisPage()
        // Without a selected provider the first stored analysis shows, and no button is selected.
        compare(screen.detail.shownProvider, "claude")
        compare(screen.detail.selectedProvider, null)
        compare(texts(screen, "verification.explanation")[0].indexOf("Claude") >= 0, true)

        let saves = TestServices.saveCount()
        mouseClick(findChild(screen, "providerBar.openai"))
        tryCompare(screen.detail, "selectedProvider", "openai")
        compare(TestServices.saveCount(), saves + 1)

        // Clicking the selected one selects it again: saved once more, nothing else changes.
        saves = TestServices.saveCount()
        mouseClick(findChild(screen, "providerBar.openai"))
        tryVerify(() => TestServices.saveCount() === saves + 1)
        compare(screen.detail.selectedProvider, "openai")
    }

    function test_markReviewedMarksTheShownProvider() {
        // No selected provider: the shown analysis is Claude's, and so is the mark.
        TestServices.loadAnalysedReport(["claude"], null)
        const screen = createAnalysisPage()
        compare(texts(screen, "verification.caption"), ["VERIFY BEFORE RELYING"])
        mouseClick(findChild(screen, "verification.markReviewed"))
        tryCompare(screen.detail, "isReviewed", true)
        compare(AppModel.toast, "Claude values marked as reviewed against the original.")
        compare(screen.detail.verifiedProviders, ["claude"])
        compare(texts(screen, "verification.caption"), ["VALUES REVIEWED BY USER"])
        compare(texts(screen, "exportBar.note"), ["Reviewed values are ready to export."])
        compare(texts(screen, "providerBar.claude.status"), ["USER REVIEWED"])
    }

    function test_failingSaveKeepsTheAnalysisUnverified() {
        TestServices.loadAnalysedReport(["claude", "openai"], "claude")
        const screen = createAnalysisPage()
        TestServices.failNextSave()
        toasts.clear()
        mouseClick(findChild(screen, "verification.markReviewed"))
        TestServices.settle()
        compare(texts(screen, "verification.caption"), ["VERIFY BEFORE RELYING"])
        verify(findChild(screen, "verification.markReviewed").visible)
        verify(AppModel.toast !== "Claude values marked as reviewed against the original.")
        compare(screen.detail.isReviewed, false)
    }

    function test_exportWritesTheChosenFile() {
        TestServices.loadAnalysedReport(["openai"], "openai", 3)
        const screen = createTemporaryObject(screenComponent, testCase)
        const panels = TestServices.savePanelCount()
        mouseClick(findChild(screen, "exportBar.excel"))
        tryVerify(() => TestServices.savePanelCount() === panels + 1)
        const url = TestServices.writeTemporaryFile("placeholder.txt", "")
        const path = url.toString().replace("file://", "").replace("placeholder.txt", "report.xlsx")
        TestServices.answerSavePanel(panels, path)
        tryCompare(AppModel, "toast", "Excel biomarker export saved.")
    }

    function test_cancelledExportShowsNothing() {
        TestServices.loadAnalysedReport(["openai"], "openai")
        const screen = createTemporaryObject(screenComponent, testCase)
        const panels = TestServices.savePanelCount()
        mouseClick(findChild(screen, "exportBar.png"))
        tryVerify(() => TestServices.savePanelCount() === panels + 1)
        toasts.clear()
        TestServices.answerSavePanel(panels, "")
        TestServices.settle()
        compare(toasts.count, 0)
    }

    function test_withoutMarkersExportsAreDisabled() {
        TestServices.loadAnalysedReport(["openai"], "openai", 0)
        const screen = createAnalysisPage()
        verify(!findChild(screen, "exportBar.excel").enabled)
        verify(!findChild(screen, "exportBar.png").enabled)
        compare(texts(screen, "questions.number"), [])
    }

    function test_emptyPage() {
        TestServices.loadAnalysedReport([], null)
        const screen = createTemporaryObject(screenComponent, testCase)
        compare(screen.layout, "empty")
        compare(texts(screen, "emptyState.action"), ["Open reports"])
        mouseClick(findChild(screen, "emptyState.action"))
        compare(AppModel.selection, AppModel.Section.Records)
        AppModel.selection = AppModel.Section.Today
    }
}
