import QtQuick
import Orvu

// A list inside the page's scroll area that makes only the rows in or near the page's view and
// reuses them as the page scrolls, so a long list costs what the window shows rather than what
// it holds. The item is as tall as all its rows (rows not made yet are estimated from the made
// ones); inside it, a ListView covers just the stretch of the list the page shows and follows
// the page's scrolling. Without a scrolling ancestor the window is the view. A control inside a
// row that takes the keyboard focus comes into view as the page scrolls to it (KeyboardFocus),
// and the made rows are kept in index order, so Tab walks on through the rows in turn, also into
// rows that were not made yet.
Item {
    id: root

    property alias model: list.model
    property alias delegate: list.delegate
    property alias spacing: list.spacing
    readonly property alias count: list.count
    // The ListView itself (itemAtIndex, positionViewAtIndex).
    readonly property alias view: list
    // How far above and below the view rows are made ahead of time, in points.
    property int overscan: 480
    // Whether the rows of the first view are made over the frames after the list's first instead
    // of in its first turn (its first row excepted), so that a page of heavy rows opens without
    // holding up the window. The list covers only its first row until the rows it shows are made.
    property bool firstPageOverFrames: false

    // Set while the first view's rows are still being made over the following frames.
    property bool _fillingFirstPage: firstPageOverFrames

    // The nearest ancestor that scrolls vertically, or null.
    readonly property Flickable scrollArea: {
        for (let at = root.parent; at; at = at.parent) {
            if (at instanceof Flickable && at.flickableDirection !== Flickable.HorizontalFlick)
                return at
        }
        return null
    }
    // The top of the view in this item's coordinates. Every `y` up the chain (the scroll area's
    // content item's too) is read here, so the binding follows scrolling and layout changes above.
    readonly property real viewTop: {
        const stop = root.scrollArea
        let offset = 0
        for (let at = root; at && at !== stop; at = at.parent)
            offset += at.y
        return -offset
    }
    readonly property real viewHeight: scrollArea ? scrollArea.height : (root.Window.window ? root.Window.height : 0)
    // The stretch of the list the view shows.
    readonly property real shownTop: Math.max(0, viewTop)
    readonly property real shownBottom: Math.max(shownTop, height > 0 ? Math.min(height, viewTop + viewHeight)
                                                                     : viewTop + viewHeight)

    // The row made for `index`, or null while it is not made (out of the view's reach).
    function itemAt(index: int): Item {
        return list.itemAtIndex(index)
    }

    implicitHeight: list.contentHeight

    property bool _placing: false
    function _place() {
        if (_placing)
            return
        _placing = true
        for (let round = 0; round < 4 && list.contentY !== list.originY + shownTop; ++round)
            list.contentY = list.originY + shownTop
        _placing = false
        Qt.callLater(_refind)
    }

    // The ListView estimates where rows it has not made stand from the ones it has. When rows
    // change height after they are made, a long jump can land where it estimates no row at all;
    // it then makes none, and stays empty wherever it is placed. Placed again from the row the
    // view should show, it makes the rows there.
    // (Once while the view stays empty at one place: a row still being made there is waited for.)
    property real _refoundAt: NaN
    function _refind() {
        if (_placing || _fillingFirstPage || list.count === 0 || list.height <= list.spacing + 1 || _refoundAt === shownTop)
            return
        const top = list.contentY
        const bottom = list.contentY + list.height - 1
        if (list.indexAt(1, top) !== -1 || list.indexAt(1, (top + bottom) / 2) !== -1 || list.indexAt(1, bottom) !== -1) {
            _refoundAt = NaN
            return
        }
        _refoundAt = shownTop
        const index = Math.max(0, Math.min(list.count - 1, Math.floor(list.count * shownTop / Math.max(1, height))))
        list.positionViewAtIndex(index, ListView.Beginning)
        _place()
    }
    onShownTopChanged: _place()
    Component.onCompleted: _place()

    ListView {
        id: list

        width: root.width
        y: root.shownTop
        // While the first view fills in, the list covers one point: rows below it are in its
        // buffer, which a ListView makes over the following frames, and the buffer covers the view.
        height: root._fillingFirstPage ? Math.min(1, root.shownBottom - root.shownTop)
                                       : root.shownBottom - root.shownTop
        interactive: false
        // No current row: a ListView keeps its current row made wherever it is.
        currentIndex: -1
        reuseItems: true
        cacheBuffer: root._fillingFirstPage ? Math.ceil(root.viewHeight) + root.overscan : root.overscan

        // The list's own top moves as rows of estimated height are made above the view; the view
        // stays on the page's stretch. Placed by hand, not bound: placing it makes rows, which can
        // move the top again (a few rounds settle it).
        onOriginYChanged: root._place()
        onContentYChanged: tabOrder.restart()
        // The list holds its view within its content as it measures rows and changes height: a
        // view placed at the list's end before the last rows were measured is placed again.
        onContentHeightChanged: root._place()
        onHeightChanged: root._place()
        onCountChanged: tabOrder.restart()
    }

    // Ends the first view's filling in once its rows are made (the last row, or a row at the view's
    // bottom), or after a second at most; rows still missing then are made at once.
    Timer {
        id: firstPage
        property int checks: 0
        interval: 16
        repeat: true
        running: root._fillingFirstPage
        onTriggered: {
            const bottom = list.originY + root.shownBottom - 1
            const made = list.count === 0 || list.itemAtIndex(list.count - 1) !== null
                         || list.indexAt(1, bottom) !== -1 || list.indexAt(1, bottom - list.spacing - 1) !== -1
            if (made || ++checks >= 60)
                root._fillingFirstPage = false
        }
    }

    // Puts the rows back in index order once the list has made and placed them.
    Timer {
        id: tabOrder
        interval: 0
        onTriggered: TabOrder.followIndexOrder(list)
    }

    Connections {
        target: list.contentItem
        function onChildrenChanged() { tabOrder.restart() }
    }
}
