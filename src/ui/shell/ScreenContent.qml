import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The screen of the selected section. Selecting another section drops the shown screen with its
// view state and builds the new one fresh; selecting the shown section again keeps it. A section
// without a page shows its title only.
// The first screen is built over turns of the event loop after the window's first frame is on
// the screen (that frame never waits for it), and so is any screen while the vault-opening cover
// hides the panel; the root view keeps the cover up until the first screen is there. Later
// screens are built at once (an unfinished one is completed when the cover goes).
Loader {
    id: root

    asynchronous: AppModel.isLoadingWorkspace || !firstBuilt

    // Whether the window's first frame is on the screen (the root view says).
    property bool windowShown: false
    // Set once the first screen is built (or could not be).
    property bool firstBuilt: false

    // The section whose screen is built now.
    property int shownSection: -1
    // The height the screen area shows at once, less the room around the screen (the root view
    // says; 0 where nothing does). A page that keeps a part in view sizes itself to it.
    property real viewportHeight: 0

    objectName: "screen.content"

    // Each section's page, by its file: a page's file is read when its section is first shown (or
    // read ahead by the root view), not with the window.
    readonly property var _pages: ({
        [AppModel.Section.Today]: Qt.resolvedUrl("../today/TodayScreen.qml"),
        [AppModel.Section.Records]: Qt.resolvedUrl("../records/RecordsScreen.qml"),
        [AppModel.Section.Trends]: Qt.resolvedUrl("../trends/TrendsScreen.qml"),
        [AppModel.Section.History]: Qt.resolvedUrl("../history/HistoryScreen.qml"),
        [AppModel.Section.Timeline]: Qt.resolvedUrl("../history/HealthTimelineScreen.qml"),
        [AppModel.Section.Review]: Qt.resolvedUrl("../review/ReviewCenterScreen.qml"),
        [AppModel.Section.Biomarkers]: Qt.resolvedUrl("../longitudinal/BiomarkersScreen.qml"),
        [AppModel.Section.Progress]: Qt.resolvedUrl("../longitudinal/ProgressScreen.qml"),
        [AppModel.Section.Plan]: Qt.resolvedUrl("../plan/PlanScreen.qml"),
        [AppModel.Section.Coach]: Qt.resolvedUrl("../ai/CoachScreen.qml"),
        [AppModel.Section.CareTeam]: Qt.resolvedUrl("../careteam/CareTeamScreen.qml"),
        [AppModel.Section.ModelSettings]: Qt.resolvedUrl("../ai/ModelSettingsScreen.qml"),
        [AppModel.Section.Privacy]: Qt.resolvedUrl("../profile/ProfileScreen.qml")
    })
    // Every page's file.
    function pageFiles(): var {
        const files = []
        for (const section in _pages)
            files.push(_pages[section])
        return files
    }

    function show(section: int) {
        if (section === shownSection && item !== null)
            return
        shownSection = section
        sourceComponent = null
        source = ""
        const page = _pages[section]
        if (page === undefined)
            sourceComponent = placeholder
        else
            source = page
    }

    onStatusChanged: if (status === Loader.Ready || status === Loader.Error) firstBuilt = true
    onWindowShownChanged: if (windowShown && shownSection < 0) show(AppModel.selection)
    Component.onCompleted: if (windowShown) show(AppModel.selection)

    Connections {
        target: AppModel
        function onSelectionChanged() { root.show(AppModel.selection) }
    }

    Component {
        id: placeholder
        // Built for the section just selected (show() follows every selection change).
        SectionPlaceholder {
            objectName: "screen." + ShellRules.sectionKey(AppModel.selection)
            title: ShellRules.sectionTitle(AppModel.selection)
        }
    }
}
