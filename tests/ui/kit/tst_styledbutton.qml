import QtQuick
import QtTest
import Orvu

TestCase {
    id: testCase
    name: "StyledButton"
    width: 600
    height: 200
    visible: true
    when: windowShown

    Component {
        id: buttonComponent
        StyledButton { x: 40; y: 40 }
    }

    SignalSpy { id: clicks; signalName: "clicked" }

    function styles() {
        return ["primary", "secondary", "light", "darkSecondary", "danger", "plainDanger"]
    }

    function test_pressShrinks_data() {
        return styles().map(style => ({ tag: style, style: style }))
    }

    // Pressing shrinks the whole button around its centre; only the primary one also fades.
    function test_pressShrinks(data) {
        const button = createTemporaryObject(buttonComponent, testCase, { buttonStyle: data.style, text: "Save" })
        clicks.target = button
        clicks.clear()
        mousePress(button)
        compare(button.scale, 0.98)
        compare(button.opacity, data.style === "primary" ? 0.9 : 1)
        compare(button.transformOrigin, Item.Center)
        mouseRelease(button)
        compare(button.scale, 1)
        compare(button.opacity, 1)
        compare(clicks.count, 1)
    }

    // A long caption widens the button and never changes its height.
    function test_longCaptionGrowsInWidthOnly_data() {
        return styles().map(style => ({ tag: style, style: style }))
    }

    function test_longCaptionGrowsInWidthOnly(data) {
        const brief = createTemporaryObject(buttonComponent, testCase, { buttonStyle: data.style, text: "Go" })
        const wide = createTemporaryObject(buttonComponent, testCase,
                                           { buttonStyle: data.style, text: "Compare these values with the original record" })
        verify(wide.width > brief.width)
        compare(wide.height, brief.height)
        compare(wide.implicitHeight, brief.implicitHeight)
    }

    function test_disabledLooksDisabled_data() {
        return styles().map(style => ({ tag: style, style: style }))
    }

    // Every style takes the same disabled look, at full opacity so its label stays legible: the
    // theme's disabled label and fill (those for a dark card in the styles made for one), without
    // the style's colour; one busy with its own action (a spinner in it) keeps its full look. (On
    // a mid-grey ground, where the styles for dark panels show too.)
    function test_disabledLooksDisabled(data) {
        const ground = createTemporaryQmlObject("import QtQuick; Rectangle { width: 600; height: 200; color: '#687080' }",
                                                testCase)
        const enabled = createTemporaryObject(buttonComponent, ground, { buttonStyle: data.style, text: "Save" })
        const disabled = createTemporaryObject(buttonComponent, ground,
                                               { buttonStyle: data.style, text: "Save", enabled: false, x: 200 })
        const busy = createTemporaryObject(buttonComponent, ground,
                                           { buttonStyle: data.style, text: "Save", enabled: false, busy: true, x: 400 })
        waitForRendering(busy)
        const onDarkCard = data.style === "light" || data.style === "darkSecondary"
        compare(disabled.opacity, 1)
        compare(String(disabled.contentItem.color),
                String(onDarkCard ? Theme.disabledDarkCardButtonLabel : Theme.disabledButtonLabel))
        verify(String(enabled.contentItem.color) !== String(disabled.contentItem.color))
        verify(!grabImage(enabled).equals(grabImage(disabled)))
        verify(grabImage(enabled).equals(grabImage(busy)))
        disabled.enabled = true
        waitForRendering(disabled)
        compare(String(disabled.contentItem.color), String(enabled.contentItem.color))
    }

    // Keyboard focus is the one addition: an outline shows for tab focus, not for a click.
    function test_focusOutlineOnlyForKeyboard() {
        const clicked = createTemporaryObject(buttonComponent, testCase, { text: "Clicked" })
        const button = createTemporaryObject(buttonComponent, testCase, { text: "Save", x: 300 })
        mouseClick(clicked)
        verify(clicked.activeFocus)
        verify(!findChild(clicked, "button.focusOutline").visible)
        const outline = findChild(button, "button.focusOutline")
        verify(!outline.visible)
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(outline.visible)
        clicks.target = button
        clicks.clear()
        keyClick(Qt.Key_Space)
        compare(clicks.count, 1)
    }
}
