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

    function cleanup() {
        Theme.reduceTransparency = false
        Theme.skin = "Liquid Glass"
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
