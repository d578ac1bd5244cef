pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The coach chat in a sheet: the same transcript, draft, provider and scope as the coach screen,
// with the provider's readiness line, two starters and the account hand-off. "Connect" and
// "Repair connection" close this sheet and ask the coordinator to open the connection sheet of
// the provider selected at the press 0.28 s later.
Sheet {
    id: root

    readonly property int provider: AppModel.selectedChatProvider
    readonly property bool connected: configuration.isConnected
    readonly property bool isLocal: AiRules.isLocal(provider)
    readonly property var composer: AiRules.composerButton(provider, connected, AppModel.isSendingChat,
                                                           AppModel.chatDraft, true)

    function send() {
        const question = AppModel.chatDraft.trim()
        if (!AiRules.draftIsSendable(question))
            return
        if (AppModel.sendChat(question))
            AppModel.chatDraft = ""
        transcriptView.showNewest()
    }
    function openConnectionAfterDismiss() {
        const chosen = provider
        root.close()
        AppModel.showConnectionAfterDelay(chosen)
    }

    sheetWidth: 680
    // Opened to ask: what is typed goes into the question, whatever the controls above it hold.
    firstField: draft

    // What the starter panel (315) and the message list (350) may take: their full height where
    // the window has room, less in a low window, so the sheet keeps clear of the window's edges.
    readonly property real _fixedHeight: header.implicitHeight + 17 + controlsBox.implicitHeight
                                         + (chooser.visible ? chooser.implicitHeight + 16 : 0)
                                         + (errorBox.visible ? errorBox.implicitHeight : 0)
                                         + composerBlock.implicitHeight + 14 + 2 * Units.sheetMargin
    function _flexHeight(full: real): real {
        return Math.max(160, Math.min(full, root.roomHeight - _fixedHeight))
    }

    ProviderState {
        id: configuration
        provider: root.provider
    }
    ChatTranscriptFilter {
        id: transcript
        source: AppModel.chatMessages
        provider: root.provider
    }

    ColumnLayout {
        spacing: 0

        RowLayout {
            id: header
            Layout.fillWidth: true
            Layout.bottomMargin: 17
            spacing: 11
            OrvuLogoMark { size: 38; showsBackground: true }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                // Filling texts let the column take the row's free width, so "Close" sits at the
                // trailing edge.
                KitText {
                    Layout.fillWidth: true
                    text: "ORVU QUICK CHAT"
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    tracking: 1
                    color: OrvuPalette.accentForeground
                }
                KitText {
                    objectName: "sheetHeader.title"
                    Layout.fillWidth: true
                    text: "Ask with calm context"
                    size: 22
                    weight: Font.DemiBold
                    tracking: -0.7
                }
            }
            StyledButton {
                objectName: "sheet.close"
                Layout.alignment: Qt.AlignTop
                buttonStyle: "secondary"
                text: "Close"
                onClicked: root.close()
            }
        }

        Rectangle {
            id: controlsBox
            Layout.fillWidth: true
            implicitHeight: controls.implicitHeight + 24
            radius: 15
            color: Theme.thinMaterial
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.24)
            ColumnLayout {
                id: controls
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    AIProviderSelector {
                        selection: root.provider
                        onChosen: provider => AppModel.selectedChatProvider = provider
                    }
                    Item { Layout.fillWidth: true }
                    StyledButton {
                        objectName: "chat.clear"
                        visible: transcript.count > 0
                        buttonStyle: "secondary"
                        text: "Clear"
                        onClicked: AppModel.clearChat()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ChatContextScopePicker {}
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        KitText {
                            objectName: "chat.contextLabel"
                            Layout.fillWidth: true
                            text: AppModel.chatContextLabel.toUpperCase()
                            size: 11
                            weight: Font.DemiBold
                            mono: true
                            color: AiRules.contextAttachesData(AppModel.chatContextLabel) ? OrvuPalette.accentForeground
                                                                                          : Theme.secondaryText
                            elide: Text.ElideRight
                        }
                        KitText {
                            objectName: "chat.nativeApi"
                            text: AiRules.nativeApiLine(root.connected)
                            size: 11
                            mono: true
                            color: Theme.tertiaryText
                        }
                    }
                }
            }
        }

        ComponentHost {
            id: chooser
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            active: root.isLocal
            visible: active
            sourceComponent: LocalModelChooser {
                provider: root.provider
                configuredEndpoint: configuration.endpoint
                configuredModel: configuration.modelName
                remoteModel: configuration.isRemoteLocalModel
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: root._flexHeight(315)
            visible: transcript.count === 0
            spacing: 13
            Item { Layout.fillHeight: true }
            OrvuLogoMark { Layout.alignment: Qt.AlignHCenter; size: 48; showsBackground: true }
            KitText {
                Layout.alignment: Qt.AlignHCenter
                text: "What would you like to understand?"
                size: 18
                weight: Font.DemiBold
            }
            KitText {
                Layout.fillWidth: true
                text: "A verified provider-matched summary is attached only when the label above says so."
                size: 11
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                StyledButton {
                    objectName: "quickChat.explain"
                    buttonStyle: "secondary"
                    text: "Explain my report"
                    onClicked: AppModel.chatDraft = AiRules.useCasePrompt(AppModel.UseCase.Explain)
                }
                StyledButton {
                    objectName: "quickChat.doctor"
                    buttonStyle: "secondary"
                    text: "Prepare for my doctor"
                    onClicked: AppModel.chatDraft = AiRules.useCasePrompt(AppModel.UseCase.Doctor)
                }
            }
            Item { Layout.fillHeight: true }
        }

        ChatTranscriptView {
            id: transcriptView
            Layout.fillWidth: true
            Layout.preferredHeight: root._flexHeight(350)
            visible: transcript.count > 0
            margin: 18
            spacing: 12
            transcript: transcript
            provider: root.provider
        }

        Rectangle {
            id: errorBox
            Layout.fillWidth: true
            visible: AppModel.chatError !== null
            implicitHeight: errorRow.implicitHeight + 24
            radius: 12
            color: ViewRules.withAlpha(OrvuPalette.urgentForeground, 0.07)
            RowLayout {
                id: errorRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12
                KitText {
                    objectName: "chat.error"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    text: AppModel.chatError === null ? "" : AppModel.chatError
                    size: 11
                    weight: Font.Medium
                    color: OrvuPalette.urgentForeground
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                }
                StyledButton {
                    objectName: "chat.repair"
                    buttonStyle: "secondary"
                    text: "Repair connection"
                    onClicked: root.openConnectionAfterDismiss()
                }
            }
        }

        ColumnLayout {
            id: composerBlock
            Layout.fillWidth: true
            Layout.topMargin: 14
            spacing: 9
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ChatDraftField {
                    id: draft
                    objectName: "chat.draft"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    maximumLines: 4
                    placeholderText: "Ask Orvu…"
                    onSubmitted: root.send()
                }
                StyledButton {
                    objectName: "chat.action"
                    Layout.alignment: Qt.AlignBottom
                    buttonStyle: root.composer.action === "cancel" ? "secondary" : "primary"
                    text: root.composer.title
                    enabled: root.composer.enabled
                    onClicked: {
                        if (root.composer.action === "cancel")
                            AppModel.cancelChat()
                        else if (root.composer.action === "ask")
                            root.send()
                        else
                            root.openConnectionAfterDismiss()
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                KitText {
                    Layout.fillWidth: true
                    text: "Memory-only chat · original record is never attached"
                    size: 11
                    mono: true
                    color: Theme.tertiaryText
                    elide: Text.ElideRight
                }
                T.Button {
                    id: handoff
                    objectName: "quickChat.accountInstead"
                    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
                    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
                    readonly property string title: AiRules.accountInsteadTitle(root.provider, root.connected)
                    visible: title.length > 0
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: title
                    onClicked: AppModel.openAccountHandoff(root.provider)
                    contentItem: KitText {
                        text: handoff.title
                        size: 11
                        weight: Font.DemiBold
                        color: OrvuPalette.accentForeground
                        font.underline: handoff.hovered || handoff.visualFocus
                    }
                    background: Item {
                        FocusRing { shown: handoff.visualFocus }
                    }
                }
            }
        }
    }
}
