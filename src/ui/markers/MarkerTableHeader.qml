pragma ComponentBehavior: Bound

import QtQuick
import Orvu

// The column headings of the marker table on a faint band. The first heading stays put while the
// table scrolls sideways, as its column does, and the others pass under its trailing edge (see
// MarkerTableRow).
Rectangle {
    id: root

    property var columnWidths: []
    property real frozenShift: 0
    // How much further than the frozen cell's edge the passing cells are cut (the table's edge
    // shadow lies there).
    property real edgeRoom: 0
    readonly property var headings: ["MARKER", "RESULT", "LAB REFERENCE", "LAB FLAG", "AI EXPLANATION", "SOURCE", "CONF.", "EDIT"]

    objectName: "markerTable.header"
    width: 20 + (columnWidths[0] ?? 0) + 12 + cells.width + 20
    height: 38
    color: ViewRules.withAlpha(Theme.primaryText, 0.035)

    TableHeaderText {
        id: first
        objectName: "markerTable.heading0"
        x: 20 + root.frozenShift
        anchors.verticalCenter: parent.verticalCenter
        width: root.columnWidths[0] ?? 0
        text: root.headings[0]
    }

    Item {
        id: passing
        x: first.x + first.width + 6 + root.edgeRoom
        width: Math.max(0, root.width - x)
        height: root.height
        clip: root.frozenShift > 0

        Row {
            id: cells
            x: 20 + (root.columnWidths[0] ?? 0) + 12 - passing.x
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Repeater {
                model: root.headings.length - 1

                TableHeaderText {
                    required property int index
                    objectName: "markerTable.heading" + (index + 1)
                    text: root.headings[index + 1]
                    width: root.columnWidths[index + 1] ?? 0
                }
            }
        }
    }
}
