import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The quick measurement sheet: a kind, its value (two for blood pressure), the unit, when it was
// observed and an optional note. The sheet only collects text: the coordinator reads, checks and
// stores it, and says in a toast why it refused; the sheet closes only when the measurement was
// stored. Choosing another kind sets its default unit and empties the name unless the new kind is
// custom; the values, the time and the note stay.
Sheet {
    id: root

    readonly property var kinds: CaptureRules.measurementKinds()
    property int kind: AppModel.Measurement.BloodPressure
    readonly property var kindInfo: kinds[kind]
    readonly property bool isCustom: kind === AppModel.Measurement.Custom

    function chooseKind(newKind: int) {
        if (newKind === kind)
            return
        const change = CaptureRules.afterKindChange(newKind, nameEntry.text)
        kind = newKind
        unitEntry.text = change.unit
        nameEntry.text = change.name
    }

    function add() {
        const observed = observedField.value
        if (observed === null) {
            AppModel.showToast("Enter the observation time as YYYY-MM-DD HH:MM.")
            return
        }
        if (AppModel.addMeasurement(kind, nameEntry.text, valueEntry.text, secondaryEntry.text, unitEntry.text,
                                    observed, noteEntry.text))
            close()
    }

    objectName: "sheet.quickEntry"
    sheetWidth: 530
    onOpened: valueEntry.field.forceActiveFocus()

    ColumnLayout {
        spacing: 19

        SheetHeader {
            Layout.fillWidth: true
            kicker: "LOCAL QUICK ENTRY"
            title: "Add a measurement"
            dismiss: () => root.close()
        }

        MenuPicker {
            id: kindPicker
            objectName: "measure.kind"
            Layout.preferredWidth: 280
            label: "Measurement"
            model: root.kinds
            currentIndex: root.kind
            onActivated: index => root.chooseKind(index)
        }

        LabeledEntryField {
            id: nameEntry
            fieldName: "measure.name"
            Layout.fillWidth: true
            visible: root.isCustom
            label: "NAME"
            placeholder: "e.g. Body temperature"
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 11

            LabeledEntryField {
                id: valueEntry
                fieldName: "measure.value"
                Layout.fillWidth: true
                label: root.kindInfo.primaryLabel
                placeholder: "0"
            }
            LabeledEntryField {
                id: secondaryEntry
                fieldName: "measure.secondary"
                Layout.fillWidth: true
                visible: root.kindInfo.secondaryLabel.length > 0
                label: root.kindInfo.secondaryLabel
                placeholder: "0"
            }
            LabeledEntryField {
                id: unitEntry
                fieldName: "measure.unit"
                Layout.preferredWidth: 145
                Layout.maximumWidth: 145
                label: "UNIT"
                placeholder: root.kindInfo.defaultUnit
                text: "mmHg"
            }
        }

        DateTimeField {
            id: observedField
            fieldName: "measure.observed"
            Layout.fillWidth: true
            label: "OBSERVED"
        }

        LabeledEntryField {
            id: noteEntry
            fieldName: "measure.note"
            Layout.fillWidth: true
            label: "OPTIONAL NOTE"
            placeholder: "Context only\u2014no diagnosis"
        }

        GlassCard {
            Layout.fillWidth: true
            padding: 13

            KitText {
                objectName: "measure.disclaimer"
                text: "Orvu stores this value exactly as entered. It does not validate the device, convert the unit, "
                      + "determine a reference range, or decide whether the result is medically normal."
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            StyledButton {
                objectName: "measure.cancel"
                buttonStyle: "secondary"
                text: "Cancel"
                onClicked: root.close()
            }
            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "measure.add"
                buttonStyle: "primary"
                text: "Add measurement"
                onClicked: root.add()
            }
        }
    }
}
