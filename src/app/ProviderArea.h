#pragma once

// ProviderArea: the AI providers. Owns which providers are connected and which have a saved
// credential (the credential probe reads the keyring off the GUI thread once a workspace opens),
// the connection test or model start that runs for a provider, the connection sheet's error and
// the last provider failure (ProviderAPIError), the local runtimes' model listings, the analysis
// that waits for a provider to be connected, and the provider rows the views show. A connected
// provider's flag lives in the settings (SettingsArea::connectionStateKey); a cloud provider also
// needs its key in the keyring.
//
// It tells the chat through two signals instead of reaching it: chatProviderChosen after a
// successful test or model start, credentialsApplied after each probe.

#include "ai/ProviderAPIError.h"
#include "app/AreaHost.h"
#include "app/Operations.h"
#include "app/WorkspaceModels.h"
#include "model/RequestValues.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <exception>
#include <optional>

namespace orvu::app {

class ProviderArea : public QObject
{
    Q_OBJECT

public:
    explicit ProviderArea(AreaHost &host);

    const QSet<AIProvider> &connectedProviderSet() const { return m_connectedProviders; }
    const QSet<AIProvider> &savedCredentialProviderSet() const { return m_savedCredentialProviders; }
    std::optional<AIProvider> isConnectingProvider() const { return m_isConnectingProvider; }
    const std::optional<QString> &connectionError() const { return m_connectionError; }
    const std::optional<ProviderAPIError> &connectionIssue() const { return m_connectionIssue; }
    const QHash<AIProvider, QList<LocalModelOption>> &discoveredLocalModelMap() const { return m_discoveredLocalModels; }
    const QSet<AIProvider> &discoveringLocalProviderSet() const { return m_discoveringLocalProviders; }
    ProviderListModel *rows() const { return m_providerModel; }
    // The analysis a provider choice left waiting for its provider's connection: asked for
    // consent once a test of that provider passes; dropped by its disconnection, a lock and
    // deleting everything.
    const std::optional<AnalysisRequest> &pendingAnalysisRequest() const { return m_pendingAnalysisRequest; }
    void setPendingAnalysisRequest(std::optional<AnalysisRequest> request) { m_pendingAnalysisRequest = std::move(request); }

    // The local runtimes whose connection flag is stored count as connected; the saved set is
    // empty until the probe (start-up and every lock).
    void readStoredConnections();

    // --- connections ------------------------------------------------------------------------------
    // Opens the provider's connection sheet with no error (and no issue of another provider).
    void showConnection(AIProvider provider);
    // showConnection() 0.28 s from now, unless the workspace is locked or reset meanwhile or
    // another such request replaces this one (the quick chat sheet closes first, then hands over).
    void showConnectionAfterDelay(AIProvider provider);
    void clearConnectionProblems();
    // Starts a connection test of `key` (a cloud key must look complete); `endpoint` and `model`
    // are what the sheet gave (none: the configured ones). A passed test stores the key and the
    // configuration, connects the provider and makes it the chat provider; a failed one
    // disconnects it, keeping a key the provider accepted (billing, quota, rate, permission).
    void connectProvider(AIProvider provider, const QString &key, std::optional<QString> endpoint,
                         std::optional<QString> model);
    void retrySavedConnection(AIProvider provider);
    // Deletes the provider's credential and connected state.
    void disconnectProvider(AIProvider provider);
    // The provider is no longer connected (its flag stored as false).
    void loseConnection(AIProvider provider);
    // A provider's answer refused a request: the issue is shown, and unless it was only a rate
    // limit, the provider goes through its connection sheet before it is used again.
    void noteRefusal(AIProvider provider, const ProviderAPIError &issue);

    // --- local models -----------------------------------------------------------------------------
    // Starts the runtime on `model` (sharing the connection test's slot).
    void chooseLocalModel(const QString &model, AIProvider provider);
    // Starts a model listing; the listing's attempt id ("" for a cloud provider or a listing that
    // already ended).
    QString startModelDiscovery(AIProvider provider, const QString &endpoint, const QString &token);
    // Cancels the listing with that attempt id if it is still the runtime's current one.
    void cancelLocalModelDiscovery(const QString &attempt);
    // Lists the runtime's models; ends when the listing finished, failed or was dropped.
    QCoro::Task<void> discoverModels(AIProvider provider, QString endpoint, QString token);

