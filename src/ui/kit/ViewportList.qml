import QtQuick
import Orvu

// A list inside the page's scroll area that makes only the rows in or near the page's view and
// reuses them as the page scrolls, so a long list costs what the window shows rather than what
// it holds. The item is as tall as all its rows (rows not made yet are estimated from the made
// ones); inside it, a ListView covers just the stretch of the list the page shows and follows
// the page's scrolling. Without a scrolling ancestor the window is the view. A control out of
// view inside a row that takes the keyboard focus is scrolled into view, and the made rows are kept in index
// order, so Tab walks on through the rows in turn, also into rows that were not made yet.
Item {
    id: root

    property alias model: list.model
    property alias delegate: list.delegate
    property alias spacing: list.spacing
    readonly property alias count: list.count
    // The ListView itself (itemAtIndex, positionViewAtIndex).
    readonly property alias view: list
    // How far above and below the view rows are made ahead of time, in points.
    property alias overscan: list.cacheBuffer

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

    // Brings `item`, a control inside one of the rows, into the scroll area's view when none of
    // it shows (a control the pointer pressed shows, and stays where it is).
    function reveal(item: Item) {
        if (!scrollArea || !item)
            return
        const top = item.mapToItem(scrollArea.contentItem, 0, 0).y
        const bottom = top + item.height
        const maxY = Math.max(scrollArea.originY, scrollArea.originY + scrollArea.contentHeight - scrollArea.height)
        if (bottom <= scrollArea.contentY)
            scrollArea.contentY = Math.max(scrollArea.originY, top - 12)
        else if (top >= scrollArea.contentY + scrollArea.height)
            scrollArea.contentY = Math.min(maxY, bottom - scrollArea.height + 12)
    }

    implicitHeight: list.contentHeight

    ListView {
        id: list

        width: root.width
        y: root.shownTop
        height: root.shownBottom - root.shownTop
        contentY: originY + root.shownTop
        interactive: false
        // No current row: a ListView keeps its current row made wherever it is.
        currentIndex: -1
        reuseItems: true
        cacheBuffer: 480

        onContentYChanged: tabOrder.restart()
        onCountChanged: tabOrder.restart()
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

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const focused = root.Window.activeFocusItem
            for (let at = focused; at; at = at.parent) {
                if (at === list.contentItem) {
                    root.reveal(focused)
                    return
                }
            }
        }
    }
}
