import QtQuick
import QtQuick.Layouts
import Orvu

// A caption over a one-line text field, stretched to the width it is given. `text` is the
// field's text; the caller reads and writes it. The field has no submit action.
ColumnLayout {
    id: root

    property string label
    property string placeholder
    property alias text: field.text
    property alias field: field
    // The field's object name (its caption's is this with ".caption").
    property string fieldName: "entry.field"

    spacing: 6

    KitText {
        objectName: root.fieldName + ".caption"
        Layout.fillWidth: true
        text: root.label
        size: 11
        weight: Font.DemiBold
        mono: true
        color: Theme.secondaryText
        elide: Text.ElideRight
    }
    EntryField {
        id: field
        objectName: root.fieldName
        Layout.fillWidth: true
        textSize: 11
        radius: 10
        placeholderText: root.placeholder
    }
}
