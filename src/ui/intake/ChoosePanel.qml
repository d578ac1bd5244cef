import QtQuick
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
    DashedOutline {
        anchors.fill: parent
        color: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.28)
        lineWidth: 1
        radius: 17
        dashes: [5, 5]
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