    // --- the saved-credential probe -------------------------------------------------------------
    // Reads which providers have a credential, off the GUI thread, and publishes it with the
    // connected set that follows (a newer probe or a connection change makes a running one stale).
    void refreshSavedCredentialProviders();
    void invalidateCredentialRefresh();
    // Whether any provider's connection flag is stored (true or false).
    bool anyConnectionFlagStored() const;
    // Publishes the saved set and the connected set that follows from it and the flags.
    void applySavedCredentials(const QSet<AIProvider> &saved);

    // Cancels every test, model start, listing, probe and delayed sheet, and clears the busy flags.
    void cancelOperations();

    // Announced setters (a change of the connected set also refreshes the derived values).
    void setConnectedProviderSet(QSet<AIProvider> providers);
    void setSavedCredentialProviderSet(QSet<AIProvider> providers);
    void setIsConnectingProviderValue(std::optional<AIProvider> provider);
    void setConnectionErrorText(std::optional<QString> error);
    void setConnectionIssueValue(std::optional<ProviderAPIError> issue);
    void setDiscoveredLocalModelMap(QHash<AIProvider, QList<LocalModelOption>> models);
    void setDiscoveringLocalProviderSet(QSet<AIProvider> providers);
    // Rebuilds the provider rows (connection state, configuration, discovered models).
    void refreshProviderRows();

Q_SIGNALS:
    void connectedChanged();
    void savedChanged();
    void connectingChanged();
    void errorChanged();
    void issueChanged();
    void modelsChanged();
    void discoveringChanged();
    // A test or model start passed: the provider becomes the chat provider.
    void chatProviderChosen(AIProvider provider);
    // A probe published the connected set; `firstConnected` is the first connected provider.
    void credentialsApplied(std::optional<AIProvider> firstConnected);

private:
    QCoro::Task<void> runConnectionTest(Operation operation, AIProvider provider, QString key,
                                        std::optional<QString> endpoint, std::optional<QString> model);
    // The failure steps of a connection test (a stale attempt changes nothing).
    void failConnectionTest(const Operation &operation, AIProvider provider, const QString &key,
                            std::exception_ptr error);
    QCoro::Task<void> runDelayedConnection(Operation operation, AIProvider provider);
    QCoro::Task<void> runModelStart(Operation operation, AIProvider provider, QString endpoint, QString model);
    // The remote flag of the first model named exactly `model` in the runtime's last listing.
    bool discoveredModelIsRemote(AIProvider provider, const QString &model) const;
    QCoro::Task<void> runCredentialRefresh(Operation operation);
    // Stores the connection flag (and refreshes the rows, which show it).
    void setConnectionFlag(AIProvider provider, bool connected);
    void markConnected(AIProvider provider, bool connected);
    // The sentence shown for a failure that is not a provider's answer: the errors of this system
    // carry fixed sentences without addresses or keys; anything else gets `fallback`.
    static QString describeFailure(std::exception_ptr error, const QString &fallback);

    AreaHost &m_host;
    QSet<AIProvider> m_connectedProviders;
    QSet<AIProvider> m_savedCredentialProviders;
    std::optional<AIProvider> m_isConnectingProvider;
    std::optional<QString> m_connectionError;
    std::optional<ProviderAPIError> m_connectionIssue;
    QHash<AIProvider, QList<LocalModelOption>> m_discoveredLocalModels;
    QSet<AIProvider> m_discoveringLocalProviders;
    std::optional<AnalysisRequest> m_pendingAnalysisRequest;
    ProviderListModel *const m_providerModel = new ProviderListModel(this);

    KeyedOperations<AIProvider> m_connectionOperations;     // connection tests and model starts
    KeyedOperations<AIProvider> m_modelDiscoveryOperations; // model listings
    OperationSlot m_delayedConnectionOperation;             // hand-over from the quick chat sheet
    OperationSlot m_credentialRefreshOperation;
};

} // namespace orvu::app
