pragma ComponentBehavior: Bound

import QtQuick
import QtTest
import Orvu

// A long list inside a scrolling page whose rows settle to their height a turn after they are
// made (as a row laid out by a delayed binding does) and again each time they are reused. Wherever
// the page is set, and however it got there, the rows it shows are made and cover the page's
// view without a gap, and the page's end shows the last row ending at the list's end.
TestCase {
    id: testCase
    name: "ViewportList"
    width: 900
    height: 760
    visible: true
    when: windowShown

    Component {
        id: pageComponent
        Flickable {
            id: page
            property alias list: list
            property int rows: 200
            // How the settled rows' heights go: "even", "three" (three heights in turn) or
            // "tallStart" (the first 20 rows tall, the rest short).
            property string heights: "even"
            function rowHeight(index: int): real {
                if (heights === "three")
                    return 40 + (index % 3) * 50
                if (heights === "tallStart")
                    return index < 20 ? 220 : 50
                return 60
            }
            width: 800
            height: 700
            clip: true
            contentWidth: width
            contentHeight: column.height
            Column {
                id: column
                width: page.width
                Rectangle {
                    width: parent.width
                    height: 240
                    color: "lightsteelblue"
                }
                ViewportList {
                    id: list
                    width: parent.width
                    height: implicitHeight
                    spacing: 12
                    model: page.rows
                    delegate: Rectangle {
                        id: row
                        required property int index
                        // Settles on the turn after it is made or reused; taller until then.
                        property bool settled: false
                        function settleLater() {
                            settled = false
                            settling.restart()
                        }
                        Timer {
                            id: settling
                            interval: 0
                            onTriggered: row.settled = true
                        }
                        objectName: visible ? "row." + index : ""
                        width: ListView.view.width
                        height: settled ? page.rowHeight(index) : 170
                        color: index % 2 ? "white" : "whitesmoke"
                        Component.onCompleted: settleLater()
                        ListView.onPooled: visible = false
                        ListView.onReused: {
                            visible = true
                            settleLater()
                        }
                    }
                }
            }
        }
    }

    // The made, visible rows, top to bottom.
    function shownRows(page) {
        const content = page.list.view.contentItem
        const found = []
        for (let i = 0; i < content.children.length; ++i) {
            const child = content.children[i]
            if (child.visible && String(child.objectName).startsWith("row."))
                found.push(child)
        }
        return found.sort((a, b) => a.index - b.index)
    }

    // Why the page's view is not covered by its rows in order, or "" when it is.
    function coverageFault(page) {
        const rows = shownRows(page).filter(row => {
            const top = row.mapToItem(page, 0, 0).y
            return top + row.height > 0 && top < page.height
        })
        const listTop = page.list.mapToItem(page, 0, 0).y
        const listBottom = listTop + page.list.height
        const viewTop = Math.max(0, listTop)
        const viewBottom = Math.min(page.height, listBottom)
        if (viewBottom <= viewTop)
            return ""
        if (rows.length === 0)
            return "no row covers the view at contentY " + page.contentY
        let reached = viewTop
        for (let i = 0; i < rows.length; ++i) {
            const top = rows[i].mapToItem(page, 0, 0).y
            if (i > 0 && rows[i].index !== rows[i - 1].index + 1)
                return "row " + rows[i].index + " follows row " + rows[i - 1].index
            if (top > reached + page.list.spacing + 0.5)
                return "a gap above row " + rows[i].index + " at contentY " + page.contentY
            reached = top + rows[i].height
        }
        if (reached < viewBottom - page.list.spacing - 0.5)
            return "a gap below row " + rows[rows.length - 1].index + " at contentY " + page.contentY
        return ""
    }

    function toEnd(page) {
        page.contentY = Math.max(0, page.contentHeight - page.height)
    }

    // Why the page's end does not show the last row ending at the page's bottom, or "".
    function endFault(page) {
        const last = findChild(page.list.view.contentItem, "row." + (page.rows - 1))
        if (last === null)
            return "the last row is not made at contentY " + page.contentY + " of " + page.contentHeight
        const bottom = last.mapToItem(page, 0, 0).y + last.height
        if (Math.abs(bottom - page.height) >= 0.5)
            return "the last row ends at " + bottom + " in a view of " + page.height
        return coverageFault(page)
    }

    // Waits up to three seconds for `fault` to find nothing, calling `step` before each look.
    function settle(fault, step, what) {
        let found = fault()
        for (let waited = 0; found !== "" && waited < 3000; waited += 50) {
            wait(50)
            step()
            found = fault()
        }
        verify(found === "", what + ": " + found)
    }

    function test_jumpsSettle_data() {
        return [
            { tag: "even rows", heights: "even" },
            { tag: "rows of three heights", heights: "three" },
            { tag: "tall rows at the start", heights: "tallStart" },
        ]
    }

    // The page jumps to its end, back by a few views and to its end again, as the End key, a
    // scroll bar or a keyboard walk moves it; after each jump the shown rows settle in place.
    function test_jumpsSettle(data) {
        const page = createTemporaryObject(pageComponent, testCase, { heights: data.heights })
        verify(page)
        waitForRendering(page)
        const steps = [1500, 3200, 700, 5000, 200]
        for (let round = 0; round <= steps.length; ++round) {
            toEnd(page)
            settle(() => endFault(page), () => toEnd(page), "round " + round + ", at the end")
            if (round === steps.length)
                break
            page.contentY -= steps[round]
            settle(() => coverageFault(page), () => {}, "round " + round + ", " + steps[round] + " back")
        }
        page.contentY = 0
        settle(() => coverageFault(page) || (findChild(page.list.view.contentItem, "row.0") ? "" : "no first row"),
               () => {}, "at the top")
        compare(page.list.height, page.list.view.contentHeight)
    }
}
