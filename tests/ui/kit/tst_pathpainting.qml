import QtQuick
import QtTest
import Orvu

// The painted shapes (the logo's mark, the dark card's face, the spinner's ring) have smooth edges
// in whichever scene graph runs the file (the software one; OpenGL under Xvfb): a row of pixels
// across an edge passes through colours between the ground's and the shape's. They repaint when
// an input or their size changes.
TestCase {
    id: testCase
    name: "PathPainting"
    width: 420
    height: 320
    visible: true
    when: windowShown

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Component {
        id: markOnly
        OrvuLogoMark { showsBackground: false }
    }
    Component {
        id: face
        DarkCardPainting {
            radius: 28
            stops: [OrvuPalette.ink, OrvuPalette.deepBlue, OrvuPalette.blue]
        }
    }
    Component {
        id: spinner
        Spinner { color: "black" }
    }
    Component {
        id: symbol
        Symbol { color: "black"; size: 30 }
    }

    function init() {
        Theme.reduceMotion = true
    }

    function cleanup() {
        Theme.reduceMotion = false
        Theme.skin = "Liquid Glass"
    }

    function channels(c) {
        return [c.r, c.g, c.b]
    }

    // Where `c` lies from `ground` (0) to `shape` (1), and how far it strays from that line.
    function blend(c, ground, shape) {
        const a = channels(ground), b = channels(shape), p = channels(c)
        let dot = 0, length = 0
        for (let i = 0; i < 3; ++i) {
            dot += (p[i] - a[i]) * (b[i] - a[i])
            length += (b[i] - a[i]) * (b[i] - a[i])
        }
        const t = dot / length
        let stray = 0
        for (let i = 0; i < 3; ++i)
            stray = Math.max(stray, Math.abs(a[i] + t * (b[i] - a[i]) - p[i]))
        return { t: t, stray: stray }
    }

    // The pixels from (x0, y0) to (x1, y1) of the grabbed item: they must start on the ground,
    // reach the shape's colour and, between the two, pass through at least one blend of them.
    function verifySmoothEdge(image, x0, y0, x1, y1, shape, what) {
        const ground = Qt.color("white")
        const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0))
        let sawGround = false, sawShape = false, blends = 0
        const seen = []
        for (let i = 0; i <= steps; ++i) {
            const x = Math.round(x0 + (x1 - x0) * i / steps), y = Math.round(y0 + (y1 - y0) * i / steps)
            const b = blend(image.pixel(x, y), ground, shape)
            seen.push(b.t.toFixed(2))
            if (b.t < 0.04)
                sawGround = true
            else if (b.t > 0.96)
                sawShape = true
            else if (b.t > 0.1 && b.t < 0.9 && b.stray < 0.08)
                ++blends
        }
        verify(sawGround && sawShape, what + ": the row does not cross the edge: " + seen.join(" "))
        verify(blends > 0, what + ": the edge has no blended pixel: " + seen.join(" "))
    }

    function test_markEdge() {
        const logo = createTemporaryObject(markOnly, testCase, { x: 20, y: 20, size: 40 })
        verify(logo)
        compare(findChild(logo, "logo.tile").visible, false)
        waitForRendering(logo)
        const image = grabImage(logo)
        // Across the leading stroke (centred at x 11.6, 3.8 wide) and up through the bottom of the
        // curve (its outer edge near y 31.3).
        verifySmoothEdge(image, 2, 18, 12, 18, OrvuPalette.accentForeground, "stroke side")
        verifySmoothEdge(image, 20, 39, 20, 29, OrvuPalette.accentForeground, "curve")
    }

    function test_cardCorner() {
        const card = createTemporaryObject(face, testCase, { x: 10, y: 10, width: 300, height: 140 })
        verify(card)
        waitForRendering(card)
        const image = grabImage(card)
        // Along a row through the rounded corner (its edge near x 12.8) into the ink end of the
        // gradient.
        verifySmoothEdge(image, 0, 4, 24, 4, image.pixel(24, 70), "corner")
    }

    function test_spinnerRing() {
        const ring = createTemporaryObject(spinner, testCase, { x: 30, y: 30, width: 36, height: 36 })
        verify(ring)
        waitForRendering(ring)
        const image = grabImage(ring)
        // The track alone at nine o'clock; the head at twelve o'clock.
        verifySmoothEdge(image, 0, 18, 3, 18, Qt.rgba(0.78, 0.78, 0.78, 1), "track")
        verifySmoothEdge(image, 18, 0, 18, 3, Qt.color("black"), "head")
    }

    // A new skin or size paints the face anew.
    function test_repaintsOnChange() {
        const card = createTemporaryObject(face, testCase, { x: 10, y: 10, width: 300, height: 140 })
        waitForRendering(card)
        let image = grabImage(card)
        const before = image.pixel(3, 70)
        verify(blend(image.pixel(197, 70), OrvuPalette.ink, OrvuPalette.blue).t < 0.9)
        Theme.skin = "CLI Terminal"
        waitForRendering(card)
        const after = grabImage(card).pixel(3, 70)
        verify(!Qt.colorEqual(before, after), "the face kept the old skin's ink")
        verify(blend(after, OrvuPalette.ink, OrvuPalette.deepBlue).t < 0.1, "the face is not the new skin's ink")
        card.width = 200
        waitForRendering(card)
        image = grabImage(card)
        verify(blend(image.pixel(197, 70), OrvuPalette.ink, OrvuPalette.blue).t > 0.9,
               "the gradient did not follow the width")
    }

    // Share of dark pixels in the square (x, y, side) of the image.
    function ink(image, x, y, side) {
        let dark = 0
        for (let j = 0; j < side; ++j)
            for (let i = 0; i < side; ++i)
                if (blend(image.pixel(x + i, y + j), Qt.color("white"), Qt.color("black")).t > 0.5)
                    ++dark
        return dark / (side * side)
    }

    // The timeline's symbol is drawn, not a glyph: a point at the top leading corner, one at the
    // bottom trailing corner and a curve between them, in the symbol's colour, in the room a
    // glyph takes, and unlike the trends symbol beside it.
    function test_timelineSymbolIsDrawn() {
        const drawn = createTemporaryObject(symbol, testCase, { x: 20, y: 20,
            name: "point.topleft.down.to.point.bottomright.curvepath" })
        const glyph = createTemporaryObject(symbol, testCase, { x: 100, y: 20, name: "chart.xyaxis.line" })
        verify(drawn && glyph)
        verify(Symbols.drawn(drawn.name))
        verify(!Symbols.drawn(glyph.name))
        compare(drawn.implicitWidth, glyph.implicitWidth)
        compare(drawn.implicitHeight, glyph.implicitHeight)
        waitForRendering(drawn)
        const image = grabImage(drawn)
        // The glyph grid scaled to the symbol: 24 units to its side.
        const side = drawn.font.pixelSize
        const top = Math.round((drawn.height - side) / 2), left = Math.round((drawn.width - side) / 2)
        const unit = side / 24
        const cell = Math.round(3 * unit)
        const at = (ux, uy) => ink(image, Math.round(left + ux * unit - cell / 2), Math.round(top + uy * unit - cell / 2), cell)
        verify(at(5.5, 5.5) > 0.6, "no point at the top leading corner")
        verify(at(18.5, 18.5) > 0.6, "no point at the bottom trailing corner")
        verify(at(18.5, 5.5) < 0.1, "ink at the top trailing corner")
        verify(at(5.5, 18.5) < 0.1, "ink at the bottom leading corner")
        // The curve crosses the middle.
        verify(ink(image, Math.round(left + 10 * unit), Math.round(top + 10 * unit), Math.round(4 * unit)) > 0.1,
               "no curve through the middle")

        waitForRendering(glyph)
        const other = grabImage(glyph)
        let differing = 0
        for (let y = 0; y < Math.min(image.height, other.height); ++y)
            for (let x = 0; x < Math.min(image.width, other.width); ++x)
                if (Math.abs(blend(image.pixel(x, y), Qt.color("white"), Qt.color("black")).t
                             - blend(other.pixel(x, y), Qt.color("white"), Qt.color("black")).t) > 0.5)
                    ++differing
        verify(differing > side * side / 20, "the timeline and trends symbols look alike: " + differing)

        // A new colour repaints it.
        drawn.color = "white"
        waitForRendering(drawn)
        verify(ink(grabImage(drawn), Math.round(left + 4 * unit), Math.round(top + 4 * unit), Math.round(3 * unit)) < 0.1)
    }
}
