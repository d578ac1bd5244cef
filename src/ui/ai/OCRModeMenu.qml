pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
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
    property T.Popup menu: null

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
        T.Popup {
            id: menu

            property var items: []

            // Which engines are installed is looked up each time the menu opens.
            onAboutToShow: items = RecordsRules.ocrMenuItems()

            objectName: root.objectName + ".menu"
            y: root.height + 4
            padding: 5
            implicitWidth: Math.max(root.width, implicitContentWidth + leftPadding + rightPadding)
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

            background: Rectangle {
                radius: 9
                color: Theme.sheetFill
                border.width: 1
                border.color: ViewRules.withAlpha(Theme.primaryText, 0.12)
            }
            contentItem: ColumnLayout {
                spacing: 0
                Repeater {
                    model: menu.items
                    delegate: menuItem
                }
            }
        }
    }

    // One engine of the menu; declared outside the popup's deferred content item, which holds
    // no ids.
    Component {
        id: menuItem
        T.ItemDelegate {
            id: item
            required property var modelData
            objectName: root.objectName + ".item" + item.modelData.mode
            Layout.fillWidth: true
            implicitWidth: implicitContentWidth + 24
            implicitHeight: 28
            hoverEnabled: true
            contentItem: KitText {
                leftPadding: 12
                rightPadding: 12
                verticalAlignment: Text.AlignVCenter
                text: item.modelData.title
                size: 12
            }
            background: Rectangle {
                radius: 6
                color: item.hovered ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.14) : "transparent"
            }
            onClicked: {
                root.menu.close()
                AppModel.setOCRMode(item.modelData.mode)
            }
        }
    }
}
