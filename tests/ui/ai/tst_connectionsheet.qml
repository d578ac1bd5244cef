import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The provider connection sheet on the real coordinator and the provider stand-ins of the test
// services: what typing a key clears, what the key field shows, the OpenAI presets and the
// adoption of a listed model, and where the fields stand when a listing or test fails.
TestCase {
    id: testCase
    name: "ConnectionSheet"
    width: 1000
    // Lower than the sheet's fields: they scroll.
    height: 500
    visible: true
    when: windowShown

    Component {
        id: sheetComponent
        ProviderConnectionSheet {}
    }

    function open(provider) {
        const sheet = createTemporaryObject(sheetComponent, testCase, { provider: provider })
        sheet.open()
        tryCompare(sheet, "opened", true)
        return sheet
    }

    function cleanup() {
        AppModel.clearConnectionProblems()
        TestServices.advanceClock(5000)
    }

    // A key-shape error and a provider issue are both cleared by the next keystroke.
    function test_typingAKeyClearsTheErrorAndTheIssue() {
        const sheet = open(AppModel.Provider.OpenAI)
        AppModel.connectProvider(AppModel.Provider.OpenAI, "sk-proj-ABCDEFGHIJKLMNOPQRSTUVWX", null, null)
        TestServices.failConnectionTest(TestServices.connectionTestCount() - 1, AppModel.Provider.OpenAI, 401,
                                        '{"error":{"message":"Incorrect API key provided"}}')
        verify(AppModel.connectionIssue !== null)
        const card = findChild(sheet.contentItem, "issue.title")
        verify(card)
        compare(card.text, "KEY NOT ACCEPTED")

        AppModel.connectProvider(AppModel.Provider.OpenAI, "short", null, null)
        compare(AppModel.connectionError, "That OpenAI key does not look complete.")
        compare(findChild(sheet.contentItem, "connection.error").text, "That OpenAI key does not look complete.")

        const keyField = findChild(sheet.contentItem, "connection.key")
        keyField.forceActiveFocus()
        keyClick(Qt.Key_S)
        compare(AppModel.connectionError, null)
        compare(AppModel.connectionIssue, null)
    }

    // Typed characters never appear in what the field shows, and the field starts empty.
    function test_keyFieldShowsNoTypedCharacter() {
        const sheet = open(AppModel.Provider.Claude)
        const keyField = findChild(sheet.contentItem, "connection.key")
        compare(keyField.text, "")
        keyField.forceActiveFocus()
        for (const ch of "sk-ant-secret")
            keyClick(ch)
        compare(keyField.text, "sk-ant-secret")
        compare(keyField.displayText.length, "sk-ant-secret".length)
        for (const ch of "sk-ant-secret")
            verify(keyField.displayText.indexOf(ch) < 0, ch)
        compare(keyField.echoMode, TextInput.Password)
        const main = findChild(sheet.contentItem, "connection.test")
        compare(main.text, "Test & connect")
        verify(main.enabled)
        sheet.close()
        compare(keyField.text, "")
    }

    // The OpenAI presets fill the model ID; other cloud providers have none.
    function test_openAIPresetSetsTheModel() {
        const sheet = open(AppModel.Provider.OpenAI)
        const modelField = findChild(sheet.contentItem, "connection.modelId")
        compare(modelField.text, "gpt-5.6-sol")
        findChild(sheet.contentItem, "connection.preset.gpt-5.6-luna").clicked()
        compare(modelField.text, "gpt-5.6-luna")
        compare(sheet.localModel, "gpt-5.6-luna")

        const claude = open(AppModel.Provider.Claude)
        verify(!findChild(claude.contentItem, "connection.preset.gpt-5.6-luna"))
    }

    // A local runtime's sheet opens at its top, its introduction in view: the listing it starts by
    // itself may fail, and its line waits below the fields. A listing the person asks for that
    // fails brings its line into view.
    function test_opensAtItsTopAndShowsTheErrorOfWhatThePersonDid_data() {
        return [{ tag: "llama.cpp", provider: AppModel.Provider.LlamaCpp },
                { tag: "LM Studio", provider: AppModel.Provider.LMStudio },
                { tag: "Ollama", provider: AppModel.Provider.Ollama }]
    }
    function test_opensAtItsTopAndShowsTheErrorOfWhatThePersonDid(data) {
        const before = TestServices.modelListingCount()
        const sheet = open(data.provider)
        const scroller = findChild(sheet.contentItem, "connection.scroll")
        const error = findChild(sheet.contentItem, "connection.error")
        TestServices.answerModelListing(before, [])
        verify(AppModel.connectionError !== null)
        tryCompare(error, "visible", true)
        wait(300)
        verify(scroller.contentHeight > scroller.height, "the fields must scroll at this height")
        compare(scroller.contentY, 0)
        const errorTop = () => error.mapToItem(scroller, 0, 0).y
        verify(errorTop() > scroller.height, "the line waits below the fields")

        mouseClick(findChild(sheet.contentItem, "connection.find"))
        TestServices.answerModelListing(before + 1, [])
        tryVerify(() => errorTop() >= 0 && errorTop() + error.height <= scroller.height, 2000,
                  "the line of the listing asked for comes into view")
    }

    // A connected provider's sheet is as tall as what it holds: no room is left empty below its
    // buttons.
    function test_connectedSheetFollowsItsContent() {
        const runtime = AppModel.Provider.Ollama
        AppModel.connectProvider(runtime, "", null, null)
        TestServices.passConnectionTest(TestServices.connectionTestCount() - 1)
        const sheet = open(runtime)
        const disconnect = findChild(sheet.contentItem, "connection.disconnect")
        verify(disconnect.visible)
        const bottom = disconnect.mapToItem(sheet.contentItem, 0, disconnect.height).y
        verify(sheet.height - bottom <= Units.sheetMargin + 30, "room below the last button: " + (sheet.height - bottom))
        AppModel.disconnectProvider(runtime)
    }

    // A listing without the configured model puts its first model into the field; one that
    // lists the configured model leaves it.
    function test_listingAdoptsTheFirstModelWhenTheConfiguredOneIsAbsent() {
        const before = TestServices.modelListingCount()
        const sheet = open(AppModel.Provider.LlamaCpp)
        compare(TestServices.modelListingCount(), before + 1)
        compare(sheet.localModel, "local-model")
        compare(findChild(sheet.contentItem, "connection.find").text, "Finding…")
        TestServices.answerModelListing(before, [{ name: "qwen3", isRemote: false }, { name: "mistral", isRemote: true }])
        compare(sheet.localModel, "qwen3")
        compare(findChild(sheet.contentItem, "connection.model").text, "qwen3")
        verify(findChild(sheet.contentItem, "connection.loadedModels").visible)

        findChild(sheet.contentItem, "connection.find").clicked()
        TestServices.answerModelListing(before + 1, [{ name: "mistral", isRemote: true }, { name: "qwen3", isRemote: false }])
        compare(sheet.localModel, "qwen3")
    }
}
