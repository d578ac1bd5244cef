pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The decrypted original of one record, shown in memory only: a PDF page by page, an image fitted
// to the width, a text or Markdown record as its selectable source text, or a short message when
// it cannot be shown. 920 × 720, kept inside the window with a sheet's margins: below the menu bar
// and above the window's bottom edge. Closing the sheet drops the bytes.
T.Popup {
    id: root

    property string title: AppModel.previewTitle
    // Whether Escape closes it (the sheet host sets this).
    property bool dismissable: true

    // The window's menu bar, while it shows, is not the preview's: it opens below it.
    readonly property real _menuBar: {
        const bar = T.ApplicationWindow.menuBar
        return bar && bar.visible ? bar.height : 0
    }
    readonly property real _margin: Units.sheetEdgeMargin

    parent: T.Overlay.overlay
    x: parent ? ViewRules.sheetLeft(parent.width, width, 0, _margin) : 0
    y: parent ? ViewRules.sheetTop(parent.height, _menuBar, height, 0, _margin) : 0
    width: parent ? Math.min(920, parent.width - 2 * _margin) : 920
    height: parent ? Math.min(720, ViewRules.sheetRoom(parent.height, _menuBar, _margin)) : 720
    modal: true
    dim: true
    focus: true
    closePolicy: dismissable ? T.Popup.CloseOnEscape : T.Popup.NoAutoClose
    padding: 0

    T.Overlay.modal: Rectangle {
        color: Theme.dimColor
    }

    OriginalPreview {
        id: original
        data: AppModel.previewData
        kind: AppModel.previewKind
    }

    background: Rectangle {
        radius: 18
        color: Theme.sheetFill
        border.width: 1
        border.color: ViewRules.withAlpha(Theme.primaryText, 0.1)
    }

    // The popup's one child, filling it (not the deferred contentItem, which may hold no ids).
    // It holds the keyboard while the sheet is open: the arrow keys, Page Up and Page Down, Home
    // and End scroll the original.
    ColumnLayout {
        objectName: "preview.content"
        anchors.fill: parent
        spacing: 0
        focus: true

        Keys.onPressed: event => {
            const shown = pages.visible ? pages : textArea.visible ? textArea : null
            if (shown === null)
                return
            const page = Math.max(40, shown.height - 40)
            const step = event.key === Qt.Key_Down ? 40 : event.key === Qt.Key_Up ? -40
                       : event.key === Qt.Key_PageDown ? page : event.key === Qt.Key_PageUp ? -page
                       : event.key === Qt.Key_End ? Infinity : event.key === Qt.Key_Home ? -Infinity : 0
            if (step === 0)
                return
            const top = shown.originY - shown.topMargin
            const bottom = Math.max(top, shown.originY + shown.contentHeight + shown.bottomMargin - shown.height)
            shown.contentY = Math.max(top, Math.min(bottom, shown.contentY + step))
            event.accepted = true
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 32
            radius: 18
            color: Theme.ultraThinMaterial
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    KitText {
                        objectName: "preview.kicker"
                        text: "ENCRYPTED ORIGINAL"
                        size: 11
                        weight: Font.DemiBold
                        mono: true
                        tracking: 0.9
                        color: Theme.secondaryText
                    }
                    KitText {
                        objectName: "preview.title"
                        Layout.fillWidth: true
                        text: root.title
                        size: 16
                        weight: Font.DemiBold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                StyledButton {
                    objectName: "preview.close"
                    text: "Close"
                    onClicked: root.close()
                }
            }
        }

        // The original scrolls inside the frame: its pages end a margin above the sheet's
        // rounded bottom edge, as they start a margin in from its sides.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.bottomMargin: 12
            clip: true

            KitText {
                objectName: "preview.message"
                anchors.fill: parent
                visible: original.content === "message"
                text: original.message
                size: 13
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
            }

            Flickable {
                id: textArea
                anchors.fill: parent
                visible: original.content === "text"
                contentWidth: width
                contentHeight: textView.implicitHeight + 56
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: VisibleScrollBar {}
                TextEdit {
                    id: textView
                    objectName: "preview.text"
                    x: 28
                    y: 28
                    width: textArea.width - 56
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: original.content === "text" ? original.text : ""
                    color: Theme.primaryText
                    selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
                    font.family: Theme.monoFamily
                    font.pixelSize: 12
                }
            }

            ListView {
                id: pages
                objectName: "preview.pages"
                anchors.fill: parent
                visible: original.content === "pdf" || original.content === "image"
                model: visible ? original.pageSizes : []
                spacing: 12
                topMargin: original.content === "image" ? 24 : 12
                bottomMargin: topMargin
                clip: true
                cacheBuffer: 800
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: VisibleScrollBar {}
                delegate: Item {
                    id: page
                    required property var modelData
                    required property int index
                    readonly property real side: original.content === "image" ? 24 : 12
                    readonly property real shownWidth: Math.min(pages.width - 2 * side,
                                                                original.content === "image" ? modelData.width : 100000)
                    width: pages.width
                    height: shownWidth * modelData.height / Math.max(1, modelData.width)
                    Rectangle {
                        x: (page.width - page.shownWidth) / 2
                        width: page.shownWidth
                        height: page.height
                        color: original.content === "pdf" ? "white" : "transparent"
                        Image {
                            objectName: "preview.page" + page.index
                            anchors.fill: parent
                            asynchronous: true
                            cache: false
                            fillMode: Image.PreserveAspectFit
                            sourceSize.width: Math.ceil(page.shownWidth * Screen.devicePixelRatio)
                            source: original.sourceBase.length > 0 ? original.sourceBase + "/" + page.index : ""
                        }
                    }
                }
            }
        }
    }
}
