pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// How much verified health data a chat question carries: a compact menu of the three scopes, opened
// on the current one. Choosing an entry stores it through the coordinator, also when it is the
// current one.
T.Button {
    id: control

    readonly property int scope: AppModel.chatContextScope
    readonly property var _scopes: AiRules.scopes()

    objectName: "chatScope"
    implicitHeight: 30
    implicitWidth: implicitContentWidth + 20
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: _scopes[scope].title
    Accessible.description: _scopes[scope].help

    onClicked: menu.open()

    contentItem: RowLayout {
        spacing: 6
        Symbol { name: control._scopes[control.scope].symbol; size: 11 }
        KitText {
            objectName: "chatScope.title"
            text: control._scopes[control.scope].title
            size: 11
            weight: Font.DemiBold
        }
        Symbol { name: "chevron.down"; size: 11 }
    }
    background: Rectangle {
        radius: 9
        color: ViewRules.withAlpha(Theme.primaryText, control.hovered ? 0.07 : 0.045)
        border.width: control.visualFocus ? 2 : 0
        border.color: OrvuPalette.accentForeground
    }

    ToolTipText {
        visible: control.hovered && !menu.visible
        text: control._scopes[control.scope].help
    }

    PopupMenu {
        id: menu
        objectName: "chatScope.menu"
        padding: 4
        implicitWidth: Math.max(200, implicitContentWidth + 8)
        startIndex: control.scope
        Repeater {
            model: control._scopes
            PopupMenuEntry {
                required property var modelData
                objectName: "chatScope.entry." + modelData.scope
                text: modelData.title
                showsCheck: true
                marked: modelData.scope === control.scope
                onClicked: {
                    menu.close()
                    AppModel.setChatContextScope(modelData.scope)
                }
            }
        }
    }
}
