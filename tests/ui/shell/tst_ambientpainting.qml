import QtQuick
import QtTest
import Orvu

// The window's painted backdrop shapes, read back from the picture: the diagonal gradient runs
// from its first colour in the top-leading corner to its last in the bottom-trailing one, with
// lines of equal colour across the diagonal; the glow is its colour out to the blur inside its
// edge and fades to nothing at its reach. Both repaint when an input or their size changes.
TestCase {
    id: testCase
    name: "AmbientPainting"
    width: 420
    height: 360
    visible: true
    when: windowShown

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Component {
        id: gradient
        DiagonalGradient {}
    }
    Component {
        id: glow
        Glow {}
    }

    // How far `c` lies from `from` (0) to `to` (1), by its strongest channel.
    function progress(c, from, to) {
        const channels = [["r", Math.abs(to.r - from.r)], ["g", Math.abs(to.g - from.g)], ["b", Math.abs(to.b - from.b)]]
        channels.sort((a, b) => b[1] - a[1])
        const key = channels[0][0]
        return (c[key] - from[key]) / (to[key] - from[key])
    }

    function near(a, b, tolerance) {
        return Math.abs(a.r - b.r) <= tolerance && Math.abs(a.g - b.g) <= tolerance && Math.abs(a.b - b.b) <= tolerance
    }

    function describe(c) {
        return "rgb(" + [c.r, c.g, c.b].map(v => Math.round(v * 255)).join(", ") + ")"
    }

    function test_gradientRunsAlongTheDiagonal_data() {
        return [
            { tag: "wide", w: 300, h: 160 },
            { tag: "tall", w: 140, h: 320 },
        ]
    }

    function test_gradientRunsAlongTheDiagonal(data) {
        const first = Qt.color("#d01010"), last = Qt.color("#1030e0")
        const item = createTemporaryObject(gradient, testCase, { x: 10, y: 10, width: data.w, height: data.h,
                                                                 first: first, last: last })
        verify(item)
        waitForRendering(item)
        const image = grabImage(item)
        const w = data.w, h = data.h
        verify(near(image.pixel(1, 1), first, 0.03), "top-leading corner " + describe(image.pixel(1, 1)))
        verify(near(image.pixel(w - 2, h - 2), last, 0.03), "bottom-trailing corner " + describe(image.pixel(w - 2, h - 2)))
        // Halfway along the diagonal: halfway between the colours.
        fuzzyCompare(progress(image.pixel(w / 2, h / 2), first, last), 0.5, 0.04)
        // Along the line through the centre at right angles to the diagonal, the colour holds.
        const length = Math.hypot(w, h)
        const across = [h / length, -w / length]
        const centre = image.pixel(w / 2, h / 2)
        for (const k of [-0.3, -0.15, 0.15, 0.3]) {
            const reach = k * Math.min(w, h)
            const x = Math.round(w / 2 + across[0] * reach), y = Math.round(h / 2 + across[1] * reach)
            verify(near(image.pixel(x, y), centre, 0.03),
                   "across the diagonal at " + x + "," + y + ": " + describe(image.pixel(x, y)) + " vs " + describe(centre))
        }
        // Along the diagonal, the last colour grows steadily.
        let previous = -1
        for (let i = 1; i < 10; ++i) {
            const p = progress(image.pixel(Math.round(w * i / 10), Math.round(h * i / 10)), first, last)
            verify(p > previous, "not increasing at step " + i)
            previous = p
        }
    }

    // A new colour or size paints it anew.
    function test_gradientRepaints() {
        const item = createTemporaryObject(gradient, testCase, { x: 10, y: 10, width: 200, height: 200,
                                                                 first: "black", last: "white" })
        waitForRendering(item)
        verify(near(grabImage(item).pixel(196, 196), Qt.color("white"), 0.05))
        item.last = "#00a000"
        waitForRendering(item)
        verify(near(grabImage(item).pixel(196, 196), Qt.color("#00a000"), 0.05), "the new last colour did not show")
        item.width = 100
        waitForRendering(item)
        const image = grabImage(item)
        compare(image.width, 100)
        verify(near(image.pixel(97, 196), Qt.color("#00a000"), 0.05), "the gradient did not follow the width")
    }

    function test_glowFadesOut() {
        const colour = Qt.color("#2050ff")
        const item = createTemporaryObject(glow, testCase, { x: 10, y: 10, diameter: 200, blurRadius: 40, colour: colour })
        verify(item)
        // The item is the glow's reach on every side of its centre.
        compare(item.reach, 140)
        compare(item.width, 280)
        compare(item.height, 280)
        waitForRendering(item)
        const image = grabImage(item)
        const c = 140
        // The full colour out to the blur inside the edge (60 from the centre).
        for (const r of [0, 30, 58])
            verify(near(image.pixel(c + r, c), colour, 0.03), "at " + r + ": " + describe(image.pixel(c + r, c)))
        // Then fading, every way alike, to nothing at the reach.
        const white = Qt.color("white")
        let previous = 1.01
        for (const r of [70, 85, 100, 115, 130]) {
            const p = progress(image.pixel(c + r, c), white, colour)
            verify(p < previous, "not fading at " + r + ": " + describe(image.pixel(c + r, c)))
            fuzzyCompare(progress(image.pixel(c, c - r), white, colour), p, 0.03)
            fuzzyCompare(progress(image.pixel(Math.round(c - r * Math.SQRT1_2), Math.round(c + r * Math.SQRT1_2)), white, colour),
                    p, 0.03)
            previous = p
        }
        verify(progress(image.pixel(c + 100, c), white, colour) > 0.3, "gone too soon")
        verify(near(image.pixel(c + 138, c), white, 0.02), "still there at the reach")
        verify(near(image.pixel(2, 2), white, 0.01), "the corner of the square is painted")
    }

    // Its size follows the diameter and the blur; a new colour repaints it.
    function test_glowFollowsItsInputs() {
        const item = createTemporaryObject(glow, testCase, { x: 10, y: 10, diameter: 100, blurRadius: 10, colour: "red" })
        waitForRendering(item)
        verify(near(grabImage(item).pixel(60, 60), Qt.color("red"), 0.03))
        item.blurRadius = 30
        compare(item.width, 160)
        item.colour = "#008000"
        waitForRendering(item)
        const image = grabImage(item)
        compare(image.width, 160)
        verify(near(image.pixel(80, 80), Qt.color("#008000"), 0.03), describe(image.pixel(80, 80)))
    }
}
