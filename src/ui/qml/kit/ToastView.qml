import QtQuick
import QtQuick.Layouts
import Orvu

// A short message banner: an accent dot and white text on the dark ink, wrapping when long.
// Where it stands and how long it stays belong to the shell and the coordinator.
Item {
    id: root

    property string message
    property real maximumWidth: 560

    implicitWidth: Math.min(maximumWidth, row.implicitWidth + 30)
    implicitHeight: row.implicitHeight + 22

    Shadow {
        anchors.fill: parent
        radius: 12
        blur: 18
        offsetY: 10
        color: Qt.rgba(0, 0, 0, 0.24)
    }

    Rectangle {
        objectName: "toast.background"
        anchors.fill: parent
        radius: 12
        color: ViewRules.withAlpha(OrvuPalette.ink, 0.96)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    RowLayout {
        id: row
        x: 15
        y: 11
        width: root.width - 30
        spacing: 9

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 7
            implicitHeight: 7
            radius: 3.5
            color: OrvuPalette.accentOnDark
        }
        KitText {
            objectName: "toast.message"
            Layout.fillWidth: true
            text: root.message
            size: 11
            weight: Font.Medium
            color: "white"
            wrapMode: Text.Wrap
        }
    }
}
