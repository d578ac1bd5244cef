import QtQuick
import Orvu

// One marker of the table: eight cells in their columns' widths, aligned at the top, long texts
// wrapping so the row grows to its tallest cell; a hairline along its bottom edge. The marker's
// cell stays put while the table scrolls sideways: it moves right by `frozenShift` (how far the
// table is scrolled), and the other cells pass under its trailing edge, cut there, so they never
// show beside or behind it.
Item {
    id: root

    property var columnWidths: []
    property real frozenShift: 0
    // How much further than the frozen cell's edge the passing cells are cut (the table's edge
    // shadow lies there).
    property real edgeRoom: 0
    property string name: "markerTable.row"
    property string markerName
    property string interpretedFlag
    property string resultWithUnit
    property string referenceText
    property string laboratoryFlag
    property string explanation
    property int sourcePage
    property real confidence

    readonly property bool critical: AnalysisViewRules.flagUrgent(interpretedFlag)

    signal edit()

    objectName: name
    width: 20 + columnWidths[0] + 12 + cells.width + 20
    height: Math.max(markerCell.height, cells.height) + 26

    Column {
        id: markerCell
        x: 20 + root.frozenShift
        y: 13
        width: root.columnWidths[0]
        spacing: 3

        KitText {
            objectName: root.name + ".name"
            width: parent.width
            text: root.markerName
            size: 11
            weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: root.name + ".flag"
            width: parent.width
            text: AnalysisViewRules.flagLabel(root.interpretedFlag)
            size: 11
            color: root.critical ? OrvuPalette.urgentForeground : Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    // The other cells, cut at the marker cell's edge (half the gap after it).
    Item {
        id: passing
        x: markerCell.x + markerCell.width + 6 + root.edgeRoom
        width: Math.max(0, root.width - x)
        height: root.height
        clip: root.frozenShift > 0

        Row {
            id: cells
            x: 20 + root.columnWidths[0] + 12 - passing.x
            y: 13
            spacing: 12

            KitText {
                objectName: root.name + ".result"
                width: root.columnWidths[1]
                text: root.resultWithUnit
                size: 11
                mono: true
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".reference"
                width: root.columnWidths[2]
                text: AnalysisViewRules.referenceText(root.referenceText)
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".labFlag"
                width: root.columnWidths[3]
                text: AnalysisViewRules.laboratoryFlagText(root.laboratoryFlag)
                size: 11
                weight: Font.Medium
                mono: true
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".explanation"
                width: root.columnWidths[4]
                text: root.explanation
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 2
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".source"
                width: root.columnWidths[5]
                text: AnalysisViewRules.sourceText(root.sourcePage)
                size: 11
                mono: true
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: root.name + ".confidence"
                width: root.columnWidths[6]
                text: AnalysisViewRules.confidenceText(root.confidence)
                size: 11
                weight: Font.DemiBold
                mono: true
                color: AnalysisViewRules.confidenceUrgent(root.confidence) ? OrvuPalette.urgentForeground : OrvuPalette.accentForeground
            }
            Item {
                width: root.columnWidths[7]
                height: editButton.height

                StyledButton {
                    id: editButton
                    objectName: root.name + ".edit"
                    buttonStyle: "secondary"
                    text: "Edit"
                    onClicked: root.edit()
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewRules.withAlpha(Theme.primaryText, 0.055)
    }
}
