import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// Which model a local runtime runs: the offered models (the runtime's last listing, else the
// configured model alone), a refresh button and, for a model served from another host, a red
// warning. Picking an entry starts that model through the coordinator; the menu keeps showing
// the stored model until the start succeeds. Coming on screen lists the runtime's models once;
// leaving cancels that listing (the refresh button's listings run on). Draws nothing for a
// cloud provider.
ColumnLayout {
    id: root

    required property int provider
    // The runtime's configured endpoint and model and the model's stored remote flag.
    property string configuredEndpoint: ""
    property string configuredModel: ""
    property bool remoteModel: false

    readonly property bool isLocal: AiRules.isLocal(provider)
    readonly property string _raw: AiRules.rawValue(provider)
    readonly property var _listed: AppModel.discoveredLocalModels[_raw] || []
    readonly property bool discovering: providerRow.isDiscovering
    readonly property bool starting: AppModel.isConnectingProvider !== null
                                     && Number(AppModel.isConnectingProvider) === provider
    readonly property var choices: Array.from(AiRules.modelChoices(_listed, configuredModel, remoteModel),
                                              option => ({ text: option.text, value: option.name }))

    property string _attempt: ""

    ProviderState {
        id: providerRow
        provider: root.provider
    }

    visible: isLocal
    spacing: 5

    Component.onCompleted: {
        if (isLocal)
            _attempt = AppModel.startModelDiscovery(provider, configuredEndpoint, "")
    }
    Component.onDestruction: {
        if (_attempt.length > 0)
            AppModel.cancelLocalModelDiscovery(_attempt)
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        KitText {
            text: "MODEL"
            size: 11
            weight: Font.DemiBold
            mono: true
            color: Theme.secondaryText
        }
        ChoiceMenu {
            objectName: "modelChooser." + root._raw + ".menu"
            Layout.maximumWidth: 310
            choices: root.choices
            value: root.configuredModel
            Accessible.description: qsTr("Local model")
            onPicked: name => AppModel.chooseLocalModel(name, root.provider)
        }
        Spinner {
            objectName: "modelChooser." + root._raw + ".progress"
            visible: root.starting
            color: Theme.secondaryText
        }
        Item { Layout.fillWidth: true }
        StyledButton {
            objectName: "modelChooser." + root._raw + ".refresh"
            buttonStyle: "secondary"
            text: AiRules.refreshModelsTitle(root.discovering)
            enabled: !root.discovering
            onClicked: AppModel.startModelDiscovery(root.provider, root.configuredEndpoint, "")
        }
    }

    KitText {
        objectName: "modelChooser." + root._raw + ".remoteWarning"
        Layout.fillWidth: true
        visible: root.remoteModel
        text: AiRules.remoteModelWarning(root.provider)
        size: 11
        weight: Font.DemiBold
        mono: true
        color: OrvuPalette.urgentForeground
        wrapMode: Text.Wrap
    }
}
