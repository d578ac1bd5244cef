import QtQuick
import QtTest
import Orvu

// The import panels' dashed outline, read back from the picture: along a straight side, dashes
// and gaps of the pattern's lengths in line widths, the line just inside the item's edge, nothing
// painted inside; without a pattern the line is whole.
TestCase {
    id: testCase
    name: "DashedOutline"
    width: 360
    height: 240
    visible: true
    when: windowShown

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Component {
        id: outline
        DashedOutline { color: "black" }
    }

    function dark(c) {
        return c.r < 0.5
    }

    // The lengths of the dark and light runs along row `y` from `x0` to `x1`, without the first
    // and last (cut off where the row starts and ends).
    function runs(image, y, x0, x1) {
        const lengths = []
        let current = dark(image.pixel(x0, y)), length = 0
        for (let x = x0; x <= x1; ++x) {
            const d = dark(image.pixel(x, y))
            if (d === current) {
                ++length
            } else {
                lengths.push({ dark: current, length: length })
                current = d
                length = 1
            }
        }
        return lengths.slice(1)
    }

    function test_dashes_data() {
        return [
            { tag: "the add sheets' panel", line: 1, dashes: [5, 5], radius: 17 },
            { tag: "the drop overlay", line: 2, dashes: [4, 3], radius: 28 },
        ]
    }

    function test_dashes(data) {
        const item = createTemporaryObject(outline, testCase, { x: 10, y: 10, width: 320, height: 200,
                                                                lineWidth: data.line, dashes: data.dashes,
                                                                radius: data.radius })
        verify(item)
        waitForRendering(item)
        const image = grabImage(item)
        // The top side's line, away from the rounded corners.
        const row = Math.floor(data.line / 2)
        const found = runs(image, row, data.radius + 4, 320 - data.radius - 4)
        verify(found.length >= 6, "too few dashes: " + JSON.stringify(found))
        for (const run of found) {
            const expected = (run.dark ? data.dashes[0] : data.dashes[1]) * data.line
            verify(Math.abs(run.length - expected) <= 1,
                   (run.dark ? "dash" : "gap") + " of " + run.length + " where " + expected + ": " + JSON.stringify(found))
        }
        // The line lies inside the edge; nothing is painted inside the outline.
        for (let y = data.line + 1; y < 200 - data.line - 1; y += 7)
            verify(!dark(image.pixel(160, y)), "painted inside at " + y)
        let drawn = 0
        for (let y = data.radius + 4; y < 200 - data.radius - 4; ++y)
            drawn += dark(image.pixel(row, y)) ? 1 : 0
        verify(drawn > 0, "no line on the leading side")
    }

    function test_wholeWithoutAPattern() {
        const item = createTemporaryObject(outline, testCase, { x: 10, y: 10, width: 200, height: 100, lineWidth: 2,
                                                                radius: 12 })
        waitForRendering(item)
        const image = grabImage(item)
        for (let x = 16; x < 184; ++x)
            verify(dark(image.pixel(x, 1)), "a gap at " + x)
        item.color = "white"
        waitForRendering(item)
        verify(!dark(grabImage(item).pixel(100, 1)), "the new colour did not show")
    }
}
