import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The cover while the privacy lock holds: why the workspace is hidden, the coordinator's last
// unlock failure, and "Unlock Orvu", which asks for the login password in a sheet above the cover
// and hands it to the coordinator. While the owner check and the vault opening after it run, the
// button is off and a small progress ring turns. The cover changes nothing itself; the root view
// removes it once the coordinator reports the workspace unlocked.
Item {
    id: root

    readonly property bool _hasError: AppModel.privacyUnlockError !== null && AppModel.privacyUnlockError !== undefined
    property var _prompt: null

    function askForPassword() {
        // One question at a time; an answered one may still be fading out.
        if ((_prompt !== null && !_prompt.finished) || AppModel.isConfiguringPrivacyLock)
            return
        const prompt = promptComponent.createObject(root)
        prompt.answered.connect(password => AppModel.unlockPrivacy(password))
        // The check refuses an empty answer without asking the system: the refusal line shows.
        prompt.refused.connect(() => AppModel.unlockPrivacy(""))
        prompt.closed.connect(() => {
            // The page going away takes the prompt with it.
            if (!root)
                return
            if (root._prompt === prompt)
                root._prompt = null
            prompt.destroy()
        })
        _prompt = prompt
        prompt.open()
    }

    // The cover starts on its one control, with its ring: Return or Space unlocks.
    function takeKeyboard() {
        if (unlockButton.enabled)
            unlockButton.forceActiveFocus(Qt.TabFocusReason)
        else
            root.forceActiveFocus()
    }

    // A check that ends with the workspace still locked (refused, cancelled, or the vault not
    // opened) leaves the keyboard on "Unlock Orvu" again.
    Connections {
        target: AppModel
        function onIsConfiguringPrivacyLockChanged() {
            if (!AppModel.isConfiguringPrivacyLock && root.visible && AppModel.isPrivacyLocked
                    && (root._prompt === null || root._prompt.finished))
                root.takeKeyboard()
        }
    }

    Accessible.role: Accessible.Pane
    Accessible.name: "Orvu privacy lock"

    // Takes every click and scroll so nothing beneath reacts.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    // The thick material, then the ink-to-deep-accent gradient.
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
        x: root.width / 2 - 360 - reach
        y: root.height / 2 - 250 - reach
        diameter: 420
        blurRadius: 90
        colour: ViewRules.withAlpha(OrvuPalette.blue, 0.28)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 80)
        spacing: 17
        // Out of the way while the password prompt stands over it (the prompt is not opaque).
        opacity: root._prompt !== null && !root._prompt.finished ? 0 : 1

        OrvuLogoMark {
            Layout.alignment: Qt.AlignHCenter
            size: 58
            showsBackground: true
        }
        KitText {
            objectName: "lock.title"
            Layout.alignment: Qt.AlignHCenter
            text: "Orvu is locked"
            size: 28
            weight: Font.DemiBold
            tracking: -1
            color: "white"
        }
        KitText {
            objectName: "lock.explanation"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 410
            text: PrivacyRules.lockExplanation
            size: 11
            color: Qt.rgba(1, 1, 1, 0.65)
            extraLineSpacing: 3
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        KitText {
            objectName: "lock.error"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 420
            visible: root._hasError
            text: root._hasError ? String(AppModel.privacyUnlockError) : ""
            size: 11
            weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.72)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        StyledButton {
            id: unlockButton
            objectName: "lock.unlock"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 5
            buttonStyle: "light"
            text: "Unlock Orvu"
            enabled: !AppModel.isConfiguringPrivacyLock
            onClicked: root.askForPassword()
        }
        Spinner {
            objectName: "lock.progress"
            Layout.alignment: Qt.AlignHCenter
            visible: AppModel.isConfiguringPrivacyLock
            color: "white"
        }
        KitText {
            objectName: "lock.footer"
            Layout.alignment: Qt.AlignHCenter
            text: "No health data is sent during unlock"
            size: 11
            weight: Font.Medium
            mono: true
            tracking: 0.7
            color: Qt.rgba(1, 1, 1, 0.55)
        }
    }

    Component {
        id: promptComponent
        PasswordPrompt {}
    }
}
