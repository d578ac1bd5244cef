import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The analysis road through the real sheet host and coordinator, on the provider stand-ins of
// the test services: picker → (0.26 s) consent → one analysis; an unconnected runtime's
// connection sheet; the model chooser's listing while it is shown.
TestCase {
    id: testCase
    name: "AnalysisRoad"
    width: 1000
    height: 860
    visible: true
    when: windowShown

    Component {
        id: hostComponent
        SheetHost { anchors.fill: parent }
    }
    Component {
        id: chooserComponent
        LocalModelChooser {
            provider: AppModel.Provider.Ollama
            configuredEndpoint: "http://127.0.0.1:11434"
            configuredModel: "llama3.2"
        }
    }

    // Waits for an import batch to end; true when its one file was imported.
    function landed(batch) {
        tryCompare(batch, "running", false)
        return batch.importedCount === 1
    }

    function slot(host, name) {
        return host.slots.find(s => s.objectName === "sheets." + name)
    }

    // The reports' rows as plain items, to look one up by its file name.
    Repeater {
        id: reportRows
        model: AppModel.reports
        Item {
            required property var model
            readonly property string id_: model.id
            readonly property string fileName: model.fileName
            readonly property string status: model.status
        }
    }

    // The providers the road connects, and the local runtimes whose listings it watches.
    ProviderState { id: openAI; provider: AppModel.Provider.OpenAI }
    ProviderState { id: ollama; provider: AppModel.Provider.Ollama }
    ProviderState { id: llamaCpp; provider: AppModel.Provider.LlamaCpp }
    ProviderState { id: lmStudio; provider: AppModel.Provider.LMStudio }

    function reportNamed(fileName) {
        for (let i = 0; i < reportRows.count; ++i) {
            const row = reportRows.itemAt(i)
            if (row.fileName === fileName)
                return row
        }
        return null
    }

    function connectOllama() {
        if (ollama.isConnected)
            return
        AppModel.connectProvider(AppModel.Provider.Ollama, "", null, null)
        TestServices.passConnectionTest(TestServices.connectionTestCount() - 1)
        verify(ollama.isConnected)
    }

    function openPicker(host, fileName) {
        AppModel.requestAnalysis(reportNamed(fileName).id_)
        tryVerify(() => slot(host, "providerPicker").sheet !== null)
        const picker = slot(host, "providerPicker").sheet
        tryCompare(picker, "opened", true)
        return picker
    }

    // The coordinator asks for the first-run sheet when it opens the library; the host shows one
    // sheet at a time, so the road's sheets come up only once that one is gone.
    function init() {
        AppModel.showingProfileSetup = false
    }

    function cleanup() {
        AppModel.providerPickerReport = null
        AppModel.consentRequest = null
        AppModel.connectionProvider = null
        TestServices.releaseWork()
        TestServices.advanceClock(1000)
    }

    function connectOpenAI() {
        if (openAI.isConnected)
            return
        AppModel.connectProvider(AppModel.Provider.OpenAI, "sk-proj-ABCDEFGHIJKLMNOPQRSTUVWX", null, null)
        TestServices.passConnectionTest(TestServices.connectionTestCount() - 1)
        verify(openAI.isConnected)
    }

    function disconnectOllama() {
        AppModel.disconnectProvider(AppModel.Provider.Ollama)
        TestServices.settle()
        verify(!ollama.isConnected)
    }

    // Chooses `raw` in the open picker and waits out the coordinator's hand-over to the consent.
    function consentFor(host, fileName, raw) {
        const picker = openPicker(host, fileName)
        mouseClick(findChild(picker.contentItem, "picker." + raw))
        tryCompare(slot(host, "providerPicker"), "sheet", null)
        TestServices.advanceClock(260)
        tryVerify(() => slot(host, "analysisConsent").sheet !== null)
        const consent = slot(host, "analysisConsent").sheet
        tryCompare(consent, "opened", true)
        return consent
    }

    // Every provider is listed in order; an analysed report shows its result badge and
    // "Analyze again" only in that provider's row.
    function test_pickerRows() {
        disconnectOllama()
        const host = createTemporaryObject(hostComponent, testCase)
        const picker = openPicker(host, "older.pdf")
        const names = ["openai", "claude", "gemini", "ollama", "llama_cpp", "lm_studio"]
        let previousY = -1
        for (const raw of names) {
            const row = findChild(picker.contentItem, "picker." + raw)
            verify(row, raw)
            verify(row.mapToItem(null, 0, 0).y > previousY)
            previousY = row.mapToItem(null, 0, 0).y
        }
        compare(findChild(picker.contentItem, "picker.openai.result").text, "EXISTING RESULT UNVERIFIED")
        compare(findChild(picker.contentItem, "picker.openai.pill").text, "Analyze again")
        verify(!findChild(picker.contentItem, "picker.claude.result").visible)
        compare(findChild(picker.contentItem, "picker.claude.pill").text, "Analyze")
        compare(findChild(picker.contentItem, "picker.claude.model").text, "CLAUDE-SONNET-5")
        compare(findChild(picker.contentItem, "picker.lm_studio.badge").text, "CONNECTION REQUIRED")
        compare(findChild(picker.contentItem, "picker.meta").text, "PDF · 1 page · 1 KB · encrypted on this computer")
    }

    // A runtime that becomes connected while the picker is open gains its badge and its model
    // chooser in place; a disconnect takes both away again.
    function test_pickerFollowsTheConnection() {
        disconnectOllama()
        const host = createTemporaryObject(hostComponent, testCase)
        const picker = openPicker(host, "newest.pdf")
        compare(findChild(picker.contentItem, "picker.ollama.badge").text, "CONNECTION REQUIRED")
        compare(findChild(picker.contentItem, "modelChooser.ollama.menu"), null)

        connectOllama()
        compare(slot(host, "providerPicker").sheet, picker, "the open picker is kept")
        compare(findChild(picker.contentItem, "picker.ollama.badge").text, "CONNECTED & TESTED")
        tryVerify(() => findChild(picker.contentItem, "modelChooser.ollama.menu") !== null)

        disconnectOllama()
        compare(findChild(picker.contentItem, "picker.ollama.badge").text, "CONNECTION REQUIRED")
        tryVerify(() => findChild(picker.contentItem, "modelChooser.ollama.menu") === null)
    }

    // A connected provider: the picker closes at once, the consent sheet opens 0.26 s later (not
    // at 0.1 s); analysing needs the consent box ticked and starts one run.
    function test_connectedProviderLeadsToConsent() {
        connectOllama()
        // A record whose original is in the vault, so the run can read it.
        verify(landed(ImportRouter.importFiles(AppModel, [TestServices.writeTemporaryFile("road-note.txt",
            "Glucose 5.4 mmol/L (3.9-5.5)\nLDL cholesterol 3.4 mmol/L (<3.0)\n")])))
        TestServices.settle()
        const host = createTemporaryObject(hostComponent, testCase)
        const picker = openPicker(host, "road-note.txt")
        compare(findChild(picker.contentItem, "picker.ollama.badge").text, "CONNECTED & TESTED")

        const ollamaRow = findChild(picker.contentItem, "picker.ollama")
        mouseClick(ollamaRow)
        compare(AppModel.providerPickerReport, null)
        tryCompare(slot(host, "providerPicker"), "sheet", null)

        TestServices.advanceClock(100)
        compare(AppModel.consentRequest, null)
        compare(slot(host, "analysisConsent").sheet, null)
        TestServices.advanceClock(160)
        verify(AppModel.consentRequest !== null)
        tryVerify(() => slot(host, "analysisConsent").sheet !== null)
        const consent = slot(host, "analysisConsent").sheet
        tryCompare(consent, "opened", true)

        compare(findChild(consent.contentItem, "sheetHeader.kicker").text, "ONE-TIME OLLAMA CONSENT")
        verify(findChild(consent.contentItem, "consent.disclosure").text.indexOf("encrypted on this computer") > 0)
        verify(!findChild(consent.contentItem, "consent.dataInformation").visible)
        compare(findChild(consent.contentItem, "consent.model").text, "LLAMA3.2")
        const analyze = findChild(consent.contentItem, "consent.analyze")
        const box = findChild(consent.contentItem, "consent.checkbox")
        compare(analyze.text, "Analyze with Ollama")
        verify(!analyze.enabled)
        mouseClick(box)
        verify(analyze.enabled)
        mouseClick(box)
        verify(!analyze.enabled)
        mouseClick(box)

        // One run starts: its first step (reading the runtime's token) waits on the executor;
        // released, it sends one analysis request to the runtime.
        const analysesBefore = TestServices.analysisCount()
        TestServices.holdWork()
        mouseClick(analyze)
        compare(AppModel.consentRequest, null)
        compare(TestServices.heldWorkCount(), 1)
        tryCompare(slot(host, "analysisConsent"), "sheet", null)
        TestServices.releaseWork()
        tryVerify(() => TestServices.analysisCount() === analysesBefore + 1)
        wait(50)
        TestServices.settle()
        compare(TestServices.analysisCount(), analysesBefore + 1)
    }

    // Closing the consent starts nothing; asking again brings a fresh sheet with the box off.
    function test_closingTheConsentStartsNothing() {
        connectOllama()
        const host = createTemporaryObject(hostComponent, testCase)
        const analysesBefore = TestServices.analysisCount()
        let consent = consentFor(host, "newest.pdf", "ollama")
        mouseClick(findChild(consent.contentItem, "consent.checkbox"))
        verify(findChild(consent.contentItem, "consent.analyze").enabled)
        mouseClick(findChild(consent.contentItem, "sheet.close"))
        tryCompare(AppModel, "consentRequest", null)
        tryCompare(slot(host, "analysisConsent"), "sheet", null)
        TestServices.settle()
        compare(TestServices.analysisCount(), analysesBefore)
        compare(reportNamed("newest.pdf").status, "ready")

        consent = consentFor(host, "newest.pdf", "ollama")
        verify(!findChild(consent.contentItem, "consent.checkbox").checked)
        verify(!findChild(consent.contentItem, "consent.analyze").enabled)
    }

    // A cloud provider's consent names what leaves the computer and offers its data page; a
    // runtime whose chosen model turns out to be served remotely says so in the open sheet.
    function test_consentTextsFollowTheProviderAndTheModel() {
        connectOpenAI()
        const host = createTemporaryObject(hostComponent, testCase)
        let consent = consentFor(host, "newest.pdf", "openai")
        compare(findChild(consent.contentItem, "sheetHeader.kicker").text, "ONE-TIME OPENAI CONSENT")
        verify(findChild(consent.contentItem, "consent.disclosure").text.startsWith("A copy of this PDF is sent over HTTPS"))
        verify(findChild(consent.contentItem, "consent.checkbox").text.startsWith("I understand a copy of this pdf will be sent to OpenAI"))
        verify(findChild(consent.contentItem, "consent.dataInformation").visible)
        compare(findChild(consent.contentItem, "consent.analyze").text, "Analyze with OpenAI")
        mouseClick(findChild(consent.contentItem, "sheet.close"))
        tryCompare(slot(host, "analysisConsent"), "sheet", null)

        connectOllama()
        consent = consentFor(host, "newest.pdf", "ollama")
        const disclosure = findChild(consent.contentItem, "consent.disclosure")
        const box = findChild(consent.contentItem, "consent.checkbox")
        verify(disclosure.text.indexOf("marked REMOTE") < 0)
        verify(box.text.indexOf("process on this computer") > 0)

        const listing = TestServices.modelListingCount()
        AppModel.startModelDiscovery(AppModel.Provider.Ollama, "", "")
        TestServices.answerModelListing(listing, [{ name: "llama3.2", isRemote: true }])
        verify(disclosure.text.indexOf("but the selected model is marked REMOTE by Ollama.") > 0, disclosure.text)
        verify(box.text.startsWith("I understand Ollama may forward extracted report text"), box.text)

        const back = TestServices.modelListingCount()
        AppModel.startModelDiscovery(AppModel.Provider.Ollama, "", "")
        TestServices.answerModelListing(back, [{ name: "llama3.2", isRemote: false }])
        verify(disclosure.text.indexOf("marked REMOTE") < 0)
    }

    // An unconnected runtime opens its connection sheet after the wait, without a consent.
    function test_unconnectedRuntimeOpensItsConnection() {
        const host = createTemporaryObject(hostComponent, testCase)
        const picker = openPicker(host, "newest.pdf")
        compare(findChild(picker.contentItem, "picker.lm_studio.badge").text, "CONNECTION REQUIRED")
        const scroll = findChild(picker.contentItem, "picker.scroll")
        scroll.contentY = Math.max(0, scroll.contentHeight - scroll.height)
        mouseClick(findChild(picker.contentItem, "picker.lm_studio"))
        tryCompare(slot(host, "providerPicker"), "sheet", null)
        TestServices.advanceClock(100)
        compare(AppModel.connectionProvider, null)
        TestServices.advanceClock(160)
        compare(Number(AppModel.connectionProvider), AppModel.Provider.LMStudio)
        compare(AppModel.consentRequest, null)
        tryVerify(() => slot(host, "providerConnection").sheet !== null)
        tryCompare(slot(host, "providerConnection").sheet, "opened", true)
    }

    // The chooser lists once when shown, offers a listed remote model with its mark, and cancels
    // its listing when it goes.
    function test_chooserListsOnceAndCancelsWhenItGoes() {
        const before = TestServices.modelListingCount()
        const chooser = createTemporaryObject(chooserComponent, testCase)
        compare(TestServices.modelListingCount(), before + 1)
        compare(chooser.choices.map(c => c.text), ["llama3.2"])
        TestServices.answerModelListing(before, [{ name: "llama3.2", isRemote: false },
                                                 { name: "cloud-70b", isRemote: true }])
        compare(chooser.choices.map(c => c.text), ["llama3.2", "cloud-70b · REMOTE"])
        compare(TestServices.modelListingCount(), before + 1)

        const second = createTemporaryObject(chooserComponent, testCase)
        compare(TestServices.modelListingCount(), before + 2)
        second.destroy()
        wait(0)
        TestServices.settle()
        verify(TestServices.modelListingCancelled(before + 1))
        verify(!ollama.isDiscovering && !llamaCpp.isDiscovering && !lmStudio.isDiscovering)
    }
}
