import QtQuick
import QtQuick.Layouts
import Orvu

// One step of the journey: its number in a circle (blue once complete or active), its title and
// a short explanation.
RowLayout {
    id: root

    property string number
    property string title
    property string detail
    property bool complete
    property bool active

    readonly property bool lit: complete || active

    spacing: 11

    Rectangle {
        objectName: root.objectName + ".badge"
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: 30
        implicitHeight: 30
        radius: 15
        color: root.lit ? OrvuPalette.accentFill : ViewRules.withAlpha(Theme.secondaryText, 0.12)
        KitText {
            anchors.centerIn: parent
            text: root.number
            size: 11
            weight: Font.DemiBold
            mono: true
            color: root.lit ? OrvuPalette.onAccent : Theme.secondaryText
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 3
        KitText {
            Layout.fillWidth: true
            text: root.title
            size: 11
            weight: Font.DemiBold
        }
        KitText {
            Layout.fillWidth: true
            text: root.detail
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
