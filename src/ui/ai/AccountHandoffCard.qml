import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The provider's own consumer chat as an alternative: the button copies a fixed, constrained
// analysis prompt and opens the provider's consumer site; nothing comes back from there.
GlassCard {
    id: root

    required property int provider

    padding: 15

    RowLayout {
        spacing: 16
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6
            KitText {
                objectName: "handoff.kicker"
                Layout.fillWidth: true
                text: AiRules.handoffKicker(root.provider)
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.65
                color: OrvuPalette.accentForeground
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "handoff.title"
                Layout.fillWidth: true
                text: AiRules.handoffTitle(root.provider)
                size: 14
                weight: Font.DemiBold
            }
            KitText {
                objectName: "handoff.explanation"
                Layout.fillWidth: true
                text: AiRules.handoffExplanation(root.provider)
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }
        }
        StyledButton {
            objectName: "handoff.open"
            Layout.alignment: Qt.AlignTop
            buttonStyle: "secondary"
            text: AiRules.handoffButton(root.provider)
            onClicked: AppModel.openAccountHandoff(root.provider)
        }
    }
}
