pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Orvu

// The one button of the views, drawn in one of six styles chosen by the button's role:
// "primary" (the main action), "secondary" (the ordinary button), "light" and "darkSecondary"
// (main and secondary action on dark panels), "danger" (filled destructive) and "plainDanger"
// (destructive as coloured text). Fixed height, width from the caption; pressed, the whole button
// shrinks to 98 % (the primary one also fades to 90 %). Disabled, it keeps its size and shape but
// loses its colour, gradient and shadow: a neutral fill with a faint label that still reads 3:1
// (the theme's disabled button); a disabled button that is `busy` with its own action (a spinner
// in it) keeps its full look. No hover look; keyboard focus shows an outline. Space, Return and
// Enter press a focused button (Return and Enter as Space, for every button: KeyboardFocus).
T.Button {
    id: control

    property string buttonStyle: "secondary"
    property bool busy: false

    readonly property var _look: enabled || busy ? _lookFor(buttonStyle) : _disabledLook(buttonStyle)

    // The style's size and shape in the disabled colours (those of a dark card for the styles made
    // for one).
    function _disabledLook(style: string): var {
        const look = _lookFor(style)
        const onDark = style === "light" || style === "darkSecondary"
        look.label = onDark ? Theme.disabledDarkCardButtonLabel : Theme.disabledButtonLabel
        look.fill = onDark ? Theme.disabledDarkCardButtonFill : Theme.disabledButtonFill
        look.border = onDark ? Theme.disabledDarkCardButtonBorder : Theme.disabledButtonBorder
        look.gradient = false
        look.blur = 0
        look.shadow = "transparent"
        return look
    }

    function _lookFor(style: string): var {
        const white = Qt.rgba(1, 1, 1, 1)
        const none = "transparent"
        switch (style) {
        case "primary":
            return { label: Theme.primaryButtonLabel, side: 15, height: 38, fill: Theme.primaryButtonFill, gradient: true,
                     radius: Units.primaryButtonRadius, border: Theme.primaryButtonBorder, shadow: ViewRules.withAlpha(Theme.primaryButtonFill, 0.22), blur: 8, offset: 4 }
        case "light":
            return { label: OrvuPalette.ink, side: 16, height: 39, fill: white, gradient: false, radius: Units.primaryButtonRadius,
                     border: none, shadow: Qt.rgba(0, 0, 0, 0.16), blur: 8, offset: 5 }
        case "darkSecondary":
            return { label: white, side: 14, height: 35, fill: OrvuPalette.darkCardButtonFill, gradient: false,
                     radius: Units.buttonRadius, border: Qt.rgba(1, 1, 1, 0.15), shadow: none, blur: 0, offset: 0 }
        case "danger":
            return { label: white, side: 14, height: 35, fill: OrvuPalette.urgent, gradient: false, radius: Units.buttonRadius,
                     border: none, shadow: none, blur: 0, offset: 0 }
        case "plainDanger":
            return { label: OrvuPalette.urgentForeground, side: 10, height: 34, fill: none, gradient: false, radius: Units.buttonRadius,
                     border: none, shadow: none, blur: 0, offset: 0 }
        default:
            return { label: Theme.primaryText, side: 13, height: 34, fill: Theme.thinMaterial, gradient: false, radius: Units.buttonRadius,
                     border: ViewRules.withAlpha(Theme.primaryText, 0.09), shadow: none, blur: 0, offset: 0 }
        }
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: _look.height

    leftPadding: _look.side
    rightPadding: _look.side
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    scale: down ? 0.98 : 1
    opacity: buttonStyle === "primary" && down ? 0.9 : 1

    Accessible.name: text

    contentItem: KitText {
        text: control.text
        textStyle: Units.label
        color: control._look.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: Item {
        implicitHeight: control._look.height

        // Only the styles that cast a shadow make one.
        ComponentHost {
            anchors.fill: parent
            active: control._look.blur > 0
            sourceComponent: Shadow {
                radius: control._look.radius
                blur: control._look.blur
                offsetY: control._look.offset
                color: control._look.shadow
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: control._look.radius
            color: control._look.fill
            gradient: control._look.gradient ? primaryGradient : null
            border.width: Qt.colorEqual(control._look.border, "transparent") ? 0 : 1
            border.color: control._look.border
        }

        Rectangle {
            objectName: "button.focusOutline"
            anchors.fill: parent
            anchors.margins: -3
            radius: control._look.radius + 3
            color: "transparent"
            border.width: Units.focusRingWidth
            border.color: control.buttonStyle === "light" || control.buttonStyle === "darkSecondary"
                          ? Qt.rgba(1, 1, 1, 0.85) : Theme.focusRing
            visible: control.visualFocus
        }
    }

    Gradient {
        id: primaryGradient
        GradientStop { position: 0; color: Theme.primaryButtonFill }
        GradientStop { position: 1; color: ViewRules.withAlpha(Theme.primaryButtonFill, 0.78) }
    }
}
