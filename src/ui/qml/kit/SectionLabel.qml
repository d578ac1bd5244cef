import QtQuick
import QtQuick.Layouts
import Orvu

// The heading row of a card: title at the leading edge, a short monospaced note at the trailing.
RowLayout {
    id: root

    property string title
    property string detail

    spacing: 8

    KitText {
        objectName: "sectionLabel.title"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: root.title
        size: 16
        weight: Font.DemiBold
        tracking: -0.35
        elide: Text.ElideRight
    }
    KitText {
        objectName: "sectionLabel.detail"
        Layout.alignment: Qt.AlignVCenter
        visible: root.detail.length > 0
        text: root.detail
        size: 11
        weight: Font.Medium
        mono: true
        tracking: 0.7
        color: Theme.secondaryText
    }
}
