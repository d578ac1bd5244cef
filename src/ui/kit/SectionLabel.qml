import QtQuick
import QtQuick.Layouts
import Orvu

// The heading row of a card: title at the leading edge, a short monospaced note at the trailing.
// Where the row is too narrow for both whole, the note moves under the title, so neither is cut
// short.
GridLayout {
    id: root

    property string title
    property string detail

    // Title and note side by side, each whole.
    // Settled after each layout pass, not inside it: the flip changes the row's own layout.
    property bool sideBySide: true
    Binding {
        target: root
        property: "sideBySide"
        value: root.detail.length === 0
               || root.width >= titleText.implicitWidth + root.columnSpacing + detailText.implicitWidth
        delayed: true
    }

    columns: sideBySide ? 2 : 1
    columnSpacing: Units.smallSpacing
    rowSpacing: Units.tinySpacing

    KitText {
        id: titleText
        objectName: "sectionLabel.title"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: root.title
        textStyle: Units.sectionTitle
        elide: Text.ElideRight
    }
    KitText {
        id: detailText
        objectName: "sectionLabel.detail"
        Layout.fillWidth: !root.sideBySide
        Layout.alignment: Qt.AlignVCenter
        visible: root.detail.length > 0
        text: root.detail
        // At the trailing edge even while the row still holds the width of a longer detail.
        horizontalAlignment: root.sideBySide ? Text.AlignRight : Text.AlignLeft
        textStyle: Units.caption
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
}
