import QtQuick
import QtQuick.Layouts
import Orvu

// One count above the review inbox: the figure in the accent colour, its label and a line on
// what it counts.
GlassCard {
    id: root

    property string value
    property string label
    property string detail

    padding: 16

    RowLayout {
        spacing: 13

        KitText {
            objectName: root.objectName + ".value"
            Layout.minimumWidth: 36
            text: root.value
            size: 23
            weight: Font.DemiBold
            color: OrvuPalette.accentForeground
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            KitText {
                objectName: root.objectName + ".label"
                Layout.fillWidth: true
                text: root.label
                size: 11
                weight: Font.DemiBold
                elide: Text.ElideRight
            }
            KitText {
                objectName: root.objectName + ".detail"
                Layout.fillWidth: true
                text: root.detail
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
    }
}
