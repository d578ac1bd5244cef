import QtQuick
import QtQuick.Layouts
import Orvu

// The owner check's question: the person's login password, asked in a modal sheet above
// whatever needs it (the lock cover, or the profile page when the lock is switched on). The
// typed text goes out once through `answered` and the field is emptied before that, so the
// sheet keeps no copy; it is never shown, stored or logged. The refusing button, Escape or a
// closing for any other reason is a refusal: `refused` fires instead. Build it fresh for every
// question and destroy it when it has closed.
Sheet {
    id: root

    // What the password is asked for, and the refusing button's title: unlocking by default.
    property string reason: PrivacyRules.passwordPromptReason
    property string cancelTitle: PrivacyRules.passwordPromptCancelTitle

    // The text went to the owner check.
    signal answered(string password)
    // The person declined (or the sheet was closed without an answer).
    signal refused()

    // Answered or refused; the sheet may still be fading out.
    readonly property bool finished: _done
    property bool _done: false

    function answer() {
        if (_done)
            return
        const password = field.text
        field.clear()
        _done = true
        close()
        answered(password)
    }

    function refuse() {
        if (_done)
            return
        field.clear()
        _done = true
        close()
        refused()
    }

    objectName: "lock.prompt"
    sheetWidth: 420
    onClosed: refuse()

    ColumnLayout {
        spacing: 14

        KitText {
            objectName: "lock.promptKicker"
            Layout.fillWidth: true
            text: "DEVICE OWNER"
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 1
            color: OrvuPalette.accentForeground
        }
        KitText {
            objectName: "lock.promptReason"
            Layout.fillWidth: true
            text: root.reason
            size: 18
            weight: Font.DemiBold
            tracking: -0.4
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "lock.promptDetail"
            Layout.fillWidth: true
            text: "Enter your login password. Orvu does not keep it."
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 3
            wrapMode: Text.Wrap
        }
        EntryField {
            id: field
            objectName: "lock.password"
            Layout.fillWidth: true
            focus: true
            echoMode: TextInput.Password
            passwordMaskDelay: 0
            inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            placeholderText: "Login password"
            onAccepted: root.answer()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "lock.passwordCancel"
                buttonStyle: "secondary"
                text: root.cancelTitle
                onClicked: root.refuse()
            }
            StyledButton {
                objectName: "lock.passwordOk"
                buttonStyle: "primary"
                text: "OK"
                onClicked: root.answer()
            }
        }
    }
}
