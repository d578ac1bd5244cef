import QtQuick
import QtQuick.Layouts
import Orvu

// The "Daily dashboard": the six tiles of the workspace's figures in as many columns of at least
// 235 points as fit, in reading order. `dashboard` is the page's one Dashboard object.
ColumnLayout {
    id: root

    required property Dashboard dashboard

    objectName: "dashboard"
    spacing: 12

    SectionLabel {
        Layout.fillWidth: true
        title: "Daily dashboard"
        detail: "LIVE FROM REVIEWED SOURCE DATA"
    }

    // Until the figures of the current workspace are built, the tiles (which would show an
    // earlier state's) give way to a quiet line.
    PreparingLine {
        objectName: "dashboard.preparing"
        Layout.fillWidth: true
        visible: root.dashboard.preparing
    }

    GridLayout {
        Layout.fillWidth: true
        visible: !root.dashboard.preparing
        columns: AiRules.adaptiveColumns(root.width, 235, 12)
        columnSpacing: 12
        rowSpacing: 12

        Repeater {
            model: root.dashboard.tiles
            DashboardHighlightCard {
                required property int index
                objectName: "dashboard.tile" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 235
                // The tile's content is at least 85 points tall.
                Layout.minimumHeight: 85 + topPadding + bottomPadding
            }
        }
    }
}
