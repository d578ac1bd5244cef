import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The first-run sheet that asks for the client name. "Continue" hands the typed text to the
// coordinator, which closes the sheet once the name is saved; when the save fails the sheet stays
// open with the text, under the coordinator's message. While no name is stored the sheet host
// keeps it from being dismissed.
Sheet {
    id: root

    property string name: ""

    sheetWidth: 420

    ColumnLayout {
        spacing: 18

        KitText {
            objectName: "firstRun.kicker"
            text: "WELCOME TO ORVU"
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 1.2
            color: OrvuPalette.accentForeground
        }
        KitText {
            objectName: "firstRun.title"
            Layout.fillWidth: true
            text: "Make this workspace yours."
            size: 27
            weight: Font.DemiBold
            tracking: -1
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "firstRun.detail"
            Layout.fillWidth: true
            text: "Enter the client name yourself. It is stored locally as a profile preference and is never filled "
                  + "with a random person\u2019s name."
            size: 11
            extraLineSpacing: 4
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        T.TextField {
            id: field
            objectName: "firstRun.name"
            Layout.fillWidth: true
            implicitHeight: 42
            leftPadding: 12
            rightPadding: 12
            placeholderText: "Client name"
            color: Theme.primaryText
            selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
            verticalAlignment: TextInput.AlignVCenter
            font.family: Theme.fontFamily
            font.pixelSize: 13
            onTextEdited: root.name = text
            // The template draws no placeholder of its own.
            KitText {
                objectName: field.objectName + ".placeholder"
                x: field.leftPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: field.text.length === 0 && !field.preeditText
                text: field.placeholderText
                size: field.font.pixelSize
                color: Theme.tertiaryText
            }
            background: Rectangle {
                radius: 11
                color: ViewRules.withAlpha(Theme.primaryText, 0.045)
                border.width: 1
                border.color: ViewRules.withAlpha(Theme.primaryText, field.activeFocus ? 0.2 : 0.09)
            }
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "firstRun.continue"
                buttonStyle: "primary"
                text: "Continue"
                enabled: IntakeRules.canContinue(root.name)
                onClicked: AppModel.saveProfileName(root.name)
            }
        }
    }
}
