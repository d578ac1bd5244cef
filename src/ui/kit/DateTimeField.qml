import QtQuick
import QtQuick.Layouts
import Orvu

// A date and time typed as "YYYY-MM-DD HH:MM" (local time), with a caption. `value` is the moment
// the text names, or null while the text names none (the field then shows the alarm colour). The
// field keeps what was typed, a moment in the future included: whoever takes the value decides
// whether it may be used, so a date is never replaced by one the person did not type.
ColumnLayout {
    id: root

    property string label
    // The moment shown when the field is built.
    property var initial: new Date()
    readonly property var value: CaptureRules.parseEntryDateTime(field.text)
    property alias field: field
    // The field's object name (its caption's is this with ".caption").
    property string fieldName: "dateTime.field"

    spacing: 6

    Component.onCompleted: field.text = CaptureRules.entryDateTimeText(initial)

    KitText {
        objectName: root.fieldName + ".caption"
        Layout.fillWidth: true
        text: root.label
        size: 11
        weight: Font.DemiBold
        mono: true
        color: Theme.secondaryText
    }
    EntryField {
        id: field
        objectName: root.fieldName
        Layout.fillWidth: true
        textSize: 11
        radius: 10
        font.family: Theme.monoFamily
        placeholderText: "YYYY-MM-DD HH:MM"
        inputMethodHints: Qt.ImhDate | Qt.ImhTime | Qt.ImhNoPredictiveText
        invalid: root.value === null
    }
}
