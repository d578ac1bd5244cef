import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The exports of the shown analysis: its numeric values with a unit as a workbook or as one PNG
// chart, and whether the shown provider's values were reviewed before they are shared.
Rectangle {
    id: root

    required property ReportDetail detail

    objectName: "exportBar"
    implicitHeight: Math.max(56, row.implicitHeight + 16)
    radius: 15
    color: Theme.thinMaterial
    border.width: 1
    border.color: ViewRules.withAlpha(Theme.primaryText, 0.07)

    AnalysisExport {
        id: points
        detail: root.detail
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            KitText {
                objectName: "exportBar.caption"
                text: "EXPORT"
                size: 11
                weight: Font.DemiBold
                mono: true
                color: OrvuPalette.accentForeground
            }
            KitText {
                objectName: "exportBar.note"
                Layout.fillWidth: true
                text: TrendsRules.exportNote(root.detail.isReviewed)
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        StyledButton {
            objectName: "exportBar.excel"
            text: "Excel"
            enabled: points.count > 0
            onClicked: points.exportExcel()
        }
        StyledButton {
            objectName: "exportBar.png"
            text: "PNG"
            enabled: points.count > 0
            onClicked: points.exportPNG()
        }
    }
}
