import QtQuick
import QtQuick.Layouts
import Orvu

// One chat turn: the user's question on the accent colour at the trailing side, the provider's
// answer on a thin material at the leading side, each under a small caption naming the speaker.
// The text is plain, read-only and selectable; the bubble hugs it up to 700 wide, and at least
// 130 stay free beside it.
Item {
    id: root

    // The turn as the transcript's rows give it: "user" or "assistant", the provider's raw
    // value, the text.
    required property string role
    required property string provider
    required property string text

    readonly property bool isUser: role === "user"
    readonly property real _frame: Math.max(0, Math.min(700, width - 130))

    implicitWidth: 400
    implicitHeight: bubble.height

    Rectangle {
        id: bubble
        objectName: "bubble"
        // The text's natural width, measured unwrapped first (the field's own implicit width
        // follows its last wrapped layout); a pixel of room keeps a text that just fits on its
        // line, the cursor's width included.
        readonly property real _content: Math.max(caption.implicitWidth, Math.ceil(natural.implicitWidth) + 2)
        width: Math.min(root._frame, _content + 28)
        height: column.implicitHeight + 24
        x: root.isUser ? root.width - width : 0
        radius: 16
        color: root.isUser ? OrvuPalette.accentFill : Theme.thinMaterial
        border.width: root.isUser ? 0 : 1
        border.color: ViewRules.withAlpha(Theme.primaryText, 0.07)

        Text {
            id: natural
            visible: false
            text: root.text
            textFormat: Text.PlainText
            font: body.font
        }

        ColumnLayout {
            id: column
            x: 14
            y: 12
            width: bubble.width - 28
            spacing: 6
            KitText {
                id: caption
                objectName: "bubble.caption"
                text: AiRules.bubbleCaption(root.role, AiRules.providerNamed(root.provider))
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.65
                color: root.isUser ? OrvuPalette.onAccent : OrvuPalette.accentForeground
            }
            TextEdit {
                id: body
                objectName: "bubble.text"
                Layout.fillWidth: true
                text: root.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: root.isUser ? OrvuPalette.onAccent : Theme.primaryText
                selectionColor: root.isUser ? ViewRules.withAlpha(OrvuPalette.onAccent, 0.35) : ViewRules.withAlpha(OrvuPalette.accentForeground, 0.3)
                selectedTextColor: color
                font.family: Theme.fontFamily
                font.pixelSize: 11
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
