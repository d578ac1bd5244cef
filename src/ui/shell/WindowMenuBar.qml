import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvu
import Orvu.App

// The window's menu bar. Every command sets one sheet flag (to true, never back), sets the section
// or locks the workspace; all are off while the workspace is locked, and all but Quit in a window
// that does not open the vault (its data folder could not be locked). The window makes it right
// after its first frame (Main.qml).
MenuBar {
    id: bar

    readonly property bool _refused: AppModel.vaultRefusal.length > 0
    readonly property bool commandsEnabled: !_refused && ShellRules.workspaceCommandEnabled(AppModel.isPrivacyLocked)

    objectName: "menu.bar"

    // A compact bar: the window's own content starts right below it. The mnemonic letter of a
    // title is underlined only while Alt is held.
    delegate: MenuBarItem {
        id: barItem
        leftPadding: 10
        rightPadding: 10
        topPadding: 5
        bottomPadding: 5
        font.pixelSize: 12
        contentItem: Text {
            objectName: "menu.title"
            text: ShellRules.mnemonicTitle(barItem.text, KeyboardState.altHeld)
            textFormat: KeyboardState.altHeld ? Text.StyledText : Text.PlainText
            font: barItem.font
            color: barItem.enabled ? Theme.menuText : Theme.menuDisabledText
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitHeight: Units.menuBarHeight
            radius: 5
            color: barItem.highlighted ? ViewRules.withAlpha(Theme.primaryText, 0.1) : "transparent"
        }
    }
    // The strip under the titles is the window's (it shows before the bar is made).
    background: Item {
        implicitHeight: Units.menuBarHeight
    }

    CommandMenu {
        objectName: "menu.file"
        title: ShellRules.menuTitles()[0]
        separatorsBefore: [3]

        commands: [
            Action {
                objectName: "menu.addHealthRecord"
                text: "Add Health Record…"
                shortcut: "Ctrl+N"
                enabled: bar.commandsEnabled
                onTriggered: AppModel.showingAddReport = true
            },
            Action {
                objectName: "menu.addDataSheet"
                text: "Add Data Sheet…"
                shortcut: "Ctrl+Shift+N"
                enabled: bar.commandsEnabled
                onTriggered: AppModel.showingAddDataSheet = true
            },
            Action {
                objectName: "menu.addMeasurement"
                text: "Add Measurement…"
                shortcut: "Ctrl+Shift+M"
                enabled: bar.commandsEnabled
                onTriggered: AppModel.showingQuickEntry = true
            },
            Action {
                objectName: "menu.quit"
                text: "Quit Orvu"
                // The desktop's quit binding, written out: Qt 6.4's qmllint cannot see StandardKey.
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        ]
    }

    CommandMenu {
        objectName: "menu.workspace"
        title: ShellRules.menuTitles()[1]
        separatorsBefore: [3]

        commands: [
            Action {
                objectName: "menu.search"
                text: "Search Orvu…"
                shortcut: "Ctrl+K"
                enabled: bar.commandsEnabled
                onTriggered: AppModel.showingCommandPalette = true
            },
            Action {
                objectName: "menu.askAI"
                text: "Ask AI…"
                shortcut: "Ctrl+/"
                enabled: bar.commandsEnabled
                onTriggered: AppModel.showingQuickChat = true
            },
            Action {
                objectName: "menu.lock"
                text: "Lock Orvu"
                shortcut: "Ctrl+Shift+L"
                enabled: !bar._refused
                         && ShellRules.lockCommandEnabled(AppModel.privacyLockEnabled, AppModel.isPrivacyLocked)
                onTriggered: AppModel.lockPrivacy()
            },
            Action {
                objectName: "menu.today"
                text: "Today"
                enabled: bar.commandsEnabled
                onTriggered: AppModel.selection = AppModel.Section.Today
            },
            Action {
                objectName: "menu.review"
                text: "Review"
                enabled: bar.commandsEnabled
                onTriggered: AppModel.selection = AppModel.Section.Review
            },
            Action {
                objectName: "menu.records"
                text: "Records"
                enabled: bar.commandsEnabled
                onTriggered: AppModel.selection = AppModel.Section.Records
            }
        ]
    }

    // A menu of commands, as wide as its widest command (title, gap and shortcut), so no title
    // runs into its shortcut. The commands (and their shortcuts) exist with the bar; their
    // entries are made the first time the menu opens, not with the bar. Opened from the
    // keyboard, it opens on its first command that can run.
    component CommandMenu: Menu {
        id: commandMenu

        // The commands in their order, and the positions in it that a separator comes before.
        property list<Action> commands
        property list<int> separatorsBefore

        delegate: Component { CommandItem {} }
        onAboutToShow: {
            if (count > 0)
                return
            for (let i = 0; i < commands.length; ++i) {
                if (separatorsBefore.indexOf(i) >= 0)
                    addItem(separator.createObject(commandMenu.contentItem))
                addAction(commands[i])
            }
        }

        onOpened: {
            if (!KeyboardFocus.keyboardInUse || currentIndex >= 0)
                return
            for (let i = 0; i < count; ++i) {
                const item = itemAt(i)
                if (item && item.enabled && item instanceof MenuItem) {
                    currentIndex = i
                    return
                }
            }
        }

        Component {
            id: separator
            MenuSeparator {}
        }

        width: {
            let widest = 0
            for (let i = 0; i < commandMenu.count; ++i) {
                const item = commandMenu.itemAt(i)
                if (item)
                    widest = Math.max(widest, item.implicitWidth)
            }
            return Math.max(implicitWidth, widest + leftPadding + rightPadding)
        }
    }

    // A menu command: its title, and its shortcut as the desktop writes it at the trailing edge;
    // a command that cannot run now is drawn in the disabled colour.
    component CommandItem: MenuItem {
        id: commandItem
        readonly property string shortcutText: action ? ShellRules.shortcutText(action.shortcut) : ""
        objectName: action ? action.objectName + ".item" : ""

        // The next command that can run in one direction from this one, going round past either
        // end: Up on the first command goes to the last and Down on the last to the first, so
        // the keyboard stays in the open menu (the bar would take it and close the menu).
        function _wrapTo(by: int): int {
            const menu = commandItem.menu
            const count = menu ? menu.count : 0
            for (let step = 1; step <= count; ++step) {
                const at = ((menu.currentIndex + by * step) % count + count) % count
                const item = menu.itemAt(at)
                if (item && item.enabled && item instanceof MenuItem)
                    return at
            }
            return -1
        }
        Keys.onUpPressed: event => {
            const at = commandItem._wrapTo(-1)
            if (at >= commandItem.menu.currentIndex)
                commandItem.menu.currentIndex = at
            else
                event.accepted = false
        }
        Keys.onDownPressed: event => {
            const at = commandItem._wrapTo(1)
            if (at >= 0 && at <= commandItem.menu.currentIndex)
                commandItem.menu.currentIndex = at
            else
                event.accepted = false
        }
        leftPadding: 12
        rightPadding: 12
        font.pixelSize: 13
        contentItem: RowLayout {
            spacing: 32
            Text {
                objectName: commandItem.objectName + ".title"
                Layout.fillWidth: true
                text: commandItem.text
                textFormat: Text.PlainText
                font: commandItem.font
                color: commandItem.enabled ? Theme.menuText : Theme.menuDisabledText
            }
            Text {
                objectName: commandItem.objectName + ".shortcut"
                visible: text !== ""
                text: commandItem.shortcutText
                textFormat: Text.PlainText
                font.family: commandItem.font.family
                font.pixelSize: 12
                color: commandItem.enabled ? ViewRules.withAlpha(Theme.menuText, 0.7) : Theme.menuDisabledText
            }
        }
    }
}
