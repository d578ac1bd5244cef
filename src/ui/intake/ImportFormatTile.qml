import QtQuick
import QtQuick.Layouts
import Orvu

// One accepted family of formats in the add-record sheet: a label over a detail, not a button.
Rectangle {
    id: root

    property string label
    property string detail

    implicitWidth: column.implicitWidth + 24
    implicitHeight: Math.max(58, column.implicitHeight + 24)
    radius: 11
    color: ViewRules.withAlpha(Theme.primaryText, 0.035)
    border.width: 1
    border.color: ViewRules.withAlpha(Theme.primaryText, 0.07)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 5
        KitText {
            text: root.label
            size: 11
            weight: Font.DemiBold
            mono: true
            color: OrvuPalette.accentForeground
        }
        KitText {
            Layout.fillWidth: true
            text: root.detail
            size: 11
            weight: Font.Medium
            color: Theme.secondaryText
            elide: Text.ElideRight
        }
    }
}
