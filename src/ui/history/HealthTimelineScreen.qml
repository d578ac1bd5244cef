pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The Health Timeline section: every dated event of the workspace, newest first, in one column
// joined by a thin line. It records what happened and claims no cause.
ColumnLayout {
    id: root

    objectName: "screen.timeline"
    spacing: 24

    HealthTimeline {
        id: timeline
    }

    PageHeader {
        objectName: "timeline.header"
        Layout.fillWidth: true
        kicker: "THE STORY BEHIND THE NUMBERS"
        title: "Your health timeline."
        description: "Check-ups, interventions, and milestones stay in chronological context. "
                     + "Events record what happened; they do not claim what caused a result."
    }

    EmptyState {
        objectName: "timeline.empty"
        Layout.fillWidth: true
        visible: timeline.ready && timeline.events.count === 0
        title: "Your timeline is quiet."
        detail: "Add a report or data sheet. Completed plan actions will appear here as interventions."
        buttonTitle: "Add report"
        action: () => AppModel.showingAddReport = true
    }

    GlassCard {
        objectName: "timeline.card"
        Layout.fillWidth: true
        visible: timeline.events.count > 0
        padding: 20

        // Rows are made as they come into the page's view and reused as it scrolls.
        ViewportList {
            objectName: "timeline.rows"
            spacing: 0
            model: timeline.events
            delegate: TimelineEventRow {
                required property int index

                width: ListView.view.width
                // Nameless while it waits in the list's pool.
                objectName: visible && index >= 0 ? "timeline.row." + index : ""
                showsLine: HistoryRules.timelineShowsLine(index, timeline.events.count)
                ListView.onPooled: visible = false
                ListView.onReused: visible = true
            }
        }
    }
}
