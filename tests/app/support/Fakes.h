#pragma once

// Test doubles for the coordinator's ports. Each records what it was asked; the asynchronous
// ones answer through gates the test releases (Gate.h).

#include "Gate.h"
#include "app/Ports.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>

namespace orvu::test {

// Runs detached work inline (at once, on the calling thread) or holds it until the test runs it.
class TestExecutor : public app::ExecutorPort
{
public:
    enum class Mode { inlineWork, holdWork };
    explicit TestExecutor(Mode mode = Mode::inlineWork) : m_mode(mode) {}
    ~TestExecutor() override;

    void setMode(Mode mode) { m_mode = mode; }
    QCoro::Task<void> run(std::function<void()> work) override;

    // Held work not yet run.
    qsizetype heldCount() const { return m_held.size(); }
    // Runs the oldest held work and resumes its caller.
    void runNext();
    // Runs the held work at `index` (0: the oldest) and resumes its caller.
    void runHeld(qsizetype index);
    void runAll();
    // Runs held work, oldest first, until `task` has ended, and gives its result. The oldest
    // `keep` entries (work held before the task started, such as a running extraction) stay held,
    // and so does work the task started without waiting for it (an extraction after an import).
    template<typename T>
    T runUntilDone(QCoro::Task<T> task, qsizetype keep = 0)
    {
        while (!task.isReady() && m_held.size() > keep)
            runHeld(keep);
        return QCoro::waitFor(task);
    }

private:
    struct Held
    {
        std::function<void()> work;
        std::shared_ptr<app::Suspension> done;
    };
    Mode m_mode;
    QList<Held> m_held;
};

// A vault that passes every call to another one, except that it can make the Nth call from now
// of save, store or delete fail (by default as a failing disk would, with an input/output error),
// leaving the files as they were.
class FailingVault : public app::VaultPort
{
public:
    enum class Operation { saveState, storeReport, deleteReport, storeProfilePhoto, deleteProfilePhoto, deleteAll };
    explicit FailingVault(std::shared_ptr<app::VaultPort> inner) : m_inner(std::move(inner)) {}

    // The `nth` call (1 = the next one) of `operation` throws `error` instead of running.
    void failNth(Operation operation, int nth, std::function<void()> error = {});
    void clearFailures() { m_failures.clear(); }
    // Runs `hook` when the next save starts, before it writes (what the GUI thread does while the
    // executor writes).
    void duringNextSave(std::function<void()> hook) { m_duringNextSave = std::move(hook); }
    int calls(Operation operation) const { return m_calls.value(int(operation)); }

    bool hasStoredData() override { return m_inner->hasStoredData(); }
    LocalEncryptedStore::StateLoadResult loadStateWithRecovery() override { return m_inner->loadStateWithRecovery(); }
    void rememberNoLibrary() override { m_inner->rememberNoLibrary(); }
    void saveState(const OrvuState &state) override;
    // Counted and failed as saveState.
    void saveStateAfterRemoval(const OrvuState &state, const QStringList &removedOriginals) override;
    QString storeReport(const QByteArray &document, const QUuid &id) override;
    void deleteReport(const QString &path) override;
    QString validatedVaultFilePath(const QString &path) override { return m_inner->validatedVaultFilePath(path); }
    QByteArray decrypt(const QByteArray &box) override { return m_inner->decrypt(box); }
    QByteArray loadReport(const QString &path) override { return m_inner->loadReport(path); }
    void storeProfilePhoto(const QByteArray &photo) override;
    std::optional<QByteArray> loadProfilePhoto() override { return m_inner->loadProfilePhoto(); }
    void deleteProfilePhoto() override;
    // Counted and failed as deleteAll (the step that decides whether anything is deleted).
    void beginDeletingAll() override;
    void keyringStepDone() override { m_inner->keyringStepDone(); }
    QStringList finishDeletingAll() override { return m_inner->finishDeletingAll(); }
    LocalEncryptedStore::UnfinishedDeletion unfinishedDeletion() override { return m_inner->unfinishedDeletion(); }
    QString rootDirectory() override { return m_inner->rootDirectory(); }
    LocalEncryptedStore::Finishing finishRecordedIntents() override { return m_inner->finishRecordedIntents(); }
    LocalEncryptedStore::OriginalsInVault originalsInVault(const OrvuState &library) override
    {
        return m_inner->originalsInVault(library);
    }

private:
    void count(Operation operation);
    std::shared_ptr<app::VaultPort> m_inner;
    QHash<int, int> m_calls;
    struct Failure
    {
        int atCall;
        std::function<void()> raise;
    };
    QHash<int, Failure> m_failures;
    std::function<void()> m_duringNextSave;
};

// A keyring that passes every call to another one, except that its key check can be made to
// fail (as a locked or absent keyring service does).
class FailingKeyring : public app::KeyringPort
{
public:
    explicit FailingKeyring(std::shared_ptr<app::KeyringPort> inner) : m_inner(std::move(inner)) {}
    void setKeyCheckFails(bool fails) { m_keyCheckFails = fails; }
    // Credential reads throw the keyring's error (as a keyring that went away does).
    void setCredentialReadFails(bool fails) { m_credentialReadFails = fails; }
    // Deleting the vault key or a credential fails (as a keyring that refuses does).
    void setDeletionsFail(bool fail) { m_deletionsFail = fail; }
    int keyCreations() const { return m_keyCreations; }
    // Every call that reached the keyring (or would have, for a failing key check).
    int calls() const { return m_calls; }

