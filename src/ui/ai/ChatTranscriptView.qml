import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The selected provider's turns as bubbles, built as they scroll into view, and while that
// provider's request runs the thinking row under them. A reply arrives as one more row; the
// scroll position is left to the user.
ListView {
    id: root

    // The rows shown (a ChatTranscriptFilter).
    required property var transcript
    required property int provider
    property real margin: 20

    readonly property bool thinking: AppModel.isSendingChat && AppModel.sendingChatProvider !== null
                                     && Number(AppModel.sendingChatProvider) === provider

    objectName: "chat.transcript"
    model: transcript
    spacing: 14
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: margin
    bottomMargin: margin
    reuseItems: true

    // The delegate and the footer reach the view through their attached ListView.view: Qt 6.4
    // makes a footer only from components that are not bound to this file.
    delegate: ChatMessageBubble {
        readonly property ChatTranscriptView view: ListView.view as ChatTranscriptView
        x: view ? view.margin : 0
        width: view ? view.width - 2 * view.margin : 0
    }

    footer: Item {
        id: footer
        readonly property ChatTranscriptView view: ListView.view as ChatTranscriptView
        readonly property bool shown: view !== null && view.thinking
        width: view ? view.width : 0
        height: shown ? thinkingRow.implicitHeight + view.spacing : 0
        visible: shown
        RowLayout {
            id: thinkingRow
            x: footer.view ? footer.view.margin + 4 : 0
            y: footer.view ? footer.view.spacing : 0
            width: footer.view ? footer.view.width - 2 * footer.view.margin - 8 : 0
            spacing: 9
            Spinner { color: Theme.secondaryText }
            KitText {
                objectName: "chat.thinking"
                text: footer.view ? AiRules.thinkingText(footer.view.provider) : ""
                size: 11
                color: Theme.secondaryText
            }
            Item { Layout.fillWidth: true }
        }
    }
}
