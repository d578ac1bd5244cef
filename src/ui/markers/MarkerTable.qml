pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// Every marker of the shown analysis in one source-linked table: name and interpreted flag,
// result, the laboratory's reference and flag, the provider's explanation, the page, the
// confidence, and an Edit button that opens the correction sheet for that marker. The rows are
// wider than most windows: the table scrolls sideways, and a vertical wheel turn over it scrolls
// the page.
GlassCard {
    id: root

    // The page's report and analysis.
    property ReportDetail detail: null
    readonly property int markerCount: detail ? detail.markers.count : 0
    // The widths of the eight columns; with the gaps and the padding a row is 1167 wide.
    readonly property var columnWidths: [170, 120, 155, 95, 320, 70, 55, 58]
    readonly property real rowWidth: 1167

    // Asks the sheet host for the correction sheet of a row's marker.
    function edit(markerKey: string) {
        if (!detail || !detail.exists || detail.analysisProvider === null)
            return
        AppModel.markerCorrection = { reportID: detail.id, provider: detail.analysisProvider, markerKey: markerKey }
    }

    objectName: "markerTable"
    padding: 0

    ColumnLayout {
        spacing: 0

        SectionLabel {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 20
            Layout.bottomMargin: 16
            title: "Extracted medical data"
            detail: "SOURCE-LINKED TABLE"
        }

        Flickable {
            id: scroller
            objectName: "markerTable.scroller"
            Layout.fillWidth: true
            implicitHeight: table.height + (horizontalBar.visible ? horizontalBar.height : 0)
            visible: root.markerCount > 0
            clip: true
            contentWidth: table.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            // The page scrolls vertically; only sideways movement belongs to the table.
            interactive: contentWidth > width

            T.ScrollBar.horizontal: T.ScrollBar {
                id: horizontalBar
                objectName: "markerTable.scrollBar"
                policy: scroller.contentWidth > scroller.width ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
                visible: policy === T.ScrollBar.AlwaysOn
                padding: 2
                implicitHeight: 10
                contentItem: Rectangle {
                    implicitHeight: 6
                    radius: 3
                    color: ViewRules.withAlpha(Theme.primaryText, horizontalBar.pressed ? 0.4 : 0.25)
                }
            }

            Column {
                id: table
                width: Math.max(scroller.width, root.rowWidth)

                MarkerTableHeader {
                    anchors.horizontalCenter: parent.horizontalCenter
                    columnWidths: root.columnWidths
                }

                // Rows are made as they come into the page's view and reused as it scrolls.
                ViewportList {
                    objectName: "markerTable.rows"
                    width: parent.width
                    height: implicitHeight
                    model: root.detail ? root.detail.markers : null

                    delegate: MarkerTableRow {
                        id: row
                        required property int index
                        required property var model
                        x: Math.round((ListView.view.width - row.width) / 2)
                        columnWidths: root.columnWidths
                        name: row.visible && row.index >= 0 ? "markerTable.row" + (row.index + 1) : ""
                        markerName: model.name
                        interpretedFlag: model.interpretedFlag
                        resultWithUnit: model.resultWithUnit
                        referenceText: model.referenceText
                        laboratoryFlag: model.laboratoryFlag
                        explanation: model.explanation
                        sourcePage: model.sourcePage
                        confidence: model.confidence
                        onEdit: root.edit(model.key)
                        // Hidden and nameless once its row is gone or while it waits in the list's pool.
                        ListView.onPooled: row.visible = false
                        ListView.onReused: row.visible = true
                    }
                }
            }
        }

        KitText {
            objectName: "markerTable.empty"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 24
            visible: root.markerCount === 0
            text: "No laboratory values could be extracted confidently from this report."
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
