import QtQuick
import QtQuick.Layouts
import Orvu

// One numbered step of the profile page's data-flow card.
RowLayout {
    id: root

    property string number
    property string title
    property string detail

    spacing: 12

    KitText {
        objectName: "flowRow.number"
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 3
        Layout.preferredWidth: 28
        text: root.number
        size: 11
        weight: Font.DemiBold
        mono: true
        color: OrvuPalette.accentForeground
        horizontalAlignment: Text.AlignHCenter
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 3
        Layout.bottomMargin: 3
        spacing: 3

        KitText {
            objectName: "flowRow.title"
            Layout.fillWidth: true
            text: root.title
            size: 11
            weight: Font.DemiBold
        }
        KitText {
            objectName: "flowRow.detail"
            Layout.fillWidth: true
            text: root.detail
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 2
            wrapMode: Text.Wrap
        }
    }
}
