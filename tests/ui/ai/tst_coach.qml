import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The coach screen, the quick chat sheet and the use-case grid on the real coordinator, with a
// connected Ollama stand-in answering when the test says so.
TestCase {
    id: testCase
    name: "Coach"
    width: 1100
    height: 900
    visible: true
    when: windowShown

    Component { id: coachComponent; CoachScreen { width: 1000 } }
    Component { id: quickChatComponent; QuickChatSheet {} }
    Component { id: gridComponent; HealthUseCaseGrid { width: 700 } }
    Component { id: bubbleComponent; ChatMessageBubble { width: 1000; role: "user"; provider: "ollama"; text: "" } }

    ProviderState { id: ollama; provider: AppModel.Provider.Ollama }
    ProviderState { id: lmStudio; provider: AppModel.Provider.LMStudio }

    function connect(runtime) {
        if (runtime.isConnected)
            return
        AppModel.connectProvider(runtime.provider, "", null, null)
        TestServices.passConnectionTest(TestServices.connectionTestCount() - 1)
        verify(runtime.isConnected)
    }
    function answerLast(text) {
        TestServices.answerChat(TestServices.chatAnswerCount() - 1, text)
    }

    function init() {
        connect(ollama)
        AppModel.selectedChatProvider = AppModel.Provider.Ollama
    }
    function cleanup() {
        AppModel.clearChat()
        AppModel.chatDraft = ""
        AppModel.connectionProvider = null
        TestServices.advanceClock(3000)
    }

    // Only the selected provider's turns show; "Clear" empties every provider's.
    function test_transcriptFollowsTheProviderAndClearEmptiesAll() {
        const coach = createTemporaryObject(coachComponent, testCase)
        const transcript = findChild(coach, "chat.transcript")
        verify(!transcript.visible)
        compare(findChild(coach, "chat.emptyTitle").text, "Ask Ollama")

        AppModel.chatDraft = "What is LDL?"
        mouseClick(findChild(coach, "chat.action"))
        compare(AppModel.chatDraft, "")
        compare(findChild(coach, "chat.action").text, "Cancel")
        tryCompare(transcript, "count", 1)
        verify(findChild(coach, "chat.thinking"))
        answerLast("LDL carries cholesterol.")
        tryCompare(transcript, "count", 2)
        compare(findChild(coach, "chat.action").text, "Ask")

        connect(lmStudio)
        AppModel.selectedChatProvider = AppModel.Provider.LMStudio
        tryCompare(transcript, "count", 0)
        compare(findChild(coach, "chat.emptyTitle").text, "Ask LM Studio")
        verify(!findChild(coach, "chat.clear").visible)

        AppModel.selectedChatProvider = AppModel.Provider.Ollama
        tryCompare(transcript, "count", 2)
        mouseClick(findChild(coach, "chat.clear"))
        tryCompare(transcript, "count", 0)
        AppModel.selectedChatProvider = AppModel.Provider.LMStudio
        compare(transcript.count, 0)
    }

    // A draft of blanks cannot be asked; Return while a reply is pending keeps the draft and adds
    // nothing; Shift+Return adds a line.
    function test_draftRules() {
        const coach = createTemporaryObject(coachComponent, testCase)
        const field = findChild(coach, "chat.draft")
        const action = findChild(coach, "chat.action")
        AppModel.chatDraft = "  \n  "
        verify(!action.enabled)
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(AppModel.chatDraft, "  \n  ")

        AppModel.chatDraft = "first"
        keyClick(Qt.Key_Return)
        compare(AppModel.chatDraft, "")
        verify(AppModel.isSendingChat)
        const asked = TestServices.chatAnswerCount()

        AppModel.chatDraft = "second"
        field.cursorPosition = field.length
        keyClick(Qt.Key_Return)
        compare(AppModel.chatDraft, "second")
        compare(TestServices.chatAnswerCount(), asked)
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        compare(AppModel.chatDraft, "second\n")
        answerLast("done")
    }

    // The thinking row stays with the provider the question went to.
    function test_thinkingRowNamesTheAskedProvider() {
        connect(lmStudio)
        AppModel.selectedChatProvider = AppModel.Provider.Ollama
        const coach = createTemporaryObject(coachComponent, testCase)
        AppModel.chatDraft = "asked of Ollama"
        mouseClick(findChild(coach, "chat.action"))
        const view = findChild(coach, "chat.transcript")
        verify(view.thinking)
        AppModel.selectedChatProvider = AppModel.Provider.LMStudio
        verify(!view.thinking)
        compare(findChild(coach, "chat.action").text, "Cancel")
        answerLast("answer")
    }

    // The transcript keeps the newest turn in view, with a scroll bar once it holds more than
    // fits, for as long as the person has not scrolled up; scrolled up, it stays where they left
    // it while replies arrive, and "Newest" takes them back to the end and follows it again.
    function test_transcriptKeepsTheNewestTurnInView_data() {
        return [{ tag: "coach", sheet: false }, { tag: "quick chat", sheet: true }]
    }
    function test_transcriptKeepsTheNewestTurnInView(data) {
        let content = null
        if (data.sheet) {
            const sheet = createTemporaryObject(quickChatComponent, testCase)
            sheet.open()
            tryCompare(sheet, "opened", true)
            content = sheet.contentItem
        } else {
            content = createTemporaryObject(coachComponent, testCase)
        }
        const view = findChild(content, "chat.transcript")
        const newest = findChild(content, "chat.newest")
        const bar = findChild(content, "chat.scrollBar")
        const answer = "A long answer that wraps over several lines of the bubble. ".repeat(8)
        const ask = (question) => {
            AppModel.chatDraft = question
            mouseClick(findChild(content, "chat.action"))
            answerLast(answer)
        }
        // The last row shows whole inside the view.
        const newestShows = () => {
            const row = view.itemAtIndex(view.count - 1)
            if (row === null)
                return false
            const top = row.mapToItem(view, 0, 0).y
            return top >= 0 && top + row.height <= view.height + 0.5
        }
        for (let i = 1; i <= 4; ++i) {
            ask("question " + i)
            tryCompare(view, "count", 2 * i)
            tryVerify(newestShows, 3000, "answer " + i + " shows whole: " + view.contentY + " " + view.endY + " " + view.height + " " + view.contentHeight + " " + view.originY + " " + view.followsEnd)
        }
        verify(view.contentHeight > view.height)
        verify(bar.visible)
        verify(!newest.visible)

        // A question sent shows at the end; scrolled up by the wheel while the reply is awaited,
        // the view stays there as the reply comes.
        AppModel.chatDraft = "question 5"
        mouseClick(findChild(content, "chat.action"))
        tryCompare(view, "count", 9)
        tryVerify(newestShows)
        mouseWheel(view, view.width / 2, view.height / 2, 0, 360)
        tryVerify(() => !view.atEnd)
        tryCompare(view, "moving", false)
        verify(!view.followsEnd)
        tryCompare(newest, "visible", true)
        const kept = view.contentY
        answerLast(answer)
        tryCompare(view, "count", 10)
        waitForRendering(view)
        compare(view.contentY, kept)
        verify(!newestShows())

        mouseClick(newest)
        tryVerify(newestShows)
        verify(view.followsEnd)
        tryCompare(newest, "visible", false)
    }

    // "Connect" closes the quick chat at once and opens the connection 0.28 s later; a lock in
    // between drops the hand-over.
    function test_quickChatConnectHandsOver_data() {
        return [{ tag: "after the wait", lock: false }, { tag: "a lock meanwhile", lock: true }]
    }
    function test_quickChatConnectHandsOver(data) {
        AppModel.selectedChatProvider = AppModel.Provider.Gemini
        const sheet = createTemporaryObject(quickChatComponent, testCase)
        sheet.open()
        tryCompare(sheet, "opened", true)
        compare(findChild(sheet.contentItem, "chat.nativeApi").text, "NATIVE API NOT READY")
        compare(findChild(sheet.contentItem, "quickChat.accountInstead").title, "Use Gemini account instead")
        const action = findChild(sheet.contentItem, "chat.action")
        compare(action.text, "Connect")
        mouseClick(action)
        tryCompare(sheet, "visible", false)
        compare(AppModel.connectionProvider, null)
        TestServices.advanceClock(200)
        compare(AppModel.connectionProvider, null)
        if (data.lock)
            TestServices.interruptLikeALock()
        TestServices.advanceClock(100)
        if (data.lock)
            compare(AppModel.connectionProvider, null)
        else
            compare(Number(AppModel.connectionProvider), AppModel.Provider.Gemini)
    }

    // A tile fills the draft, sets its scope and opens the coach; nothing is sent.
    function test_useCaseTile() {
        const grid = createTemporaryObject(gridComponent, testCase)
        const asked = TestServices.chatAnswerCount()
        AppModel.setChatContextScope(AppModel.ChatScope.None)
        mouseClick(findChild(grid, "useCase." + AppModel.UseCase.Compare))
        compare(AppModel.chatDraft, AiRules.useCasePrompt(AppModel.UseCase.Compare))
        compare(AppModel.chatContextScope, AppModel.ChatScope.VerifiedHistory)
        compare(AppModel.selection, AppModel.Section.Coach)
        compare(TestServices.chatAnswerCount(), asked)
        mouseClick(findChild(grid, "useCase." + AppModel.UseCase.Nutrition))
        compare(AppModel.chatContextScope, AppModel.ChatScope.None)
    }

    // A short question stays on one line in a bubble that hugs it; a long one wraps inside the
    // 700-wide frame; every row keeps 130 free beside the bubble.
    function test_bubbleHugsItsText_data() {
        return [
            { tag: "short question", role: "user", text: "Is a ferritin of 18 low?", oneLine: true },
            { tag: "short answer", role: "assistant", text: "Ferritin stores iron.", oneLine: true },
            { tag: "two lines", role: "user", text: "First line\nsecond, longer line of the question", oneLine: false },
            { tag: "long", role: "assistant", text: "A long answer. ".repeat(40), oneLine: false },
        ]
    }
    function test_bubbleHugsItsText(data) {
        const row = createTemporaryObject(bubbleComponent, testCase, { role: data.role, text: data.text })
        waitForRendering(row)
        const bubble = findChild(row, "bubble")
        const body = findChild(row, "bubble.text")
        if (data.oneLine)
            compare(body.lineCount, 1)
        else
            verify(body.lineCount >= 2)
        verify(bubble.width <= 700)
        verify(row.width - bubble.width >= 130)
        compare(bubble.x, data.role === "user" ? row.width - bubble.width : 0)
        if (data.tag === "long")
            compare(bubble.width, 700)
        else
            verify(bubble.width < 400)
    }
}
