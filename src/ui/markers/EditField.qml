import QtQuick
import QtQuick.Layouts
import Orvu

// A labelled one-line field of the marker correction sheet: the label in capitals over the field,
// whose placeholder is the label as written.
ColumnLayout {
    id: root

    property string label
    property alias text: field.text
    property alias field: field
    property string fieldName: "editMarker.field"

    spacing: 7

    KitText {
        objectName: root.fieldName + ".caption"
        Layout.fillWidth: true
        text: root.label.toUpperCase()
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
        Layout.minimumWidth: 10
        implicitHeight: 38
        textSize: 11
        radius: 10
        placeholderText: root.label
    }
}
