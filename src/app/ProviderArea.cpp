// The AI providers: connection tests, saved credentials and their probe, disconnection, and the
// state the provider rows show.

#include "app/ProviderArea.h"

#include "ai/LocalModelService.h"
#include "app/SettingsArea.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"
#include "vault/KeychainStore.h"

#include <chrono>

namespace orvu::app {

namespace {

constexpr qsizetype endpointLimit = 2048;
constexpr qsizetype modelLimit = 256;
// The connection sheet closes before the consent sheet opens.
constexpr std::chrono::milliseconds consentHandOverDelay{350};

const QString connectionFailedToast = QStringLiteral("Connection failed. Check the network and try again.");

// Whether a pasted cloud key has the shape of a complete key of its provider. Local runtimes take
// any token, an empty one included.
bool keyLooksComplete(AIProvider provider, const QString &key)
{
    const qsizetype length = text::graphemeCount(key);
    switch (provider) {
    case AIProvider::openAI: return key.startsWith(QLatin1String("sk-")) && length > 23;
    case AIProvider::claude: return key.startsWith(QLatin1String("sk-ant-")) && length > 23;
    case AIProvider::gemini: return length > 19;
    case AIProvider::ollama:
    case AIProvider::llamaCpp:
    case AIProvider::lmStudio: return true;
    }
    return false;
}


} // namespace

ProviderArea::ProviderArea(AreaHost &host)
    : m_host(host)
{
}

void ProviderArea::readStoredConnections()
{
    // Only the local runtimes count as connected at start; the credential probe decides about
    // the cloud providers once the workspace is open.
    SettingsPort &settings = *m_host.ports().settings;
    QSet<AIProvider> connected;
    for (AIProvider provider : allCases<AIProvider>())
        if (provider::isLocal(provider) && SettingsArea::storedFlag(settings, SettingsArea::connectionStateKey(provider)))
            connected.insert(provider);
    setConnectedProviderSet(connected);
    setSavedCredentialProviderSet({});
}


void ProviderArea::showConnection(AIProvider provider)
{
    setConnectionErrorText(std::nullopt);
    if (m_connectionIssue && m_connectionIssue->provider() != provider)
        setConnectionIssueValue(std::nullopt);
    m_host.setConnectionProviderValue(provider);
}

void ProviderArea::clearConnectionProblems()
{
    setConnectionErrorText(std::nullopt);
    setConnectionIssueValue(std::nullopt);
}

void ProviderArea::connectProvider(AIProvider provider, const QString &key, std::optional<QString> endpoint,
                                   std::optional<QString> model)
{
    const QString trimmedKey = text::trimmed(key);
    if (!keyLooksComplete(provider, trimmedKey)) {
        // A test of this provider that is already running goes on.
        setConnectionIssueValue(std::nullopt);
        setConnectionErrorText(QStringLiteral("That ") + provider::displayName(provider)
                               + QStringLiteral(" key does not look complete."));
        return;
    }
    setIsConnectingProviderValue(provider);
    setConnectionErrorText(std::nullopt);
    setConnectionIssueValue(std::nullopt);
    // A probe still running would overwrite what this test decides.
    invalidateCredentialRefresh();

    // Starting cancels the provider's running test or model start.
    Operation operation = m_connectionOperations.start(provider, m_host.generation());
    runConnectionTest(operation, provider, trimmedKey, std::move(endpoint), std::move(model));
}

QCoro::Task<void> ProviderArea::runConnectionTest(Operation operation, AIProvider provider, QString key,
                                              std::optional<QString> endpoint, std::optional<QString> model)
{
    const LocalProviderConfiguration configured = SettingsArea::configurationFor(*m_host.ports().settings, provider);
    const bool local = provider::isLocal(provider);
    LocalProviderConfiguration tested;
    if (local) {
        // A field left empty stays empty (and fails below); no field means the configured value.
        tested.endpoint = text::prefix(endpoint ? text::trimmed(*endpoint) : configured.endpoint, endpointLimit);
        tested.model = text::prefix(model ? text::trimmed(*model) : configured.model, modelLimit);
    } else {
        const QString given = model ? text::prefix(text::trimmed(*model), modelLimit) : QString();
        tested.model = given.isEmpty() ? configured.model : given;
    }

    try {
        if (local) {
            // The address rule and the model come before any request.
            LocalModelService::validatedBaseURL(tested.endpoint);
            if (tested.model.isEmpty())
                throw LocalModelError(LocalModelError::Kind::missingModel);
        }
        co_await m_host.ports().providers->testConnection(provider, key, tested, operation.cancellation());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!operation.isStillCurrent()) {
            operation.finish();
            co_return;
        }
        failConnectionTest(operation, provider, key, error);
        co_return;
    }

