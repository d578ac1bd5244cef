pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// One imported data sheet on the biomarkers page: its format and review state, its name, how
// many rows were found, its first eight rows with their sources, the row-by-row review and an
// immediate delete. `model` is the sheet's row of AppModel.dataSheets; it reads null for the
// moment between the row's removal and the card's (a deleted sheet), when the card shows nothing.
GlassCard {
    id: root

    required property var model

    readonly property string name: "dataSheetCard." + RecordsRules.displayName(model?.fileName ?? "")

    objectName: name
    padding: 20

    DataSheetPreview {
        id: preview
        sheetId: root.model?.id ?? ""
    }
    // The date column: as wide as the widest date shown (a date with its time on one line) with
    // a little room before the source, and never narrower than 110.
    readonly property real _dateWidth: {
        let widest = 110
        for (const date of preview.dateCells)
            widest = Math.max(widest, Math.ceil(dateMetrics.advanceWidth(date)) + 6)
        return widest
    }
    FontMetrics {
        id: dateMetrics
        font.family: Theme.fontFamily
        font.pixelSize: 11
    }

    ColumnLayout {
        spacing: 14

        RowLayout {
            Layout.fillWidth: true

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4
                KitText {
                    objectName: root.name + ".status"
                    Layout.fillWidth: true
                    text: LongitudinalRules.sheetStatusLine(root.model?.kind ?? "", root.model?.isReviewed ?? false)
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    color: root.model?.isReviewed ? OrvuPalette.accentForeground : Theme.secondaryText
                }
                KitText {
                    objectName: root.name + ".title"
                    Layout.fillWidth: true
                    text: RecordsRules.displayName(root.model?.fileName ?? "")
                    size: 15
                    weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                KitText {
                    objectName: root.name + ".detail"
                    Layout.fillWidth: true
                    text: LongitudinalRules.sheetDetail(root.model?.biomarkerCount ?? 0, root.model?.foundValueCount || 0,
                                                        root.model?.rowsRead || "")
                    size: 11
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                // What the import left out, and why.
                KitText {
                    objectName: root.name + ".leftOut"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: [root.model?.leftOut ?? "", root.model?.skippedSheets ?? ""].filter(part => part !== "").join("; ")
                    size: 11
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            StyledButton {
                objectName: root.name + ".review"
                Layout.alignment: Qt.AlignTop
                buttonStyle: "primary"
                text: LongitudinalRules.sheetReviewButton(root.model?.isReviewed ?? false)
                onClicked: AppModel.reviewDataSheet(root.model.id)
            }
            StyledButton {
                objectName: root.name + ".delete"
                Layout.alignment: Qt.AlignTop
                buttonStyle: "plainDanger"
                text: "Delete"
                onClicked: AppModel.deleteDataSheet(root.model.id)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: ViewRules.withAlpha(Theme.primaryText, 0.12)
            opacity: 0.55
        }

        SheetPreviewRow {
            objectName: root.name + ".heading"
            Layout.fillWidth: true
            heading: true
            dateWidth: root._dateWidth
            name: "MARKER"
            result: "RESULT"
            date: "DATE"
            source: "SOURCE"
        }

        Repeater {
            model: preview.rows
            delegate: SheetPreviewRow {
                required property int index
                required property var model

                objectName: root.name + ".row." + index
                Layout.fillWidth: true
                dateWidth: root._dateWidth
                name: model.name
                result: model.resultCell
                date: model.dateCell
                source: model.source
            }
        }

        KitText {
            objectName: root.name + ".more"
            Layout.fillWidth: true
            visible: preview.moreRows.length > 0
            text: preview.moreRows
            size: 11
            color: Theme.secondaryText
        }
    }
}
