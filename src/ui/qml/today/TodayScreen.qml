import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The Today section, the first screen: the greeting under today's date, the suggested next step,
// the dashboard, the quick measurements, the newest report's workflow (or the invitation to add
// the first one), three reassurances, the coach's use cases, the newest report's analysis preview
// and its journey.
// Every card that speaks of a report takes the newest one.
ColumnLayout {
    id: root

    // The date when the page was built; the page is built afresh each time Today is selected.
    readonly property string todayLabel: TodayRules.dateKicker()

    objectName: "screen.today"
    spacing: 24

    // The dashboard's figures, rebuilt once per change of the workspace that touches them.
    readonly property Dashboard dashboard: Dashboard {}
    // The newest report and its shown analysis.
    readonly property ReportDetail latest: ReportDetail {
        reportID: AppModel.latestReportID
    }

    PageHeader {
        Layout.fillWidth: true
        kicker: root.todayLabel
        title: TodayRules.greeting(AppModel.clientName, AppModel.displayName)
        description: "One calm place to understand a report, confirm the facts, and prepare the next useful step."
        actionTitle: "Add report"
        action: () => AppModel.showingAddReport = true
    }

    NextBestActionCard {
        Layout.fillWidth: true
    }

    DashboardHighlights {
        Layout.fillWidth: true
        dashboard: root.dashboard
    }

    RecentMeasurementsCard {
        Layout.fillWidth: true
    }

    WorkflowHero {
        Layout.fillWidth: true
        visible: root.latest.exists
        report: root.latest
    }
    EmptyWorkflowHero {
        Layout.fillWidth: true
        visible: !root.latest.exists
    }

    TrustStrip {
        Layout.fillWidth: true
    }

    HealthUseCaseGrid {
        Layout.fillWidth: true
    }

    AnalysisPreviewCard {
        Layout.fillWidth: true
        visible: root.latest.exists && root.latest.hasAnalysis
        report: root.latest
    }

    ReportJourneyCard {
        Layout.fillWidth: true
        report: root.latest
    }
}
