pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Orvu

// A compact drop-down of text choices: `choices` is a list of {"text", "value"}, `value` the
// value shown as chosen (one that matches no entry shows `value` itself). Picking an entry emits
// `picked(value)` and changes nothing else: the owner stores the choice, and the menu follows.
// Tab stops at it; a click does not take the keyboard, and a choice made with the pointer leaves
// it where it was (Home and End then scroll rather than choose).
T.ComboBox {
    id: control

    opacity: enabled ? 1 : Theme.disabledOpacity

    property var choices: []
    property string value: ""
    property real maximumWidth: 310

    signal picked(string value)

    readonly property int _matched: {
        for (let i = 0; i < choices.length; ++i) {
            if (choices[i].value === value)
                return i
        }
        return -1
    }

    model: choices
    textRole: "text"
    valueRole: "value"
    currentIndex: _matched
    displayText: _matched >= 0 ? choices[_matched].text : value
    implicitWidth: Math.min(maximumWidth, Math.max(120, implicitContentWidth + 44))
    implicitHeight: 30
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: displayText

    onActivated: index => {
        if (!KeyboardFocus.keyboardInUse)
            focus = false
        const chosen = choices[index].value
        currentIndex = Qt.binding(() => control._matched)
        control.picked(chosen)
    }

    contentItem: KitText {
        leftPadding: 10
        rightPadding: 26
        text: control.displayText
        size: 11
        weight: Font.Medium
        mono: true
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    indicator: Symbol {
        x: control.width - width - 8
        y: (control.height - height) / 2
        name: "chevron.down"
        size: 10
        color: Theme.secondaryText
    }

    background: Rectangle {
        radius: 8
        color: Theme.thinMaterial
        border.width: 1
        border.color: control.visualFocus ? OrvuPalette.accentForeground : ViewRules.withAlpha(Theme.primaryText, 0.09)
    }

    delegate: T.ItemDelegate {
        id: choice
        required property var modelData
        required property int index
        objectName: control.objectName + ".entry" + index
        width: control.popup.width
        implicitHeight: 28
        highlighted: control.highlightedIndex === index
        hoverEnabled: true
        contentItem: KitText {
            leftPadding: 10
            text: choice.modelData.text
            size: 11
            mono: true
            weight: choice.index === control._matched ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: choice.highlighted || choice.hovered ? ViewRules.withAlpha(OrvuPalette.blue, 0.14) : "transparent"
            radius: 6
        }
    }

    popup: T.Popup {
        y: control.height + 2
        width: Math.max(control.width, 200)
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 260)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
        background: Rectangle {
            radius: 9
            color: Theme.sheetFill
            border.width: 1
            border.color: ViewRules.withAlpha(Theme.primaryText, 0.12)
        }
    }
}
