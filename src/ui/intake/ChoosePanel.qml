import QtQuick
import QtQuick.Shapes
import Orvu

// The dashed panel around the choose button of the two import sheets: the accent at 0.065 in a
// rounded rectangle of radius 17, outlined with a dashed stroke of the accent at 0.28. Its one
// child is centred; the panel is at least `minimumHeight` tall.
Item {
    id: root

    property real minimumHeight: 150
    default property alias content: holder.data

    implicitHeight: Math.max(minimumHeight, holder.childrenRect.height + 40)

    Rectangle {
        anchors.fill: parent
        radius: 17
        color: ViewRules.withAlpha(OrvuPalette.blue, 0.065)
    }
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.28)
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [5, 5]
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            PathSvg { path: ViewRules.roundedRectPath(0.5, 0.5, root.width - 1, root.height - 1, 17) }
        }
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
