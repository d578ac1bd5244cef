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
        TestServices.passConnectionTest(TestServices.connectionTestCount() - 1)
        verify(AppModel.connectedProviders.some(p => Number(p) === AppModel.Provider.Ollama))
    }

    function openPicker(host, fileName) {
        AppModel.requestAnalysis(reportNamed(fileName).id_)
        tryVerify(() => slot(host, "providerPicker").sheet !== null)
        const picker = slot(host, "providerPicker").sheet
        tryCompare(picker, "opened", true)
        return picker
    }

    function cleanup() {
        AppModel.providerPickerReport = null
        AppModel.consentRequest = null
        AppModel.connectionProvider = null
        TestServices.releaseWork()
        TestServices.advanceClock(1000)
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
        verify(AppModel.discoveringLocalProviders.length === 0)
    }
}
