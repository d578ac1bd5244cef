import QtQuick
import QtQuick.Layouts
import Orvu

// What the window shows while files are dragged over it: a deep accent panel with a dashed white
// outline, the drop symbol and two lines. It takes no input and is hidden from accessibility.
Item {
    id: root

    Accessible.ignored: true

    Item {
        anchors.fill: parent
        anchors.margins: 22

        Rectangle {
            id: fill
            anchors.fill: parent
            radius: 28
            color: ViewRules.withAlpha(OrvuPalette.deepBlue, 0.88)
        }
        DashedOutline {
            anchors.fill: parent
            anchors.margins: 12
            color: Qt.rgba(1, 1, 1, 0.8)
            lineWidth: 2
            radius: 28
            dashes: [4, 3] // in line widths: 8 drawn, 6 blank
        }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 12
            Symbol {
                Layout.alignment: Qt.AlignHCenter
                name: "arrow.down.doc"
                size: 28
                color: "white"
            }
            KitText {
                objectName: "dropOverlay.title"
                Layout.alignment: Qt.AlignHCenter
                text: "Drop health records anywhere"
                size: 19
                weight: Font.DemiBold
                color: "white"
            }
            KitText {
                objectName: "dropOverlay.detail"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 500
                text: "Orvu detects reports and data sheets, rejects exact duplicates, and encrypts originals before "
                      + "processing."
                size: 11
                color: Qt.rgba(1, 1, 1, 0.68)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }
}
