import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The "Workspace skin" card: one tile per skin with its title and description, a checkmark on
// the skin in use. A click switches the skin at once (clicking the current one stores it again).
GlassCard {
    id: root

    padding: Units.cardPadding

    ColumnLayout {
        spacing: 14

        SectionLabel {
            Layout.fillWidth: true
            title: "Workspace skin"
            detail: "FIVE COMPLETE THEMES"
        }

        GridLayout {
            id: grid
            Layout.fillWidth: true
            // As many columns of at least 150 as fit with 10 between them, never more than the tiles.
            columns: Math.max(1, Math.min(5, Math.floor((width + 10) / 160)))
            columnSpacing: 10
            rowSpacing: 10

            Repeater {
                model: ShellRules.skins()

                T.AbstractButton {
                    id: tile
                    required property var modelData
                    readonly property bool selected: AppModel.skin === modelData.skin

                    objectName: "skinPicker." + modelData.skin
                    Layout.fillWidth: true
                    Layout.preferredWidth: 150
                    Layout.minimumHeight: 72
                    Layout.alignment: Qt.AlignTop
                    padding: 11
                    implicitHeight: Math.max(72, implicitContentHeight + topPadding + bottomPadding)
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.title
                    Accessible.checked: selected

                    onClicked: AppModel.setSkin(modelData.skin)

                    background: Rectangle {
                        radius: 10
                        color: tile.selected ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.12)
                                             : ViewRules.withAlpha(Theme.primaryText, 0.035)
                        border.width: tile.visualFocus ? Units.focusRingWidth : 1
                        border.color: tile.visualFocus ? Theme.focusRing
                                    : tile.selected ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.5)
                                    : ViewRules.withAlpha(Theme.primaryText, 0.08)
                    }
                    contentItem: ColumnLayout {
                        spacing: 6

                        RowLayout {
                            Layout.fillWidth: true
                            KitText {
                                objectName: tile.objectName + ".title"
                                Layout.fillWidth: true
                                text: tile.modelData.title
                                textStyle: Units.label
                                elide: Text.ElideRight
                            }
                            Symbol {
                                objectName: tile.objectName + ".check"
                                visible: tile.selected
                                name: "checkmark"
                                size: 11
                            }
                        }
                        KitText {
                            Layout.fillWidth: true
                            text: tile.modelData.description
                            size: 11
                            color: Theme.secondaryText
                            // Wrapped whole: the tile grows rather than cut a description.
                            wrapMode: Text.Wrap
                        }
                        // The texts stay at the top of a tile taller than they need.
                        Item { Layout.fillHeight: true }
                    }
                }
            }
        }
    }
}
