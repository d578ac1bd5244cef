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
        id: sectionComponent
        SectionLabel { title: "Questions for your clinician"; detail: "APPOINTMENT PREPARATION \u00b7 NOT A DIAGNOSIS" }
    }

    // Bullets of a list in a column, as the summary and provenance panels stack them.
    Component {
        id: bulletsComponent
        Column {
            property alias first: first
            property alias second: second
            property alias third: third
            width: 320
            spacing: 10
            SummaryBullet { id: first; width: parent.width; blue: true; text: "Short line." }
            SummaryBullet {
                id: second
                width: parent.width
                text: "A longer explanation that wraps over several lines at this width, so the next bullet "
                      + "must start below its last line and not on top of it."
            }
            SummaryBullet { id: third; width: parent.width; text: "Last line." }
        }
    }

    Component {
        id: pickerComponent
        MenuPicker {
            width: 160
            label: "Biomarker"
            model: [{ title: "Glucose" }, { title: "Low-density lipoprotein cholesterol (calculated, fasting)" }]
            currentIndex: 1
        }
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

    // Title and note side by side while both fit whole; in a narrow card the note moves under
    // the title, and neither is cut short.
    function test_sectionLabelStacksWhenNarrow_data() {
        return [
            { tag: "wide", width: 700, stacked: false },
            { tag: "narrow", width: 380, stacked: true },
        ]
    }
    function test_sectionLabelStacksWhenNarrow(data) {
        const label = createTemporaryObject(sectionComponent, testCase, { width: data.width })
        waitForRendering(label)
        const title = findChild(label, "sectionLabel.title")
        const detail = findChild(label, "sectionLabel.detail")
        tryVerify(() => !title.truncated)
        compare(detail.lineCount, 1)
        if (data.stacked) {
            verify(detail.y >= title.y + title.height)
            compare(detail.x, title.x)
        } else {
            compare(detail.y < title.y + title.height, true)
            compare(Math.round(detail.x + detail.width), Math.round(label.width))
        }
    }

    // Each bullet is exactly as tall as its wrapped text, so the next starts right after it, also
    // after the width changes.
    function test_bulletsStackWithoutGapsOrOverlap() {
        const column = createTemporaryObject(bulletsComponent, testCase)
        waitForRendering(column)
        const check = () => {
            const text = findChild(column.second, "summaryBullet.text")
            verify(text.lineCount > 1)
            compare(column.second.height, text.height)
            compare(column.second.y, column.first.y + column.first.height + 10)
            compare(column.third.y, column.second.y + column.second.height + 10)
            compare(column.height, column.third.y + column.third.height)
        }
        check()
        const before = column.second.height
        column.width = 220
        waitForRendering(column)
        verify(column.second.height > before)
        check()
    }

    // The closed field shortens a long entry; the open list is wide enough to show it whole.
    function test_pickerListShowsLongEntriesWhole() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        verify(findChild(picker, "menuPicker.value").truncated)
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        const entry = findChild(picker.popup.contentItem, "menuPicker.entry.1")
        verify(entry)
        tryVerify(() => entry.width > picker.width)
        const label = entry.contentItem.children[1]
        verify(!label.truncated)
        picker.popup.close()
    }
}
