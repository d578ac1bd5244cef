import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The privacy-lock card of the profile page: the switch, and "Lock now" while the lock is on.
// The switch always shows the coordinator's value: turning it on asks for the login password
// and it stays drawn off until the owner check succeeded; while a check runs it takes no input
// and a small progress ring turns. Turning it off switches the lock off at once.
GlassCard {
    id: root

    readonly property var card: PrivacyRules.lockCard(AppModel.privacyLockEnabled, AppModel.isConfiguringPrivacyLock)
    property var _prompt: null

    function askToEnable() {
        // One question at a time; an answered one may still be fading out.
        if (_prompt !== null && !_prompt.finished)
            return
        const prompt = promptComponent.createObject(root)
        // Turning the lock on takes the password; declining leaves it off, and says so.
        prompt.answered.connect(password => AppModel.setPrivacyLockEnabled(true, password))
        prompt.refused.connect(() => AppModel.declinePrivacyLockEnabling())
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

    objectName: "lockCard"
    padding: 20

    // A lock that arrives while the question is open (the automatic one) ends the question.
    Connections {
        target: AppModel
        function onIsPrivacyLockedChanged() {
            if (AppModel.isPrivacyLocked && root._prompt !== null)
                root._prompt.refuse()
        }
    }

    RowLayout {
        spacing: 16

        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 12
            color: ViewRules.withAlpha(OrvuPalette.blue, 0.09)

            Symbol {
                anchors.centerIn: parent
                name: "lock"
                size: 14
                font.weight: Font.Medium
                color: OrvuPalette.accentForeground
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6

            KitText {
                objectName: "lockCard.title"
                Layout.fillWidth: true
                text: "Privacy Lock"
                size: 14
                weight: Font.DemiBold
            }
            KitText {
                objectName: "lockCard.description"
                Layout.fillWidth: true
                text: PrivacyRules.lockCardDescription
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "lockCard.status"
                Layout.fillWidth: true
                visible: root.card.showsStatusLine
                text: "DEVICE OWNER AUTHENTICATION ENABLED"
                size: 11
                weight: Font.DemiBold
                mono: true
                color: OrvuPalette.accentForeground
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10

            ToggleSwitch {
                id: lockSwitch
                objectName: "lockCard.switch"
                Layout.alignment: Qt.AlignVCenter
                checked: root.card.switchOn
                enabled: root.card.switchEnabled
                Accessible.name: "Privacy Lock"
                onToggled: {
                    const wanted = checked
                    // The switch follows the coordinator, not the click.
                    checked = Qt.binding(() => root.card.switchOn)
                    if (wanted)
                        root.askToEnable()
                    else
                        AppModel.setPrivacyLockEnabled(false)
                }
            }
            Spinner {
                objectName: "lockCard.progress"
                Layout.alignment: Qt.AlignVCenter
                visible: root.card.showsProgress
                color: Theme.secondaryText
            }
            StyledButton {
                objectName: "lockCard.lockNow"
                Layout.alignment: Qt.AlignVCenter
                visible: root.card.showsLockNow
                buttonStyle: "secondary"
                text: "Lock now"
                onClicked: AppModel.lockPrivacy()
            }
        }
    }

    Component {
        id: promptComponent
        PasswordPrompt {
            reason: PrivacyRules.enablingPromptReason
            cancelTitle: PrivacyRules.enablingPromptCancelTitle
        }
    }
}
