import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The plan screen against the real coordinator: the domain strip's counts and filter, the action
// cards' completion, the evidence links, and the empty plan.
TestCase {
    id: testCase
    name: "Plan"
    width: 1200
    height: 1400
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        PlanScreen { width: 1100 }
    }

    // The small sample's analysed report with three actions: a supplement (its reason mentions
    // walking: supplements wins), a training one and a prevention one.
    function reply() {
        return JSON.stringify({
            report: { report_date: "2026-03-01", laboratory: "Lab", patient_name: "", document_type: "Blood panel",
                      extraction_confidence: 0.9, page_quality_notes: [] },
            simple_summary: ["Summary."],
            what_remains_unknown: [],
            systems: [],
            markers: [],
            actions: [
                { priority: 7, category: "Supplements", action: "Ask about vitamin D", why: "Also keep walking.",
                  safety_note: "" },
                { priority: 2, category: "Activity", action: "Walk 20 minutes after lunch", why: "Movement helps.",
                  safety_note: "" },
                { priority: 1, category: "Follow-up", action: "Book a repeat test", why: "Confirm the value.",
                  safety_note: "Not a diagnosis." }
            ],
            doctor_questions: [],
            urgency: { level: "monitor", reason: "" },
            limitations: []
        })
    }

    function init() {
        TestServices.loadSampleLibrary()
        AppModel.selection = AppModel.Section.Plan
    }

    function createScreen() {
        const screen = createTemporaryObject(screenComponent, testCase)
        verify(screen)
        waitForRendering(screen)
        return screen
    }

    function text(screen, name) {
        const item = findChild(screen, name)
        verify(item !== null, name)
        return item.text
    }

    function test_countsAndFilter() {
        verify(TestServices.useAnalysis("older.pdf", "openai", reply()))
        const screen = createScreen()
        compare(text(screen, "plan.domain.Prevention.count"), "1 ACTION")
        compare(text(screen, "plan.domain.Nutrition.count"), "0 ACTIONS")
        compare(text(screen, "plan.domain.Training.count"), "1 ACTION")
        compare(text(screen, "plan.domain.Supplements.count"), "1 ACTION")
        verify(findChild(screen, "plan.boundary").visible)
        verify(!findChild(screen, "plan.empty").visible)
        // In the analysis's order (the sanitiser sorts and numbers them by priority).
        compare(text(screen, "plan.action1.priority"), "01")
        compare(text(screen, "plan.action1.safety"), "Safety: Not a diagnosis.")
        compare(text(screen, "plan.action3.priority"), "03")
        compare(text(screen, "plan.action3.category"), "SUPPLEMENTS")
        verify(!findChild(screen, "plan.action3.safety").visible)

        mouseClick(findChild(screen, "plan.domain.Training"))
        tryCompare(screen, "selectedDomain", "Training")
        compare(text(screen, "plan.action1.text"), "Walk 20 minutes after lunch")
        verify(findChild(screen, "plan.action2") === null)
        // Filtering never changes the counts.
        compare(text(screen, "plan.domain.Prevention.count"), "1 ACTION")

        mouseClick(findChild(screen, "plan.domain.Nutrition"))
        tryCompare(screen, "selectedDomain", "Nutrition")
        tryVerify(() => findChild(screen, "plan.action1") === null)
        verify(findChild(screen, "plan.boundary").visible)
        verify(findChild(screen, "plan.noDomainActions").visible)
        compare(text(screen, "plan.noDomainActions.text"),
                "No nutrition actions were included in this report-based plan.")

        // Pressing the selected domain again clears the filter.
        mouseClick(findChild(screen, "plan.domain.Nutrition"))
        tryCompare(screen, "selectedDomain", "")
        tryVerify(() => findChild(screen, "plan.action3") !== null)
        verify(!findChild(screen, "plan.noDomainActions").visible)
    }

    // "Mark complete" turns the badge to ink, strikes the text through and shows "Complete";
    // pressing "Complete" takes all three back.
    function test_markCompleteTwiceRestores() {
        verify(TestServices.useAnalysis("older.pdf", "openai", reply()))
        const screen = createScreen()
        const button = findChild(screen, "plan.action2.complete")
        const badge = findChild(screen, "plan.action2.badge")
        const actionText = findChild(screen, "plan.action2.text")
        compare(button.text, "Mark complete")
        compare(String(badge.color), String(OrvuPalette.accentFill))
        verify(!actionText.font.strikeout)

        mouseClick(button)
        tryCompare(button, "text", "Complete")
        compare(String(badge.color), String(OrvuPalette.ink))
        verify(actionText.font.strikeout)
        compare(Array.from(AppModel.completedActionIDs).filter(key => key.endsWith("|2|Activity|Walk 20 minutes after lunch")).length, 1)

        mouseClick(button)
        tryCompare(button, "text", "Mark complete")
        compare(String(badge.color), String(OrvuPalette.accentFill))
        verify(!actionText.font.strikeout)
        compare(Array.from(AppModel.completedActionIDs).filter(key => key.includes("Walk 20 minutes")).length, 0)
    }

    // A failed save rolls the mark back: the card shows what it showed before the press.
    function test_failedSaveUndoesTheMark() {
        verify(TestServices.useAnalysis("older.pdf", "openai", reply()))
        const screen = createScreen()
        const button = findChild(screen, "plan.action1.complete")
        TestServices.failNextSave()
        mouseClick(button)
        tryCompare(AppModel, "toast", "Orvu could not save the encrypted library.")
        compare(button.text, "Mark complete")
    }

    // The links are collapsed at first; a row hands its address to the browser port.
    function test_evidenceRowsOpenThroughThePort() {
        verify(TestServices.useAnalysis("older.pdf", "openai", reply()))
        const screen = createScreen()
        verify(!findChild(screen, "plan.action2.evidence.note").visible)
        mouseClick(findChild(screen, "plan.action2.evidence.toggle"))
        tryVerify(() => findChild(screen, "plan.action2.evidence.source1") !== null)
        verify(findChild(screen, "plan.action2.evidence.note").visible)
        const before = TestServices.openedUrls().length
        const rows = []
        for (let i = 1; findChild(screen, "plan.action2.evidence.source" + i) !== null; ++i)
            rows.push(findChild(screen, "plan.action2.evidence.source" + i))
        // Lab results and preventive care always, activity for walking.
        verify(rows.length >= 3, rows.length)
        const last = rows[rows.length - 1]
        waitForRendering(screen)
        mouseClick(last)
        tryVerify(() => TestServices.openedUrls().length === before + 1)
        compare(TestServices.openedUrls()[before], last.url)
        verify(last.url.startsWith("https://"))
        // Opening a link leaves the card expanded.
        verify(findChild(screen, "plan.action2.evidence.note").visible)

        // An address that is not listed for the action never reaches the browser.
        AppModel.openEvidenceSource("2|Activity|Walk 20 minutes after lunch", "https://example.com/")
        AppModel.openEvidenceSource("no such action", last.url)
        compare(TestServices.openedUrls().length, before + 1)
    }

    // The sample's older report suggests two actions, the first completed on its plan: the plan
    // says so, and that no other report's plan holds a completion.
    function test_completionLine() {
        const screen = createScreen()
        compare(text(screen, "plan.completion"), "1 of 2 actions complete in this plan")
        mouseClick(findChild(screen, "plan.action2.complete"))
        tryCompare(findChild(screen, "plan.completion"), "text", "2 of 2 actions complete in this plan")
        mouseClick(findChild(screen, "plan.action2.complete"))
        tryCompare(findChild(screen, "plan.completion"), "text", "1 of 2 actions complete in this plan")
    }

    // Without actions (the newest report, not analysed, is selected): four domains at zero, a
    // domain can still be selected, the completion of the other report's plan is said, and the
    // empty state leads to the records.
    function test_emptyPlan() {
        AppModel.selectedReportID = AppModel.latestReportID
        const screen = createScreen()
        compare(text(screen, "plan.domain.Supplements.count"), "0 ACTIONS")
        verify(findChild(screen, "plan.empty").visible)
        compare(text(screen, "plan.completion"), "1 action completed in another plan")
        verify(!findChild(screen, "plan.boundary").visible)
        mouseClick(findChild(screen, "plan.domain.Supplements"))
        tryCompare(screen, "selectedDomain", "Supplements")
        verify(findChild(screen, "plan.empty").visible)
        verify(!findChild(screen, "plan.noDomainActions").visible)
        const action = findChild(screen, "emptyState.action")
        compare(action.text, "Open reports")
        mouseClick(action)
        tryCompare(AppModel, "selection", AppModel.Section.Records)
    }
}
