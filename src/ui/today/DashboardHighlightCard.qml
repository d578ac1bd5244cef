import QtQuick
import QtQuick.Layouts
import Orvu

// One read-only dashboard tile: its name and symbol, the figure on one line and a short
// explanation on at most two.
GlassCard {
    id: root

    required property string label
    required property string value
    required property string detail
    required property string symbol

    padding: 16

    ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            KitText {
                Layout.fillWidth: true
                text: root.label
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.75
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
            Symbol {
                name: root.symbol
                size: 11
                color: OrvuPalette.accentForeground
            }
        }
        KitText {
            objectName: root.objectName + ".value"
            Layout.fillWidth: true
            text: root.value
            size: 18
            weight: Font.DemiBold
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        KitText {
            objectName: root.objectName + ".detail"
            Layout.fillWidth: true
            text: root.detail
            size: 11
            extraLineSpacing: 2
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 0
        }
    }
}
