import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The one thing to do next: the coordinator's suggestion (the first review-inbox entry, or a
// fixed step for the workspace's state), the number of inbox entries while there are any, and a
// button that runs the suggestion.
GlassCard {
    id: root

    readonly property var suggestion: AppModel.nextBestAction
    readonly property string badge: TodayRules.inboxBadge(AppModel.reviewItems.count)

    objectName: "nextBest"
    padding: 0

    Accessible.role: Accessible.Grouping
    Accessible.name: "Next best action: " + (suggestion ? suggestion.title : "")

    Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Rectangle {
            anchors.fill: parent
            radius: Theme.cardRadius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: ViewRules.withAlpha(OrvuPalette.blue, 0.08) }
                GradientStop { position: 1; color: ViewRules.withAlpha(OrvuPalette.blue, 0) }
            }
        }

        RowLayout {
            id: row
            anchors.fill: parent
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 650 + 42
                Layout.margins: 21
                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                spacing: 8

                KitText {
                    objectName: "nextBest.eyebrow"
                    text: root.suggestion ? root.suggestion.eyebrow : ""
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    tracking: 1
                    color: OrvuPalette.accentForeground
                }
                KitText {
                    objectName: "nextBest.title"
                    Layout.fillWidth: true
                    text: root.suggestion ? root.suggestion.title : ""
                    size: 21
                    weight: Font.DemiBold
                    tracking: -0.7
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: "nextBest.detail"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 650
                    text: root.suggestion ? root.suggestion.detail : ""
                    size: 11
                    extraLineSpacing: 3
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 24
            }

            ColumnLayout {
                Layout.margins: 21
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                spacing: 10

                KitText {
                    objectName: "nextBest.badge"
                    Layout.alignment: Qt.AlignRight
                    visible: root.badge.length > 0
                    text: root.badge
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    color: Theme.secondaryText
                }
                StyledButton {
                    objectName: "nextBest.action"
                    Layout.alignment: Qt.AlignRight
                    buttonStyle: "primary"
                    text: root.suggestion ? root.suggestion.actionTitle : ""
                    onClicked: AppModel.performNextBestAction()
                }
            }
        }
    }
}
