pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The coach: a chat with the provider chosen in the selector, over the coordinator's one
// in-memory transcript, filtered to that provider. The draft, the provider and the scope are the
// coordinator's, shared with the quick chat sheet. A draft stays in the field unless the
// coordinator took the question. The composer stays in view: the empty state or the transcript
// above it takes what the window leaves (the transcript scrolls within it). The page opens at its
// top. In a window too low to give a conversation 390 points below the header, the transcript takes
// the whole view less the card's bars, and the page shows the card alone (the header is above it)
// once a question is sent, a reply arrives or another provider's conversation is chosen, so the
// newest message is in view.
ColumnLayout {
    id: root

    readonly property int provider: AppModel.selectedChatProvider
    readonly property bool connected: configuration.isConnected
    readonly property bool isLocal: AiRules.isLocal(provider)
    readonly property string raw: AiRules.rawValue(provider)
    readonly property var composer: AiRules.composerButton(provider, connected, AppModel.isSendingChat,
                                                           AppModel.chatDraft, false)

    // The height the screen shows at once; 0 where no screen area says. And the room above the
    // screen in the screen area.
    readonly property real viewportHeight: (parent as ScreenContent)?.viewportHeight ?? 0
    readonly property real topPadding: (parent as ScreenContent)?.y ?? 0
    // The card's parts above and below the empty state or the transcript: the top bar, the model
    // row, the dividers, the error row and the composer.
    readonly property real cardBars: topBarItem.implicitHeight + (chooserRow.visible ? chooserRow.implicitHeight : 0) + 2
                                     + (errorRow.visible ? errorRow.implicitHeight + errorRow.Layout.bottomMargin : 0)
                                     + composer.implicitHeight + 2 * composer.Layout.margins
    // What that leaves for the empty state or the transcript beside the header and the card's
    // bars; -1 without a viewport.
    readonly property real chatRoom: viewportHeight > 0 ? viewportHeight - header.implicitHeight - spacing - cardBars : -1
    // The transcript's height: with the header in view where that leaves it 390, else the whole
    // view less the card's bars and the space above the card (the card alone fills the view, the
    // header just above it).
    readonly property bool cardFillsView: chatRoom >= 0 && chatRoom < 390
    readonly property real transcriptHeight: chatRoom < 0 ? -1
                                             : cardFillsView ? Math.max(160, viewportHeight + topPadding - spacing - cardBars)
                                                             : chatRoom

    // The page's scroll area (the nearest ancestor that scrolls vertically), or null.
    readonly property Flickable scrollArea: {
        for (let at = root.parent; at; at = at.parent) {
            if (at instanceof Flickable && at.flickableDirection !== Flickable.HorizontalFlick)
                return at
        }
        return null
    }
    // Scrolls the page so the card with a conversation fills the view, where the transcript was
    // sized for that.
    function showConversation() {
        if (!cardFillsView || transcript.count === 0 || scrollArea === null)
            return
        const top = card.mapToItem(scrollArea.contentItem, 0, 0).y - spacing
        const maxY = Math.max(scrollArea.originY, scrollArea.originY + scrollArea.contentHeight - scrollArea.height)
        scrollArea.contentY = Math.max(scrollArea.originY, Math.min(maxY, top))
    }
    // The empty state's texts and suggestions, and whether the room allows the logo above them.
    readonly property real emptyTextHeight: emptyTitle.implicitHeight + emptyDetail.implicitHeight
                                            + suggestions.implicitHeight + 2 * emptyColumn.spacing
    readonly property bool showsLogo: chatRoom < 0 || chatRoom >= emptyTextHeight + 52 + emptyColumn.spacing + 48

    function send() {
        if (!AiRules.draftIsSendable(AppModel.chatDraft))
            return
        if (AppModel.sendChat(AppModel.chatDraft))
            AppModel.chatDraft = ""
        transcriptView.showNewest()
        conversationLater.restart()
    }

    // Set a turn after the page was made: the messages it opened with do not move it.
    property bool _opened: false
    Component.onCompleted: openedLater.start()
    Timer {
        id: openedLater
        interval: 0
        onTriggered: root._opened = true
    }
    Timer {
        id: conversationLater
        interval: 0
        onTriggered: root.showConversation()
    }

    objectName: "screen.coach"
    spacing: 24

    ProviderState {
        id: configuration
        provider: root.provider
    }
    ChatTranscriptFilter {
        id: transcript
        source: AppModel.chatMessages
        provider: root.provider
    }
    // A message arrives (a question, a reply), or another provider's conversation is chosen.
    Connections {
        target: transcript
        function onCountChanged() {
            if (root._opened)
                conversationLater.restart()
        }
    }

    PageHeader {
        id: header
        Layout.fillWidth: true
        kicker: "ASK AI"
        title: "A quieter way to ask."
        description: "Talk with any connected cloud or local AI inside Orvu. Verified report context is attached deliberately; the original record is not sent in chat."
    }

    GlassCard {
        id: card
        Layout.fillWidth: true
        padding: 0

        ColumnLayout {
            spacing: 0

            // The top bar.
            Item {
                id: topBarItem
                Layout.fillWidth: true
                implicitHeight: Math.max(66, topBar.implicitHeight + 18 + (topBar.stacked ? 12 : 0))
                clip: true
                // Rounded like the card at the top, square at the bottom.
                Rectangle {
                    width: parent.width
                    height: parent.height + Theme.cardRadius
                    radius: Theme.cardRadius
                    color: Theme.thinMaterial
                }
                // Selector, scope, rule, context and "Clear" in one row; where the context would
                // get less than 300 beside the controls, it takes a line of its own below them.
                GridLayout {
                    id: topBar

                    // Settled after each layout pass, not inside it.
                    property bool stacked: false
                    Binding {
                        target: topBar
                        property: "stacked"
                        value: topBar.width < selector.implicitWidth + scope.implicitWidth + 1
                               + (clearButton.visible ? clearButton.implicitWidth + topBar.columnSpacing : 0)
                               + 3 * topBar.columnSpacing + 300
                        delayed: true
                    }

                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 18
                    anchors.topMargin: stacked ? 12 : 0
                    anchors.bottomMargin: stacked ? 12 : 0
                    columnSpacing: 12
                    rowSpacing: 10
                    AIProviderSelector {
                        id: selector
                        Layout.row: 0
                        Layout.column: 0
                        selection: root.provider
                        onChosen: provider => AppModel.selectedChatProvider = provider
                    }
                    ChatContextScopePicker {
                        id: scope
                        Layout.row: 0
                        Layout.column: 1
                    }
                    Rectangle {
                        Layout.row: 0
                        Layout.column: 2
                        visible: !topBar.stacked
                        implicitWidth: 1
                        implicitHeight: 28
                        color: ViewRules.withAlpha(Theme.primaryText, 0.08)
                    }
                    ColumnLayout {
                        Layout.row: topBar.stacked ? 1 : 0
                        Layout.column: topBar.stacked ? 0 : 3
                        Layout.columnSpan: topBar.stacked ? 5 : 1
                        Layout.fillWidth: true
                        spacing: 3
                        KitText {
                            objectName: "chat.contextLabel"
                            Layout.fillWidth: true
                            text: AppModel.chatContextLabel.toUpperCase()
                            size: 11
                            weight: Font.DemiBold
                            mono: true
                            tracking: 0.55
                            color: AiRules.contextAttachesData(AppModel.chatContextLabel) ? OrvuPalette.accentForeground
                                                                                          : Theme.secondaryText
                            elide: Text.ElideRight
                        }
                        KitText {
                            objectName: "chat.contextNote"
                            Layout.fillWidth: true
                            text: AiRules.contextNote(AppModel.chatContextLabel)
                            size: 11
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                    Item {
                        // Pushes "Clear" to the trailing edge while the context is below.
                        Layout.row: 0
                        Layout.column: 3
                        Layout.fillWidth: true
                        visible: topBar.stacked
                    }
                    StyledButton {
                        id: clearButton
                        objectName: "chat.clear"
                        Layout.row: 0
                        Layout.column: 4
                        visible: transcript.count > 0
                        buttonStyle: "secondary"
                        text: "Clear"
                        onClicked: AppModel.clearChat()
                    }
                }
            }

            Rectangle {
                id: chooserRow
                Layout.fillWidth: true
                visible: root.isLocal
                implicitHeight: chooserLoader.implicitHeight + 18
                color: Theme.thinMaterial
                ComponentHost {
                    id: chooserLoader
                    x: 18
                    y: 9
                    width: parent.width - 36
                    active: root.isLocal
                    sourceComponent: LocalModelChooser {
                        provider: root.provider
                        configuredEndpoint: configuration.endpoint
                        configuredModel: configuration.modelName
                        remoteModel: configuration.isRemoteLocalModel
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: ViewRules.withAlpha(Theme.primaryText, 0.06) }

            // The empty state: centred across the card's whole width, 390 high with its 24 of
            // inset included, or what the window leaves (up to 520); in a short window without
            // the logo and with less inset.
            Item {
                objectName: "chat.empty"
                Layout.fillWidth: true
                Layout.preferredHeight: root.chatRoom < 0 ? Math.max(390, emptyColumn.implicitHeight + 48)
                                                          : Math.min(520, Math.max(root.chatRoom,
                                                                                   emptyColumn.implicitHeight + 24))
                visible: transcript.count === 0

                Column {
                    id: emptyColumn
                    anchors.centerIn: parent
                    width: Math.max(0, parent.width - 48)
                    spacing: 15

                    OrvuLogoMark {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: root.showsLogo
                        size: 52
                        showsBackground: true
                    }
                    KitText {
                        id: emptyTitle
                        objectName: "chat.emptyTitle"
                        width: parent.width
                        text: AiRules.chatEmptyTitle(root.provider)
                        size: 22
                        weight: Font.DemiBold
                        tracking: -0.7
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    KitText {
                        id: emptyDetail
                        objectName: "chat.emptyDetail"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(500, parent.width)
                        text: "Use plain language. Orvu keeps the answer grounded in verified report facts when that context is available."
                        size: 11
                        color: Theme.secondaryText
                        extraLineSpacing: 3
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    Row {
                        id: suggestions
                        anchors.horizontalCenter: parent.horizontalCenter
                        topPadding: 3
                        spacing: 8
                        Repeater {
                            model: AiRules.useCases(true)
                            StyledButton {
                                required property var modelData
                                objectName: "chat.suggestion." + modelData.useCase
                                buttonStyle: "secondary"
                                // Reached by Tab; a click leaves the focus where it is.
                                focusPolicy: Qt.TabFocus
                                text: modelData.title
                                onClicked: AppModel.chatDraft = modelData.prompt
                            }
                        }
                    }
                }
            }

            ChatTranscriptView {
                id: transcriptView
                Layout.fillWidth: true
                Layout.preferredHeight: root.transcriptHeight < 0
                                        ? Math.max(390, Math.min(520, contentHeight + topMargin + bottomMargin))
                                        : root.transcriptHeight
                visible: transcript.count > 0
                transcript: transcript
                provider: root.provider
            }

            RowLayout {
                id: errorRow
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 9
                visible: AppModel.chatError !== null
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
                    Layout.alignment: Qt.AlignTop
                    buttonStyle: "secondary"
                    text: "Repair connection"
                    onClicked: AppModel.showConnection(root.provider)
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: ViewRules.withAlpha(Theme.primaryText, 0.06) }

            ColumnLayout {
                id: composer
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 9
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    ChatDraftField {
                        objectName: "chat.draft"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBottom
                        placeholderText: "Ask about the report or a general health question…"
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
                                AppModel.showConnection(root.provider)
                        }
                    }
                }
                KitText {
                    objectName: "chat.disclosure"
                    Layout.fillWidth: true
                    text: AiRules.coachDisclosure(root.provider)
                    size: 11
                    color: Theme.tertiaryText
                    extraLineSpacing: 2
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
