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

    function show(section: int) {
        if (section === shownSection && item !== null)
            return
        shownSection = section
        sourceComponent = null
        sourceComponent = section === AppModel.Section.Privacy ? profile
                        : section === AppModel.Section.ModelSettings ? modelSettings
                        : section === AppModel.Section.Coach ? coach
                        : section === AppModel.Section.Records ? records
                        : section === AppModel.Section.Today ? today
                        : section === AppModel.Section.Plan ? plan
                        : section === AppModel.Section.Trends ? trends
                        : section === AppModel.Section.History ? history
                        : section === AppModel.Section.Timeline ? timeline
                        : section === AppModel.Section.Review ? review
                        : section === AppModel.Section.Biomarkers ? biomarkers
                        : section === AppModel.Section.Progress ? progress
                        : section === AppModel.Section.CareTeam ? careTeam : placeholder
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

    Component {
        id: coach
        CoachScreen {}
    }

    Component {
        id: modelSettings
        ModelSettingsScreen {}
    }

    Component {
        id: records
        RecordsScreen {}
    }

    Component {
        id: today
        TodayScreen {}
    }

    Component {
        id: trends
        TrendsScreen {}
    }

    Component {
        id: profile
        ProfileScreen {}
    }

    Component {
        id: plan
        PlanScreen {}
    }

    Component {
        id: history
        HistoryScreen {}
    }

    Component {
        id: timeline
        HealthTimelineScreen {}
    }

    Component {
        id: review
        ReviewCenterScreen {}
    }

    Component {
        id: progress
        ProgressScreen {}
    }

    Component {
        id: careTeam
        CareTeamScreen {}
    }

    Component {
        id: biomarkers
        BiomarkersScreen {}
    }
}
