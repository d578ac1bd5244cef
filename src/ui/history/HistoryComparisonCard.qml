import QtQuick
import QtQuick.Layouts
import Orvu

// The step between a series' last two values: the direction word, the previous and the latest
// value side by side, and the change with its percentage. Direction only, never better or worse.
// Shows the comparison of `history` (a HistorySeries with a comparison).
GlassCard {
    id: root

    required property HistorySeries history

    objectName: "comparison"
    padding: 15

    RowLayout {
        spacing: 22

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            KitText {
                text: "LATEST COMPARISON"
                size: 11
                weight: Font.DemiBold
                mono: true
                color: OrvuPalette.accentForeground
            }
            KitText {
                objectName: "comparison.direction"
                text: root.history.direction
                size: 18
                weight: Font.DemiBold
            }
            KitText {
                text: "Direction only \u00B7 not better or worse"
                size: 11
                color: Theme.secondaryText
            }
        }

        Item {
            Layout.fillWidth: true
        }

        ComparisonValue {
            objectName: "comparison.previous"
            Layout.alignment: Qt.AlignVCenter
            label: "PREVIOUS"
            result: root.history.previousResult
            date: root.history.previousDate
        }

        Symbol {
            Layout.alignment: Qt.AlignVCenter
            name: "arrow.right"
            color: Theme.secondaryText
        }

        ComparisonValue {
            objectName: "comparison.latest"
            Layout.alignment: Qt.AlignVCenter
            label: "LATEST"
            result: root.history.latestResult
            date: root.history.latestDate
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            KitText {
                Layout.alignment: Qt.AlignRight
                text: "CHANGE"
                size: 11
                weight: Font.DemiBold
                mono: true
                color: Theme.secondaryText
            }
            KitText {
                objectName: "comparison.change"
                Layout.alignment: Qt.AlignRight
                text: root.history.changeText
                size: 12
                weight: Font.DemiBold
            }
            KitText {
                objectName: "comparison.percentage"
                Layout.alignment: Qt.AlignRight
                visible: root.history.percentageText.length > 0
                text: root.history.percentageText
                size: 11
                color: Theme.secondaryText
            }
        }
    }
}
