pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The History section: one source of values and one marker of it, followed over time: the last
// change, the chart of the comparable series with a caption on what the line means, and the
// values with their date, source document and page or row. The source and the marker are this
// screen's own state; they start again (local extraction, the first marker) each time the
// section is shown, and a source without points gives way to the first that has some.
ColumnLayout {
    id: root

    readonly property bool hasSeries: page.series.count > 0

    objectName: "screen.history"
    spacing: 24

    function follow(action: string) {
        if (action === "quickEntry")
            AppModel.showingQuickEntry = true
        else if (action === "biomarkers")
            AppModel.selection = AppModel.Section.Biomarkers
        else
            AppModel.selection = AppModel.Section.Records
    }

    Component.onCompleted: page.appear()

    HistoryPage {
        id: page
    }

    PageHeader {
        objectName: "history.header"
        Layout.fillWidth: true
        kicker: page.pageKicker
        title: "Compare what changed."
        description: page.pageDescription
    }

    // Each picker's caption stands before its field, so the field shows the whole of the chosen
    // entry ("Local extraction · no AI").
    RowLayout {
        spacing: 8

        PickerCaption {
            objectName: "history.sourceCaption"
            text: "History source"
        }
        MenuPicker {
            readonly property var ids: HistoryRules.sourceIDs()

            objectName: "history.source"
            Layout.preferredWidth: 240
            Accessible.name: "History source"
            model: Array.from(HistoryRules.sourceLabels(), title => ({ title: title }))
            currentIndex: ids.indexOf(page.source)
            onActivated: index => page.chooseSource(ids[index])
        }
        PickerCaption {
            objectName: "history.markerCaption"
            Layout.leftMargin: 8
            visible: page.markers.length > 0
            text: "Marker"
        }
        MenuPicker {
            objectName: "history.marker"
            Layout.preferredWidth: 260
            visible: page.markers.length > 0
            Accessible.name: "Marker"
            model: Array.from(page.markers, name => ({ title: name }))
            currentIndex: Array.from(page.markers).indexOf(page.markerName)
            onActivated: index => page.markerName = page.markers[index]
        }
    }

    GlassCard {
        objectName: "history.sourceCard"
        Layout.fillWidth: true
        visible: page.sourceCard !== "none"
        padding: 15

        RowLayout {
            spacing: 18

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                KitText {
                    objectName: "history.sourceCard.kicker"
                    Layout.fillWidth: true
                    text: page.sourceCardKicker
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    color: OrvuPalette.accentForeground
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: "history.sourceCard.summary"
                    Layout.fillWidth: true
                    text: page.sourceCardSummary
                    size: 11
                    weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: "history.sourceCard.note"
                    Layout.fillWidth: true
                    text: page.sourceCardNote
                    size: 11
                    color: Theme.secondaryText
                    extraLineSpacing: 2
                    wrapMode: Text.Wrap
                }
            }

            StyledButton {
                objectName: "history.viewOriginal"
                visible: page.sourceCard === "ocr" && page.canViewOriginal
                text: "View original"
                onClicked: page.viewOriginal()
            }
            StyledButton {
                objectName: "history.scanAnother"
                visible: page.sourceCard === "ocr"
                text: "Scan another report"
                onClicked: AppModel.selection = AppModel.Section.Records
            }
            StyledButton {
                objectName: "history.reviewRows"
                visible: page.sourceCard === "dataSheets"
                text: "Review biomarker rows"
                onClicked: AppModel.selection = AppModel.Section.Biomarkers
            }
            StyledButton {
                objectName: "history.addMeasurement"
                visible: page.sourceCard === "manual"
                text: "Add measurement"
                onClicked: AppModel.showingQuickEntry = true
            }
        }
    }

    // Reviewed sheet rows that no chart shows, the sheet giving no unit for them.
    KitText {
        objectName: "history.unitless"
        Layout.fillWidth: true
        visible: text !== "" && root.hasSeries
        text: page.unitlessText
        size: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    // What the chosen marker's chart and list leave out for their unit, naming the units.
    KitText {
        objectName: "history.leftOut"
        Layout.fillWidth: true
        visible: text !== ""
        text: page.leftOutText
        size: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    EmptyState {
        objectName: "history.empty"
        Layout.fillWidth: true
        visible: !root.hasSeries
        title: page.emptyTitle
        detail: page.emptyDetail
        buttonTitle: page.emptyButton
        action: () => root.follow(page.emptyAction)
    }

    HistoryComparisonCard {
        Layout.fillWidth: true
        visible: root.hasSeries && page.hasComparison
        history: page
    }

    GlassCard {
        objectName: "history.chartCard"
        Layout.fillWidth: true
        visible: root.hasSeries
        padding: 20

        ColumnLayout {
            spacing: 18

            SectionLabel {
                objectName: "history.chartHeading"
                Layout.fillWidth: true
                title: page.markerName
                detail: page.chartDetail
            }
            ComponentHost {
                objectName: "history.chart"
                Layout.fillWidth: true
                Layout.preferredHeight: 280
                active: root.hasSeries
                sourceComponent: HistoryChart {
                    history: page
                    dotArea: 54
                }
            }
            KitText {
                objectName: "history.caption"
                Layout.fillWidth: true
                text: page.chartCaption
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            MarkedPointsList {
                objectName: "history.marked"
                Layout.fillWidth: true
                history: page
            }
        }
    }

    HistoryRowsCard {
        Layout.fillWidth: true
        visible: root.hasSeries
        page: page
    }

    component PickerCaption: KitText {
        size: 11
        color: Theme.secondaryText
    }
}
