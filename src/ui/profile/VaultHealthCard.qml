import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The vault card of the profile page: READY, READ-ONLY (a later version's library), INCOMPLETE
// (originals the library names are missing) or BLOCKED, the coordinator's vault message (or the
// explanation of the encryption), how many originals are missing and where they belong, how many
// files no record names and where they are, and while blocked "Retry vault access", off while a
// load runs.
GlassCard {
    id: root

    readonly property var card: PrivacyRules.vaultCard(AppModel.isLocalVaultReady, AppModel.isLoadingWorkspace,
                                                         AppModel.vaultStatusMessage, AppModel.isLibraryReadOnly,
                                                         AppModel.missingOriginalCount)
    readonly property string missingNote: PrivacyRules.missingOriginalsNote(AppModel.missingOriginalCount,
                                                                            AppModel.unnamedOriginalsFolder)
    readonly property string unnamedNote: PrivacyRules.unnamedOriginalsNote(AppModel.unnamedOriginalCount,
                                                                            AppModel.unnamedOriginalsFolder)
    readonly property color stateColour: card.ready && !card.attention ? OrvuPalette.accentForeground
                                                                         : OrvuPalette.urgentForeground

    objectName: "vaultCard"
    padding: 20

    RowLayout {
        spacing: 16

        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 12
            color: ViewRules.withAlpha(root.stateColour, 0.09)

            Symbol {
                objectName: "vaultCard.icon"
                anchors.centerIn: parent
                name: root.card.symbol
                size: 14
                font.weight: Font.Medium
                color: root.stateColour
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6

            KitText {
                objectName: "vaultCard.title"
                Layout.fillWidth: true
                text: root.card.title
                size: 14
                weight: Font.DemiBold
            }
            KitText {
                objectName: "vaultCard.message"
                Layout.fillWidth: true
                text: root.card.message
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "vaultCard.missingOriginals"
                Layout.fillWidth: true
                visible: root.missingNote.length > 0
                text: root.missingNote
                size: 11
                color: Theme.primaryText
                extraLineSpacing: 3
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            KitText {
                objectName: "vaultCard.unnamedOriginals"
                Layout.fillWidth: true
                visible: root.unnamedNote.length > 0
                text: root.unnamedNote
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            KitText {
                objectName: "vaultCard.note"
                Layout.fillWidth: true
                text: "NO REPLACEMENT KEY IS CREATED OVER EXISTING ENCRYPTED DATA"
                size: 11
                weight: Font.DemiBold
                mono: true
                color: root.stateColour
                wrapMode: Text.Wrap
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10

            KitText {
                objectName: "vaultCard.badge"
                Layout.alignment: Qt.AlignRight
                text: root.card.badge
                size: 11
                weight: Font.DemiBold
                mono: true
                color: root.stateColour
            }
            StyledButton {
                objectName: "vaultCard.retry"
                Layout.alignment: Qt.AlignRight
                visible: root.card.showsRetry
                enabled: root.card.retryEnabled
                buttonStyle: "secondary"
                text: "Retry vault access"
                onClicked: if (!AppModel.isLoadingWorkspace) AppModel.beginWorkspaceLoad()
            }
        }
    }
}
