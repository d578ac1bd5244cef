import QtQuick
import Orvu
import Orvu.App

// The strip under the top bar while the vault is blocked: what the coordinator says about it, a
// hint when no keyring runs on this desktop at all, and "Retry vault access" (off while a load
// runs), which opens the vault again behind the opening screen.
Item {
    id: root

    readonly property var notice: ShellRules.vaultNotice(AppModel.vaultStatusMessage, SecretServiceStatus.answers)

    implicitHeight: Math.max(texts.implicitHeight, retry.implicitHeight) + 2 * Units.mediumSpacing

    function checkKeyring() {
        if (!AppModel.isLocalVaultReady)
            SecretServiceStatus.refresh()
    }

    Connections {
        target: AppModel
        function onIsLocalVaultReadyChanged() { root.checkKeyring() }
    }
    Component.onCompleted: checkKeyring()

    Rectangle {
        anchors.fill: parent
        color: ViewRules.withAlpha(OrvuPalette.urgentForeground, Theme.dark ? 0.16 : 0.08)
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: ViewRules.withAlpha(OrvuPalette.urgentForeground, 0.25)
    }

    Rectangle {
        x: Units.panelMargin
        y: texts.y + 5
        width: 6
        height: 6
        radius: 3
        color: OrvuPalette.urgentForeground
    }
    Column {
        id: texts
        x: Units.panelMargin + 6 + Units.mediumSpacing
        y: Units.mediumSpacing
        width: Math.max(0, retry.x - Units.mediumSpacing - x)
        spacing: Units.tinySpacing

        KitText {
            objectName: "vaultNotice.title"
            width: parent.width
            text: root.notice.title
            textStyle: Units.caption
            tracking: 0.9
        }
        KitText {
            objectName: "vaultNotice.message"
            width: parent.width
            text: root.notice.message
            textStyle: Units.body
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "vaultNotice.hint"
            width: parent.width
            visible: text !== ""
            text: root.notice.hint
            textStyle: Units.body
            wrapMode: Text.Wrap
        }
    }
    StyledButton {
        id: retry
        objectName: "vaultNotice.retry"
        x: root.width - Units.panelMargin - width
        anchors.verticalCenter: parent.verticalCenter
        buttonStyle: "secondary"
        text: "Retry vault access"
        enabled: !AppModel.isLoadingWorkspace
        onClicked: {
            if (AppModel.isLoadingWorkspace)
                return
            SecretServiceStatus.refresh()
            AppModel.beginWorkspaceLoad()
        }
    }
}
