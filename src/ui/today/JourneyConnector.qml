import QtQuick
import QtQuick.Layouts
import Orvu

// The short line between two journey steps, blue once the step before it is complete.
Item {
    id: root

    property bool complete

    Layout.alignment: Qt.AlignVCenter
    implicitWidth: 44 + 16
    implicitHeight: 1

    Rectangle {
        x: 8
        width: 44
        height: 1
        color: root.complete ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.65) : ViewRules.withAlpha(Theme.secondaryText, 0.14)
    }
}
