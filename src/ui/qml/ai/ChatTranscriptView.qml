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

    delegate: ChatMessageBubble {
        x: root.margin
        width: root.width - 2 * root.margin
    }

    footer: Item {
        width: root.width
        height: root.thinking ? thinkingRow.implicitHeight + root.spacing : 0
        visible: root.thinking
        RowLayout {
            id: thinkingRow
            x: root.margin + 4
            y: root.spacing
            width: root.width - 2 * root.margin - 8
            spacing: 9
            Spinner { color: Theme.secondaryText }
            KitText {
                objectName: "chat.thinking"
                text: AiRules.thinkingText(root.provider)
                size: 11
                color: Theme.secondaryText
            }
            Item { Layout.fillWidth: true }
        }
    }
}
