import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The Today page's ready-made coach questions: a tile per use case. A tile prepares the coach
// (the question in the chat input, the context scope, the Coach section); it sends nothing.
ColumnLayout {
    id: root

    objectName: "useCases"
    spacing: 12

    SectionLabel {
        Layout.fillWidth: true
        title: "What can Orvu help with?"
        detail: "CONTEXT IS ALWAYS YOUR CHOICE"
    }

    GridLayout {
        id: grid
        Layout.fillWidth: true
        columns: AiRules.adaptiveColumns(root.width, 215, 11)
        columnSpacing: 11
        rowSpacing: 11

        Repeater {
            model: AiRules.useCases(false)
            T.Button {
                id: tile
                required property var modelData
                objectName: "useCase." + modelData.useCase
                implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 215
                Layout.minimumHeight: 76
                padding: 13
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: modelData.title
                Accessible.description: modelData.description
                onClicked: AppModel.startUseCase(modelData.useCase)

                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 32
                        implicitHeight: 32
                        radius: 10
                        color: ViewRules.withAlpha(OrvuPalette.blue, 0.09)
                        Symbol {
                            anchors.centerIn: parent
                            name: tile.modelData.symbol
                            size: 13
                            color: OrvuPalette.accentForeground
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        KitText {
                            objectName: "useCase." + tile.modelData.useCase + ".title"
                            Layout.fillWidth: true
                            text: tile.modelData.title
                            size: 11.5
                            weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        KitText {
                            Layout.fillWidth: true
                            text: tile.modelData.description
                            size: 11
                            color: Theme.secondaryText
                            extraLineSpacing: 2
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
                background: Rectangle {
                    radius: 15
                    color: tile.hovered ? ViewRules.withAlpha(Theme.primaryText, 0.05) : Theme.thinMaterial
                    border.width: tile.visualFocus ? 2 : 1
                    border.color: tile.visualFocus ? OrvuPalette.accentForeground
                                                   : ViewRules.withAlpha(Theme.primaryText, 0.07)
                }
            }
        }
    }
}
