import QtQuick
import QtQuick.Layouts
import Orvu

// The cover while the workspace is locked. Unlocking is not in the window yet: for now the cover
// only says that Orvu is locked.
Item {
    id: root

    Accessible.role: Accessible.Pane
    Accessible.name: "Orvu is locked"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: OrvuPalette.ink
    }
    DiagonalGradient {
        anchors.fill: parent
        first: ViewRules.withAlpha(OrvuPalette.ink, 0.96)
        last: ViewRules.withAlpha(OrvuPalette.deepBlue, 0.94)
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        OrvuLogoMark {
            Layout.alignment: Qt.AlignHCenter
            size: 58
            showsBackground: true
        }
        KitText {
            objectName: "privacyLock.title"
            Layout.alignment: Qt.AlignHCenter
            text: "Orvu is locked"
            size: 28
            weight: Font.DemiBold
            tracking: -1
            color: "white"
        }
    }
}
