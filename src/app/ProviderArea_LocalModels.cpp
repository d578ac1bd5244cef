// The local runtimes' models: choosing one (a model start) and listing what a runtime serves.

#include "app/ProviderArea.h"

#include "app/SettingsArea.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"

namespace orvu::app {

namespace {

const QString serverUnavailable = QStringLiteral("The local AI server is unavailable.");

// The runtime's saved token, read away from the GUI thread; none when there is no item. Throws
// what the keyring throws.
QCoro::Task<std::optional<QString>> savedToken(Ports ports, AIProvider provider)
{
    std::shared_ptr<KeyringPort> keyring = ports.keyring;
    // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
    auto work = [keyring, provider] { return keyring->credential(provider); };
    co_return co_await runDetached(*ports.executor, work);
}

} // namespace

bool ProviderArea::discoveredModelIsRemote(AIProvider provider, const QString &model) const
{
    for (const LocalModelOption &option : m_discoveredLocalModels.value(provider))
        if (option.name == model)
            return option.isRemote;
    return false;
}

void ProviderArea::chooseLocalModel(const QString &model, AIProvider provider)
{
    if (!provider::isLocal(provider) || model.isEmpty())
        return;
    const QString endpoint = SettingsArea::configurationFor(*m_host.ports().settings, provider).endpoint;
    // Shares the connection test's slot: a model start and a test of one runtime cancel each other.
    Operation operation = m_connectionOperations.start(provider, m_host.generation());
    setIsConnectingProviderValue(provider);
    setConnectionErrorText(std::nullopt);
    runModelStart(operation, provider, endpoint, model);
}

QCoro::Task<void> ProviderArea::runModelStart(Operation operation, AIProvider provider, QString endpoint, QString model)
{
    // Every value the awaited calls get lives outside the try block and is named: with GCC 12,
    // temporaries of a co_await expression, and locals of a try block left by an exception, are
    // destroyed twice.
    std::exception_ptr failure;
    std::optional<QString> token;
    QString key;
    const LocalProviderConfiguration configuration{endpoint, model};
    try {
        token = co_await savedToken(m_host.ports(), provider);
        if (!operation.isStillCurrent())
            throw CancellationError();
        key = token.value_or(QString());
        co_await m_host.ports().providers->testConnection(provider, key, configuration, operation.cancellation());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!operation.isStillCurrent()) {
        operation.finish();
        co_return;
    }

    if (failure) {
        markConnected(provider, false);
        setConnectionErrorText(describeFailure(failure, serverUnavailable));
        m_host.showToast(QStringLiteral("The selected model could not be started."));
    } else {
        m_host.ports().settings->setValue(SettingsArea::providerKey(provider, "model"), model);
        m_host.ports().settings->setValue(SettingsArea::providerKey(provider, "modelIsRemote"), discoveredModelIsRemote(provider, model));
        markConnected(provider, true);
        Q_EMIT chatProviderChosen(provider);
        m_host.showToast(provider::displayName(provider) + QStringLiteral(" switched to ") + model + QLatin1Char('.'));
    }
    if (operation.finish() && m_isConnectingProvider == provider)
        setIsConnectingProviderValue(std::nullopt);
}

QString ProviderArea::startModelDiscovery(AIProvider provider, const QString &endpoint, const QString &token)
{
    discoverModels(provider, endpoint, token);
    if (!provider::isLocal(provider))
        return QString();
    const std::optional<QUuid> attempt = m_modelDiscoveryOperations.currentID(provider);
    return attempt ? attempt->toString(QUuid::WithoutBraces) : QString();
}

void ProviderArea::cancelLocalModelDiscovery(const QString &attempt)
{
    if (attempt.isEmpty())
        return;
    for (AIProvider provider : allCases<AIProvider>()) {
        const std::optional<QUuid> current = m_modelDiscoveryOperations.currentID(provider);
        if (!current || current->toString(QUuid::WithoutBraces) != attempt)
            continue;
        // The cancelled listing finishes quietly and no longer counts as the latest attempt, so
        // the runtime leaves the listing set here.
        m_modelDiscoveryOperations.cancel(provider);
        QSet<AIProvider> still = m_discoveringLocalProviders;
        still.remove(provider);
        setDiscoveringLocalProviderSet(std::move(still));
        return;
    }
}

QCoro::Task<void> ProviderArea::discoverModels(AIProvider provider, QString endpoint, QString token)
{
    if (!provider::isLocal(provider))
        co_return;
    // Starting cancels the runtime's earlier listing.
    Operation operation = m_modelDiscoveryOperations.start(provider, m_host.generation());
    QSet<AIProvider> discovering = m_discoveringLocalProviders;
    discovering.insert(provider);
    setDiscoveringLocalProviderSet(std::move(discovering));
    setConnectionErrorText(std::nullopt);

    QList<LocalModelOption> models;
    std::exception_ptr failure;
    std::optional<QString> usedToken = text::trimmed(token);
    try {
        if (usedToken->isEmpty()) {
            usedToken = co_await savedToken(m_host.ports(), provider);
            if (!operation.isStillCurrent())
                throw CancellationError();
        }
        models = co_await m_host.ports().providers->availableModels(provider, endpoint, usedToken,
                                                            operation.cancellation());
    } catch (...) {
        failure = std::current_exception();
    }

    if (operation.isStillCurrent()) {
        QHash<AIProvider, QList<LocalModelOption>> discovered = m_discoveredLocalModels;
        if (failure) {
            discovered.insert(provider, {});
            setDiscoveredLocalModelMap(std::move(discovered));
            setConnectionErrorText(describeFailure(failure, serverUnavailable));
        } else {
            discovered.insert(provider, models);
            setDiscoveredLocalModelMap(std::move(discovered));
            const QString configuredModel = SettingsArea::configurationFor(*m_host.ports().settings, provider).model;
            for (const LocalModelOption &option : models) {
                if (option.name == configuredModel) {
                    m_host.ports().settings->setValue(SettingsArea::providerKey(provider, "modelIsRemote"), option.isRemote);
                    break;
                }
            }
            refreshProviderRows();
            if (models.isEmpty()) {
                setConnectionErrorText(QStringLiteral("The server responded, but no loaded model was found."));
            } else {
                const qsizetype count = models.size();
                m_host.showToast(QStringLiteral("Found %1 available model%2.")
                              .arg(count)
                              .arg(count == 1 ? QString() : QStringLiteral("s")));
            }
        }
    }
    if (operation.finish()) {
        QSet<AIProvider> still = m_discoveringLocalProviders;
        still.remove(provider);
        setDiscoveringLocalProviderSet(std::move(still));
    }
}

} // namespace orvu::app
