import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The selected provider's turns as bubbles, built as they scroll into view, and while that
// provider's request runs the thinking row under them. The view follows the newest turn: a
// question, the thinking row and the reply each come into view as they arrive, for as long as the
// person has not scrolled up away from the end; scrolled up, the view stays where they left it and
// "Newest" takes them back to the end (and following it again). A scroll bar shows while there is
// more than fits. A drag inside it moves only the transcript. Tab stops at the transcript (a ring
// shows it holds the keyboard); then the arrows, Page Up and Page Down, Space and Shift+Space move
// it, Home goes to the first turn and End to the newest (following it again).
ListView {
    id: root

    // The rows shown (a ChatTranscriptFilter).
    required property var transcript
    required property int provider
    property real margin: 20

    readonly property bool thinking: AppModel.isSendingChat && AppModel.sendingChatProvider !== null
                                     && Number(AppModel.sendingChatProvider) === provider

    // Whether the view keeps to the end as rows arrive and grow: until the person scrolls away from
    // the end, and again once they come back to it.
    property bool followsEnd: true
    // Where the view's top is at the end of the transcript.
    readonly property real endY: Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
    readonly property bool atEnd: contentY >= endY - 2

    // Brings the end of the transcript into view and follows it from now on.
    function showNewest() {
        followsEnd = true
        _pin()
    }

    property bool _pinning: false
    function _pin() {
        if (!followsEnd || _pinning)
            return
        _pinning = true
        // The rows at the end are made and measured on the way, which can move the end again.
        for (let round = 0; round < 4 && !atEnd; ++round) {
            positionViewAtEnd()
            contentY = endY
        }
        _pinning = false
    }
    // Rows arrive, grow or are laid out anew, or the view changes height: a view that follows the
    // end stays at it, once this turn's layout is done.
    onCountChanged: pinLater.restart()
    onContentHeightChanged: pinLater.restart()
    onHeightChanged: pinLater.restart()
    onThinkingChanged: pinLater.restart()
    // Another provider's conversation opens at its newest turn.
    onProviderChanged: {
        followsEnd = true
        pinLater.restart()
    }
    Timer {
        id: pinLater
        interval: 0
        onTriggered: root._pin()
    }
    // The person's moves (a drag, the wheel, the scroll bar) decide whether it follows the end:
    // away from the end it stops, back at it it follows again. The list's own adjustments as rows
    // are made do not count.
    onContentYChanged: if ((moving || scrollBar.pressed) && !_pinning) followsEnd = atEnd
    onMovementEnded: followsEnd = atEnd
    Component.onCompleted: _pin()

    // A key that moves the transcript: whether it did.
    function scrollByKey(key: int, modifiers: int): bool {
        const first = originY - topMargin
        const page = Math.max(40, height - 48)
        let wanted = contentY
        if (key === Qt.Key_End) {
            showNewest()
            return true
        } else if (key === Qt.Key_Home) {
            wanted = first
        } else if (key === Qt.Key_PageDown || (key === Qt.Key_Space && !(modifiers & Qt.ShiftModifier))) {
            wanted = contentY + page
        } else if (key === Qt.Key_PageUp || key === Qt.Key_Space) {
            wanted = contentY - page
        } else if (key === Qt.Key_Down) {
            wanted = contentY + 40
        } else if (key === Qt.Key_Up) {
            wanted = contentY - 40
        } else {
            return false
        }
        contentY = Math.max(first, Math.min(endY, wanted))
        followsEnd = atEnd
        return true
    }
    Keys.onPressed: event => {
        if (event.modifiers & ~(Qt.ShiftModifier | Qt.KeypadModifier))
            return
        event.accepted = scrollByKey(event.key, event.modifiers)
    }

    objectName: "chat.transcript"
    activeFocusOnTab: true
    // No current row: the keyboard stays on the transcript itself (a list gives it to its current
    // row once that row is made), and the arrows scroll rather than choose a row.
    currentIndex: -1
    keyNavigationEnabled: false
    Accessible.role: Accessible.List
    Accessible.name: "Conversation"
    model: transcript
    spacing: 14
    clip: true
    // A drag inside the transcript is the transcript's, also at its ends (where it does not move):
    // it never passes to the page around it.
    boundsBehavior: Flickable.DragOverBounds
    boundsMovement: Flickable.StopAtBounds
    topMargin: margin
    bottomMargin: margin
    reuseItems: true

    T.ScrollBar.vertical: VisibleScrollBar {
        id: scrollBar
        objectName: "chat.scrollBar"
        onPressedChanged: if (!pressed) root.followsEnd = root.atEnd
    }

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

    // While the pointer is pressed inside the transcript, the scroll area around it (the page)
    // takes no drag: a drag at the transcript's first or last turn moves nothing rather than the
    // page.
    property Flickable _heldArea: null
    function _holdAreaAround(hold: bool) {
        if (_heldArea !== null) {
            _heldArea.interactive = true
            _heldArea = null
        }
        for (let at = parent; hold && at; at = at.parent) {
            const area = at as Flickable
            if (area !== null && area.interactive) {
                _heldArea = area
                area.interactive = false
                return
            }
        }
    }
    PointHandler {
        parent: root
        onActiveChanged: root._holdAreaAround(active)
    }

    // Holding the keyboard: a ring inside the transcript's edge.
    Rectangle {
        objectName: "chat.transcript.focusRing"
        parent: root
        anchors.fill: parent
        anchors.margins: 2
        z: 3
        radius: 10
        color: "transparent"
        border.width: Units.focusRingWidth
        border.color: Theme.focusRing
        visible: root.activeFocus
    }

    // Scrolled up from the end: a pill at the bottom takes the person back to the newest turn.
    T.Button {
        id: newest
        objectName: "chat.newest"
        parent: root
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        z: 2
        visible: !root.atEnd
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 30
        leftPadding: 12
        rightPadding: 14
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        text: "Newest"
        Accessible.name: "Show the newest message"
        onClicked: root.showNewest()

        contentItem: Row {
            spacing: 5
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.down"
                size: 13
                color: Theme.primaryText
            }
            KitText {
                objectName: "chat.newest.label"
                anchors.verticalCenter: parent.verticalCenter
                text: newest.text
                size: 11
                weight: Font.DemiBold
            }
        }
        background: Item {
            Shadow {
                anchors.fill: parent
                radius: height / 2
                blur: 8
                offsetY: 2
                color: Qt.rgba(0, 0, 0, 0.14)
            }
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Theme.sheetFill
                border.width: newest.visualFocus ? Units.focusRingWidth : 1
                border.color: newest.visualFocus ? Theme.focusRing : ViewRules.withAlpha(Theme.primaryText, 0.12)
            }
        }
    }
}
