import QtQuick
import QtTest
import Orvu
import Orvu.App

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

    function slot(host, name) {
        return host.slots.find(s => s.objectName === "sheets." + name)
    }

    // The reports' rows as plain items, to look one up by its file name.
    Repeater {
        id: reportRows
        model: AppModel.reports
        Item {
            required property string id
            required property string fileName
            required property string status
        }
    }

    function reportNamed(fileName) {
        for (let i = 0; i < reportRows.count; ++i) {
            const row = reportRows.itemAt(i)
            if (row.fileName === fileName)
                return row
        }
        return null
    }

    function connectOllama() {
        if (AppModel.connectedProviders.some(p => Number(p) === AppModel.Provider.Ollama))
            return
        AppModel.connectProvider(AppModel.Provider.Ollama, "", null, null)
        testServices.passConnectionTest(testServices.connectionTestCount() - 1)
        verify(AppModel.connectedProviders.some(p => Number(p) === AppModel.Provider.Ollama))
    }

    function openPicker(host, fileName) {
        AppModel.requestAnalysis(reportNamed(fileName).id)
        const picker = slot(host, "providerPicker").sheet
        verify(picker !== null)
        tryCompare(picker, "opened", true)
        return picker
    }

    function cleanup() {
        AppModel.providerPickerReport = null
        AppModel.consentRequest = null
        AppModel.connectionProvider = null
        testServices.releaseWork()
        testServices.advanceClock(1000)
    }

    // Every provider is listed in order; an analysed report shows its result badge and
    // "Analyze again" only in that provider's row.
    function test_pickerRows() {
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
        compare(findChild(picker.contentItem, "picker.meta").text, "PDF · 1 page · 1 KB · encrypted on this computer")
    }

    // A connected provider: the picker closes at once, the consent sheet opens 0.26 s later (not
    // at 0.1 s); analysing needs the consent box ticked and starts one run.
    function test_connectedProviderLeadsToConsent() {
        connectOllama()
        const host = createTemporaryObject(hostComponent, testCase)
        const picker = openPicker(host, "newest.pdf")
        compare(findChild(picker.contentItem, "picker.ollama.badge").text, "CONNECTED & TESTED")

        const ollamaRow = findChild(picker.contentItem, "picker.ollama")
        mouseClick(ollamaRow)
        compare(AppModel.providerPickerReport, null)
        tryCompare(slot(host, "providerPicker"), "sheet", null)

        testServices.advanceClock(100)
        compare(AppModel.consentRequest, null)
        testServices.advanceClock(160)
        verify(AppModel.consentRequest !== null)
        const consent = slot(host, "analysisConsent").sheet
        verify(consent !== null)
        tryCompare(consent, "opened", true)

        compare(findChild(consent.contentItem, "sheetHeader.kicker").text, "ONE-TIME OLLAMA CONSENT")
        verify(findChild(consent.contentItem, "consent.disclosure").text.indexOf("encrypted on this computer") > 0)
        verify(!findChild(consent.contentItem, "consent.dataInformation").visible)
        const analyze = findChild(consent.contentItem, "consent.analyze")
        const box = findChild(consent.contentItem, "consent.checkbox")
        compare(analyze.text, "Analyze with Ollama")
        verify(!analyze.enabled)
        mouseClick(box)
        verify(analyze.enabled)
        mouseClick(box)
        verify(!analyze.enabled)
        mouseClick(box)

        // One run starts: its first step (reading the runtime's token) waits on the executor.
        testServices.holdWork()
        mouseClick(analyze)
        compare(AppModel.consentRequest, null)
        compare(testServices.heldWorkCount(), 1)
        tryCompare(slot(host, "analysisConsent"), "sheet", null)
        testServices.releaseWork()
        verify(reportNamed("newest.pdf").status !== "ready")
    }

    // An unconnected runtime opens its connection sheet after the wait, without a consent.
    function test_unconnectedRuntimeOpensItsConnection() {
        const host = createTemporaryObject(hostComponent, testCase)
        const picker = openPicker(host, "newest.pdf")
        compare(findChild(picker.contentItem, "picker.lm_studio.badge").text, "CONNECTION REQUIRED")
        const scroll = findChild(picker.contentItem, "picker.scroll")
        scroll.contentY = Math.max(0, scroll.contentHeight - scroll.height)
        mouseClick(findChild(picker.contentItem, "picker.lm_studio"))
        testServices.advanceClock(260)
        compare(Number(AppModel.connectionProvider), AppModel.Provider.LMStudio)
        compare(AppModel.consentRequest, null)
    }

    // The chooser lists once when shown, offers a listed remote model with its mark, and cancels
    // its listing when it goes.
    function test_chooserListsOnceAndCancelsWhenItGoes() {
        const before = testServices.modelListingCount()
        const chooser = createTemporaryObject(chooserComponent, testCase)
        compare(testServices.modelListingCount(), before + 1)
        compare(chooser.choices.map(c => c.text), ["llama3.2"])
        testServices.answerModelListing(before, [{ name: "llama3.2", isRemote: false },
                                                 { name: "cloud-70b", isRemote: true }])
        compare(chooser.choices.map(c => c.text), ["llama3.2", "cloud-70b · REMOTE"])
        compare(testServices.modelListingCount(), before + 1)

        const second = createTemporaryObject(chooserComponent, testCase)
        compare(testServices.modelListingCount(), before + 2)
        second.destroy()
        wait(0)
        testServices.settle()
        verify(testServices.modelListingCancelled(before + 1))
        verify(AppModel.discoveringLocalProviders.length === 0)
    }
}
