import QtQuick
import QtQuick.Layouts
import Orvu

// Three numbered reassurances side by side, the same whatever the workspace holds.
RowLayout {
    id: root

    objectName: "trust"
    spacing: 12

    Repeater {
        model: TodayRules.trustItems()
        TrustItem {
            required property var modelData
            required property int index
            objectName: "trust." + index
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            number: modelData.number
            title: modelData.title
            detail: modelData.detail
        }
    }
}
