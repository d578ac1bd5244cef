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
        for (const name of ["card.fill", "card.border", "card.shadow"]) {
            const part = findChild(card, name)
            verify(part, name)
            verify(part.visible, name)
            compare(part.width, 100, name)
            compare(part.height, 40, name)
        }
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
        const fill = findChild(card, "card.fill")
        compare(fill.color, Theme.cardFill)
        compare(fill.radius, Theme.cardRadius)
        compare(fill.color.a === 1, data.opaque)
    }
}
