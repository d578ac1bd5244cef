import QtQuick
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The application's one window: decorated and opaque, 1320 × 860 at first and never smaller
// than 1080 × 700 of content, with the root view as its content and the menu commands in a menu
// bar of its own (WindowMenuBar). The bar, and the Quick Controls it brings with it, are made
// right after the first frame, which shows the bar's strip with its titles drawn where the bar
// puts them (plain texts that make nothing else); the opening cover stays until the bar is made.
T.ApplicationWindow {
    id: window

    readonly property bool _menuBarMade: menuBarContent.status === Loader.Ready
                                         || menuBarContent.status === Loader.Error

    objectName: "window"
    title: "Orvu"
    width: 1320
    height: 860
    minimumWidth: 1080
    minimumHeight: 700 + (menuBar ? menuBar.implicitHeight : 0)
    visible: true
    color: ViewRules.ambientColours(Theme.skin, Theme.schemeDark)[1]

    palette.window: Theme.menuSurface
    palette.windowText: Theme.menuText
    palette.base: Theme.menuSurface
    palette.text: Theme.menuText
    palette.button: Theme.menuSurface
    palette.buttonText: Theme.menuText
    palette.highlight: OrvuPalette.blue
    palette.highlightedText: "white"
    palette.mid: Theme.menuSeparator
    palette.dark: Theme.menuSeparator
    palette.light: ViewRules.withAlpha(Theme.primaryText, 0.08)
    palette.midlight: ViewRules.withAlpha(Theme.primaryText, 0.12)
    // Commands that cannot run now are drawn in a colour of their own.
    palette.disabled.windowText: Theme.menuDisabledText
    palette.disabled.text: Theme.menuDisabledText
    palette.disabled.buttonText: Theme.menuDisabledText

    font.family: Theme.fontFamily
    font.pixelSize: 13

    // The menu bar's strip. The privacy lock covers the whole window, the strip included: the
    // strip steps aside while the lock shows and the cover takes its place.
    menuBar: Rectangle {
        objectName: "menu.strip"
        visible: !AppModel.isPrivacyLocked
        implicitHeight: Math.max(Units.menuBarHeight, menuBarContent.implicitHeight)
        color: window.palette.window

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: ViewRules.withAlpha(Theme.primaryText, 0.08)
        }

        // The titles until the bar is made, laid out as its items lay theirs out.
        Row {
            visible: !window._menuBarMade
            height: parent.height
            Repeater {
                model: ShellRules.menuTitles()
                Text {
                    required property string modelData
                    objectName: "menu.title"
                    height: parent.height
                    leftPadding: 10
                    rightPadding: 10
                    text: ShellRules.mnemonicTitle(modelData, false)
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.menuText
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        Loader {
            id: menuBarContent
            objectName: "menu.barContent"
            anchors.fill: parent
            active: rootView.framed
            asynchronous: true
            source: Qt.resolvedUrl("WindowMenuBar.qml")
        }
    }

    RootView {
        id: rootView
        objectName: "root"
        anchors.fill: parent
        chromeMade: window._menuBarMade
    }
}
