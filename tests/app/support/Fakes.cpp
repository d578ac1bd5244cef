/*
 * Gives the coordinator ports whose timing and failures a test decides. The executor either runs
 * work at once or queues it with a suspension that the test later resumes. The vault and the
 * keyring count a call, throw if told to, and otherwise hand it to the real port behind them. The
 * asynchronous fakes note their arguments first and then wait on a gate, so a test can look at a
 * call while it is still pending and choose when and how it ends.
 */
#include "Fakes.h"

#include "model/RawEnum.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainBackend.h"
#include "vault/SecureStoreError.h"

#include <cerrno>

namespace orvu::test {

// --- executor ---------------------------------------------------------------------------------------

TestExecutor::~TestExecutor()
{
    // Held work that never ran wakes its caller without running (the caller sees a cancellation).
    const auto held = std::exchange(m_held, {});
    // m_held is already empty here, so a resumed caller that queues new work does not change the
    // list being walked.
    for (const Held &entry : held)
        entry.done->resume();
}

QCoro::Task<void> TestExecutor::run(std::function<void()> work)
{
    // Inline work runs inside the call, and what it throws reaches whoever awaits the task. The
    // mode is read per call: switching to inline leaves work already held in the queue.
    if (m_mode == Mode::inlineWork) {
        work();
        co_return;
    }
    // Shared by the queue entry and this coroutine. The work itself is run by runHeld(), and the
    // coroutine only waits to be resumed.
    auto done = app::Suspension::make();
    m_held.append({std::move(work), done});
    co_await *done;
}

void TestExecutor::runNext()
{
    runHeld(0);
}

void TestExecutor::runHeld(qsizetype index)
{
    if (index < 0 || index >= m_held.size())
        return;
    // Taken out before it runs, because the work or the resumed caller may add or run other
    // entries and shift the indexes.
    Held entry = m_held.takeAt(index);
    entry.work();
    entry.done->resume();
}

void TestExecutor::runAll()
{
    // The list is checked again each round, so work that a resumed caller queues is run too.
    while (!m_held.isEmpty())
        runNext();
}

// --- vault ------------------------------------------------------------------------------------------

void FailingVault::failNth(Operation operation, int nth, std::function<void()> error)
{
    if (!error)
        error = [] { throw FileSystemError(FileSystemError::Operation::write, QStringLiteral("library.orvu"), EIO); };
    // Counts from the calls made so far: after 2 saves, nth = 1 gives call 3, the next one. Each
    // operation holds one planned failure, and a new one replaces it.
    m_failures.insert(int(operation), {m_calls.value(int(operation)) + nth, std::move(error)});
}

void FailingVault::count(Operation operation)
{
    const int call = ++m_calls[int(operation)];
    if (auto it = m_failures.find(int(operation)); it != m_failures.end() && it->atCall == call) {
        // Copied and erased before raising, since the throw leaves the function. The failure thus
        // happens once, and the call after it goes through.
        const auto raise = it->raise;
        m_failures.erase(it);
        raise();
    }
}

void FailingVault::saveState(const OrvuState &state)
{
    // The hook is cleared before it runs, so a save made inside it does not start it again. It
    // runs before the count, so a failure it plans can still hit this very save.
    if (const auto hook = std::exchange(m_duringNextSave, {}))
        hook();
    count(Operation::saveState);
    m_inner->saveState(state);
}

void FailingVault::saveStateAfterRemoval(const OrvuState &state, const QStringList &removedOriginals)
{
    // Shares saveState's counter, but leaves a duringNextSave hook waiting for the next
    // saveState().
    count(Operation::saveState);
    m_inner->saveStateAfterRemoval(state, removedOriginals);
}

QString FailingVault::storeReport(const QByteArray &document, const QUuid &id)
{
    count(Operation::storeReport);
    return m_inner->storeReport(document, id);
}

void FailingVault::deleteReport(const QString &path)
{
    count(Operation::deleteReport);
    m_inner->deleteReport(path);
}

void FailingVault::storeProfilePhoto(const QByteArray &photo)
{
    count(Operation::storeProfilePhoto);
    m_inner->storeProfilePhoto(photo);
}

void FailingVault::deleteProfilePhoto()
{
    count(Operation::deleteProfilePhoto);
    m_inner->deleteProfilePhoto();
}

void FailingVault::beginDeletingAll()
{
    count(Operation::deleteAll);
    m_inner->beginDeletingAll();
}

// --- keyring ----------------------------------------------------------------------------------------

bool FailingKeyring::hasExistingVaultKey()
{
    ++m_calls;
    if (m_keyCheckFails)
        throw SecureStoreError::keychain(keychainstatus::interactionNotAllowed);
    return m_inner->hasExistingVaultKey();
}

std::optional<QString> FailingKeyring::credential(AIProvider provider)
{
    ++m_calls;
    if (m_credentialReadFails)
        throw SecureStoreError::keychain(keychainstatus::interactionNotAllowed);
    return m_inner->credential(provider);
}

void FailingKeyring::deleteVaultKey()
{
    ++m_calls;
    if (m_deletionsFail)
        throw SecureStoreError::keychain(keychainstatus::interactionNotAllowed);
    m_inner->deleteVaultKey();
}

void FailingKeyring::deleteCredential(AIProvider provider)
{
    ++m_calls;
    if (m_deletionsFail)
        throw SecureStoreError::keychain(keychainstatus::interactionNotAllowed);
    m_inner->deleteCredential(provider);
}

void FailingKeyring::ensureVaultKey()
{
    ++m_calls;
    // Counts requests, also those where the key already exists or the inner keyring throws.
    ++m_keyCreations;
    m_inner->ensureVaultKey();
}

// --- clipboard --------------------------------------------------------------------------------------

void FakeClipboard::clear()
{
    ++m_changeCount;
    ++m_clears;
    m_text.reset();
    m_sensitive = false;
}

void FakeClipboard::setText(const QString &text, bool sensitive)
{
    // A write moves the change counter by two, once for the clear and once for the text: from 4 it
    // goes to 6, while clears() stays the same.
    clear();
    --m_clears; // the clear before a write is part of the write
    ++m_changeCount;
    m_text = text;
    m_sensitive = sensitive;
}

void FakeClipboard::copyFromElsewhere(const QString &text)
{
    // One change and no clear, and the sensitive mark is dropped, because the text is no longer
    // the application's.
    ++m_changeCount;
    m_text = text;
    m_sensitive = false;
}

// --- owner check, providers, save panel ---------------------------------------------------------------

QCoro::Task<void> FakeOwnerCheck::authenticate(QString password, CancellationToken cancellation)
{
    passwords.append(password);
    auto gate = checks.open(cancellation, QStringLiteral("authenticate"));
    // Set before the wait begins, so a cancelled token does not end the check; the test has to
    // release the gate.
    gate->ignoreCancellation();
    co_await gate->wait(gate);
}

namespace {
QString callName(const char *kind, AIProvider provider)
{
    return QString::fromLatin1(kind) + QLatin1Char(' ') + rawValue(provider);
}
} // namespace

QCoro::Task<void> FakeProviders::testConnection(AIProvider provider, QString key, LocalProviderConfiguration,
                                                CancellationToken cancellation)
{
    keys.append(key);
    auto gate = connectionTests.open(cancellation, callName("test", provider));
    co_await gate->wait(gate);
}

QCoro::Task<QList<LocalModelOption>> FakeProviders::availableModels(AIProvider provider, QString,
                                                                    std::optional<QString>,
                                                                    CancellationToken cancellation)
{
    auto gate = modelListings.open(cancellation, callName("models", provider));
    co_return co_await gate->wait(gate);
}

QCoro::Task<MedicalAnalysis> FakeProviders::analyze(AIProvider provider, app::AnalysisInput input,
                                                    LocalProviderConfiguration, std::optional<QString> key,
                                                    CancellationToken cancellation)
{
    analysisInputs.append(input);
    // A missing key is noted as empty text, so each analysis adds one entry. The list is shared
    // with connection tests and chat turns: after one connection test, the first analysis has its
    // key at index 1.
    keys.append(key.value_or(QString()));
    auto gate = analyses.open(cancellation, callName("analyze", provider));
    co_return co_await gate->wait(gate);
}

QCoro::Task<QString> FakeProviders::answer(AIProvider provider, QString question,
                                           std::optional<QString> verifiedContext, QList<ChatMessage> history,
                                           LocalProviderConfiguration, std::optional<QString> key,
                                           CancellationToken cancellation)
{
    chatQuestions.append(question);
    // Kept as an optional, so a turn without context differs from one with empty context.
    chatContexts.append(verifiedContext);
    chatHistories.append(history);
    keys.append(key.value_or(QString()));
    auto gate = answers.open(cancellation, callName("answer", provider));
    co_return co_await gate->wait(gate);
}

QCoro::Task<std::optional<QString>> FakeSaveLocation::chooseSaveLocation(QString, QString suggestedFileName,
                                                                         QString)
{
    suggestedNames.append(suggestedFileName);
    // The port takes no cancellation token, so this gate is opened with none.
    auto gate = choices.open(CancellationToken::none(), QStringLiteral("save ") + suggestedFileName);
    co_return co_await gate->wait(gate);
}

} // namespace orvu::test
