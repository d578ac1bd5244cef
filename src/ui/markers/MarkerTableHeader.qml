pragma ComponentBehavior: Bound

import QtQuick
import Orvu

// The column headings of the marker table on a faint band.
Rectangle {
    id: root

    property var columnWidths: []
    readonly property var headings: ["MARKER", "RESULT", "LAB REFERENCE", "LAB FLAG", "AI EXPLANATION", "SOURCE", "CONF.", "EDIT"]

    objectName: "markerTable.header"
    width: cells.width + 40
    height: 38
    color: ViewRules.withAlpha(Theme.primaryText, 0.035)

    Row {
        id: cells
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Repeater {
            model: root.headings.length

            TableHeaderText {
                required property int index
                text: root.headings[index]
                width: root.columnWidths[index] ?? 0
            }
        }
    }
}
