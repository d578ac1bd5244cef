import QtQuick
import QtQuick.Layouts
import Orvu

// The heading row of a card: title at the leading edge, a short monospaced note at the trailing.
RowLayout {
    id: root

    property string title
    property string detail

    spacing: Units.smallSpacing

    KitText {
        objectName: "sectionLabel.title"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: root.title
        textStyle: Units.sectionTitle
        elide: Text.ElideRight
    }
    KitText {
        objectName: "sectionLabel.detail"
        Layout.alignment: Qt.AlignVCenter
        visible: root.detail.length > 0
        text: root.detail
        // At the trailing edge even while the row still holds the width of a longer detail.
        horizontalAlignment: Text.AlignRight
        textStyle: Units.caption
        color: Theme.secondaryText
    }
}
