pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu

// The values of the History screen's series, oldest first: date, result as stored, the source
// document and its page, row or entry type. The card is as tall as the whole series and the page
// scrolls it; rows are made only while in the page's view.
GlassCard {
    id: root

    required property HistoryPage page

    readonly property int rowHeight: 37
    readonly property int dateWidth: 150
    readonly property int lastWidth: 64

    objectName: "history.rowsCard"
    padding: 20

    component Heading: KitText {
        size: 11
        weight: Font.DemiBold
        mono: true
        color: Theme.secondaryText
    }

    ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            spacing: 8

            Heading {
                Layout.preferredWidth: root.dateWidth
                text: "DATE"
            }
            Heading {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                horizontalAlignment: Text.AlignHCenter
                text: "RESULT"
            }
            Heading {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                horizontalAlignment: Text.AlignHCenter
                text: "SOURCE"
            }
            Heading {
                objectName: "history.rows.lastHeader"
                Layout.preferredWidth: root.lastWidth
                horizontalAlignment: Text.AlignRight
                text: root.page.fourthColumnHeader
            }
        }

        // Every value, the page scrolling them; rows are made only while in the page's view.
        ViewportList {
            id: rows
            objectName: "history.rows"
            Layout.fillWidth: true
            model: root.page.series
            delegate: Item {
                id: row

                required property int index
                required property string dateText
                required property string resultText
                required property real value
                required property string unit
                required property string reportName
                required property var sourcePage
                required property bool needsReview

                objectName: "history.row." + index
                width: ListView.view.width
                height: root.rowHeight

                Rectangle {
                    width: parent.width
                    height: 1
                    color: ViewRules.withAlpha(Theme.primaryText, 0.1 * 0.55)
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.topMargin: 1
                    spacing: 8

                    KitText {
                        objectName: "history.row.date"
                        Layout.preferredWidth: root.dateWidth
                        // With the time a sheet wrote, so that readings of one day stay apart.
                        text: row.dateText
                        size: 11
                        elide: Text.ElideRight
                    }
                    KitText {
                        objectName: "history.row.result"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        horizontalAlignment: Text.AlignHCenter
                        // A value marked for review says so where it is listed.
                        text: HistoryRules.resultWithUnit(row.resultText, row.value, row.unit)
                              + (row.needsReview ? " · marked for review" : "")
                        color: row.needsReview ? OrvuPalette.urgentForeground : Theme.primaryText
                        size: 11
                        elide: Text.ElideRight
                    }
                    KitText {
                        objectName: "history.row.source"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        horizontalAlignment: Text.AlignHCenter
                        text: row.reportName
                        size: 11
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    KitText {
                        objectName: "history.row.page"
                        Layout.preferredWidth: root.lastWidth
                        horizontalAlignment: Text.AlignRight
                        text: HistoryRules.fourthColumnText(root.page.source, Number(row.sourcePage))
                        size: 11
                    }
                }
            }
        }
    }
}
