import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The screen of the selected section. Selecting another section drops the shown screen with its
// view state and builds the new one fresh; selecting the shown section again keeps it. Sections
// whose page is not in the window yet show their title only.
// While the vault-opening cover hides the panel, the screen is built over the frames behind it
// (the first frame shows the cover alone); once the workspace shows, a screen is built at once
// (an unfinished one is completed then).
Loader {
    id: root

    asynchronous: AppModel.isLoadingWorkspace

    // The section whose screen is built now.
    property int shownSection: -1

    objectName: "screen.content"

    // Each section's page, by its file: a page's file is read when its section is first shown (or
    // read ahead by the root view), not with the window.
    readonly property var _pages: ({
        [AppModel.Section.Today]: "../today/TodayScreen.qml",
        [AppModel.Section.Records]: "../records/RecordsScreen.qml",
        [AppModel.Section.Trends]: "../trends/TrendsScreen.qml",
        [AppModel.Section.History]: "../history/HistoryScreen.qml",
        [AppModel.Section.Timeline]: "../history/HealthTimelineScreen.qml",
        [AppModel.Section.Review]: "../review/ReviewCenterScreen.qml",
        [AppModel.Section.Biomarkers]: "../longitudinal/BiomarkersScreen.qml",
        [AppModel.Section.Progress]: "../longitudinal/ProgressScreen.qml",
        [AppModel.Section.Plan]: "../plan/PlanScreen.qml",
        [AppModel.Section.Coach]: "../ai/CoachScreen.qml",
        [AppModel.Section.CareTeam]: "../careteam/CareTeamScreen.qml",
        [AppModel.Section.ModelSettings]: "../ai/ModelSettingsScreen.qml",
        [AppModel.Section.Privacy]: "../profile/ProfileScreen.qml"
    })
    // Every page's file.
    function pageFiles(): var {
        const files = []
        for (const section in _pages)
            files.push(Qt.resolvedUrl(_pages[section]))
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
            source = Qt.resolvedUrl(page)
    }

    Component.onCompleted: show(AppModel.selection)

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
