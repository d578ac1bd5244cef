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

    CardChrome {
        objectName: "toast.background"
        anchors.fill: parent
        radius: Units.toastRadius
        fillColor: ViewRules.withAlpha(OrvuPalette.ink, 0.96)
        borderWidth: 1
        borderStops: [Qt.rgba(1, 1, 1, 0.12), Qt.rgba(1, 1, 1, 0.12), Qt.rgba(1, 1, 1, 0.12)]
        shadowColor: Qt.rgba(0, 0, 0, 0.24)
        shadowBlur: 18
        shadowOffsetY: 10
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
            textStyle: Units.emphasis
            color: "white"
            wrapMode: Text.Wrap
        }
    }
}
