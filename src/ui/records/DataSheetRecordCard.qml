import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// One imported data sheet in the records library: its kind, name, detected rows, size, whether
// its rows were reviewed; a jump to Biomarkers (where sheets are reviewed) and an immediate
// delete. `model` is the sheet's row of the coordinator's data-sheet list.
GlassCard {
    id: root

    required property var model

    readonly property string name: "sheetCard." + RecordsRules.displayName(model.fileName)

    objectName: name
    padding: 17

    RowLayout {
        spacing: 15

        Rectangle {
            implicitWidth: 42
            implicitHeight: 42
            radius: 11
            color: ViewRules.withAlpha(OrvuPalette.blue, 0.1)
            KitText {
                objectName: root.name + ".kind"
                anchors.centerIn: parent
                text: RecordsRules.sheetKindBadge(root.model.kind)
                size: 11
                weight: Font.DemiBold
                mono: true
                color: OrvuPalette.accentForeground
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            KitText {
                objectName: root.name + ".title"
                Layout.fillWidth: true
                text: RecordsRules.displayName(root.model.fileName)
                size: 13
                weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            KitText {
                objectName: root.name + ".detail"
                Layout.fillWidth: true
                text: RecordsRules.sheetDetailLine(root.model.biomarkerCount, root.model.foundValueCount || 0,
                                                    root.model.byteCount, root.model.rowsRead || "")
                size: 11
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
        }

        KitText {
            objectName: root.name + ".review"
            text: RecordsRules.sheetReviewText(root.model.isReviewed)
            size: 11
            weight: Font.DemiBold
            mono: true
            color: root.model.isReviewed ? OrvuPalette.accentForeground : Theme.secondaryText
        }
        StyledButton {
            objectName: root.name + ".biomarkers"
            text: "Biomarkers"
            onClicked: AppModel.selection = AppModel.Section.Biomarkers
        }
        StyledButton {
            objectName: root.name + ".delete"
            buttonStyle: "plainDanger"
            text: "Delete"
            onClicked: AppModel.deleteDataSheet(root.model.id)
        }
    }
}
