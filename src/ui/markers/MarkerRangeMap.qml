pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu

// Where each result of the shown analysis lies against the interval its laboratory printed: one
// row for each of the first 12 markers with a number and numeric bounds (low below high), in
// their stored order. A report snapshot, never a trend; no range is drawn that the source did not
// state.
GlassCard {
    id: root

    // The page's report and analysis.
    property ReportDetail detail: null
    readonly property int markerCount: detail ? detail.graphableMarkers.count : 0

    objectName: "rangeMap"
    padding: 20

    ColumnLayout {
        spacing: 17

        SectionLabel {
            Layout.fillWidth: true
            title: "Reference-range map"
            detail: "REPORT SNAPSHOT \u00b7 NOT A TREND"
        }

        KitText {
            objectName: "rangeMap.legend"
            Layout.fillWidth: true
            text: "The blue band is the numeric interval printed by the laboratory. The dot is the extracted result. Orvu does not invent a range when the source does not state one."
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 2
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root.markerCount > 0
            spacing: 15

            Repeater {
                model: root.detail ? root.detail.graphableMarkers : null

                ComponentHost {
                    id: rowLoader
                    required property int index
                    required property var model
                    Layout.fillWidth: true
                    // Only the first 12 are drawn.
                    active: index < 12
                    visible: active

                    sourceComponent: MarkerRangeRow {
                        name: "rangeMap.row" + (rowLoader.index + 1)
                        markerName: rowLoader.model.name
                        resultWithUnit: rowLoader.model.resultWithUnit
                        interpretedFlag: rowLoader.model.interpretedFlag
                        value: rowLoader.model.numericValue
                        low: rowLoader.model.referenceLow
                        high: rowLoader.model.referenceHigh
                    }
                }
            }
        }

        KitText {
            objectName: "rangeMap.empty"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.bottomMargin: 24
            visible: root.markerCount === 0
            text: "No markers had both a safe numeric value and numeric laboratory bounds. The full extracted table remains below."
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
