// The saved-credential probe: which providers have a credential, and which count as connected.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"
#include "vault/KeychainStore.h"

namespace orvu::app {

void AppModel::refreshSavedCredentialProviders()
{
    invalidateCredentialRefresh();
    runCredentialRefresh(m_credentialRefreshOperation.start(m_generation));
}

void AppModel::invalidateCredentialRefresh()
{
    m_credentialRefreshOperation.cancel();
}

QCoro::Task<void> AppModel::runCredentialRefresh(Operation operation)
{
    // The keyring reads run away from the GUI thread and touch nothing of the coordinator. An
    // item that is absent or cannot be read leaves its provider out, without a message; the
    // bytes themselves are not looked at.
    std::shared_ptr<KeyringPort> keyring = m_ports.keyring;
    QSet<AIProvider> saved;
    try {
        // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
        auto work = [keyring] {
            QSet<AIProvider> found;
            for (AIProvider provider : allCases<AIProvider>()) {
                const KeychainStore::Item item = KeychainStore::credentialItem(provider);
                try {
                    if (keyring->read(item.service, item.account))
                        found.insert(provider);
                } catch (...) {
                }
            }
            return found;
        };
        saved = co_await runDetached(*m_ports.executor, work);
    } catch (...) {
        co_return; // the executor shut down
    }
    if (!operation.isStillCurrent())
        co_return;

    applySavedCredentials(saved);
    operation.finish();
}

bool AppModel::anyConnectionFlagStored() const
{
    for (AIProvider provider : allCases<AIProvider>()) {
        if (m_ports.settings->value(connectionStateKey(provider)))
            return true;
    }
    return false;
}

void AppModel::applySavedCredentials(const QSet<AIProvider> &saved)
{
    setSavedCredentialProviderSet(saved);

    // Connected: the last test passed (the flag) and, for a cloud provider, its key is still
    // there. A local runtime's credential is an optional token.
    QSet<AIProvider> connected;
    std::optional<AIProvider> firstConnected;
    for (AIProvider provider : allCases<AIProvider>()) {
        if (!provider::isLocal(provider) && !saved.contains(provider))
            continue;
        const std::optional<QVariant> flag = m_ports.settings->value(connectionStateKey(provider));
        if (!flag || !flag->toBool())
            continue;
        connected.insert(provider);
        if (!firstConnected)
            firstConnected = provider;
    }
    setConnectedProviderSet(connected);
    if (!connected.contains(m_selectedChatProvider))
        setSelectedChatProviderValue(firstConnected.value_or(AIProvider::openAI));
}

} // namespace orvu::app
