import QtQuick
import QtQuick.Templates as T
import Orvu

// The container of most content: pads its one child by `padding` and lays the skin's card
// behind it (fill, gradient border, soft shadow). The child fills the padded area; the card's
// implicit size follows the child's.
T.Pane {
    id: root

    padding: 20

    readonly property Item body: contentItem && contentItem.children.length > 0 ? contentItem.children[0] : null
    // The child fills the padded area, so a layout inside wraps its text to the card's width.
    onBodyChanged: if (body) body.anchors.fill = contentItem
    contentWidth: body ? body.implicitWidth : 0
    contentHeight: body ? body.implicitHeight : 0
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding

    background: Item {
        Shadow {
            objectName: "card.shadow"
            anchors.fill: parent
            radius: Theme.cardRadius
            blur: 16
            offsetY: 9
            color: Theme.cardShadowColor
        }

        Rectangle {
            objectName: "card.fill"
            anchors.fill: parent
            radius: Theme.cardRadius
            color: Theme.cardFill
        }

        GradientOutline {
            objectName: "card.border"
            anchors.fill: parent
            radius: Theme.cardRadius
            lineWidth: Theme.cardBorderWidth
            stops: Theme.cardBorderStops
        }
    }
}
