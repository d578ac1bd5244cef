import QtQuick
import Orvu
import Orvu.App

// Every provider's configured endpoint and model and its stored remote-model flag, keyed by the
// provider's raw value, for the AI views to bind to. Read again whenever the coordinator may
// have written a provider setting (a connection test, a model start, a listing, a disconnect).
QtObject {
    id: root

    // raw value → {"endpoint", "model", "isRemote"}
    property var values: ({})

    function reload() {
        const next = {}
        for (const provider of AiRules.providers()) {
            const configuration = AppModel.configuration(provider)
            next[AiRules.rawValue(provider)] = {
                endpoint: configuration.endpoint,
                model: configuration.model,
                isRemote: AppModel.isRemoteLocalModel(provider)
            }
        }
        values = next
    }

    Component.onCompleted: reload()

    property Connections _changes: Connections {
        target: AppModel
        function onConnectedProvidersChanged() { root.reload() }
        function onSavedCredentialProvidersChanged() { root.reload() }
        function onDiscoveredLocalModelsChanged() { root.reload() }
        function onIsConnectingProviderChanged() { root.reload() }
    }
}
