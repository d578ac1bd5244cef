import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The strip above the screen area: the vault and AI status on the left; search, add measurement,
// Ask AI, the appearance toggle and the profile on the right. Each button sets one sheet flag or
// the section, or toggles the appearance, at once.
Item {
    id: root

    // Whether the strip draws its own material; the root view draws it instead, rounded.
    property bool filled: true

    implicitHeight: Units.topBarHeight

    Rectangle {
        anchors.fill: parent
        visible: root.filled
        color: Theme.ultraThinMaterial
    }

    component BarButton: T.AbstractButton {
        id: barButton
        property string help
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.description: help
        ToolTipText {
            visible: barButton.hovered && barButton.help !== ""
            text: barButton.help
        }
    }

    component FocusRing: Rectangle {
        property real ringRadius: 11
        anchors.fill: parent
        anchors.margins: -2
        radius: ringRadius + 2
        color: "transparent"
        border.width: Units.focusRingWidth
        border.color: Theme.focusRing
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Units.panelMargin
        anchors.rightMargin: Units.panelMargin
        spacing: Units.mediumSpacing

        // The vault and AI status: one line where it fits, else the AI text under the vault's, so
        // neither is cut short at narrow widths.
        GridLayout {
            id: status
            readonly property real oneLineWidth: 6 + vaultText.implicitWidth + 1 + aiText.implicitWidth + 3 * columnSpacing
            readonly property real room: root.width - 2 * Units.panelMargin - buttons.width - Units.mediumSpacing
            readonly property bool stacked: room < oneLineWidth

            Layout.fillWidth: true
            Layout.minimumWidth: 40
            // Never wider than the room beside the buttons: the texts shorten instead of running
            // under the search field.
            Layout.maximumWidth: Math.max(40, room)
            columnSpacing: Units.mediumSpacing
            rowSpacing: Units.hairSpacing

            Rectangle {
                objectName: "topbar.vaultDot"
                Layout.row: 0
                Layout.column: 0
                implicitWidth: 6
                implicitHeight: 6
                radius: 3
                color: AppModel.isLocalVaultReady && !AppModel.isLibraryReadOnly ? OrvuPalette.accentForeground
                                                                                 : OrvuPalette.urgentForeground
            }
            KitText {
                id: vaultText
                objectName: "topbar.vaultStatus"
                Layout.row: 0
                Layout.column: 1
                Layout.fillWidth: status.stacked
                Layout.minimumWidth: 40
                Layout.maximumWidth: implicitWidth
                text: ShellRules.vaultStatusText(AppModel.isLocalVaultReady, AppModel.isLibraryReadOnly)
                textStyle: Units.caption
                tracking: 0.9
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
            Rectangle {
                Layout.row: 0
                Layout.column: 2
                visible: !status.stacked
                implicitWidth: 1
                implicitHeight: 14
                color: ViewRules.withAlpha(Theme.primaryText, 0.12)
            }
            KitText {
                id: aiText
                objectName: "topbar.aiStatus"
                Layout.row: status.stacked ? 1 : 0
                Layout.column: status.stacked ? 1 : 3
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                text: ShellRules.aiStatusText(AppModel.connectedProviderCount)
                textStyle: Units.caption
                tracking: 0.75
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
        }

        // The five buttons, at their own widths.
        RowLayout {
            id: buttons
            spacing: Units.mediumSpacing

            BarButton {
                id: searchButton
                objectName: "topbar.search"
                help: "Search Orvu"
                Accessible.name: "Search workspace"
                // At least 190 wide; the "Ctrl+K" hint is longer than a one-key hint.
                implicitWidth: Math.max(190, implicitContentWidth)
                implicitHeight: 34
                onClicked: AppModel.showingCommandPalette = true

                background: Rectangle {
                    radius: Units.fieldRadius
                    color: Theme.thinMaterial
                    border.width: 1
                    border.color: ViewRules.withAlpha(Theme.primaryText, 0.07)
                    FocusRing { visible: searchButton.visualFocus }
                }
                contentItem: RowLayout {
                    spacing: Units.smallSpacing
                    Symbol {
                        Layout.leftMargin: 11
                        name: "magnifyingglass"
                        size: 11
                        color: Theme.secondaryText
                    }
                    KitText {
                        text: "Search workspace"
                        textStyle: Units.emphasis
                        color: Theme.secondaryText
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 18
                    }
                    KitText {
                        objectName: "topbar.searchHint"
                        Layout.rightMargin: 11
                        text: ShellRules.searchShortcutHint()
                        textStyle: Units.sheetKicker
                        tracking: 0
                        color: Theme.tertiaryText
                    }
                }
            }

            BarButton {
                id: addButton
                objectName: "topbar.addMeasurement"
                help: "Add a measurement"
                Accessible.name: "Add a measurement"
                implicitWidth: 30
                implicitHeight: 30
                onClicked: AppModel.showingQuickEntry = true
                background: Rectangle {
                    radius: 15
                    color: Theme.thinMaterial
                    FocusRing { ringRadius: 15; visible: addButton.visualFocus }
                }
                contentItem: Symbol {
                    name: "plus"
                    size: 11
                }
            }

            BarButton {
                id: askButton
                objectName: "topbar.askAI"
                help: "Open the Orvu chatbot"
                Accessible.name: "Ask AI"
                implicitHeight: 34
                leftPadding: 9
                rightPadding: 9
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                onClicked: AppModel.showingQuickChat = true
                background: Rectangle {
                    radius: Units.fieldRadius
                    color: Theme.thinMaterial
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, Theme.dark ? 0.16 : 0.28)
                    FocusRing { visible: askButton.visualFocus }
                }
                contentItem: RowLayout {
                    spacing: 7
                    OrvuLogoMark {
                        size: 23
                        showsBackground: true
                    }
                    KitText {
                        text: "Ask AI"
                        textStyle: Units.label
                    }
                }
            }

            BarButton {
                id: appearanceButton
                objectName: "topbar.appearance"
                readonly property string symbolName: ShellRules.appearanceSymbol(AppModel.appearance)
                help: ShellRules.appearanceHelp(AppModel.appearance)
                Accessible.name: help
                implicitWidth: 30
                implicitHeight: 30
                onClicked: AppModel.toggleDarkMode()
                background: Rectangle {
                    radius: 15
                    color: Theme.thinMaterial
                    FocusRing { ringRadius: 15; visible: appearanceButton.visualFocus }
                }
                contentItem: Symbol {
                    objectName: "topbar.appearanceSymbol"
                    name: appearanceButton.symbolName
                    size: 11
                }
            }

            BarButton {
                id: profileButton
                objectName: "topbar.profile"
                Accessible.name: AppModel.displayName
                implicitHeight: 34
                implicitWidth: Math.min(implicitContentWidth, 190)
                onClicked: AppModel.selection = AppModel.Section.Privacy
                background: Item {
                    FocusRing { ringRadius: 13; visible: profileButton.visualFocus }
                }
                contentItem: RowLayout {
                    spacing: Units.smallSpacing
                    ProfileAvatar {
                        size: 25
                    }
                    KitText {
                        objectName: "topbar.displayName"
                        Layout.fillWidth: true
                        Layout.maximumWidth: 157
                        text: AppModel.displayName
                        textStyle: Units.emphasis
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
