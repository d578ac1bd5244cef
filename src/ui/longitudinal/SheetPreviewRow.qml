import QtQuick
import QtQuick.Layouts
import Orvu

// One line of a data-sheet card's preview, or with `heading` its column headings: the marker
// takes the width left by result (160), date (`dateWidth`, at least 110: the card makes it as
// wide as its widest date, so a date with a time stays on one line) and source (110). Long
// texts stay on one line.
RowLayout {
    id: root

    property bool heading: false
    property real dateWidth: 110
    property string name
    property string result
    property string date
    property string source

    component Cell: KitText {
        property bool heading: false

        size: 11
        weight: heading ? Font.DemiBold : Font.Normal
        mono: heading
        color: heading ? Theme.secondaryText : Theme.primaryText
    }

    Cell {
        heading: root.heading
        objectName: root.objectName + ".name"
        Layout.fillWidth: true
        text: root.name
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    Cell {
        heading: root.heading
        objectName: root.objectName + ".result"
        Layout.preferredWidth: 160
        text: root.result
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    Cell {
        heading: root.heading
        objectName: root.objectName + ".date"
        Layout.preferredWidth: root.dateWidth
        wrapMode: Text.Wrap
        text: root.date
    }
    Cell {
        heading: root.heading
        objectName: root.objectName + ".source"
        Layout.preferredWidth: 110
        text: root.source
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
