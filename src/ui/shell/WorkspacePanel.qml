import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The floating glass panel's content: the sidebar, the top bar, the vault notice and the scrolling
// screen area with the screen of the section, between the panel's shadowed fill and its outline.
// The root view makes it after the window's first frame, under the opening cover, and shows,
// hides and fades it as a whole.
Item {
    id: workspace

    // Whether the window's first frame is on the screen (the root view says): the first screen is
    // built after it.
    property bool windowShown: false
    // Set once the first screen is built (or could not be).
    readonly property bool firstBuilt: screen.firstBuilt

    // Every section page's file, for reading ahead.
    function pageFiles(): var {
        return screen.pageFiles()
    }
    // A page key that no control took: whether it moved the screen area.
    function scrollByKey(key: int, modifiers: int): bool {
        return screenArea.scrollByKey(key, modifiers)
    }
    // Gives the keyboard to the screen area, so the page keys reach the page.
    function takeKeyboard() {
        screenArea.forceActiveFocus()
    }
    // Gives the keyboard to a control that shows it: the selected section's entry in the sidebar
    // (for `reason`), else the screen area.
    function takeKeyboardAtControl(reason: int) {
        if (!sidebar.focusSelectedEntry(reason))
            takeKeyboard()
    }

    CardChrome {
        anchors.fill: parent
        radius: Units.panelRadius
        borderWidth: 0
        shadowColor: ViewRules.withAlpha(OrvuPalette.deepBlue, 0.18)
        shadowBlur: 40
        shadowOffsetY: 22
    }

    // The sidebar's and the content column's fills, each a rounded rectangle cut to its own
    // side, so the panel's corners are round without clipping its content.
    Item {
        x: 0
        width: 224
        height: parent.height
        clip: true
        Rectangle {
            width: parent.width + 40
            height: parent.height
            radius: Units.panelRadius
            color: Theme.thinMaterial
        }
    }
    Item {
        x: 225
        width: parent.width - 225
        height: parent.height
        clip: true
        Rectangle {
            x: -40
            width: parent.width + 40
            height: parent.height
            radius: Units.panelRadius
            color: Theme.ultraThinMaterial
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            id: sidebar
            objectName: "root.sidebar"
            Layout.preferredWidth: Units.sidebarWidth
            Layout.fillHeight: true
            // The fill is the panel's (above), rounded at the corners.
            filled: false
            onPageKeyboardWanted: workspace.takeKeyboard()
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: ViewRules.withAlpha(Theme.primaryText, 0.06)
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            TopBar {
                objectName: "root.topBar"
                Layout.fillWidth: true
                Layout.preferredHeight: Units.topBarHeight
                filled: false
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: ViewRules.withAlpha(Theme.primaryText, 0.055)
            }
            Loader {
                objectName: "root.vaultNotice"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight // the notice's, 0 without one
                active: !AppModel.isLocalVaultReady
                visible: active
                sourceComponent: VaultNoticeBar {}
            }
            // The screen of the section, scrolling when it is taller than the view: by the
            // wheel, by dragging its scroll bar, and by the keyboard wherever no control takes
            // the key (Page Up and Page Down, Home and End, the arrows, Space and Shift+Space).
            // A control inside it that the keyboard focuses comes into view whole
            // (KeyboardFocus).
            Flickable {
                id: screenArea
                objectName: "root.screenArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: screenFrame.height
                // Holds the keyboard when nothing inside it does, so its keys reach the page.
                activeFocusOnTab: false

                readonly property real maxContentY: Math.max(0, contentHeight - height)
                // Set by End until the person scrolls otherwise: rows made on the way to the
                // end can make the page taller, and the view stays at its end.
                property bool keepsToEnd: false

                function scrollTo(y: real) {
                    contentY = Math.max(0, Math.min(maxContentY, y))
                }
                // A page key: whether it moved the page.
                function scrollByKey(key: int, modifiers: int): bool {
                    const page = Math.max(40, height - 48)
                    if (key === Qt.Key_End) {
                        keepsToEnd = true
                        scrollTo(maxContentY)
                        return true
                    }
                    keepsToEnd = false
                    if (key === Qt.Key_Home)
                        scrollTo(0)
                    else if (key === Qt.Key_PageDown || (key === Qt.Key_Space && !(modifiers & Qt.ShiftModifier)))
                        scrollTo(contentY + page)
                    else if (key === Qt.Key_PageUp || key === Qt.Key_Space)
                        scrollTo(contentY - page)
                    else if (key === Qt.Key_Down)
                        scrollTo(contentY + 48)
                    else if (key === Qt.Key_Up)
                        scrollTo(contentY - 48)
                    else
                        return false
                    return true
                }
                function keepToEnd() {
                    if (keepsToEnd)
                        scrollTo(maxContentY)
                }
                // After the layout that made the page taller: not inside a list's own update.
                onContentHeightChanged: if (keepsToEnd) endLater.restart()
                Timer {
                    id: endLater
                    interval: 0
                    onTriggered: screenArea.keepToEnd()
                }

                // The first control of the page that Tab stops at, in the page's order.
                function firstTabStop(item: Item): Item {
                    for (let i = 0; i < item.children.length; ++i) {
                        const child = item.children[i]
                        if (!child.visible || !child.enabled)
                            continue
                        if (child.activeFocusOnTab)
                            return child
                        const inside = firstTabStop(child)
                        if (inside !== null)
                            return inside
                    }
                    return null
                }
                // Holding the keyboard itself, the screen area hands Tab to the page's first
                // control (the window's own order would start over at the sidebar). A
                // shortcut: the window takes Tab before an item that is no Tab stop sees it.
                Shortcut {
                    sequence: "Tab"
                    enabled: screenArea.activeFocus
                    onActivated: {
                        const first = screenArea.firstTabStop(screenArea.contentItem)
                        if (first !== null)
                            first.forceActiveFocus(Qt.TabFocusReason)
                    }
                }
                onMovementStarted: keepsToEnd = false

                T.ScrollBar.vertical: VisibleScrollBar {
                    objectName: "root.scrollBar"
                    topPadding: 6
                    bottomPadding: Units.panelRadius / 2
                    rightPadding: 3
                }

                Item {
                    id: screenFrame
                    width: screenArea.width
                    height: screen.height + 34 + 54

                    ScreenContent {
                        id: screen
                        windowShown: workspace.windowShown
                        x: 42
                        y: 34
                        width: Math.min(1120, Math.max(0, screenFrame.width - 84))
                        viewportHeight: Math.max(0, screenArea.height - 34 - 54)
                        // Another section's screen starts at its top, however far the one
                        // before was scrolled.
                        onShownSectionChanged: {
                            screenArea.keepsToEnd = false
                            screenArea.contentY = 0
                        }
                    }
                }

                WheelHandler {
                    // Wheel scrolling of the screen area.
                    target: null
                    onWheel: event => {
                        const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 60
                        screenArea.keepsToEnd = false
                        screenArea.scrollTo(screenArea.contentY - step)
                    }
                }
            }
        }
    }

    CardChrome {
        objectName: "root.panelOutline"
        anchors.fill: parent
        radius: Units.panelRadius
        borderWidth: 1
        borderStops: [Qt.rgba(1, 1, 1, Theme.dark ? 0.22 : 0.72), ViewRules.withAlpha(OrvuPalette.blue, 0.18),
                      Qt.rgba(1, 1, 1, 0.08)]
    }
}
