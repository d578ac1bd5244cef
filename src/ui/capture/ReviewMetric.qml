import QtQuick
import QtQuick.Layouts
import Orvu

// One figure of the data-sheet review: the value over its label on a faint rounded tile.
Rectangle {
    id: root

    property string value
    property string label

    implicitHeight: column.implicitHeight + 24
    radius: 11
    color: ViewRules.withAlpha(Theme.primaryText, 0.035)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 3

        KitText {
            objectName: root.objectName + ".value"
            Layout.fillWidth: true
            text: root.value
            size: 17
            weight: Font.DemiBold
        }
        KitText {
            objectName: root.objectName + ".label"
            Layout.fillWidth: true
            text: root.label
            size: 11
            color: Theme.secondaryText
        }
    }
}
