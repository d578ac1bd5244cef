import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu

// One entry of the command palette: an accent icon tile, the title over a one-line detail, and
// an arrow at the trailing edge, on a faint rounded fill that is the whole click target. The row
// Return would choose (`selected`) is tinted and outlined in the accent, which stands at 3:1 or
// more against the other rows' fill in every skin; a row that holds the keyboard is outlined too.
T.AbstractButton {
    id: control

    property string title
    property string detail
    property string symbol
    property bool selected: false

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 11
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    scale: down ? 0.99 : 1

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: detail
    Accessible.selected: selected

    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            radius: 9
            color: ViewRules.withAlpha(OrvuPalette.blue, 0.08)

            Symbol {
                anchors.centerIn: parent
                name: control.symbol
                size: 11
                font.weight: Font.Medium
                color: OrvuPalette.accentForeground
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            KitText {
                objectName: "commandRow.title"
                Layout.fillWidth: true
                text: control.title
                size: 11.5
                weight: Font.DemiBold
                elide: Text.ElideRight
            }
            KitText {
                objectName: "commandRow.detail"
                Layout.fillWidth: true
                text: control.detail
                size: 11
                color: Theme.secondaryText
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Symbol {
            name: "arrow.right"
            size: 11
            color: Theme.tertiaryText
        }
    }

    background: Rectangle {
        radius: 13
        color: control.selected ? ViewRules.withAlpha(OrvuPalette.blue, 0.1)
                                : ViewRules.withAlpha(Theme.primaryText, control.hovered ? 0.05 : 0.025)
        border.width: control.visualFocus || control.selected ? 2 : 0
        border.color: control.selected ? OrvuPalette.accentForeground
                                       : ViewRules.withAlpha(OrvuPalette.accentForeground, 0.85)
    }
}
