pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// Every marker of the shown analysis in one source-linked table: name and interpreted flag,
// result, the laboratory's reference and flag, the provider's explanation, the page, the
// confidence, and an Edit button that opens the correction sheet for that marker. The rows are
// wider than most windows: the table scrolls sideways under its first column, which stays put so
// every row keeps its marker's name in sight; a vertical wheel turn over it scrolls the page.
GlassCard {
    id: root

    // The page's report and analysis.
    property ReportDetail detail: null
    readonly property int markerCount: detail ? detail.markers.count : 0
    // The widths of the eight columns; with the gaps and the padding a row is 1167 wide.
    readonly property var columnWidths: [170, 120, 155, 95, 320, 70, 55, 58]
    readonly property real rowWidth: 1167

    // Asks the sheet host for the correction sheet of a row's marker.
    function edit(markerKey: string) {
        if (!detail || !detail.exists || detail.analysisProvider === null)
            return
        AppModel.markerCorrection = { reportID: detail.id, provider: detail.analysisProvider, markerKey: markerKey }
    }

    // Whether the rows are wider than the card, so the table scrolls sideways.
    readonly property bool overflows: markerCount > 0 && rowWidth > tableArea.width + 0.5

    // The page's vertical scroll area (the nearest ancestor that scrolls vertically), and the
    // stretch of the table area it shows, in the area's coordinates. Every `y` up the chain (the
    // scroll area's content item's too) is read, so these follow the page's scrolling. Without a
    // scroll area the window is the view.
    readonly property Flickable scrollArea: {
        for (let at = root.parent; at; at = at.parent) {
            if (at instanceof Flickable && at.flickableDirection !== Flickable.HorizontalFlick)
                return at
        }
        return null
    }
    readonly property real viewTop: {
        const stop = scrollArea
        let offset = 0
        for (let at = tableArea; at && at !== stop; at = at.parent)
            offset += at.y
        return -offset
    }
    readonly property real viewBottom: viewTop + (scrollArea ? scrollArea.height : (root.Window.window ? root.Window.height : 0))

    // The shadow along an edge with more columns beyond it: darker on dark cards, where it only
    // deepens the ground under the light text.
    readonly property color edgeShadow: Qt.rgba(0, 0, 0, Theme.dark ? 0.3 : 0.07)

    // What the card looks like behind the rows, for the scroll bar's ground: the card's fill over
    // the panel's over the window's.
    readonly property color cardGround: Qt.tint(Qt.tint(ViewRules.ambientColours(Theme.skin, Theme.schemeDark)[1],
                                                        Theme.ultraThinMaterial), Theme.cardFill)

    // How far the table is scrolled sideways: the frozen first column moves along by as much.
    readonly property real frozenShift: overflows ? Math.max(0, Math.min(scroller.contentX,
                                                                          scroller.contentWidth - scroller.width))
                                                  : 0
    // What the frozen column covers at the rows' leading edge: the padding, the column and half
    // the gap after it (the rows are centred in the table's width).
    readonly property real frozenWidth: Math.round((table.width - rowWidth) / 2) + 20 + columnWidths[0] + 6
    // How wide the edge shadows are, and the room kept beside a control brought into view
    // sideways. They lie in room of their own, never over a text: along the trailing edge a strip
    // the table does not reach while it scrolls, and beside the frozen column the cells passing
    // beneath are cut that much further (growing with the first points of scrolling).
    readonly property int fadeWidth: 12
    readonly property real leadingShadow: Math.min(frozenShift, fadeWidth)

    // Brings `item`, a control inside the rows, clear of the frozen column and the trailing edge.
    function revealSideways(item: Item) {
        const left = item.mapToItem(scroller.contentItem, 0, 0).x
        const right = left + item.width
        const maxX = Math.max(0, scroller.contentWidth - scroller.width)
        if (left < scroller.contentX + frozenWidth + fadeWidth && left >= frozenWidth)
            scroller.contentX = Math.max(0, left - frozenWidth - fadeWidth)
        else if (right > scroller.contentX + scroller.width - fadeWidth)
            scroller.contentX = Math.min(maxX, right - scroller.width + fadeWidth)
    }

    // Scrolls the page so that `item`, a control inside the rows, is not under the scroll bar
    // where the bar lies over the rows along the bottom of the page's view.
    function revealAboveBar(item: Item) {
        if (!scrollArea || !item || !horizontalBar.visible || horizontalBar.y >= scroller.height)
            return
        const barTop = horizontalBar.mapToItem(scrollArea, 0, 0).y
        const top = item.mapToItem(scrollArea, 0, 0).y
        const bottom = top + item.height
        if (bottom <= barTop - 4 || top >= scrollArea.height)
            return
        const maxY = Math.max(scrollArea.originY, scrollArea.originY + scrollArea.contentHeight - scrollArea.height)
        scrollArea.contentY = Math.min(maxY, scrollArea.contentY + bottom - barTop + 12)
    }

    // A control of the rows that takes the keyboard focus (Tab) comes into view sideways; the
    // rows' list brings it into view vertically.
    Connections {
        target: root.Window.window
        enabled: root.overflows
        function onActiveFocusItemChanged() {
            const focused = root.Window.activeFocusItem
            for (let at = focused; at; at = at.parent) {
                if (at === scroller.contentItem) {
                    root.revealSideways(focused)
                    // Once the rows' list has brought it into the page's view.
                    Qt.callLater(root.revealAboveBar, focused)
                    return
                }
            }
        }
    }

    // Moves the table sideways by a wheel event's turn: its sideways part, or with Shift its
    // vertical one.
    function scrollSideways(event: WheelEvent) {
        const pixels = event.pixelDelta.x !== 0 ? event.pixelDelta.x
                     : event.pixelDelta.y !== 0 && (event.modifiers & Qt.ShiftModifier) ? event.pixelDelta.y : 0
        const angle = event.angleDelta.x !== 0 ? event.angleDelta.x
                    : (event.modifiers & Qt.ShiftModifier) ? event.angleDelta.y : 0
        const step = pixels !== 0 ? pixels : angle / 120 * 60
        scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width, scroller.contentX - step))
    }

    objectName: "markerTable"
    padding: 0

    ColumnLayout {
        spacing: 0

        SectionLabel {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 20
            Layout.bottomMargin: 16
            title: "Extracted medical data"
            detail: "SOURCE-LINKED TABLE"
        }

        // The table and its sideways scroll bar. The bar stays in sight while any row of the
        // table does: below the last row when that shows, else along the bottom of the page's
        // view, over the rows.
        Item {
            id: tableArea
            objectName: "markerTable.area"
            Layout.fillWidth: true
            implicitHeight: scroller.height + (root.overflows ? horizontalBar.height : 0)
            visible: root.markerCount > 0

            Flickable {
                id: scroller
                objectName: "markerTable.scroller"
                width: parent.width - (root.overflows ? root.fadeWidth : 0)
                height: table.height
                clip: true
                contentWidth: table.width
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                // The page scrolls vertically; only sideways movement belongs to the table.
                interactive: root.overflows

                Column {
                    id: table
                    width: Math.max(scroller.width, root.rowWidth)

                    MarkerTableHeader {
                        id: header
                        anchors.horizontalCenter: parent.horizontalCenter
                        columnWidths: root.columnWidths
                        frozenShift: root.frozenShift
                        edgeRoom: root.leadingShadow
                    }

                    // Rows are made as they come into the page's view and reused as it scrolls.
                    ViewportList {
                        objectName: "markerTable.rows"
                        width: parent.width
                        height: implicitHeight
                        model: root.detail ? root.detail.markers : null

                        delegate: MarkerTableRow {
                            id: row
                            required property int index
                            required property var model
                            x: Math.round((ListView.view.width - row.width) / 2)
                            columnWidths: root.columnWidths
                            frozenShift: root.frozenShift
                            edgeRoom: root.leadingShadow
                            name: row.visible && row.index >= 0 ? "markerTable.row" + (row.index + 1) : ""
                            markerName: model.name
                            interpretedFlag: model.interpretedFlag
                            resultWithUnit: model.resultWithUnit
                            referenceText: model.referenceText
                            laboratoryFlag: model.laboratoryFlag
                            explanation: model.explanation
                            sourcePage: model.sourcePage
                            confidence: model.confidence
                            onEdit: root.edit(model.key)
                            // Hidden and nameless once its row is gone or while it waits in the list's pool.
                            ListView.onPooled: row.visible = false
                            ListView.onReused: row.visible = true
                        }
                    }
                }

                // Sideways wheel turns (a touchpad's, a tilted wheel's) and Shift with the wheel
                // move the table; a plain turn goes on to the page.
                WheelHandler {
                    objectName: "markerTable.sidewaysWheel"
                    target: null
                    enabled: root.overflows
                    acceptedModifiers: Qt.ShiftModifier
                    onWheel: event => root.scrollSideways(event)
                }
                WheelHandler {
                    target: null
                    enabled: root.overflows
                    orientation: Qt.Horizontal
                    acceptedModifiers: Qt.NoModifier
                    onWheel: event => root.scrollSideways(event)
                }
            }

            // The headings' band goes on across the trailing strip the table leaves free.
            Rectangle {
                x: scroller.width
                width: parent.width - scroller.width
                height: header.height
                visible: root.overflows
                color: header.color
            }

            // The edges with more columns beyond them: a hairline and a faint shadow. On the
            // leading side they follow the frozen column (columns have passed beneath it), on the
            // trailing side the card's edge.
            Item {
                objectName: "markerTable.fadeLeading"
                x: root.frozenWidth - 1
                width: root.leadingShadow + 1
                height: scroller.height
                visible: root.overflows && scroller.contentX > 1
                Rectangle {
                    width: 1
                    height: parent.height
                    color: ViewRules.withAlpha(Theme.primaryText, 0.1)
                }
                Rectangle {
                    x: 1
                    width: root.leadingShadow
                    height: parent.height
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: root.edgeShadow }
                        GradientStop { position: 1; color: ViewRules.withAlpha(root.edgeShadow, 0) }
                    }
                }
            }
            Rectangle {
                objectName: "markerTable.fadeTrailing"
                x: parent.width - width
                width: root.fadeWidth
                height: scroller.height
                visible: root.overflows && scroller.contentX < scroller.contentWidth - scroller.width - 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: ViewRules.withAlpha(root.edgeShadow, 0) }
                    GradientStop { position: 1; color: root.edgeShadow }
                }
            }

            T.ScrollBar {
                id: horizontalBar
                objectName: "markerTable.scrollBar"
                orientation: Qt.Horizontal
                x: 0
                width: parent.width
                // Below the rows, or along the bottom of the page's view when that cuts the table.
                y: Math.max(header.height, Math.min(scroller.height, root.viewBottom - height))
                z: 1
                visible: root.overflows && root.viewBottom - height >= header.height && root.viewTop < scroller.height
                policy: T.ScrollBar.AlwaysOn
                size: scroller.visibleArea.widthRatio
                position: scroller.visibleArea.xPosition
                onPositionChanged: if (pressed) scroller.contentX = position * scroller.contentWidth
                padding: 3
                leftPadding: 20
                rightPadding: 20
                implicitHeight: 14
                background: Rectangle {
                    // Over the rows it needs a ground of its own.
                    color: root.cardGround
                    visible: horizontalBar.y < scroller.height
                }
                contentItem: Rectangle {
                    implicitHeight: 8
                    radius: 4
                    color: ViewRules.withAlpha(Theme.primaryText, horizontalBar.pressed ? 0.5
                                                                  : horizontalBar.hovered ? 0.4 : 0.3)
                }
            }
        }

        KitText {
            objectName: "markerTable.empty"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 24
            visible: root.markerCount === 0
            text: "No laboratory values could be extracted confidently from this report."
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
