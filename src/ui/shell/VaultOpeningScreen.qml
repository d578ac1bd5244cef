import QtQuick
import QtQuick.Layouts
import Orvu

// The cover while the workspace opens (stored-data check, keyring read, decryption): a dark
// gradient in the skin's ink and deep accent with an accent glow, the product mark, what is
// happening and that the system may ask to release the keyring item. It looks the same in both
// schemes, has no controls and cannot be cancelled; the root view shows and removes it.
//
// When the window will not open the vault at all (`refusal`: its data folder could not be locked,
// so another copy might have the vault open), the cover stays, says why in place of the progress,
// and offers only to quit: nothing beneath it can be reached, so nothing is written.
Item {
    id: root

    // Why the vault is not opened; empty while it opens.
    property string refusal: ""
    readonly property bool _refused: refusal.length > 0

    Accessible.role: Accessible.Pane
    Accessible.name: _refused ? "Orvu did not open the encrypted workspace" : "Opening the encrypted Orvu workspace"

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
            text: root._refused ? "Orvu did not open your vault" : "Opening Orvu"
            size: 28
            weight: Font.DemiBold
            tracking: -1
            color: "white"
        }
        KitText {
            objectName: "vaultOpening.detail"
            Layout.alignment: Qt.AlignHCenter
            // A sentence with a path in it reads as a short paragraph, not one line across.
            Layout.maximumWidth: root._refused ? Math.min(root.width - 80, 520) : root.width - 80
            text: root._refused ? root.refusal : "Decrypting your private health workspace on this computer."
            size: 11
            color: Qt.rgba(1, 1, 1, root._refused ? 0.8 : 0.65)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Spinner {
            objectName: "vaultOpening.progress"
            Layout.alignment: Qt.AlignHCenter
            visible: !root._refused
            color: "white"
        }
        StyledButton {
            objectName: "vaultOpening.quit"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            visible: root._refused
            buttonStyle: "light"
            text: "Quit Orvu"
            onClicked: Qt.quit()
        }
        KitText {
            objectName: "vaultOpening.keyringNote"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 80
            visible: !root._refused
            text: "The system may ask you to allow access to the existing Orvu keyring item"
            textStyle: Units.caption
            tracking: 0
            // Quieter than the line above it, yet at 4.5:1 on the gradient and its glow in every
            // skin (as the lock cover's footer).
            color: Qt.rgba(1, 1, 1, 0.55)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
