import QtQuick
import QtQuick.Layouts
import Orvu

// One reassurance of the trust strip: its two-digit number in a small blue box, a heading and a
// sentence.
GlassCard {
    id: root

    property string number
    property string title
    property string detail

    padding: 17

    RowLayout {
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 28
            implicitHeight: 28
            radius: 8
            color: ViewRules.withAlpha(OrvuPalette.blue, 0.10)
            KitText {
                anchors.centerIn: parent
                text: root.number
                size: 11
                weight: Font.DemiBold
                mono: true
                color: OrvuPalette.accentForeground
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            KitText {
                Layout.fillWidth: true
                text: root.title
                size: 11
                weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            KitText {
                Layout.fillWidth: true
                text: root.detail
                size: 11
                extraLineSpacing: 2
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
    }
}
