import QtQuick
import QtQuick.Controls.Basic
import Orvu
import Orvu.App

// The application's one window: decorated and opaque, 1320 × 860 at first and never smaller
// than 1080 × 700 of content, with the root view as its content and the menu commands in a menu
// bar of its own. Every command sets one sheet flag (to true, never back), sets the section or
// locks the workspace; all are off while the workspace is locked.
ApplicationWindow {
    id: window

    readonly property bool commandsEnabled: ShellRules.workspaceCommandEnabled(AppModel.isPrivacyLocked)

    objectName: "window"
    title: "Orvu"
    width: 1320
    height: 860
    minimumWidth: 1080
    minimumHeight: 700 + (menuBar ? menuBar.implicitHeight : 0)
    visible: true
    color: ViewRules.ambientColours(Theme.skin, Theme.schemeDark)[1]

    palette.window: Theme.dark ? "#1c1f26" : "#f4f6f9"
    palette.windowText: Theme.primaryText
    palette.base: Theme.dark ? "#23262e" : "#ffffff"
    palette.text: Theme.primaryText
    palette.button: Theme.dark ? "#1c1f26" : "#f4f6f9"
    palette.buttonText: Theme.primaryText
    palette.highlight: OrvuPalette.blue
    palette.highlightedText: "white"
    palette.mid: Theme.dark ? "#3a3e48" : "#d5d9e0"
    palette.dark: Theme.dark ? "#4a4f5a" : "#b9bec8"
    palette.light: Theme.dark ? "#2b2f38" : "#ffffff"

    font.family: Theme.fontFamily
    font.pixelSize: 13

    menuBar: MenuBar {
        objectName: "menu.bar"

        // A compact bar: the window's own content starts right below it.
        delegate: MenuBarItem {
            id: barItem
            leftPadding: 10
            rightPadding: 10
            topPadding: 5
            bottomPadding: 5
            font.pixelSize: 12
            background: Rectangle {
                implicitHeight: 26
                radius: 5
                color: barItem.highlighted ? ViewRules.withAlpha(Theme.primaryText, 0.1) : "transparent"
            }
        }
        background: Rectangle {
            implicitHeight: 26
            color: window.palette.window
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: ViewRules.withAlpha(Theme.primaryText, 0.08)
            }
        }

        Menu {
            objectName: "menu.file"
            title: qsTr("&File")

            Action {
                objectName: "menu.addHealthRecord"
                text: "Add Health Record…"
                shortcut: "Ctrl+N"
                enabled: window.commandsEnabled
                onTriggered: AppModel.showingAddReport = true
            }
            Action {
                objectName: "menu.addDataSheet"
                text: "Add Data Sheet…"
                shortcut: "Ctrl+Shift+N"
                enabled: window.commandsEnabled
                onTriggered: AppModel.showingAddDataSheet = true
            }
            Action {
                objectName: "menu.addMeasurement"
                text: "Add Measurement…"
                shortcut: "Ctrl+Shift+M"
                enabled: window.commandsEnabled
                onTriggered: AppModel.showingQuickEntry = true
            }
            MenuSeparator {}
            Action {
                objectName: "menu.quit"
                text: "Quit Orvu"
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }

        Menu {
            objectName: "menu.workspace"
            title: qsTr("&Workspace")

            Action {
                objectName: "menu.search"
                text: "Search Orvu…"
                shortcut: "Ctrl+K"
                enabled: window.commandsEnabled
                onTriggered: AppModel.showingCommandPalette = true
            }
            Action {
                objectName: "menu.askAI"
                text: "Ask AI…"
                shortcut: "Ctrl+/"
                enabled: window.commandsEnabled
                onTriggered: AppModel.showingQuickChat = true
            }
            Action {
                objectName: "menu.lock"
                text: "Lock Orvu"
                shortcut: "Ctrl+Shift+L"
                enabled: ShellRules.lockCommandEnabled(AppModel.privacyLockEnabled, AppModel.isPrivacyLocked)
                onTriggered: AppModel.lockPrivacy()
            }
            MenuSeparator {}
            Action {
                objectName: "menu.today"
                text: "Today"
                enabled: window.commandsEnabled
                onTriggered: AppModel.selection = AppModel.Section.Today
            }
            Action {
                objectName: "menu.review"
                text: "Review"
                enabled: window.commandsEnabled
                onTriggered: AppModel.selection = AppModel.Section.Review
            }
            Action {
                objectName: "menu.records"
                text: "Records"
                enabled: window.commandsEnabled
                onTriggered: AppModel.selection = AppModel.Section.Records
            }
        }
    }

    RootView {
        objectName: "root"
        anchors.fill: parent
    }
}
