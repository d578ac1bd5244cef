// Provider connection: the connection sheet, tests, saved credentials and disconnection.

#include "app/AppModel.h"

#include "ai/LocalModelService.h"
#include "app/ViewValues.h"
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

QString perProviderKey(AIProvider provider, const char *suffix)
{
    return QStringLiteral("orvu.") + rawValue(provider) + QLatin1Char('.') + QLatin1String(suffix);
}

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

// The sentence shown for a failure that is not a provider's answer. The errors of this system
// carry fixed sentences without addresses or keys; anything else gets a fixed sentence too.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvuError &known) {
        return known.message();
    } catch (...) {
    }
    return connectionFailedToast;
}

} // namespace

void AppModel::showConnection(Provider viewProvider)
{
    const AIProvider provider = fromView(viewProvider);
    setConnectionErrorText(std::nullopt);
    if (m_connectionIssue && m_connectionIssue->provider() != provider)
        setConnectionIssueValue(std::nullopt);
    setConnectionProviderValue(provider);
}

void AppModel::clearConnectionProblems()
{
    setConnectionErrorText(std::nullopt);
    setConnectionIssueValue(std::nullopt);
}

void AppModel::connectProvider(Provider viewProvider, const QString &key, const QVariant &endpoint,
                               const QVariant &model)
{
    const AIProvider provider = fromView(viewProvider);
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

    const auto optionalText = [](const QVariant &value) -> std::optional<QString> {
        if (value.isNull() || !value.isValid())
            return std::nullopt;
        return value.toString();
    };
    // Starting cancels the provider's running test or model start.
    Operation operation = m_connectionOperations.start(provider, m_generation);
    runConnectionTest(operation, provider, trimmedKey, optionalText(endpoint), optionalText(model));
}

QCoro::Task<void> AppModel::runConnectionTest(Operation operation, AIProvider provider, QString key,
                                              std::optional<QString> endpoint, std::optional<QString> model)
{
    const LocalProviderConfiguration configured = configurationFor(provider);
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
        co_await m_ports.providers->testConnection(provider, key, tested, operation.cancellation());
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
        SettingsPort &settings = *m_ports.settings;
        if (local) {
            settings.setValue(perProviderKey(provider, "endpoint"), tested.endpoint);
            settings.setValue(perProviderKey(provider, "model"), tested.model);
            settings.setValue(perProviderKey(provider, "modelIsRemote"),
                              discoveredModelIsRemote(provider, tested.model));
            if (!key.isEmpty()) {
                saveCredential(key, provider);
            } else {
                try {
                    m_ports.keyring->deleteCredential(provider);
                } catch (...) {
                }
            }
        } else {
            saveCredential(key, provider);
            settings.setValue(perProviderKey(provider, "model"), tested.model);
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
    QSet<AIProvider> connected = m_connectedProviders;
    connected.insert(provider);
    setConnectedProviderSet(std::move(connected));
    setConnectionFlag(provider, true);
    setSelectedChatProviderValue(provider);
    setIsConnectingProviderValue(std::nullopt);
    setConnectionIssueValue(std::nullopt);
    setConnectionProviderValue(std::nullopt);
    showToast(provider::displayName(provider) + QStringLiteral(" is connected and tested."));

    // The analysis that waited for this connection asks for consent once the sheet has closed.
    if (m_pendingAnalysisRequest && m_pendingAnalysisRequest->provider == provider
        && reportIndex(m_pendingAnalysisRequest->report.id)) {
        const QUuid reportID = m_pendingAnalysisRequest->report.id;
        m_pendingAnalysisRequest.reset();
        co_await m_ports.clock->sleep(consentHandOverDelay, operation.cancellation());
        // Only while nothing made the hand-over stale: not cancelled (a newer test, a
        // disconnection, a lock), the same workspace, and the report still there.
        if (!operation.isStillCurrent()) {
            operation.finish();
            co_return;
        }
        if (const std::optional<qsizetype> index = reportIndex(reportID))
            setConsentRequestValue(AnalysisRequest{m_reports.at(*index), provider});
    }
    operation.finish();
}

void AppModel::failConnectionTest(const Operation &operation, AIProvider provider, const QString &key,
                                  std::exception_ptr error)
{
    QSet<AIProvider> connected = m_connectedProviders;
    connected.remove(provider);
    setConnectedProviderSet(std::move(connected));
    setConnectionFlag(provider, false);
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
                saveCredential(key, provider);
                QSet<AIProvider> saved = m_savedCredentialProviders;
                saved.insert(provider);
                setSavedCredentialProviderSet(std::move(saved));
            } catch (...) {
            }
            break;
        default:
            break;
        }
        showToast(issue.title());
    } catch (...) {
        setConnectionIssueValue(std::nullopt);
        setConnectionErrorText(describe(error));
        showToast(connectionFailedToast);
    }
    operation.finish();
}

void AppModel::saveCredential(const QString &credential, AIProvider provider)
{
    // The store writes OpenAI's and Claude's keys to their own items and every other credential
    // to the provider's item.
    m_ports.keyring->saveCredential(credential, provider);
}

void AppModel::setConnectionFlag(AIProvider provider, bool connected)
{
    m_ports.settings->setValue(connectionStateKey(provider), connected);
    // The flag follows every write of a provider's configuration.
    refreshProviderRows();
}

void AppModel::retrySavedConnection(Provider viewProvider)
{
    const AIProvider provider = fromView(viewProvider);
    std::optional<QString> saved;
    try {
        saved = m_ports.keyring->credential(provider);
    } catch (...) {
        setConnectionErrorText(wording::keyringSentenceStart()
                               + QStringLiteral(" did not release the saved credential."));
        return;
    }
    const QString credential = saved.value_or(QString());
    if (provider::isLocal(provider) || !credential.isEmpty()) {
        const LocalProviderConfiguration configured = configurationFor(provider);
        connectProvider(viewProvider, credential, configured.endpoint, configured.model);
        return;
    }
    setConnectionErrorText(QStringLiteral("No saved ") + provider::displayName(provider)
                           + QStringLiteral(" credential is available. Paste the key again."));
}

void AppModel::disconnectProvider(Provider viewProvider)
{
    const AIProvider provider = fromView(viewProvider);
    invalidateCredentialRefresh();
    m_connectionOperations.cancel(provider);
    if (m_isConnectingProvider == provider)
        setIsConnectingProviderValue(std::nullopt);
    try {
        m_ports.keyring->deleteCredential(provider);
    } catch (...) {
        showToast(QStringLiteral("The saved ") + provider::displayName(provider)
                  + QStringLiteral(" connection could not be removed."));
        return;
    }
    QSet<AIProvider> saved = m_savedCredentialProviders;
    saved.remove(provider);
    setSavedCredentialProviderSet(std::move(saved));
    QSet<AIProvider> connected = m_connectedProviders;
    connected.remove(provider);
    setConnectedProviderSet(std::move(connected));
    setConnectionFlag(provider, false);

    setConnectionErrorText(std::nullopt);
    if (m_connectionIssue && m_connectionIssue->provider() == provider)
        setConnectionIssueValue(std::nullopt);
    if (m_pendingAnalysisRequest && m_pendingAnalysisRequest->provider == provider)
        m_pendingAnalysisRequest.reset();
    showToast(provider::displayName(provider) + QStringLiteral(" disconnected."));
}

} // namespace orvu::app
