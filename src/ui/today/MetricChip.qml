import QtQuick
import QtQuick.Layouts
import Orvu

// A figure of the analysis preview: the value at the leading edge, its name at the trailing.
Rectangle {
    id: root

    property string value
    property string label

    implicitWidth: row.implicitWidth + 22
    implicitHeight: 37
    radius: 10
    color: ViewRules.withAlpha(OrvuPalette.blue, 0.07)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 11
        anchors.rightMargin: 11
        spacing: 8

        KitText {
            objectName: root.objectName + ".value"
            Layout.alignment: Qt.AlignVCenter
            text: root.value
            size: 16
            weight: Font.DemiBold
        }
        Item {
            Layout.fillWidth: true
        }
        KitText {
            Layout.alignment: Qt.AlignVCenter
            text: root.label
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 0.7
            color: Theme.secondaryText
        }
    }
}
