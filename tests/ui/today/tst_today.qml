import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test

// The Today page over the coordinator: the next-best action's button does what its suggestion
// says in each case and the card is named for it; the page shows the empty hero without reports
// and the newest report's hero and journey with them.
TestCase {
    id: testCase
    name: "Today"
    width: 1200
    height: 900
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        NextBestActionCard {
            width: 1000
        }
    }

    Component {
        id: screenComponent
        TodayScreen {
            width: 1000
        }
    }

    function init() {
        TestServices.loadLibrary("sample")
        AppModel.selection = AppModel.Section.Today
    }

    function cleanup() {
        AppModel.disconnectProvider(AppModel.Provider.Ollama)
        AppModel.showingAddReport = false
        AppModel.showingQuickEntry = false
        TestServices.loadLibrary("sample")
    }

    function connectLocalModel() {
        AppModel.connectProvider(AppModel.Provider.Ollama, "", null, null)
        TestServices.passConnectionTest(TestServices.connectionTestCount() - 1)
        tryCompare(AppModel, "connectedProviderCount", 1)
    }

    function test_nextBestActionClick_data() {
        return [
            { tag: "start here: the add-record sheet", library: "empty", connect: false, eyebrow: "START HERE",
              badge: false, addReport: true, quickEntry: false, section: AppModel.Section.Today },
            { tag: "optional: the AI models", library: "measurement", connect: false, eyebrow: "OPTIONAL",
              badge: false, addReport: false, quickEntry: false, section: AppModel.Section.ModelSettings },
            { tag: "up to date: the quick measurement", library: "measurement", connect: true, eyebrow: "UP TO DATE",
              badge: false, addReport: false, quickEntry: true, section: AppModel.Section.Today },
            // The sample's first inbox entry asks to check the older report's analysis.
            { tag: "inbox entry: the report page", library: "sample", connect: false, eyebrow: "NEXT BEST ACTION",
              badge: true, addReport: false, quickEntry: false, section: AppModel.Section.Trends },
        ]
    }

    function test_nextBestActionClick(data) {
        TestServices.loadLibrary(data.library)
        if (data.connect)
            connectLocalModel()
        const card = createTemporaryObject(cardComponent, testCase)
        compare(findChild(card, "nextBest.eyebrow").text, data.eyebrow)
        const badge = findChild(card, "nextBest.badge")
        compare(badge.visible, data.badge)
        if (data.badge)
            compare(badge.text, TodayRules.inboxBadge(AppModel.reviewItems.count))

        mouseClick(findChild(card, "nextBest.action"))
        compare(AppModel.showingAddReport, data.addReport)
        compare(AppModel.showingQuickEntry, data.quickEntry)
        compare(AppModel.selection, data.section)
    }

    function test_nextBestActionAccessibleName() {
        TestServices.loadLibrary("empty")
        const card = createTemporaryObject(cardComponent, testCase)
        compare(card.Accessible.name, "Next best action: Add your first health record")
        TestServices.loadLibrary("measurement")
        compare(card.Accessible.name, "Next best action: Choose how deeper analysis should run")
    }

    function test_pageWithoutReports() {
        TestServices.loadLibrary("empty")
        const screen = createTemporaryObject(screenComponent, testCase)
        verify(findChild(screen, "emptyHero").visible)
        verify(!findChild(screen, "hero").visible)
        verify(!findChild(screen, "preview").visible)
        verify(findChild(screen, "useCases").visible)
        compare(findChild(screen, "journey.step0").active, true)
        compare(findChild(screen, "journey.step0").complete, false)
        compare(findChild(screen, "pageHeader.title").text, "Good to see you, Ada.")
        // The profile is named: one step of five.
        compare(findChild(screen, "dashboard.tile0.value").text, "20%")

        mouseClick(findChild(screen, "emptyHero.choose"))
        verify(AppModel.showingAddReport)
    }

    // The sample's newest report is new and unscanned; its older one holds the analysis, which
    // the preview does not show.
    function test_pageFollowsTheNewestReport() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const hero = findChild(screen, "hero")
        verify(hero.visible)
        verify(!findChild(screen, "emptyHero").visible)
        compare(findChild(screen, "hero.title").text, "newest")
        compare(findChild(screen, "hero.status").text, "READY TO ANALYZE")
        verify(findChild(screen, "hero.scan") !== null)
        verify(findChild(screen, "hero.analyze") !== null)
        verify(findChild(screen, "hero.original") !== null)
        verify(!findChild(screen, "preview").visible)
        compare(findChild(screen, "journey.step0").complete, true)
        compare(findChild(screen, "journey.step1").active, true)

        mouseClick(findChild(screen, "hero.analyze"))
        tryVerify(() => AppModel.providerPickerReport !== null)
        compare(AppModel.providerPickerReport.fileName, "newest.pdf")
        AppModel.providerPickerReport = null
    }
}
