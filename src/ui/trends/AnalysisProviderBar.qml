pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The providers whose analysis of the shown report is stored, in provider order: the selected one
// filled with the accent, each marked reviewed or not; a click shows that provider's analysis
// (also when it is already shown). "Add / update" asks for a new analysis.
Rectangle {
    id: root

    required property ReportDetail detail

    objectName: "providerBar"
    implicitHeight: Math.max(58, row.implicitHeight + 16)
    radius: 15
    color: Theme.thinMaterial
    border.width: 1
    border.color: ViewRules.withAlpha(Theme.primaryText, 0.07)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            KitText {
                objectName: "providerBar.caption"
                text: "ANALYSIS SOURCE"
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.8
                color: Theme.secondaryText
            }
            KitText {
                objectName: "providerBar.note"
                Layout.fillWidth: true
                text: "Each provider result is stored and verified separately."
                size: 11
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
        }
        Repeater {
            model: TrendsRules.analysingProviders(root.detail.analysisProviders)
            delegate: T.AbstractButton {
                id: button
                required property string modelData
                readonly property bool selected: root.detail.selectedProvider === modelData
                readonly property bool reviewed: Array.from(root.detail.verifiedProviders).includes(modelData)

                objectName: "providerBar." + modelData
                leftPadding: 13
                rightPadding: 13
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: 42
                focusPolicy: Qt.StrongFocus
                Accessible.name: AiRules.displayName(AiRules.providerNamed(modelData))
                onClicked: AppModel.selectAnalysisProvider(AiRules.providerNamed(modelData), root.detail.id)

                contentItem: ColumnLayout {
                    spacing: 2
                    Item { Layout.fillHeight: true }
                    KitText {
                        objectName: button.objectName + ".name"
                        text: AiRules.displayName(AiRules.providerNamed(button.modelData))
                        size: 11
                        weight: Font.DemiBold
                        color: button.selected ? OrvuPalette.onAccent : Theme.primaryText
                    }
                    KitText {
                        objectName: button.objectName + ".status"
                        text: TrendsRules.providerButtonStatus(button.reviewed)
                        size: 11
                        weight: Font.Medium
                        mono: true
                        color: button.selected ? OrvuPalette.onAccent : Theme.secondaryText
                    }
                    Item { Layout.fillHeight: true }
                }
                background: Rectangle {
                    radius: 11
                    color: button.selected ? OrvuPalette.accentFill : ViewRules.withAlpha(Theme.primaryText, 0.045)
                    // The ring stands clear of the fill, so it shows on the chosen (filled) one too.
                    FocusRing { shown: button.visualFocus; inset: 4; cornerRadius: 11 }
                }
            }
        }
        StyledButton {
            objectName: "providerBar.addUpdate"
            text: "Add / update"
            onClicked: AppModel.requestAnalysis(root.detail.id)
        }
    }
}
