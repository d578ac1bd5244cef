import QtQuick
import QtQuick.Layouts
import Orvu

// One counter of the progress page: a capitalised caption, the figure and what it counts.
GlassCard {
    id: root

    property string value
    property string label
    property string detail

    padding: 17

    ColumnLayout {
        spacing: 5

        KitText {
            objectName: root.objectName + ".label"
            Layout.fillWidth: true
            text: root.label
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 0.8
            color: Theme.secondaryText
            elide: Text.ElideRight
        }
        KitText {
            objectName: root.objectName + ".value"
            Layout.fillWidth: true
            Layout.topMargin: 7
            text: root.value
            size: 29
            weight: Font.DemiBold
            tracking: -1.2
        }
        KitText {
            objectName: root.objectName + ".detail"
            Layout.fillWidth: true
            text: root.detail
            size: 11
            extraLineSpacing: 2
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        // A tile stretched to its row's height keeps its texts at the top, level with the others.
        Item {
            Layout.fillHeight: true
        }
    }
}
