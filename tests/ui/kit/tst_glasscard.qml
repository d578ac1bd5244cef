import QtQuick
import QtTest
import Orvu

TestCase {
    id: testCase
    name: "GlassCard"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: bareCard
        GlassCard {
            padding: 0
            Item { implicitWidth: 100; implicitHeight: 40 }
        }
    }

    Component {
        id: paddedCard
        GlassCard {
            Item { implicitWidth: 100; implicitHeight: 40 }
        }
    }

    // A window holding one bare card of the given size at (`cardX`, `cardY`), and an item marking
    // the stretch of the window compared with another's ("view").
    Component {
        id: cardWindow
        Window {
            id: cardWindowRoot
            property alias card: windowCard
            property real cardX: 0
            property real cardY: 0
            property real cardWidth: 0
            property real cardHeight: 0
            property real viewX: 0
            property real viewY: 0
            property real viewWidth: 0
            property real viewHeight: 0
            color: "#5a7390"
            visible: true

            GlassCard {
                id: windowCard
                x: cardWindowRoot.cardX
                y: cardWindowRoot.cardY
                padding: 0
                Item { implicitWidth: cardWindowRoot.cardWidth; implicitHeight: cardWindowRoot.cardHeight }
            }
            Item {
                objectName: "view"
                x: cardWindowRoot.viewX
                y: cardWindowRoot.viewY
                width: cardWindowRoot.viewWidth
                height: cardWindowRoot.viewHeight
            }
        }
    }

    function cleanup() {
        Theme.reduceTransparency = false
        Theme.skin = "Liquid Glass"
        Theme.appearance = "light"
    }

    // A card far taller (or wider) than its window draws, in the part the window shows, exactly
    // what the whole card draws there: top and bottom ends, the stretch between them, a card
    // scrolled sideways, in the skins' fills and both schemes.
    function test_partOfATallCardMatchesTheWholeCard_data() {
        return [
            { tag: "top end", skin: "Liquid Glass", scheme: "light", w: 300, h: 1600, dx: 0, dy: 0 },
            { tag: "stretch", skin: "Liquid Glass", scheme: "light", w: 300, h: 1600, dx: 0, dy: 600 },
            { tag: "bottom end", skin: "Liquid Glass", scheme: "light", w: 300, h: 1600, dx: 0, dy: 1280 },
            { tag: "sideways", skin: "Liquid Glass", scheme: "light", w: 1600, h: 300, dx: 600, dy: 0 },
            { tag: "notion dark stretch", skin: "Notion", scheme: "dark", w: 300, h: 1600, dx: 0, dy: 700 },
            { tag: "terminal dark top", skin: "CLI Terminal", scheme: "dark", w: 300, h: 1600, dx: 0, dy: 0 },
        ]
    }

    function test_partOfATallCardMatchesTheWholeCard(data) {
        Theme.skin = data.skin
        Theme.appearance = data.scheme
        const margin = 40
        const viewWidth = data.w > 1000 ? 400 : data.w + 2 * margin
        const viewHeight = data.h > 1000 ? 400 : data.h + 2 * margin
        const whole = createTemporaryObject(cardWindow, testCase, {
            width: data.w + 2 * margin, height: data.h + 2 * margin, cardX: margin, cardY: margin,
            cardWidth: data.w, cardHeight: data.h,
            viewX: data.dx, viewY: data.dy, viewWidth: viewWidth, viewHeight: viewHeight })
        const part = createTemporaryObject(cardWindow, testCase, {
            width: viewWidth, height: viewHeight, cardX: margin - data.dx, cardY: margin - data.dy,
            cardWidth: data.w, cardHeight: data.h, viewWidth: viewWidth, viewHeight: viewHeight })
        verify(whole && part)
        tryCompare(whole.card, "height", data.h)
        tryCompare(part.card, "height", data.h)
        // Grabbing renders the whole window.
        const expected = grabImage(findChild(whole.contentItem, "view"))
        const shown = grabImage(findChild(part.contentItem, "view"))
        compare(shown.width, viewWidth)
        compare(shown.height, viewHeight)
        verify(expected.equals(shown), "the part differs from the whole card")
    }

    // A window with a clipping scroll area 100 below its top holding one card 80 high at its top.
    Component {
        id: scrolledWindow
        Window {
            property alias area: scrollArea
            width: 300
            height: 300
            color: "black"
            visible: true

            Flickable {
                id: scrollArea
                y: 100
                width: 300
                height: 150
                clip: true
                contentHeight: 2000
                GlassCard {
                    x: 20
                    padding: 0
                    Item { implicitWidth: 260; implicitHeight: 80 }
                }
            }
        }
    }

    // A card scrolled out of its clipping area draws nothing outside it, however far it went: not
    // in the frame that moves it out, and not in any later one.
    function test_cardScrolledOutOfItsAreaDrawsNothingOutside_data() {
        return [
            { tag: "just out", contentY: 81 },
            { tag: "further out", contentY: 160 },
        ]
    }
    function test_cardScrolledOutOfItsAreaDrawsNothingOutside(data) {
        const window = createTemporaryObject(scrolledWindow, testCase)
        verify(window)
        waitForRendering(window.contentItem)
        // The card in view: its chrome lights the area's top.
        verify(!Qt.colorEqual(grabImage(window.contentItem).pixel(150, 140), "black"))
        for (let frame = 0; frame < 2; ++frame) {
            window.area.contentY = data.contentY + frame
            const image = grabImage(window.contentItem)
            for (let y = 0; y < 100; y += 3) {
                for (let x = 0; x < 300; x += 7)
                    verify(Qt.colorEqual(image.pixel(x, y), "black"),
                           "frame " + frame + " drew at " + x + "," + y + ": " + image.pixel(x, y))
            }
        }
    }

    // A window holding one chrome of the given look and opacity over a patterned ground.
    Component {
        id: chromeWindow
        Window {
            property alias chrome: chromeItem
            color: "#5a7390"
            visible: true
            Rectangle {
                width: parent.width / 2
                height: parent.height
                color: "#e8c040"
            }
            CardChrome {
                id: chromeItem
                x: 40
                y: 40
                radius: 18
                borderWidth: 1
            }
        }
    }

    // `c` with its alpha multiplied by `f`.
    function fadedColour(c, f) {
        return Qt.rgba(c.r, c.g, c.b, c.a * f)
    }

    // A faded card blends its shadow, fill and border with what lies beneath one over another,
    // as a card drawn with each colour faded instead does, however long it is.
    function test_fadedCardBlendsItsPartsOneOverAnother_data() {
        return [
            { tag: "tall, half", w: 260, h: 700, opacity: 0.5 },
            { tag: "short, half", w: 300, h: 90, opacity: 0.5 },
            { tag: "tall, faint", w: 220, h: 500, opacity: 0.25 },
        ]
    }

    function test_fadedCardBlendsItsPartsOneOverAnother(data) {
        const fill = Qt.rgba(1, 1, 1, 0.7), shadow = Qt.rgba(0.02, 0.1, 0.4, 0.6)
        const stops = [Qt.rgba(1, 1, 1, 0.9), Qt.rgba(0.1, 0.4, 1, 0.5), Qt.rgba(1, 1, 1, 0.4)]
        const fadedStops = [fadedColour(stops[0], data.opacity), fadedColour(stops[1], data.opacity),
                            fadedColour(stops[2], data.opacity)]
        const look = { width: data.w, height: data.h, shadowBlur: 16, shadowOffsetY: 9 }
        const size = { width: data.w + 80, height: data.h + 80 }
        const faded = createTemporaryObject(chromeWindow, testCase, size)
        const tinted = createTemporaryObject(chromeWindow, testCase, size)
        verify(faded && tinted)
        Object.assign(faded.chrome, look, { fillColor: fill, shadowColor: shadow, borderStops: stops,
                                            opacity: data.opacity })
        Object.assign(tinted.chrome, look, { fillColor: fadedColour(fill, data.opacity),
                                             shadowColor: fadedColour(shadow, data.opacity),
                                             borderStops: fadedStops })
        waitForRendering(faded.contentItem)
        waitForRendering(tinted.contentItem)
        const expected = grabImage(tinted.contentItem)
        const drawn = grabImage(faded.contentItem)
        // Colours faded in eight bits round a little differently from a faded drawing.
        const near = (a, b) => Math.abs(a - b) <= 3 / 255
        for (let y = 0; y < size.height; y += 3) {
            for (let x = 0; x < size.width; x += 5) {
                const p = drawn.pixel(x, y), q = expected.pixel(x, y)
                if (!(near(p.r, q.r) && near(p.g, q.g) && near(p.b, q.b)))
                    fail("at " + x + "," + y + ": " + p + " where the faded colours give " + q)
            }
        }
    }

    // With padding 0 the fill, border and shadow still frame the content's own bounds.
    function test_paddingZeroKeepsChrome() {
        const card = createTemporaryObject(bareCard, testCase, { x: 40, y: 40 })
        verify(card)
        compare(card.width, 100)
        compare(card.height, 40)
        const chrome = findChild(card, "card.chrome")
        verify(chrome)
        compare(chrome.width, 100)
        compare(chrome.height, 40)
        verify(chrome.fillColor.a > 0)
        compare(chrome.borderStops.length, 3)
        verify(chrome.shadowColor.a > 0)
        Theme.reduceTransparency = true
        waitForRendering(card)
        const image = grabImage(card)
        compare(image.pixel(50, 20), Theme.textBackground)
    }

    function test_contentIsPadded() {
        const card = createTemporaryObject(paddedCard, testCase, { width: 300 })
        verify(card)
        compare(card.implicitHeight, 80)
        compare(card.body.width, 260)
        compare(card.body.mapToItem(card, 0, 0).x, 20)
        compare(card.body.mapToItem(card, 0, 0).y, 20)
    }

    function test_fillFollowsSkinAndTransparency_data() {
        return [
            { tag: "glass", skin: "Liquid Glass", reduce: false, opaque: false },
            { tag: "notion", skin: "Notion", reduce: false, opaque: false },
            { tag: "terminal reduced", skin: "CLI Terminal", reduce: true, opaque: true },
        ]
    }

    function test_fillFollowsSkinAndTransparency(data) {
        const card = createTemporaryObject(bareCard, testCase)
        Theme.skin = data.skin
        Theme.reduceTransparency = data.reduce
        const chrome = findChild(card, "card.chrome")
        compare(chrome.fillColor, Theme.cardFill)
        compare(chrome.radius, Theme.cardRadius)
        compare(chrome.fillColor.a === 1, data.opaque)
    }
}
