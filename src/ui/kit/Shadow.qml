import QtQuick
import Orvu

// The soft shadow of a rounded rectangle the size of this item, from the "orvu-shadow" image
// provider: a 9-slice image when the shape is large enough, otherwise one image of its size.
// The images are drawn off the GUI thread (a shadow may show a frame after its shape): a shape
// whose size settles over a layout pass asks for several, and drawing them in the pass stalls it.
Item {
    id: root

    property real radius: 0
    property real blur: 0
    property color color: "transparent"
    property real offsetX: 0
    property real offsetY: 0

    readonly property int _radius: Math.ceil(radius)
    readonly property int _margin: ViewRules.shadowMargin(blur)
    readonly property int _border: 2 * _margin + _radius
    readonly property bool _drawn: color.a > 0 && width > 0 && height > 0
    readonly property bool _sliced: width >= 2 * (_margin + _radius) + 1 && height >= 2 * (_margin + _radius) + 1
    readonly property string _base: "image://orvu-shadow/" + _radius + "/" + blur + "/" + ViewRules.argbHex(color)

    BorderImage {
        visible: root._drawn && root._sliced
        x: root.offsetX - root._margin
        y: root.offsetY - root._margin
        width: root.width + 2 * root._margin
        height: root.height + 2 * root._margin
        border.left: root._border
        border.right: root._border
        border.top: root._border
        border.bottom: root._border
        asynchronous: true
        source: visible ? root._base : ""
    }

    Image {
        visible: root._drawn && !root._sliced
        x: root.offsetX - root._margin
        y: root.offsetY - root._margin
        width: root.width + 2 * root._margin
        height: root.height + 2 * root._margin
        asynchronous: true
        source: visible ? root._base + "/" + Math.ceil(root.width) + "/" + Math.ceil(root.height) : ""
    }
}
