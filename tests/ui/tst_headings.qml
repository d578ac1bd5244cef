import QtQuick
import QtTest
import Orvu

TestCase {
    id: testCase
    name: "Headings"
    width: 900
    height: 500
    visible: true
    when: windowShown

    Component {
        id: headerComponent
        PageHeader { width: 700; kicker: "BIOMARKERS"; title: "Biomarkers"; description: "Values from reviewed sources." }
    }

    Component {
        id: emptyComponent
        EmptyState { width: 1200; title: "No reports yet"; detail: "Add a record."; buttonTitle: "Add health record" }
    }

    // The main action shows only when both a title and an action are given.
    function test_actionNeedsTitleAndAction_data() {
        return [
            { tag: "both", props: { actionTitle: "Add", action: function () {} }, shown: true },
            { tag: "title only", props: { actionTitle: "Add" }, shown: false },
            { tag: "action only", props: { action: function () {} }, shown: false },
            { tag: "neither", props: {}, shown: false },
        ]
    }

    function test_actionNeedsTitleAndAction(data) {
        const header = createTemporaryObject(headerComponent, testCase, data.props)
        const button = findChild(header, "pageHeader.action")
        compare(button.visible, data.shown)
        const title = findChild(header, "pageHeader.title")
        compare(title.mapToItem(header, 0, 0).x, 0)
        if (data.shown) {
            let called = 0
            header.action = function () { ++called }
            mouseClick(button)
            compare(called, 1)
        }
    }

    // A long description wraps in the column and the button stays at the bottom trailing edge.
    function test_longDescriptionWraps() {
        const header = createTemporaryObject(headerComponent, testCase, {
            actionTitle: "Export", action: function () {},
            description: "A long description of what this screen shows. ".repeat(12) })
        const description = findChild(header, "pageHeader.description")
        const button = findChild(header, "pageHeader.action")
        verify(description.lineCount > 1)
        waitForItemPolished(header)
        const bottom = button.mapToItem(header, 0, button.height).y
        fuzzyCompare(bottom, header.height, 1)
        fuzzyCompare(button.mapToItem(header, button.width, 0).x, header.width, 1)
    }

    // In a very wide card the explanation stays at most 520 wide and centred.
    function test_emptyStateKeepsItsMeasure() {
        const empty = createTemporaryObject(emptyComponent, testCase, { detail: "An explanation. ".repeat(30) })
        const detail = findChild(empty, "emptyState.detail")
        verify(detail.width <= 520)
        const centre = detail.mapToItem(empty, detail.width / 2, 0).x
        fuzzyCompare(centre, empty.width / 2, 1)
        verify(empty.height >= 230 + 40)
        let called = 0
        empty.action = function () { ++called }
        mouseClick(findChild(empty, "emptyState.action"))
        compare(called, 1)
    }
}
