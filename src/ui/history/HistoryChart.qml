pragma ComponentBehavior: Bound

import QtQuick
import Orvu

// The line-and-dot chart of a history's series: one line through the points in series order and a
// dot on each, in the accent colour (a value marked for review is a ring off the line);
// month-and-year labels on the date axis and value labels on the other, each with a faint grid
// line, all worked out with the series (HistorySeries). No
// legend, no animation, no interaction. The plot is one picture drawn off the GUI thread
// (HistoryPlot), so a series of thousands of points draws as fast as one of ten.
Item {
    id: root

    required property HistorySeries history
    // The dot's area in square points.
    property real dotArea: 54
    // The plot itself (its points and labels).
    readonly property alias plot: plot

    readonly property color accent: OrvuPalette.accentForeground
    readonly property int labelGap: 6

    component AxisLabel: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 10
        color: Theme.secondaryText
        textFormat: Text.PlainText
    }

    Accessible.ignored: true

    // The value labels' column, as wide as its widest label.
    Column {
        id: valueLabelWidth
        visible: false
        Repeater {
            model: plot.valueLabels
            AxisLabel {
                required property var modelData
                text: modelData.text
            }
        }
    }

    HistoryPlot {
        id: plot
        objectName: "history.plot"
        x: valueLabelWidth.width + root.labelGap
        y: 4
        width: Math.max(0, root.width - x - 4)
        height: Math.max(0, root.height - y - dateLabelHeight.height - root.labelGap)
        history: root.history
        color: root.accent
        gridColor: ViewRules.withAlpha(Theme.primaryText, 0.06)
        markColor: OrvuPalette.urgentForeground
        dotArea: root.dotArea
        lineWidth: 2
    }

    Repeater {
        model: plot.valueLabels
        AxisLabel {
            required property var modelData
            objectName: "history.plot.valueLabel"
            x: plot.x - root.labelGap - implicitWidth
            y: plot.y + modelData.y - implicitHeight / 2
            text: modelData.text
        }
    }

    AxisLabel {
        id: dateLabelHeight
        visible: false
        text: "0"
    }

    Repeater {
        model: plot.dateLabels
        AxisLabel {
            required property var modelData
            objectName: "history.plot.dateLabel"
            x: plot.x + modelData.x - implicitWidth / 2
            y: plot.y + plot.height + root.labelGap
            text: modelData.text
        }
    }
}