    // A superseded, cancelled or stale attempt stores nothing: only the latest test of a
    // provider may write its key and settings.
    if (!operation.isStillCurrent()) {
        operation.finish();
        co_return;
    }
    try {
        SettingsPort &settings = *m_host.ports().settings;
        if (local) {
            settings.setValue(SettingsArea::providerKey(provider, "endpoint"), tested.endpoint);
            settings.setValue(SettingsArea::providerKey(provider, "model"), tested.model);
            settings.setValue(SettingsArea::providerKey(provider, "modelIsRemote"),
                              discoveredModelIsRemote(provider, tested.model));
            if (!key.isEmpty()) {
                m_host.ports().keyring->saveCredential(key, provider);
            } else {
                try {
                    m_host.ports().keyring->deleteCredential(provider);
                } catch (...) {
                }
            }
        } else {
            m_host.ports().keyring->saveCredential(key, provider);
            settings.setValue(SettingsArea::providerKey(provider, "model"), tested.model);
        }
    } catch (...) {
        failConnectionTest(operation, provider, key, std::current_exception());
        co_return;
    }

    QSet<AIProvider> saved = m_savedCredentialProviders;
    if (key.isEmpty())
        saved.remove(provider);
    else
        saved.insert(provider);
    setSavedCredentialProviderSet(std::move(saved));
    markConnected(provider, true);
    Q_EMIT chatProviderChosen(provider);
    setIsConnectingProviderValue(std::nullopt);
    setConnectionIssueValue(std::nullopt);
    m_host.setConnectionProviderValue(std::nullopt);
    m_host.showToast(provider::displayName(provider) + QStringLiteral(" is connected and tested."));

    // The analysis that waited for this connection asks for consent once the sheet has closed.
    if (m_pendingAnalysisRequest && m_pendingAnalysisRequest->provider == provider
        && m_host.reportIndex(m_pendingAnalysisRequest->report.id)) {
        const QUuid reportID = m_pendingAnalysisRequest->report.id;
        m_pendingAnalysisRequest.reset();
        co_await m_host.ports().clock->sleep(consentHandOverDelay, operation.cancellation());
        // Only while nothing made the hand-over stale: not cancelled (a newer test, a
        // disconnection, a lock), the same workspace, and the report still there.
        if (!operation.isStillCurrent()) {
            operation.finish();
            co_return;
        }
        if (const std::optional<qsizetype> index = m_host.reportIndex(reportID))
            m_host.setConsentRequestValue(AnalysisRequest{m_host.reportList().at(*index), provider});
    }
    operation.finish();
}

void ProviderArea::failConnectionTest(const Operation &operation, AIProvider provider, const QString &key,
                                  std::exception_ptr error)
{
    markConnected(provider, false);
    setIsConnectingProviderValue(std::nullopt);

    try {
        std::rethrow_exception(error);
    } catch (const ProviderAPIError &issue) {
        setConnectionIssueValue(issue);
        setConnectionErrorText(std::nullopt);
        switch (issue.kind()) {
        case ProviderAPIErrorKind::billingRequired:
        case ProviderAPIErrorKind::quotaExceeded:
        case ProviderAPIErrorKind::rateLimited:
        case ProviderAPIErrorKind::permissionDenied:
            // The key itself was accepted: keep it for when the account is sorted out. The saved
            // set follows the keyring at once, so the sheet offers the retest of the saved key
            // and the provider's card offers the repair without waiting for the next probe. A
            // local runtime tested without a token has nothing to keep.
            if (key.isEmpty())
                break;
            try {
                m_host.ports().keyring->saveCredential(key, provider);
                QSet<AIProvider> saved = m_savedCredentialProviders;
                saved.insert(provider);
                setSavedCredentialProviderSet(std::move(saved));
            } catch (...) {
            }
            break;
        default:
            break;
        }
        m_host.showToast(issue.title());
    } catch (...) {
        setConnectionIssueValue(std::nullopt);
        setConnectionErrorText(describeFailure(error, connectionFailedToast));
        m_host.showToast(connectionFailedToast);
    }
    operation.finish();
}

