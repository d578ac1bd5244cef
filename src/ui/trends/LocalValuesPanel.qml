pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// Every value the shown report's local extraction found (`values`, a LocalValueList of the
// shown report), each with its page and the line it was read from, those marked for review first
// with a "Check" button; above them whether the report's date was found, so that it is plain why
// values without one are in no chart.
GlassCard {
    id: root

    required property LocalValueList values

    objectName: "localValues"
    padding: 20

    ColumnLayout {
        spacing: 14

        SectionLabel {
            objectName: "localValues.heading"
            Layout.fillWidth: true
            title: "Values found in " + root.values.reportName
            detail: TrendsRules.localValuesDetail(root.values.count, root.values.marked)
        }
        KitText {
            objectName: "localValues.date"
            Layout.fillWidth: true
            text: TrendsRules.localValuesDateLine(root.values.dated, root.values.reportDate, root.values.count)
            size: 11.5
            weight: Font.Medium
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "localValues.marked"
            Layout.fillWidth: true
            visible: root.values.marked > 0
            text: TrendsRules.localValuesMarkedLine(root.values.marked)
            size: 11
            color: OrvuPalette.urgentForeground
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            KitText {
                Layout.fillWidth: true
                text: "Compare each value with the original before relying on it."
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            StyledButton {
                objectName: "localValues.original"
                text: "Open original"
                onClicked: AppModel.previewReport(root.values.resolvedReportId)
            }
        }

        // Every value, the page scrolling them; rows are made only while in the page's view.
        ViewportList {
            objectName: "localValues.rows"
            Layout.fillWidth: true
            spacing: 12
            model: root.values.rows
            delegate: LocalValueRow {
                required property int index
                required property string key
                objectName: "localValues.value." + index
                width: ListView.view.width
                reportId: root.values.resolvedReportId
                valueKey: key
                reserveMark: root.values.marked > 0
            }
        }
    }
}
