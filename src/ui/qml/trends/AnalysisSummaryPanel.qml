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
        RowLayout {
            Layout.fillWidth: true
            spacing: 34
            SummaryColumn {
                name: "summary.shows"
                header: "WHAT THE REPORT SHOWS"
                headerColour: OrvuPalette.accentForeground
                items: root.detail.simpleSummary
                blue: true
                emptyText: "No confident summary was returned."
            }
            SummaryColumn {
                name: "summary.unknown"
                header: "WHAT REMAINS UNKNOWN"
                headerColour: Theme.secondaryText
                items: root.detail.whatRemainsUnknown
                blue: false
                emptyText: "No additional unknowns were listed. Confirm this against the original record."
            }
        }
    }

    component SummaryColumn: ColumnLayout {
        id: column
        property string name
        property string header
        property color headerColour
        property var items: []
        property bool blue
        property string emptyText

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        spacing: 10
        KitText {
            objectName: column.name + ".header"
            text: column.header
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 0.8
            color: column.headerColour
        }
        Repeater {
            model: column.items
            delegate: SummaryBullet {
                required property string modelData
                objectName: column.name + ".item"
                Layout.fillWidth: true
                text: modelData
                blue: column.blue
            }
        }
        KitText {
            objectName: column.name + ".empty"
            Layout.fillWidth: true
            visible: column.items.length === 0
            text: column.emptyText
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
