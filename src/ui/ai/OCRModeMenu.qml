pragma ComponentBehavior: Bound

import QtQuick
import Orvu
import Orvu.App

// The pull-down of local OCR engines: the label shows the current engine ("OCR: Auto", or its
// short code when `compact`), the items list every engine with " · not installed" after one whose
// program is missing (looked up each time the menu opens), and choosing one asks the coordinator
// to use it for every later local extraction. Its hover help explains the current engine.
StyledButton {
    id: root

    property bool compact: false
    // The pull-down, made the first time it is asked for: most of these buttons are never pressed.
    property PopupMenu menu: null

    buttonStyle: "secondary"
    text: RecordsRules.ocrMenuLabel(AppModel.ocrMode, compact)
    leftPadding: 13 + 18

    onClicked: {
        if (menu === null)
            menu = menuComponent.createObject(root)
        menu.open()
    }

    Symbol {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "text.viewfinder"
        size: 11
        color: Theme.primaryText
    }

    ToolTipText {
        visible: root.hovered && !(root.menu !== null && root.menu.visible)
        text: RecordsRules.ocrHelp(AppModel.ocrMode)
    }

    Component {
        id: menuComponent
        PopupMenu {
            id: menu

            property var items: []

            // Which engines are installed is looked up each time the menu opens.
            onAboutToShow: items = RecordsRules.ocrMenuItems()

            objectName: root.objectName + ".menu"
            // Opened on the engine in use.
            startIndex: AppModel.ocrMode
            implicitWidth: Math.max(root.width, implicitContentWidth + leftPadding + rightPadding)

            Repeater {
                model: menu.items
                PopupMenuEntry {
                    required property var modelData
                    objectName: root.objectName + ".item" + modelData.mode
                    text: modelData.title
                    onClicked: {
                        menu.close()
                        AppModel.setOCRMode(modelData.mode)
                    }
                }
            }
        }
    }
}