    bool hasExistingVaultKey() override;
    void ensureVaultKey() override;
    void deleteVaultKey() override;
    std::optional<QString> credential(AIProvider provider) override;
    void saveCredential(const QString &credential, AIProvider provider) override
    {
        ++m_calls;
        m_inner->saveCredential(credential, provider);
    }
    void deleteCredential(AIProvider provider) override;
    std::optional<QByteArray> read(const QString &service, const QString &account) override
    {
        ++m_calls;
        return m_inner->read(service, account);
    }

private:
    std::shared_ptr<app::KeyringPort> m_inner;
    bool m_keyCheckFails = false;
    bool m_credentialReadFails = false;
    bool m_deletionsFail = false;
    int m_keyCreations = 0;
    std::atomic<int> m_calls = 0;
};

// A clipboard in memory with the change counter of a real one; another program's copy is
// `copyFromElsewhere`.
class FakeClipboard : public app::ClipboardPort
{
public:
    qint64 changeCount() override { return m_changeCount; }
    std::optional<QString> text() override { return m_text; }
    void clear() override;
    void setText(const QString &text, bool sensitive) override;

    void copyFromElsewhere(const QString &text);
    bool holdsSensitiveText() const { return m_text && m_sensitive; }
    int clears() const { return m_clears; }

private:
    qint64 m_changeCount = 0;
    std::optional<QString> m_text;
    bool m_sensitive = false;
    int m_clears = 0;
};

class FakeOwnerCheck : public app::OwnerCheckPort
{
public:
    bool canEvaluate() override { return m_available; }
    QCoro::Task<void> authenticate(QString password, CancellationToken cancellation) override;

    void setAvailable(bool available) { m_available = available; }
    // One gate per authentication; ignores cancellation like the real check.
    GateList<Done> checks;
    QStringList passwords;

private:
    bool m_available = true;
};

class FakeProviders : public app::ProvidersPort
{
public:
    QCoro::Task<void> testConnection(AIProvider provider, QString key, LocalProviderConfiguration configuration,
                                     CancellationToken cancellation) override;
    QCoro::Task<QList<LocalModelOption>> availableModels(AIProvider provider, QString endpoint,
                                                         std::optional<QString> token,
                                                         CancellationToken cancellation) override;
    QCoro::Task<MedicalAnalysis> analyze(AIProvider provider, app::AnalysisInput input,
                                         LocalProviderConfiguration configuration, std::optional<QString> key,
                                         CancellationToken cancellation) override;
    QCoro::Task<QString> answer(AIProvider provider, QString question, std::optional<QString> verifiedContext,
                                QList<ChatMessage> history, LocalProviderConfiguration configuration,
                                std::optional<QString> key, CancellationToken cancellation) override;

    // Gates in call order; each call's text is "<kind> <provider raw value>".
    GateList<Done> connectionTests;
    GateList<QList<LocalModelOption>> modelListings;
    GateList<MedicalAnalysis> analyses;
    GateList<QString> answers;
    // What each analysis and chat turn was given, in call order.
    QList<app::AnalysisInput> analysisInputs;
    QStringList chatQuestions;
    QList<std::optional<QString>> chatContexts;
    QList<QList<ChatMessage>> chatHistories;
    QStringList keys;
};

class FakeUrlOpener : public app::UrlOpenerPort
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

class FakeSaveLocation : public app::SaveLocationPort
{
public:
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString suggestedFileName,
                                                           QString nameFilter) override;
    GateList<std::optional<QString>> choices;
    QStringList suggestedNames;
};

} // namespace orvu::test
