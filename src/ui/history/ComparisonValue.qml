import QtQuick
import QtQuick.Layouts
import Orvu

// One side of a comparison: its caption ("PREVIOUS", "LATEST"), the stored result with its unit,
// and its date.
ColumnLayout {
    id: root

    property string label
    property string result
    property string date

    spacing: 4

    KitText {
        objectName: root.objectName + ".label"
        text: root.label
        size: 11
        weight: Font.DemiBold
        mono: true
        color: Theme.secondaryText
    }
    KitText {
        objectName: root.objectName + ".value"
        text: root.result
        size: 12
        weight: Font.DemiBold
    }
    KitText {
        objectName: root.objectName + ".date"
        text: root.date
        size: 11
        color: Theme.secondaryText
    }
}
