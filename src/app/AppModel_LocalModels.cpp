// Choosing a local model and listing a runtime's models.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"

namespace orvu::app {

namespace {

// Starts a chosen model on a local runtime and lists the models a runtime offers, each as a
// coroutine guarded by an Operation. A run obtains the token, calls the provider port and then
// asks isStillCurrent() before it publishes a result, because a newer run may have taken its place
// during an await. A listing fills m_discoveredLocalModels, which a later model start consults to
// store whether the model is remote. Exceptions are kept as pointers and turned into text by
// describe().
QString perProviderKey(AIProvider provider, const char *suffix)
{
    return QStringLiteral("orvu.") + rawValue(provider) + QLatin1Char('.') + QLatin1String(suffix);
}

QString describe(std::exception_ptr error)
{
    // Rethrowing is the way to find out the type behind an exception_ptr. An OrvuError brings its
    // own message; other exceptions fall through to the general text.
    try {
        std::rethrow_exception(error);
    } catch (const OrvuError &known) {
        return known.message();
    } catch (...) {
    }
    return QStringLiteral("The local AI server is unavailable.");
}

// The runtime's saved token, read away from the GUI thread; none when there is no item. Throws
// what the keyring throws.
QCoro::Task<std::optional<QString>> savedToken(Ports ports, AIProvider provider)
{
    // The lambda gets its own shared pointer, which keeps the keyring alive while the read runs on
    // another thread.
    std::shared_ptr<KeyringPort> keyring = ports.keyring;
    // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
    auto work = [keyring, provider] { return keyring->credential(provider); };
    co_return co_await runDetached(*ports.executor, work);
}

} // namespace

bool AppModel::discoveredModelIsRemote(AIProvider provider, const QString &model) const
{
    // A runtime that has not been listed yields an empty list, so an unknown model counts as not
    // remote.
    for (const LocalModelOption &option : m_discoveredLocalModels.value(provider))
        if (option.name == model)
            return option.isRemote;
    return false;
}

void AppModel::chooseLocalModel(const QString &model, Provider viewProvider)
{
    const AIProvider provider = fromView(viewProvider);
    // Tested before an operation starts, so a call that is turned down does not cancel a running
    // test.
    if (!provider::isLocal(provider) || model.isEmpty())
        return;
    // Read now and passed by value, so a configuration changed during the start does not affect
    // this run.
    const QString endpoint = configurationFor(provider).endpoint;
    // Shares the connection test's slot: a model start and a test of one runtime cancel each other.
    Operation operation = m_connectionOperations.start(provider, m_generation);
    setIsConnectingProviderValue(provider);
    setConnectionErrorText(std::nullopt);
    runModelStart(operation, provider, endpoint, model);
}

QCoro::Task<void> AppModel::runModelStart(Operation operation, AIProvider provider, QString endpoint, QString model)
{
    // Every value the awaited calls get lives outside the try block and is named: with GCC 12,
    // temporaries of a co_await expression, and locals of a try block left by an exception, are
    // destroyed twice.
    std::exception_ptr failure;
    std::optional<QString> token;
    QString key;
    const LocalProviderConfiguration configuration{endpoint, model};
    try {
        token = co_await savedToken(m_ports, provider);
        // The token read may have taken a while. Throwing skips the connection test and lands in
        // the catch below, after which the same test ends the run without a message.
        if (!operation.isStillCurrent())
            throw CancellationError();
        // A runtime without a saved token is called with an empty key.
        key = token.value_or(QString());
        co_await m_ports.providers->testConnection(provider, key, configuration, operation.cancellation());
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure is looked at, so a superseded run neither reports an error nor
    // overwrites the newer run's state.
    if (!operation.isStillCurrent()) {
        operation.finish();
        co_return;
    }

    if (failure) {
        // The set is copied, changed and handed to the setter, so the member changes in one step.
        QSet<AIProvider> connected = m_connectedProviders;
        connected.remove(provider);
        setConnectedProviderSet(std::move(connected));
        setConnectionFlag(provider, false);
        setConnectionErrorText(describe(failure));
        showToast(QStringLiteral("The selected model could not be started."));
    } else {
        // The model is stored only after the test has passed; a failed start leaves the previously
        // stored model in place.
        m_ports.settings->setValue(perProviderKey(provider, "model"), model);
        m_ports.settings->setValue(perProviderKey(provider, "modelIsRemote"), discoveredModelIsRemote(provider, model));
        QSet<AIProvider> connected = m_connectedProviders;
        connected.insert(provider);
        setConnectedProviderSet(std::move(connected));
        setConnectionFlag(provider, true);
        setSelectedChatProviderValue(provider);
        showToast(provider::displayName(provider) + QStringLiteral(" switched to ") + model + QLatin1Char('.'));
    }
    // One indicator serves the runtimes together, while operations are kept per runtime. If a
    // start on a second runtime has moved the indicator there, the end of the first must not clear
    // it.
    if (operation.finish() && m_isConnectingProvider == provider)
        setIsConnectingProviderValue(std::nullopt);
}

void AppModel::startModelDiscovery(Provider provider, const QString &endpoint, const QString &token)
{
    discoverModels(fromView(provider), endpoint, token);
}

QCoro::Task<void> AppModel::discoverModels(AIProvider provider, QString endpoint, QString token)
{
    if (!provider::isLocal(provider))
        co_return;
    // Starting cancels the runtime's earlier listing.
    Operation operation = m_modelDiscoveryOperations.start(provider, m_generation);
    // A set, because several runtimes can be listing at the same time.
    QSet<AIProvider> discovering = m_discoveringLocalProviders;
    discovering.insert(provider);
    setDiscoveringLocalProviderSet(std::move(discovering));
    setConnectionErrorText(std::nullopt);

    QList<LocalModelOption> models;
    std::exception_ptr failure;
    std::optional<QString> usedToken = text::trimmed(token);
    try {
        // A typed token takes precedence; the keyring is read only when the trimmed text is empty,
        // and may leave usedToken without a value.
        if (usedToken->isEmpty()) {
            usedToken = co_await savedToken(m_ports, provider);
            if (!operation.isStillCurrent())
                throw CancellationError();
        }
        models = co_await m_ports.providers->availableModels(provider, endpoint, usedToken,
                                                            operation.cancellation());
    } catch (...) {
        failure = std::current_exception();
    }

    if (operation.isStillCurrent()) {
        QHash<AIProvider, QList<LocalModelOption>> discovered = m_discoveredLocalModels;
        if (failure) {
            // An empty list replaces the earlier one, so models from a previous listing are not
            // offered after a failure.
            discovered.insert(provider, {});
            setDiscoveredLocalModelMap(std::move(discovered));
            setConnectionErrorText(describe(failure));
        } else {
            discovered.insert(provider, models);
            setDiscoveredLocalModelMap(std::move(discovered));
            const QString configuredModel = configurationFor(provider).model;
            // Brings the stored remote flag up to date for the configured model. If the listing
            // lacks that model, the stored flag stays as it was.
            for (const LocalModelOption &option : models) {
                if (option.name == configuredModel) {
                    m_ports.settings->setValue(perProviderKey(provider, "modelIsRemote"), option.isRemote);
                    break;
                }
            }
            refreshProviderRows();
            // An empty list is an answer, not a failure, so it gets its own text instead of the
            // one from describe().
            if (models.isEmpty()) {
                setConnectionErrorText(QStringLiteral("The server responded, but no loaded model was found."));
            } else {
                const qsizetype count = models.size();
                // The second argument is only the plural ending: 1 gives "Found 1 available
                // model." and 3 gives "Found 3 available models."
                showToast(QStringLiteral("Found %1 available model%2.")
                              .arg(count)
                              .arg(count == 1 ? QString() : QStringLiteral("s")));
            }
        }
    }
    // Stands outside the test above so that failed and empty listings also remove the mark. When
    // finish() returns false, the mark stays.
    if (operation.finish()) {
        QSet<AIProvider> still = m_discoveringLocalProviders;
        still.remove(provider);
        setDiscoveringLocalProviderSet(std::move(still));
    }
}

} // namespace orvu::app