void ProviderArea::setConnectionFlag(AIProvider provider, bool connected)
{
    m_host.ports().settings->setValue(SettingsArea::connectionStateKey(provider), connected);
    // The flag follows every write of a provider's configuration.
    refreshProviderRows();
}

void ProviderArea::retrySavedConnection(AIProvider provider)
{
    std::optional<QString> saved;
    try {
        saved = m_host.ports().keyring->credential(provider);
    } catch (...) {
        setConnectionErrorText(wording::keyringSentenceStart()
                               + QStringLiteral(" did not release the saved credential."));
        return;
    }
    const QString credential = saved.value_or(QString());
    if (provider::isLocal(provider) || !credential.isEmpty()) {
        const LocalProviderConfiguration configured = SettingsArea::configurationFor(*m_host.ports().settings, provider);
        connectProvider(provider, credential, configured.endpoint, configured.model);
        return;
    }
    setConnectionErrorText(QStringLiteral("No saved ") + provider::displayName(provider)
                           + QStringLiteral(" credential is available. Paste the key again."));
}

void ProviderArea::disconnectProvider(AIProvider provider)
{
    invalidateCredentialRefresh();
    m_connectionOperations.cancel(provider);
    if (m_isConnectingProvider == provider)
        setIsConnectingProviderValue(std::nullopt);
    try {
        m_host.ports().keyring->deleteCredential(provider);
    } catch (...) {
        m_host.showToast(QStringLiteral("The saved ") + provider::displayName(provider)
                  + QStringLiteral(" connection could not be removed."));
        return;
    }
    QSet<AIProvider> saved = m_savedCredentialProviders;
    saved.remove(provider);
    setSavedCredentialProviderSet(std::move(saved));
    markConnected(provider, false);

    setConnectionErrorText(std::nullopt);
    if (m_connectionIssue && m_connectionIssue->provider() == provider)
        setConnectionIssueValue(std::nullopt);
    if (m_pendingAnalysisRequest && m_pendingAnalysisRequest->provider == provider)
        m_pendingAnalysisRequest.reset();
    m_host.showToast(provider::displayName(provider) + QStringLiteral(" disconnected."));
}

QString ProviderArea::describeFailure(std::exception_ptr error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvuError &known) {
        return known.message();
    } catch (...) {
    }
    return fallback;
}

void ProviderArea::markConnected(AIProvider provider, bool connected)
{
    QSet<AIProvider> providers = m_connectedProviders;
    if (connected)
        providers.insert(provider);
    else
        providers.remove(provider);
    setConnectedProviderSet(std::move(providers));
    setConnectionFlag(provider, connected);
}

void ProviderArea::loseConnection(AIProvider provider)
{
    QSet<AIProvider> connected = m_connectedProviders;
    connected.remove(provider);
    setConnectedProviderSet(std::move(connected));
    m_host.ports().settings->setValue(SettingsArea::connectionStateKey(provider), false);
}

void ProviderArea::noteRefusal(AIProvider provider, const ProviderAPIError &issue)
{
    setConnectionIssueValue(issue);
    // A rate limit passes; anything else sends the provider through its connection sheet before
    // it is used again.
    if (issue.kind() != ProviderAPIErrorKind::rateLimited)
        loseConnection(provider);
}

void ProviderArea::showConnectionAfterDelay(AIProvider provider)
{
    runDelayedConnection(m_delayedConnectionOperation.start(m_host.generation()), provider);
}

QCoro::Task<void> ProviderArea::runDelayedConnection(Operation operation, AIProvider provider)
{
    co_await m_host.ports().clock->sleep(std::chrono::milliseconds(280), operation.cancellation());
    if (operation.isStillCurrent())
        showConnection(provider);
    operation.finish();
}

void ProviderArea::refreshSavedCredentialProviders()
{
    invalidateCredentialRefresh();
    runCredentialRefresh(m_credentialRefreshOperation.start(m_host.generation()));
}

void ProviderArea::invalidateCredentialRefresh()
{
    m_credentialRefreshOperation.cancel();
}

