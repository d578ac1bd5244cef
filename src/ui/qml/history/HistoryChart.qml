import QtQuick
import QtCharts
import Orvu

// The line-and-dot chart of a history's series: one line through the points in series order and a
// dot on each, in the accent colour; month-and-year labels on the date axis and value labels on
// the other, each with a faint grid line, all worked out with the series (HistorySeries). No
// legend, no animation, no interaction.
ChartView {
    id: root

    required property HistorySeries history
    // The dot's area in square points.
    property real dotArea: 54

    readonly property color accent: OrvuPalette.accentForeground
    readonly property font axisFont: Qt.font({ family: Theme.fontFamily, pixelSize: 10 })

    antialiasing: true
    animationOptions: ChartView.NoAnimation
    legend.visible: false
    backgroundColor: "transparent"
    plotAreaColor: "transparent"
    backgroundRoundness: 0
    dropShadowEnabled: false
    margins.top: 4
    margins.bottom: 0
    margins.left: 0
    margins.right: 4
    Accessible.ignored: true

    CategoryAxis {
        id: dateAxis
        labelsPosition: CategoryAxis.AxisLabelsPositionOnValue
        lineVisible: false
        gridVisible: true
        minorGridVisible: false
        gridLineColor: ViewRules.withAlpha(Theme.primaryText, 0.06)
        labelsColor: Theme.secondaryText
        labelsFont: root.axisFont
    }

    CategoryAxis {
        id: valueAxis
        labelsPosition: CategoryAxis.AxisLabelsPositionOnValue
        lineVisible: false
        gridVisible: true
        minorGridVisible: false
        gridLineColor: ViewRules.withAlpha(Theme.primaryText, 0.06)
        labelsColor: Theme.secondaryText
        labelsFont: root.axisFont
    }

    LineSeries {
        id: line
        axisX: dateAxis
        axisY: valueAxis
        color: root.accent
        width: 2
        capStyle: Qt.RoundCap
    }

    ScatterSeries {
        id: dots
        axisX: dateAxis
        axisY: valueAxis
        markerShape: ScatterSeries.MarkerShapeCircle
        markerSize: Math.sqrt(root.dotArea)
        color: root.accent
        borderColor: root.accent
        borderWidth: 0
    }

    HistoryPlot {
        history: root.history
        line: line
        dots: dots
        dateAxis: dateAxis
        valueAxis: valueAxis
    }
}
