import QtQuick
import QtQuick.Layouts
import Orvu

// The cover while the workspace opens (stored-data check, keyring read, decryption): a dark
// gradient in the skin's ink and deep accent with an accent glow, the product mark, what is
// happening and that the system may ask to release the keyring item. It looks the same in both
// schemes, has no controls and cannot be cancelled; the root view shows and removes it.
Item {
    id: root

    Accessible.role: Accessible.Pane
    Accessible.name: "Opening the encrypted Orvu workspace"

    // Takes every click and scroll so nothing beneath reacts.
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

    Glow {
        anchors.centerIn: parent
        diameter: 380
        blurRadius: 90
        colour: ViewRules.withAlpha(OrvuPalette.blue, 0.24)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 80)
        spacing: Units.largeSpacing

        OrvuLogoMark {
            Layout.alignment: Qt.AlignHCenter
            size: 58
            showsBackground: true
        }
        KitText {
            objectName: "vaultOpening.title"
            Layout.alignment: Qt.AlignHCenter
            text: "Opening Orvu"
            size: 28
            weight: Font.DemiBold
            tracking: -1
            color: "white"
        }
        KitText {
            objectName: "vaultOpening.detail"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 80
            text: "Decrypting your private health workspace on this computer."
            size: 11
            color: Qt.rgba(1, 1, 1, 0.65)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Spinner {
            objectName: "vaultOpening.progress"
            Layout.alignment: Qt.AlignHCenter
            color: "white"
        }
        KitText {
            objectName: "vaultOpening.keyringNote"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 80
            text: "The system may ask you to allow access to the existing Orvu keyring item"
            textStyle: Units.caption
            tracking: 0
            color: Qt.rgba(1, 1, 1, 0.38)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
