import QtQuick
import QtQuick.Layouts
import Orvu

// The shown analysis's urgency level and the provider's reason for it; the emergency level, and
// only it, turns the banner alarm red (the same in every skin) and adds the emergency sentence.
Rectangle {
    id: root

    required property ReportDetail detail
    readonly property bool emergency: TrendsRules.isEmergency(detail.urgencyLevel)
    readonly property color textColour: emergency ? "white" : Theme.primaryText

    objectName: "urgency"
    implicitHeight: row.implicitHeight + 36
    radius: 18
    color: emergency ? OrvuPalette.urgent : ViewRules.withAlpha(OrvuPalette.accentForeground, 0.1)
    border.width: 1
    border.color: emergency ? Qt.rgba(1, 1, 1, 0.2) : ViewRules.withAlpha(OrvuPalette.accentForeground, 0.2)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 5
            KitText {
                objectName: "urgency.label"
                text: TrendsRules.urgencyLabel(root.detail.urgencyLevel)
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.9
                color: root.textColour
            }
            KitText {
                objectName: "urgency.reason"
                Layout.fillWidth: true
                text: root.detail.urgencyReason
                size: 11
                weight: Font.Medium
                extraLineSpacing: 3
                color: root.textColour
                wrapMode: Text.Wrap
            }
        }
        KitText {
            objectName: "urgency.emergency"
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            Layout.maximumWidth: 330
            visible: root.emergency
            text: "If you have severe or worsening symptoms, contact local emergency services now."
            size: 11
            weight: Font.DemiBold
            color: root.textColour
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
        }
    }
}
