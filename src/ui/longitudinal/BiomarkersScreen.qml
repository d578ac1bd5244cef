pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The Biomarkers section: every imported data sheet for checking against its file, the recent
// measurements, and one source of values at a time (local OCR candidates, reviewed data sheets,
// manual measurements or one provider's verified analyses) with one marker's chart and the
// exports. Values of different sources never meet in one chart or export. The source and marker
// are this screen's own and start again (at "sheet", no marker) each time the section is shown.
ColumnLayout {
    id: root

    objectName: "screen.biomarkers"
    spacing: 24

    // The data-sheet cards built with the page; the others, and the chart, wait for its first
    // frame (`shown`) and are then built without holding up the frames that follow.
    readonly property int firstCards: 3
    property bool shown: false

    Connections {
        target: root.Window.window
        enabled: !root.shown
        function onFrameSwapped() { root.shown = true }
    }

    BiomarkerSources {
        id: values
        objectName: "biomarkers.values"
    }

    PageHeader {
        Layout.fillWidth: true
        kicker: "SOURCE-LINKED BIOMARKERS"
        title: "Every number keeps its context."
        description: "Local OCR candidates, reviewed data sheets, and verified AI values stay linked to their source. "
                     + "Orvu preserves stated values, units, dates, pages, sheets, and rows without adding ranges."
        actionTitle: "Add record"
        action: () => AppModel.showingAddReport = true
    }

    ColumnLayout {
        objectName: "biomarkers.sheets"
        Layout.fillWidth: true
        visible: AppModel.dataSheets.count > 0
        spacing: 12

        Repeater {
            model: AppModel.dataSheets
            delegate: ComponentHost {
                id: sheetCard

                required property int index
                required property var model

                Layout.fillWidth: true
                // The first cards come with the page; the ones below the first screen are built
                // once it is on screen, a few at a time.
                active: index < root.firstCards || root.shown
                asynchronous: index >= root.firstCards
                sourceComponent: DataSheetReviewCard {
                    model: sheetCard.model
                }
            }
        }
    }

    RecentMeasurementsCard {
        Layout.fillWidth: true
        visible: AppModel.measurements.count > 0
    }

    // While the values of the current records are being built, neither the empty state nor the
    // values of an earlier state show.
    PreparingLine {
        objectName: "biomarkers.preparing"
        Layout.fillWidth: true
        visible: values.preparing
    }

    // Reviewed rows without a unit are in no chart: the page says so rather than asking for an
    // import. With no value to chart, this is what stands in place of the chart.
    EmptyState {
        objectName: "biomarkers.empty"
        Layout.fillWidth: true
        visible: !values.preparing && !values.hasPoints
        title: values.unitlessText !== "" ? "No reviewed row with a date and a unit yet." : "No reviewed biomarkers yet."
        detail: values.unitlessText !== ""
                ? values.unitlessText + " Correct a row with the date and unit its source states to chart it."
                : "Import a report or data sheet. Orvu automatically extracts local candidates first, then lets you review or analyze with AI."
        buttonTitle: values.unitlessText !== "" ? "Review rows" : "Choose a health record"
        action: () => {
            if (values.unitlessSheetId !== "")
                AppModel.reviewDataSheet(values.unitlessSheetId)
            else
                AppModel.showingAddReport = true
        }
    }
    KitText {
        objectName: "biomarkers.unitless"
        Layout.fillWidth: true
        visible: !values.preparing && values.hasPoints && text !== ""
        text: values.unitlessText
        size: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    // The pickers at the leading edge, the exports and the count at the trailing one; where the
    // page is too narrow for all of them in one row, the exports go on a row of their own.
    GridLayout {
        id: controls
        objectName: "biomarkers.controls"

        // Settled after each layout pass, not inside it.
        property bool wraps: false
        Binding {
            target: controls
            property: "wraps"
            value: controls.width < (sourcePicker.visible ? sourcePicker.Layout.preferredWidth + controls.columnSpacing : 0)
                   + markerPicker.Layout.preferredWidth + exports.implicitWidth + 2 * controls.columnSpacing
            delayed: true
        }

        Layout.fillWidth: true
        visible: !values.preparing && values.hasPoints
        columnSpacing: 12
        rowSpacing: 10

        MenuPicker {
            id: sourcePicker
            objectName: "biomarkers.source"
            Layout.row: 0
            Layout.column: 0
            Layout.preferredWidth: 240
            visible: values.sources.length >= 2
            label: "Source"
            model: Array.from(values.sourceLabels, title => ({ title: title }))
            currentIndex: Array.from(values.sources).indexOf(values.source)
            onActivated: index => values.source = values.sources[index]
        }
        MenuPicker {
            id: markerPicker
            objectName: "biomarkers.marker"
            Layout.row: 0
            Layout.column: 1
            Layout.preferredWidth: 300
            label: "Biomarker"
            model: Array.from(values.markers, title => ({ title: title }))
            currentIndex: Array.from(values.markers).indexOf(values.markerName)
            onActivated: index => values.markerName = values.markers[index]
        }
        Item {
            Layout.row: 0
            Layout.column: 2
            Layout.fillWidth: true
        }
        RowLayout {
            id: exports
            Layout.row: controls.wraps ? 1 : 0
            Layout.column: controls.wraps ? 0 : 3
            Layout.columnSpan: controls.wraps ? 3 : 1
            spacing: 12

            StyledButton {
                objectName: "biomarkers.exportExcel"
                text: "Export Excel"
                onClicked: values.exportExcel()
            }
            StyledButton {
                objectName: "biomarkers.exportPNG"
                text: "Export PNG"
                enabled: values.series.count > 0
                onClicked: values.exportPNG()
            }
            KitText {
                objectName: "biomarkers.count"
                text: values.countText
                size: 11
                weight: Font.Medium
                mono: true
                color: Theme.secondaryText
            }
        }
    }

    // The chart is the page's costliest part and mostly below the first screen: it is built once
    // the page is on screen.
    ComponentHost {
        objectName: "biomarkers.series"
        Layout.fillWidth: true
        active: values.hasPoints && root.shown
        visible: !values.preparing && values.hasPoints
        asynchronous: true
        sourceComponent: BiomarkerSeriesCard {
            history: values
        }
    }
}
