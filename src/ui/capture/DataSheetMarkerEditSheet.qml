import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// Corrects one row of a data sheet to what the source row states: name, result as written, unit,
// and whether and when the row states an observation date. The coordinator checks and stores the
// correction and says in a toast why it refused (a date in the future among them: the typed date
// is handed over as typed); the sheet closes only when it was stored.
// Turning the date off keeps the date typed, so turning it on again shows it.
Sheet {
    id: root

    required property string sheetId
    // The row as it was when "Edit" was pressed (DataSheetReview.rowAt).
    required property var row
    // The date a row without one starts from: when the sheet was built.
    readonly property date builtAt: new Date()

    function save() {
        let observed = null
        if (dateToggle.checked) {
            observed = dateField.value
            if (observed === null) {
                AppModel.showToast("Enter the observation date as YYYY-MM-DD HH:MM.")
                return
            }
        }
        if (AppModel.updateDataSheetMarker(sheetId, row.markerId, nameEntry.text, resultEntry.text, unitEntry.text,
                                           observed))
            close()
    }

    objectName: "sheet.rowCorrection"
    sheetWidth: 560

    ColumnLayout {
        spacing: 18

        SheetHeader {
            Layout.fillWidth: true
            kicker: "CORRECT SOURCE ROW"
            title: root.row.name
            dismiss: () => root.close()
        }
        KitText {
            objectName: "correction.source"
            Layout.fillWidth: true
            text: root.row.sourceLocation
            size: 11
            weight: Font.Medium
            mono: true
            color: Theme.secondaryText
            elide: Text.ElideRight
        }
        LabeledEntryField {
            id: nameEntry
            fieldName: "correction.name"
            Layout.fillWidth: true
            label: "MARKER"
            placeholder: "Marker name"
            text: root.row.name
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            LabeledEntryField {
                id: resultEntry
                fieldName: "correction.result"
                Layout.fillWidth: true
                label: "RESULT"
                placeholder: "Numeric result"
                text: root.row.resultText
            }
            LabeledEntryField {
                id: unitEntry
                fieldName: "correction.unit"
                Layout.fillWidth: true
                label: "UNIT"
                placeholder: "As stated"
                text: root.row.unit
            }
        }
        LabeledToggle {
            id: dateToggle
            toggleName: "correction.hasDate"
            Layout.fillWidth: true
            text: "The source row states an observation date"
            checked: root.row.observedAt !== null && root.row.observedAt !== undefined
        }
        DateTimeField {
            id: dateField
            fieldName: "correction.observed"
            Layout.fillWidth: true
            visible: dateToggle.checked
            label: "OBSERVED"
            initial: root.row.observedAt !== null && root.row.observedAt !== undefined ? root.row.observedAt : root.builtAt
        }
        KitText {
            Layout.fillWidth: true
            text: "Corrections are local and source-linked. Orvu does not infer a missing unit, date, range, or clinical meaning."
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 3
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            StyledButton {
                objectName: "correction.cancel"
                buttonStyle: "secondary"
                text: "Cancel"
                onClicked: root.close()
            }
            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "correction.save"
                buttonStyle: "primary"
                text: "Save correction"
                onClicked: root.save()
            }
        }
    }
}