QCoro::Task<void> ProviderArea::runCredentialRefresh(Operation operation)
{
    // The keyring reads run away from the GUI thread and touch nothing of the coordinator. An
    // item that is absent or cannot be read leaves its provider out, without a message; the
    // bytes themselves are not looked at.
    std::shared_ptr<KeyringPort> keyring = m_host.ports().keyring;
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
        saved = co_await runDetached(*m_host.ports().executor, work);
    } catch (...) {
        co_return; // the executor shut down
    }
    if (!operation.isStillCurrent())
        co_return;

    applySavedCredentials(saved);
    operation.finish();
}

bool ProviderArea::anyConnectionFlagStored() const
{
    for (AIProvider provider : allCases<AIProvider>()) {
        if (m_host.ports().settings->value(SettingsArea::connectionStateKey(provider)))
            return true;
    }
    return false;
}

void ProviderArea::applySavedCredentials(const QSet<AIProvider> &saved)
{
    setSavedCredentialProviderSet(saved);

    // Connected: the last test passed (the flag) and, for a cloud provider, its key is still
    // there. A local runtime's credential is an optional token.
    QSet<AIProvider> connected;
    std::optional<AIProvider> firstConnected;
    for (AIProvider provider : allCases<AIProvider>()) {
        if (!provider::isLocal(provider) && !saved.contains(provider))
            continue;
        const std::optional<QVariant> flag = m_host.ports().settings->value(SettingsArea::connectionStateKey(provider));
        if (!flag || !flag->toBool())
            continue;
        connected.insert(provider);
        if (!firstConnected)
            firstConnected = provider;
    }
    setConnectedProviderSet(connected);
    Q_EMIT credentialsApplied(firstConnected);
}

void ProviderArea::cancelOperations()
{
    m_delayedConnectionOperation.cancel();
    m_connectionOperations.cancelAll();
    m_modelDiscoveryOperations.cancelAll();
    setDiscoveringLocalProviderSet({});
    setIsConnectingProviderValue(std::nullopt);
    invalidateCredentialRefresh();
}

// --- announced setters ---------------------------------------------------------------------------

void ProviderArea::setConnectedProviderSet(QSet<AIProvider> providers)
{
    if (m_connectedProviders == providers)
        return;
    m_connectedProviders = std::move(providers);
    m_host.refreshDerived();
    refreshProviderRows();
    Q_EMIT connectedChanged();
}

void ProviderArea::setSavedCredentialProviderSet(QSet<AIProvider> providers)
{
    m_savedCredentialProviders = std::move(providers);
    refreshProviderRows();
    Q_EMIT savedChanged();
}

void ProviderArea::setIsConnectingProviderValue(std::optional<AIProvider> provider)
{
    m_isConnectingProvider = provider;
    refreshProviderRows();
    Q_EMIT connectingChanged();
}

void ProviderArea::setConnectionErrorText(std::optional<QString> error)
{
    m_connectionError = std::move(error);
    Q_EMIT errorChanged();
}

void ProviderArea::setConnectionIssueValue(std::optional<ProviderAPIError> issue)
{
    m_connectionIssue = std::move(issue);
    Q_EMIT issueChanged();
}

void ProviderArea::setDiscoveredLocalModelMap(QHash<AIProvider, QList<LocalModelOption>> models)
{
    m_discoveredLocalModels = std::move(models);
    refreshProviderRows();
    Q_EMIT modelsChanged();
}

void ProviderArea::setDiscoveringLocalProviderSet(QSet<AIProvider> providers)
{
    m_discoveringLocalProviders = std::move(providers);
    refreshProviderRows();
    Q_EMIT discoveringChanged();
}

void ProviderArea::refreshProviderRows()
{
    SettingsPort &settings = *m_host.ports().settings;
    QList<ProviderRow> rows;
    for (AIProvider provider : allCases<AIProvider>()) {
        ProviderRow row;
        row.provider = provider;
        row.isConnected = m_connectedProviders.contains(provider);
        row.hasSavedCredential = m_savedCredentialProviders.contains(provider);
        row.isConnecting = m_isConnectingProvider == provider;
        row.isDiscovering = m_discoveringLocalProviders.contains(provider);
        const LocalProviderConfiguration configuration = SettingsArea::configurationFor(settings, provider);
        row.endpoint = configuration.endpoint;
        row.model = configuration.model;
        row.isRemoteLocalModel = SettingsArea::isRemoteLocalModel(settings, provider);
        row.discoveredModels = m_discoveredLocalModels.value(provider);
        rows.append(row);
    }
    m_providerModel->setRecords(std::move(rows));
}

} // namespace orvu::app
