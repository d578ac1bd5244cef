pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The last failure of a provider request in the user's terms: the kind's title, the recovery
// advice with the provider's own detail, its request id (selectable) and the console pages that
// can fix that kind of failure. `issue` is the coordinator's issue value.
Rectangle {
    id: root

    required property var issue

    // The issue, or an empty one while the card is being taken away.
    readonly property var _issue: issue || ({ provider: "", kind: "", recoveryDetail: "", requestID: null })
    readonly property int provider: AiRules.providerNamed(_issue.provider)

    implicitHeight: column.implicitHeight + 30
    radius: 15
    color: ViewRules.withAlpha(OrvuPalette.urgentForeground, 0.07)
    border.width: 1
    border.color: ViewRules.withAlpha(OrvuPalette.urgentForeground, 0.18)

    ColumnLayout {
        id: column
        x: 15
        y: 15
        width: root.width - 30
        spacing: 11

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                implicitWidth: 7
                implicitHeight: 7
                radius: 3.5
                color: OrvuPalette.urgentForeground
            }
            KitText {
                objectName: "issue.title"
                Layout.fillWidth: true
                text: AiRules.issueHeading(root._issue.kind)
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.75
                color: OrvuPalette.urgentForeground
                elide: Text.ElideRight
            }
            KitText {
                text: "HTTP DIAGNOSTIC"
                size: 11
                mono: true
                color: Theme.tertiaryText
            }
        }

        KitText {
            objectName: "issue.detail"
            Layout.fillWidth: true
            text: root._issue.recoveryDetail
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 3
            wrapMode: Text.Wrap
        }

        TextEdit {
            objectName: "issue.requestID"
            Layout.fillWidth: true
            visible: text.length > 0
            text: AiRules.requestIdLine(root._issue.requestID)
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            color: Theme.tertiaryText
            selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
            font.family: Theme.monoFamily
            font.pixelSize: 11
        }

        RowLayout {
            spacing: 8
            Repeater {
                model: AiRules.issueButtons(root._issue.kind)
                StyledButton {
                    required property var modelData
                    objectName: "issue.page." + modelData.page
                    buttonStyle: modelData.primary ? "primary" : "secondary"
                    text: modelData.title
                    onClicked: AppModel.openProviderPage(root.provider, modelData.page)
                }
            }
        }
    }
}
