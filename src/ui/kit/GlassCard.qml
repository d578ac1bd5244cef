import QtQuick
import QtQuick.Templates as T
import Orvu

// The container of most content: pads its one child by `padding` and lays the skin's card
// behind it (fill, gradient border, soft shadow). The child fills the padded area; the card's
// implicit size follows the child's.
T.Pane {
    id: root

    padding: Units.cardPadding

    readonly property Item body: contentItem && contentItem.children.length > 0 ? contentItem.children[0] : null
    // The child fills the padded area, so a layout inside wraps its text to the card's width.
    onBodyChanged: if (body) body.anchors.fill = contentItem
    contentWidth: body ? body.implicitWidth : 0
    contentHeight: body ? body.implicitHeight : 0
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding

    // Fill, gradient border and shadow in one item of at most two scene-graph nodes.
    background: CardChrome {
        objectName: "card.chrome"
        radius: Theme.cardRadius
        fillColor: Theme.cardFill
        borderWidth: Theme.cardBorderWidth
        borderStops: Theme.cardBorderStops
        shadowColor: Theme.cardShadowColor
        shadowBlur: 16
        shadowOffsetY: 9
    }
}
