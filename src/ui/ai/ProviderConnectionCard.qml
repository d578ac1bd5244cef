import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// One provider on the AI model settings screen: its readiness, what it is reached through and
// the button that opens its connection sheet.
GlassCard {
    id: root

    required property int provider

    readonly property string raw: AiRules.rawValue(provider)
    readonly property var status: AiRules.settingsCardStatus(provider, providerState.isConnected, providerState.hasSavedCredential)

    ProviderState {
        id: providerState
        provider: root.provider
    }

    padding: 20

    ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            KitText {
                objectName: "models." + root.raw + ".name"
                Layout.fillWidth: true
                text: AiRules.displayName(root.provider).toUpperCase()
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.9
                color: OrvuPalette.accentForeground
            }
            Rectangle {
                objectName: "models." + root.raw + ".dot"
                implicitWidth: 7
                implicitHeight: 7
                radius: 3.5
                color: root.status.accentDot ? OrvuPalette.accentForeground
                                             : ViewRules.withAlpha(Theme.secondaryText, 0.35)
            }
        }
        KitText {
            objectName: "models." + root.raw + ".title"
            Layout.fillWidth: true
            text: root.status.title
            size: 19
            weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "models." + root.raw + ".description"
            Layout.fillWidth: true
            text: AiRules.settingsCardDescription(root.provider, providerState.modelName)
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 3
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            KitText {
                objectName: "models." + root.raw + ".label"
                Layout.fillWidth: true
                text: root.status.label
                size: 11
                weight: Font.Medium
                mono: true
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
            StyledButton {
                objectName: "models." + root.raw + ".connect"
                buttonStyle: "secondary"
                text: root.status.button
                onClicked: AppModel.showConnection(root.provider)
            }
        }
    }
}
