import QtQuick
import QtQuick.Layouts
import Orvu

// One figure of the data-sheet review: the value over its label on a faint rounded tile.
Rectangle {
    id: root

    property string value
    property string label
    // The room around the value and the label (less in a low window).
    property real inset: 12

    implicitHeight: column.implicitHeight + 2 * inset
    radius: 11
    color: ViewRules.withAlpha(Theme.primaryText, 0.035)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: root.inset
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
