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
    readonly property bool _opening: AppModel.isLoadingWorkspace || !_firstBuilt || !_primed || !chromeMade
                                     || _refused
    // Whether what the window shows around this view (its menu bar) is made: the opening cover
    // stays until it is.
    property bool chromeMade: true
    // Whether the panel's content and its first screen are built.
    readonly property bool _firstBuilt: _workspace !== null && _workspace.firstBuilt
    // The panel's content (a WorkspacePanel) once it is made, or null. Not held by its type:
    // naming the type here would have the panel's files, and every file they name, read before
    // the first frame.
    readonly property var _workspace: panelContent.item
    // The panel's text is rasterised once while the opening cover still hides everything, so the
    // first frame of the cover fading out over the panel does not rasterise all of it
    // (GlyphPrimer). For that the panel is in the scene, laid out and drawn at no opacity (so
    // nothing of it shows), for the frame before; the turns after prime it and lift the cover.
    property bool _primed: false
    readonly property bool _priming: !_primed && !AppModel.isLoadingWorkspace && _firstBuilt && !_refused
                                     && !AppModel.isPrivacyLocked
    readonly property bool covered: AppModel.isPrivacyLocked || _opening
    // Which cover shows: a refusal wins over everything, the lock over the opening screen.
    readonly property string cover: _refused ? "vaultOpening"
                                             : AppModel.isPrivacyLocked ? "privacyLock" : _opening ? "vaultOpening" : ""
    readonly property int _fade: Units.fadeDuration
    // Set once the window's first frame is on the screen: the first screen is built after it, and
    // so is whatever the window around this view makes after its first frame.
    readonly property bool framed: _framed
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
            event.accepted = root._workspace !== null && root._workspace.scrollByKey(event.key, event.modifiers)
        }
        // Once the panel shows, the keyboard is in it (see _returnKeyboard()); looked at once the
        // panel's other bindings (its visibility) have followed.
        onEnabledChanged: if (enabled) returnLater.restart()
        // The panel fades out as a cover comes. As a cover goes, the panel is whole at once beneath
        // it: both covers are opaque, so the cover fading out over it shows the same cross-fade,
        // and each frame of that fade draws the panel at full strength, which the software scene
        // graph draws for far less than a panel at part strength (where every text, fill and edge
        // is blended).
        Behavior on opacity {
            id: panelFade
            enabled: panelFade.targetValue < 1
            NumberAnimation { duration: root._fade; easing.type: Easing.OutCubic }
        }

        // The panel's content is made after the window's first frame, over turns of the event
        // loop (its files are read off this thread), while the opening cover still hides it: the
        // first frame shows the cover alone and does not wait for it.
        Loader {
            id: panelContent
            objectName: "root.panelContent"
            anchors.fill: parent
            active: root._framed
            asynchronous: true
            source: Qt.resolvedUrl("WorkspacePanel.qml")
            onLoaded: item.windowShown = Qt.binding(() => root._framed)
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
    // the original); nothing is taken while the workspace is locked, nor into a later version's
    // library, which says so as the files come over the window rather than after the drop.
    DropArea {
        id: dropTarget
        objectName: "root.dropTarget"
        anchors.fill: parent
        keys: ["text/uri-list"]
        // Each position is answered again: left alone, it would carry the source's proposal.
        onEntered: drag => {
            if (AppModel.isLibraryReadOnly && !AppModel.isPrivacyLocked && root.carriesFiles(drag))
                AppModel.refuseWhileReadOnly()
            answerDrag(drag)
        }
        onPositionChanged: drag => answerDrag(drag)
        function answerDrag(drag) {
            if (AppModel.isLibraryReadOnly || !root.carriesFiles(drag)) {
                drag.accepted = false
                return
            }
            drag.accept(Qt.CopyAction)
        }
        onDropped: drop => {
            const files = ImportRouter.localFiles(drop.urls)
            if (AppModel.isPrivacyLocked || AppModel.isLibraryReadOnly || root._refused || files.length === 0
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
        onVisibleChanged: if (visible) root._coverTakesKeyboard(this)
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
            // Takes the keyboard from whatever had it in the panel, onto "Unlock Orvu".
            onVisibleChanged: if (visible) root._coverTakesKeyboard(this)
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
    // Lifted, the lock fades out without its controls: nothing on it takes the keyboard back from
    // the panel (the password prompt closing, say).
    Binding {
        target: privacyCover.item
        property: "enabled"
        value: root.cover === "privacyLock"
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

    // Whether a drag offers local files that the window may copy.
    function carriesFiles(drag: var): bool {
        return (drag.supportedActions & Qt.CopyAction) !== 0 && drag.hasUrls
               && ImportRouter.localFiles(drag.urls).length > 0
    }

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
            if (!root._framed)
                applicationStateReader.start()
            root._framed = true
            if (root._priming) {
                // Once: frames go on coming while it waits its turn.
                if (!primer.running && !uncover.running)
                    primer.start()
                return
            }
            if (root._opening)
                return
            enabled = false
            root._readNext(root._workspace.pageFiles().concat(sheetHost.sheetFiles()))
        }
    }

    // The control in the panel that held the keyboard when a cover came, and the reason it had
    // it: it has the keyboard again when the cover goes (after an unlock), if it still shows.
    property Item _heldBeforeCover: null
    property bool _heldRecorded: false
    property int _heldReason: Qt.OtherFocusReason
    // The item in the panel that held the keyboard last (the panel lets it go as a cover comes).
    property Item _lastInPanel: null
    function _noteKeyboard() {
        const holder = root.Window.activeFocusItem
        for (let at = holder; at; at = at.parent) {
            if (at === panel) {
                root._lastInPanel = holder
                return
            }
        }
    }
    function _coverTakesKeyboard(cover: Item) {
        const holder = root._lastInPanel
        if (holder !== null && holder.activeFocusOnTab && !root._heldRecorded) {
            root._heldBeforeCover = holder
            root._heldRecorded = true
            const reason = (holder as T.Control)?.focusReason
            root._heldReason = reason === undefined ? Qt.OtherFocusReason : reason
        }
        if (cover.takeKeyboard !== undefined)
            cover.takeKeyboard()
        else
            cover.forceActiveFocus()
    }
    // The panel shows again after a cover: the control that held the keyboard before it, if it
    // still shows (with a ring while the keyboard is in use); a control that shows it when that
    // one is gone; else the keyboard's usual home.
    function _returnKeyboard() {
        const held = root._heldBeforeCover
        const recorded = root._heldRecorded
        root._heldBeforeCover = null
        root._heldRecorded = false
        if (held !== null && held.visible && held.enabled) {
            held.forceActiveFocus(KeyboardFocus.keyboardInUse ? Qt.TabFocusReason : root._heldReason)
            return
        }
        if (recorded)
            root._keyboardToControl()
        else
            root._homeKeyboard()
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
        if (root._workspace !== null)
            root._workspace.takeKeyboard()
    }

    // A sheet, question or menu closed and the control that opened it no longer shows (its action
    // left the page, or removed the row): the keyboard goes to a control that shows it, the
    // selected section's entry, when the person is using the keyboard; else to the page.
    Connections {
        target: KeyboardFocus
        function onOpenerGone(window: QtObject) {
            if (window === root.Window.window)
                root._keyboardToControl()
        }
    }
    function _keyboardToControl() {
        if (!panel.enabled || root._workspace === null)
            return
        // A control of the panel that shows has it already (given back after an unlock, say).
        const holder = root.Window.activeFocusItem
        if (holder !== null && holder.activeFocusOnTab && holder.visible && root._lastInPanel === holder)
            return
        if (KeyboardFocus.keyboardInUse)
            root._workspace.takeKeyboardAtControl(Qt.TabFocusReason)
        else
            root._workspace.takeKeyboard()
    }

    // Wherever the keyboard goes, whether it is still somewhere it belongs is checked once the
    // change is done. (A control the keyboard moves to comes into view whole: KeyboardFocus.)
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root._noteKeyboard()
            homeLater.restart()
        }
    }

    // Priming and lifting the cover are each a turn of their own, apart from the frame that laid
    // the panel out and from each other: the cover's progress keeps frames coming, and a timer of
    // no interval runs in the same pass of the event loop as whatever came before it, which the
    // window then spends without a break. One millisecond lets the loop come round in between.
    Timer {
        id: primer
        interval: 1
        onTriggered: {
            GlyphPrimer.prime(panel)
            uncover.start()
        }
    }
    Timer {
        id: uncover
        interval: 1
        onTriggered: root._primed = true
    }

    Timer {
        id: homeLater
        interval: 0
        onTriggered: root._homeKeyboard()
    }
    Timer {
        id: returnLater
        interval: 0
        onTriggered: root._returnKeyboard()
    }

    // The command palette's quick action, run a moment after the palette closed.
    DeferredAction {
        id: quickActionRunner
        objectName: "root.deferredAction"
    }

    // Leaving the application starts the automatic lock's wait; coming back before it ends
    // cancels it. Only a change between active and not active counts. Where it starts from is read
    // in a turn of its own once the window's first frame is up: the first look-up of one of Qt's
    // enumerations in interpreted code makes their whole table, a few milliseconds of work that
    // would otherwise hold the first frame back.
    property bool _applicationActive: true
    Timer {
        id: applicationStateReader
        interval: 1
        onTriggered: {
            // Qt.application is the Qt Quick application object; qmllint 6.4 knows only its QtQml
            // base, which has no state.
            const application = Qt.application
            root._applicationActive = application.state === Qt.ApplicationActive
        }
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
