import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The window's content, back to front: the ambient canvas; the floating glass panel (sidebar,
// top bar and the scrolling screen area); the toast; and a cover while the workspace opens or is
// locked. A cover takes the panel away entirely: invisible, without input, focus or accessibility.
// Every workspace sheet is presented by the sheet host here.
Item {
    id: root

    // The opening cover stays while the workspace opens and until the first screen is built, and
    // for good when the window refuses to open the vault.
    readonly property bool _refused: AppModel.vaultRefusal.length > 0
    readonly property bool _opening: AppModel.isLoadingWorkspace || !screen.firstBuilt || !_primed || _refused
    // The panel's text is rasterised once while the opening cover still hides everything, so the
    // first frame of the panel fading in does not rasterise all of it (GlyphPrimer). For that the
    // panel is in the scene, laid out and drawn at no opacity (so nothing of it shows), for the
    // frame before; the frame after primes it and lifts the cover.
    property bool _primed: false
    readonly property bool _priming: !_primed && !AppModel.isLoadingWorkspace && screen.firstBuilt && !_refused
                                     && !AppModel.isPrivacyLocked
    readonly property bool covered: AppModel.isPrivacyLocked || _opening
    // Which cover shows: a refusal wins over everything, the lock over the opening screen.
    readonly property string cover: _refused ? "vaultOpening"
                                             : AppModel.isPrivacyLocked ? "privacyLock" : _opening ? "vaultOpening" : ""
    readonly property int _fade: Units.fadeDuration
    // Set once the window's first frame is on the screen: the first screen is built after it.
    property bool _framed: false

    implicitWidth: 1080
    implicitHeight: 700

    AmbientCanvas {
        anchors.fill: parent
    }

    Item {
        id: panel
        objectName: "root.panel"
        anchors.fill: parent
        anchors.margins: Units.panelMargin
        opacity: root.covered ? 0 : 1
        enabled: !root.covered
        visible: opacity > 0 || root._priming
        Accessible.ignored: root.covered
        // The page keys that no control inside the panel took (the sidebar's entries take the
        // arrows, buttons Space, fields Home and End) move the screen area.
        Keys.onPressed: event => {
            if (event.modifiers & ~(Qt.ShiftModifier | Qt.KeypadModifier))
                return
            event.accepted = screenArea.scrollByKey(event.key, event.modifiers)
        }
        // Once the panel shows, the keyboard is in it (see _homeKeyboard()).
        onEnabledChanged: root._homeKeyboard()
        Behavior on opacity {
            NumberAnimation { duration: root._fade; easing.type: Easing.OutCubic }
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
                objectName: "root.sidebar"
                Layout.preferredWidth: Units.sidebarWidth
                Layout.fillHeight: true
                // The fill is the panel's (above), rounded at the corners.
                filled: false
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
                            windowShown: root._framed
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

    // The toast, bottom centre; it moves in from the bottom edge and fades. It lives in the
    // window's overlay above every sheet and its dim, and above the covers, so a message raised
    // by a sheet's action reads at full strength. It takes no input. When the sheet shown as it
    // comes reaches down to where it would stand (a tall sheet in a low window), it stands at the
    // top instead, over the dimmed menu bar above the sheet, and moves in from the top edge, so it
    // hides none of the sheet's rows and buttons.
    Item {
        id: toastLayer
        objectName: "root.toastLayer"
        parent: T.Overlay.overlay
        anchors.fill: parent
        z: 1000
        readonly property string message: AppModel.toast === null || AppModel.toast === undefined ? "" : AppModel.toast
        property string shown: ""
        // Where the toast stands, decided as each message comes (it does not move while it shows).
        property bool atTop: false
        readonly property real bottomGap: 34
        onMessageChanged: if (message !== "") {
            shown = message
            const slot = sheetHost.current
            const sheet = slot !== null ? slot.sheet : null
            atTop = sheet !== null && sheet.visible
                    && sheet.y + sheet.height > height - bottomGap - toast.implicitHeight - 8
        }

        ToastView {
            id: toast
            objectName: "root.toast"
            anchors.horizontalCenter: parent.horizontalCenter
            message: toastLayer.shown
            maximumWidth: Math.min(560, root.width - 80)
            readonly property bool showing: toastLayer.message !== ""
            // The place it stands at, and how far from it while it moves in or out.
            readonly property real place: toastLayer.atTop ? 4 : parent.height - toastLayer.bottomGap - height
            property real slide: showing ? 0 : toastLayer.atTop ? -height - 16 : toastLayer.bottomGap + 12 + height
            y: place + slide
            opacity: showing ? 1 : 0
            visible: opacity > 0
            Behavior on slide {
                NumberAnimation { duration: Units.toastDuration; easing.type: Easing.OutCubic }
            }
            Behavior on opacity {
                NumberAnimation { duration: Units.toastDuration; easing.type: Easing.OutCubic }
            }
        }
    }

    // Files dragged over the window: the overlay while they hover, and on drop each local file
    // goes, in order, to the import it belongs to. The window answers every drag and drop with
    // the copy action only, whatever the source proposes (a move would let a file manager delete
    // the original); nothing is taken while the workspace is locked.
    DropArea {
        id: dropTarget
        objectName: "root.dropTarget"
        anchors.fill: parent
        keys: ["text/uri-list"]
        // Each position is answered again: left alone, it would carry the source's proposal.
        onEntered: drag => answerDrag(drag)
        onPositionChanged: drag => answerDrag(drag)
        function answerDrag(drag) {
            if (!(drag.supportedActions & Qt.CopyAction) || !drag.hasUrls
                    || ImportRouter.localFiles(drag.urls).length === 0) {
                drag.accepted = false
                return
            }
            drag.accept(Qt.CopyAction)
        }
        onDropped: drop => {
            const files = ImportRouter.localFiles(drop.urls)
            if (AppModel.isPrivacyLocked || root._refused || files.length === 0
                    || !(drop.supportedActions & Qt.CopyAction)) {
                drop.accepted = false
                return
            }
            // Answered now, while the imports run: taken when one of the files is of a kind an
            // import takes. Each file's outcome comes as its toast.
            ImportRouter.importFiles(AppModel, files)
            if (ImportRouter.mayImportAny(files))
                drop.accept(Qt.CopyAction)
            else
                drop.accepted = false
        }
    }
    ImportDropOverlay {
        objectName: "root.dropOverlay"
        anchors.fill: parent
        opacity: dropTarget.containsDrag ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: Theme.reduceMotion ? 0 : 180; easing.type: Easing.OutCubic }
        }
    }

    // The covers, above everything else, each fading in and out.
    VaultOpeningScreen {
        // Takes the keyboard from whatever had it in the panel.
        onVisibleChanged: if (visible) forceActiveFocus()
        objectName: "cover.vaultOpening"
        anchors.fill: parent
        refusal: AppModel.vaultRefusal
        z: 100
        opacity: root.cover === "vaultOpening" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: root._fade; easing.type: Easing.OutCubic }
        }
    }
    // Made only where the workspace can be locked: most windows never need it.
    Loader {
        id: privacyCover
        anchors.fill: parent
        z: 100
        active: AppModel.privacyLockEnabled || AppModel.isPrivacyLocked
        sourceComponent: PrivacyLockScreen {
            // Takes the keyboard from whatever had it in the panel.
            onVisibleChanged: if (visible) forceActiveFocus()
            objectName: "cover.privacyLock"
            opacity: 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: Units.fadeDuration; easing.type: Easing.OutCubic }
            }
        }
    }
    Binding {
        target: privacyCover.item
        property: "opacity"
        value: root.cover === "privacyLock" ? 1 : 0
    }

    SheetHost {
        id: sheetHost
        objectName: "root.sheets"
        anchors.fill: parent
        deferredAction: quickActionRunner
    }

    // The window reads only what its first frame shows; once the workspace has shown, the other
    // sections' pages and the sheets are read in the background, one file after the other (each
    // finished one is a short step of the GUI thread), so that choosing one later does not wait
    // for its file. The components are kept: what they read stays read.
    property var _readAhead: []
    function _readNext(files: var) {
        while (files.length > 0) {
            const component = Qt.createComponent(files.shift(), Component.Asynchronous, root)
            _readAhead.push(component)
            if (component.status === Component.Loading) {
                component.statusChanged.connect(() => {
                    if (files.length > 0 && component.status !== Component.Loading)
                        Qt.callLater(root._readNext, files)
                })
                return
            }
        }
    }
    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            root._framed = true
            if (root._priming) {
                primer.start()
                return
            }
            if (root._opening)
                return
            enabled = false
            root._readNext(screen.pageFiles().concat(sheetHost.sheetFiles()))
        }
    }

    // The keyboard belongs in the panel while it shows: when nothing there, in a sheet, in a menu
    // or in the menu bar holds it (the cover that had it has gone, a sheet has closed), the screen
    // area takes it, so the page keys reach the page.
    function _homeKeyboard() {
        if (!panel.enabled)
            return
        const holders = [panel, T.Overlay.overlay, T.ApplicationWindow.menuBar]
        for (let at = root.Window.activeFocusItem; at; at = at.parent) {
            if (holders.indexOf(at) >= 0)
                return
        }
        screenArea.forceActiveFocus()
    }

    // Wherever the keyboard goes, whether it is still somewhere it belongs is checked once the
    // change is done. (A control the keyboard moves to comes into view whole: KeyboardFocus.)
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            homeLater.restart()
        }
    }

    // Primes in a turn of its own, not in the one of the frame that laid the panel out.
    Timer {
        id: primer
        interval: 0
        onTriggered: {
            GlyphPrimer.prime(panel)
            root._primed = true
        }
    }

    Timer {
        id: homeLater
        interval: 0
        onTriggered: root._homeKeyboard()
    }

    // The command palette's quick action, run a moment after the palette closed.
    DeferredAction {
        id: quickActionRunner
        objectName: "root.deferredAction"
    }

    // Leaving the application starts the automatic lock's wait; coming back before it ends
    // cancels it. Only a change between active and not active counts.
    property bool _applicationActive: true
    Component.onCompleted: {
        // Qt.application is the Qt Quick application object; qmllint 6.4 knows only its QtQml
        // base, which has no state.
        const application = Qt.application
        _applicationActive = application.state === Qt.ApplicationActive
    }
    Connections {
        target: Qt.application
        function onStateChanged(state) {
            const active = state === Qt.ApplicationActive
            if (active === root._applicationActive)
                return
            root._applicationActive = active
            if (active)
                AppModel.cancelScheduledPrivacyLock()
            else
                AppModel.schedulePrivacyLock()
        }
    }
}
