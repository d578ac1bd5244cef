pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu

// The chart card of one marker's comparable series (`history`, a HistorySeries): its name with
// the point count and unit, the latest comparison when there are two values, the line-and-dot
// chart and the direction-only note; a sentence instead when the series is empty.
GlassCard {
    id: root

    required property HistorySeries history

    readonly property bool hasPoints: history.series.count > 0

    objectName: "seriesCard"
    padding: 20

    ColumnLayout {
        spacing: 16

        SectionLabel {
            objectName: "seriesCard.heading"
            Layout.fillWidth: true
            title: root.history.seriesTitle
            detail: root.history.seriesDetail
        }

        // The marker's values the series leaves out for their unit, naming the units.
        KitText {
            objectName: "seriesCard.otherUnits"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.history.otherUnitsDetail
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        KitText {
            objectName: "seriesCard.noValue"
            Layout.fillWidth: true
            visible: !root.hasPoints
            text: "This marker has no numeric reviewed value with a stated unit."
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        HistoryComparisonCard {
            Layout.fillWidth: true
            visible: root.hasPoints && root.history.hasComparison
            history: root.history
        }

        ComponentHost {
            objectName: "seriesCard.chart"
            Layout.fillWidth: true
            Layout.preferredHeight: 250
            visible: root.hasPoints
            active: root.hasPoints
            sourceComponent: HistoryChart {
                history: root.history
                dotArea: 44
            }
        }

        MarkedPointsList {
            objectName: "seriesCard.marked"
            Layout.fillWidth: true
            history: root.history
        }

        KitText {
            objectName: "seriesCard.note"
            Layout.fillWidth: true
            visible: root.hasPoints
            text: "Direction only. Orvu does not decide whether a higher or lower value is healthier, "
                  + "clinically significant, or caused by an intervention."
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
