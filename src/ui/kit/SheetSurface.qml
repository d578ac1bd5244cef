import QtQuick
import Orvu

// The frame of a modal sheet: exactly `sheetWidth` wide, its one child padded by 28 on every side,
// an opaque fill (nothing blurs what lies behind a sheet here, and the page's text reading through
// a see-through one would muddle the sheet's fields) and a faint luminous line along the top edge.
Item {
    id: root

    property real sheetWidth: 520
    default property alias content: holder.data

    readonly property Item body: holder.children.length > 0 ? holder.children[0] : null

    width: sheetWidth
    implicitWidth: sheetWidth
    implicitHeight: (body ? body.implicitHeight : 0) + 2 * Units.sheetMargin

    Rectangle {
        objectName: "sheet.fill"
        anchors.fill: parent
        color: Theme.sheetFill
    }

    Rectangle {
        objectName: "sheet.topLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.24) }
            GradientStop { position: 0.5; color: ViewRules.withAlpha(OrvuPalette.blue, 0.08) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Item {
        id: holder
        x: Units.sheetMargin
        y: Units.sheetMargin
        width: Math.max(0, root.width - 2 * Units.sheetMargin)
        height: Math.max(0, root.height - 2 * Units.sheetMargin)
    }

    Binding {
        target: root.body
        property: "width"
        value: holder.width
        when: root.body !== null
    }
}
