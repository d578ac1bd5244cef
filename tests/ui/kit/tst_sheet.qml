import QtQuick
import QtTest
import Orvu

TestCase {
    id: testCase
    name: "Sheet"
    width: 900
    height: 700
    visible: true
    when: windowShown

    Component {
        id: sheetComponent
        Sheet {
            id: sheet
            sheetWidth: 520
            property alias header: header
            property alias field: field
            Column {
                spacing: 12
                SheetHeader { id: header; width: parent.width; kicker: "MARKER"; title: "Correct a marker"; dismiss: function () { sheet.close() } }
                TextInput { id: field; objectName: "sheet.field"; width: parent.width; height: 24 }
            }
        }
    }

    Component {
        id: growingComponent
        Sheet {
            property alias block: block
            sheetWidth: 520
            Item {
                id: block
                implicitHeight: 200
            }
        }
    }

    // Centred while it fits; never closer than the margin to the window's top; and with a
    // placement height, its top stays put while its content grows and shrinks.
    function test_placement_data() {
        return [
            { tag: "centred", placement: 0, heights: [200], tops: [(700 - 256) / 2] },
            { tag: "taller than the window", placement: 0, heights: [800], tops: [16] },
            { tag: "placed as if tall", placement: 500, heights: [150, 300, 40], tops: [100, 100, 100] },
        ]
    }
    function test_placement(data) {
        const sheet = createTemporaryObject(growingComponent, testCase, { placementHeight: data.placement })
        sheet.open()
        tryCompare(sheet, "opened", true)
        for (let i = 0; i < data.heights.length; ++i) {
            sheet.block.implicitHeight = data.heights[i]
            tryCompare(sheet, "height", Math.min(data.heights[i] + 56, testCase.height - data.tops[i]))
            compare(sheet.y, data.tops[i])
        }
        sheet.close()
    }

    Component {
        id: pageComponent
        // A page of dark text-like bars behind the sheet.
        Rectangle {
            anchors.fill: parent
            color: "white"
            Repeater {
                model: 30
                Rectangle {
                    required property int index
                    y: 10 + index * 23
                    x: 20
                    width: 860
                    height: 12
                    color: "black"
                }
            }
        }
    }

    function test_nothingBehindShowsThrough_data() {
        return [{ tag: "light", appearance: "light" }, { tag: "dark", appearance: "dark" }]
    }

    // Nothing blurs what lies behind a sheet here, so its fill is opaque: the page's text does not
    // read through it, in either scheme.
    function test_nothingBehindShowsThrough(data) {
        const appearance = Theme.appearance
        Theme.appearance = data.appearance
        createTemporaryObject(pageComponent, testCase)
        const sheet = createTemporaryObject(sheetComponent, testCase)
        sheet.open()
        tryCompare(sheet, "opened", true)
        waitForRendering(sheet.contentItem)
        const picture = grabImage(testCase)
        // Down the sheet's left margin, across the bars behind it.
        const fill = Theme.sheetFill
        for (let y = sheet.y + 4; y < sheet.y + sheet.height - 4; y += 3) {
            const pixel = picture.pixel(sheet.x + 8, y)
            verify(Math.abs(pixel.r - fill.r) < 0.02 && Math.abs(pixel.g - fill.g) < 0.02 && Math.abs(pixel.b - fill.b) < 0.02,
                   "at " + y + ": " + pixel + " for " + fill)
        }
        sheet.close()
        Theme.appearance = appearance
    }

    // Every presentation builds a fresh sheet: what was typed before is gone.
    function test_freshStateEachTime() {
        const first = createTemporaryObject(sheetComponent, testCase)
        first.open()
        tryCompare(first, "opened", true)
        first.field.forceActiveFocus()
        keyClick(Qt.Key_A)
        compare(first.field.text, "a")
        first.close()
        tryCompare(first, "visible", false)
        first.destroy()

        const second = createTemporaryObject(sheetComponent, testCase)
        second.open()
        tryCompare(second, "opened", true)
        compare(second.field.text, "")
        second.close()
    }

    // The frame is exactly its width and offers the content that width minus the margins.
    function test_widthAndMargins() {
        const sheet = createTemporaryObject(sheetComponent, testCase)
        sheet.open()
        tryCompare(sheet, "opened", true)
        compare(sheet.width, 520)
        compare(sheet.header.width, 520 - 56)
        sheet.close()
    }

    function test_closeButtonAndEscapeDismiss_data() {
        return [{ tag: "close button", escape: false }, { tag: "escape", escape: true }]
    }

    function test_closeButtonAndEscapeDismiss(data) {
        const sheet = createTemporaryObject(sheetComponent, testCase)
        sheet.open()
        tryCompare(sheet, "opened", true)
        if (data.escape)
            keyClick(Qt.Key_Escape)
        else
            mouseClick(findChild(sheet.header, "sheet.close"))
        tryCompare(sheet, "visible", false)
    }
}
