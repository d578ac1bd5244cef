pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu

// The plain-language summary of the shown analysis beside what remains unknown, each a bullet
// list in stored order with its own sentence when it is empty.
GlassCard {
    id: root

    required property ReportDetail detail

    objectName: "summary"

    ColumnLayout {
        spacing: 18

        SectionLabel {
            Layout.fillWidth: true
            title: "Plain-language summary"
            detail: "AI EXPLANATION \u00b7 NOT A DIAGNOSIS"
        }
        // The two lists side by side, each half of the row; the row is as tall as the longer.
        Item {
            id: lists
            Layout.fillWidth: true
            implicitHeight: Math.max(shows.implicitHeight, unknown.implicitHeight)

            readonly property real columnWidth: Math.max(0, (width - 34) / 2)

            SummaryColumn {
                id: shows
                width: lists.columnWidth
                name: "summary.shows"
                header: "WHAT THE REPORT SHOWS"
                headerColour: OrvuPalette.accentForeground
                items: root.detail.simpleSummary
                blue: true
                emptyText: "No confident summary was returned."
            }
            SummaryColumn {
                id: unknown
                x: lists.columnWidth + 34
                width: lists.columnWidth
                name: "summary.unknown"
                header: "WHAT REMAINS UNKNOWN"
                headerColour: Theme.secondaryText
                items: root.detail.whatRemainsUnknown
                blue: false
                emptyText: "No additional unknowns were listed. Confirm this against the original record."
            }
        }
    }

    // A header and its bullets (or the empty text), stacked at the column's width: each line's
    // height comes from that width, so wrapped bullets push the next one down by exactly their
    // own height.
    component SummaryColumn: Column {
        id: column
        property string name
        property string header
        property color headerColour
        property var items: []
        property bool blue
        property string emptyText

        spacing: 10
        KitText {
            objectName: column.name + ".header"
            width: column.width
            text: column.header
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 0.8
            color: column.headerColour
            wrapMode: Text.Wrap
        }
        Repeater {
            model: column.items
            delegate: SummaryBullet {
                required property string modelData
                objectName: column.name + ".item"
                width: column.width
                text: modelData
                blue: column.blue
            }
        }
        KitText {
            objectName: column.name + ".empty"
            width: column.width
            visible: column.items.length === 0
            text: column.emptyText
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
