import QtQuick
import Orvu

// The small capsule naming a report's status, or "USER REVIEWED": the text in the accent colour
// for text
// (the urgent colour for a failed report) over the same colour at 0.09.
Item {
    id: root

    property string status: "ready"
    property bool verified: false

    readonly property color tint: RecordsRules.pillUrgent(status) ? OrvuPalette.urgentForeground : OrvuPalette.accentText

    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 12

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: ViewRules.withAlpha(root.tint, 0.09)
    }
    KitText {
        id: label
        objectName: root.objectName + ".text"
        anchors.centerIn: parent
        text: RecordsRules.pillText(root.status, root.verified)
        size: 11
        weight: Font.DemiBold
        mono: true
        tracking: 0.7
        color: root.tint
    }
}
