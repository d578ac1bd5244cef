import QtQuick
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The chat input shared by the coach and quick chat: bound both ways to the coordinator's draft,
// growing from one line to `maximumLines`. Return submits (`submitted`); Shift+Return adds a line.
// Tab and Shift+Tab move on to the next or previous control, as in a one-line field: a question
// has no use for a tab character.
T.TextArea {
    id: control

    property int maximumLines: 5

    signal submitted()

    readonly property real _lineHeight: fontMetrics.height

    text: AppModel.chatDraft
    onTextChanged: if (text !== AppModel.chatDraft) AppModel.chatDraft = text

    implicitWidth: 300
    implicitHeight: Math.min(Math.max(contentHeight, _lineHeight), _lineHeight * maximumLines) + topPadding + bottomPadding
    leftPadding: 14
    rightPadding: 14
    topPadding: 11
    bottomPadding: 11
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    color: Theme.primaryText
    selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
    selectedTextColor: Theme.primaryText
    placeholderTextColor: Theme.tertiaryText
    font.family: Theme.fontFamily
    font.pixelSize: 12
    selectByMouse: true
    clip: true
    Accessible.name: placeholderText

    Keys.onReturnPressed: event => {
        if (event.modifiers & Qt.ShiftModifier) {
            event.accepted = false
            return
        }
        event.accepted = true
        control.submitted()
    }
    Keys.onEnterPressed: event => {
        event.accepted = true
        control.submitted()
    }
    Keys.onTabPressed: event => {
        event.accepted = true
        control.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    }
    Keys.onBacktabPressed: event => {
        event.accepted = true
        control.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
    }

    FontMetrics {
        id: fontMetrics
        font: control.font
    }

    KitText {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        text: control.placeholderText
        size: 12
        color: control.placeholderTextColor
        elide: Text.ElideRight
        visible: control.length === 0 && control.preeditText.length === 0
    }

    background: Rectangle {
        radius: 14
        color: ViewRules.withAlpha(Theme.primaryText, 0.04)
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.activeFocus ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.7)
                                          : ViewRules.withAlpha(Theme.primaryText, 0.08)
    }
}
