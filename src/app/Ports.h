#pragma once

// Everything outside the process that the coordinator talks to, as small interfaces. The
// application builds the real ones (RealPorts.h); the tests build fakes (tests/app/support).
// The coordinator holds no other way out: no singletons, no default settings, no global
// clipboard.
//
// Threading: every port is called on the GUI thread, except work handed to the executor, which
// may call the vault, keyring and intake ports from a worker thread (their real implementations
// are thread-safe).

#include "model/Cancellation.h"
#include "model/ChatValues.h"
#include "model/DataSheet.h"
#include "model/ExtractedPDFText.h"
#include "model/OrvuState.h"
#include "model/RequestValues.h"
#include "vault/LocalEncryptedStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvu {
struct ParsedHealthDataSheet;
}

namespace orvu::app {

// The encrypted vault on disk (LocalEncryptedStore). Blocking; throws SecureStoreError,
// FileSystemError or json::EncodingError.
class VaultPort
{
public:
    virtual ~VaultPort() = default;
    virtual bool hasStoredData() = 0;
    virtual LocalEncryptedStore::StateLoadResult loadStateWithRecovery() = 0;
    // A start that found no stored data: the first save refuses a library that appeared since
    // (LocalEncryptedStore::rememberNoLibrary).
    virtual void rememberNoLibrary() = 0;
    virtual void saveState(const OrvuState &state) = 0;
    // saveState for a change that removes records: the originals at `removedOriginals` (stored
    // paths) are recorded as to be removed before the library is written, and afterwards the
    // previous copy is the new library too, so that nothing removed stays in it.
    virtual void saveStateAfterRemoval(const OrvuState &state, const QStringList &removedOriginals) = 0;
    // Seals a record or data sheet under `id` (recording the import first); returns its stored
    // path.
    virtual QString storeReport(const QByteArray &document, const QUuid &id) = 0;
    // Removes a stored original and what is recorded for it.
    virtual void deleteReport(const QString &path) = 0;
    // The stored path resolved inside the vault's document folder, or invalidState.
    virtual QString validatedVaultFilePath(const QString &path) = 0;
    // Opens one sealed box; never creates a key.
    virtual QByteArray decrypt(const QByteArray &box) = 0;
    // Reads and opens a stored document (validatedVaultFilePath, read, decrypt).
    virtual QByteArray loadReport(const QString &path) = 0;
    virtual void storeProfilePhoto(const QByteArray &photo) = 0;
    virtual std::optional<QByteArray> loadProfilePhoto() = 0;
    virtual void deleteProfilePhoto() = 0;
    // Deleting everything in its steps (LocalEncryptedStore::beginDeletingAll and the rest): the
    // vault moved aside (throws when it cannot be: nothing changed), the keyring step recorded as
    // over, and what was moved aside removed (the paths still there).
    virtual void beginDeletingAll() = 0;
    virtual void keyringStepDone() = 0;
    virtual QStringList finishDeletingAll() = 0;
    virtual LocalEncryptedStore::UnfinishedDeletion unfinishedDeletion() = 0;
    virtual QString rootDirectory() = 0;
    // After the first load of a run: finishes the imports and removals the vault recorded before
    // a run ended (LocalEncryptedStore::finishRecordedIntents). Never throws.
    virtual LocalEncryptedStore::Finishing finishRecordedIntents() = 0;
    // The files in the Vault folder that `library` does not name (never removed), and the
    // records whose originals are not there.
    virtual LocalEncryptedStore::OriginalsInVault originalsInVault(const OrvuState &library) = 0;
    // Why this process must not open the vault at all (it could not lock its data folder), or
    // none. A vault that refuses throws from every other call.
    virtual std::optional<QString> refusal() { return std::nullopt; }
};

// The user's keyring (KeychainStore). Blocking, may wait for an unlock prompt; throws
// SecureStoreError.
class KeyringPort
{
public:
    virtual ~KeyringPort() = default;
    // Whether a vault key exists (cached or stored); never creates one.
    virtual bool hasExistingVaultKey() = 0;
    // Reads the vault key, creating and storing one when there is none.
    virtual void ensureVaultKey() = 0;
    virtual void deleteVaultKey() = 0;
    virtual std::optional<QString> credential(AIProvider provider) = 0;
    virtual void saveCredential(const QString &credential, AIProvider provider) = 0;
    virtual void deleteCredential(AIProvider provider) = 0;
    // One item's bytes, none when there is no such item.
    virtual std::optional<QByteArray> read(const QString &service, const QString &account) = 0;
};

// Confirms the person at the computer is its owner (DeviceOwnerAuthenticator).
class OwnerCheckPort
{
public:
    virtual ~OwnerCheckPort() = default;
    // Whether the check can be made on this computer at all.
    virtual bool canEvaluate() = 0;
    // Returns on success; throws PrivacyUnlockError. The real check cannot be called off once
    // started: its answer arrives whatever the token says.
    virtual QCoro::Task<void> authenticate(QString password, CancellationToken cancellation) = 0;
};

// Local intake: record validation, extraction and conversion, and data-sheet reading. Blocking;
// extraction is meant for the executor.
class IntakePort
{
public:
    virtual ~IntakePort() = default;
    virtual int validate(const QByteArray &data, HealthReportSourceKind kind) = 0;
    virtual ExtractedPDFText extract(const QByteArray &data, HealthReportSourceKind kind,
                                     OCRProcessingMode mode, CancellationToken cancellation) = 0;
    virtual QByteArray analysisPDF(const QByteArray &data, HealthReportSourceKind kind) = 0;
    virtual ParsedHealthDataSheet parseDataSheet(const QByteArray &data, const QString &fileName) = 0;
};

// What an analysis sends: the PDF for a cloud provider (with the file name OpenAI is given), the
// page-linked text for a local runtime.
struct AnalysisInput
{
    QByteArray analysisPDF;
    QString fileName;
    std::optional<ExtractedPDFText> extracted;
};

// The four provider clients, one call per exchange the coordinator makes. Each throws what the
// client throws (ProviderAPIError, the client's own error, TransportError, CancellationError).
// The real one follows each client's sequence exactly: body, exchange with the workspace's
// time-out, answer text, decoding.
class ProvidersPort
{
public:
    virtual ~ProvidersPort() = default;
    virtual QCoro::Task<void> testConnection(AIProvider provider, QString key,
                                             LocalProviderConfiguration configuration,
                                             CancellationToken cancellation) = 0;
    virtual QCoro::Task<QList<LocalModelOption>> availableModels(AIProvider provider, QString endpoint,
                                                                 std::optional<QString> token,
                                                                 CancellationToken cancellation) = 0;
    // The analysis, not yet sanitised.
    virtual QCoro::Task<MedicalAnalysis> analyze(AIProvider provider, AnalysisInput input,
                                                 LocalProviderConfiguration configuration,
                                                 std::optional<QString> key,
                                                 CancellationToken cancellation) = 0;
    // One chat turn's answer text.
    virtual QCoro::Task<QString> answer(AIProvider provider, QString question,
                                        std::optional<QString> verifiedContext, QList<ChatMessage> history,
                                        LocalProviderConfiguration configuration, std::optional<QString> key,
                                        CancellationToken cancellation) = 0;
};

// User settings ("orvu.…" keys verbatim).
class SettingsPort
{
public:
    virtual ~SettingsPort() = default;
    // The stored value, none when the key is absent.
    virtual std::optional<QVariant> value(const QString &key) = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// Time. `now` is the wall clock (UTC); `sinceBoot` counts suspended time too, so deadlines
// measured with it pass while the computer sleeps.
class ClockPort
{
public:
    virtual ~ClockPort() = default;
    virtual QDateTime now() = 0;
    virtual std::chrono::milliseconds sinceBoot() = 0;
    // Waits `duration`, counting suspended time. True when the time passed; false when the token
    // was cancelled first (the wait ends at once then, never by throwing). Resumes on the GUI
    // thread from the event loop, never inside the caller's or the canceller's call.
    virtual QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken cancellation) = 0;
};

// The clipboard, with our own change counter: every change of its contents, ours or another
// program's, moves the count on.
class ClipboardPort
{
public:
    virtual ~ClipboardPort() = default;
    virtual qint64 changeCount() = 0;
    // The plain text on the clipboard, none when it holds none.
    virtual std::optional<QString> text() = 0;
    virtual void clear() = 0;
    // Clears the clipboard, then writes `text`. Sensitive text is marked so that clipboard
    // managers leave it out of their history.
    virtual void setText(const QString &text, bool sensitive) = 0;
};

// Opens an address in the user's browser (or the system's handler).
class UrlOpenerPort
{
public:
    virtual ~UrlOpenerPort() = default;
    virtual bool openUrl(const QUrl &url) = 0;
};

// Asks where to save an export. None when the user cancels.
class SaveLocationPort
{
public:
    virtual ~SaveLocationPort() = default;
    virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString suggestedFileName,
                                                                   QString nameFilter) = 0;
};

// Runs blocking work away from the GUI thread and resumes the caller on the GUI thread.
class ExecutorPort
{
public:
    virtual ~ExecutorPort() = default;
    // `work` must not throw (runDetached wraps it); it may run on any thread.
    virtual QCoro::Task<void> run(std::function<void()> work) = 0;
};

// The coordinator's ports. All are required.
struct Ports
{
    std::shared_ptr<VaultPort> vault;
    std::shared_ptr<KeyringPort> keyring;
    std::shared_ptr<OwnerCheckPort> ownerCheck;
    std::shared_ptr<IntakePort> intake;
    std::shared_ptr<ProvidersPort> providers;
    std::shared_ptr<SettingsPort> settings;
    std::shared_ptr<ClockPort> clock;
    std::shared_ptr<ClipboardPort> clipboard;
    std::shared_ptr<UrlOpenerPort> urlOpener;
    std::shared_ptr<SaveLocationPort> saveLocation;
    std::shared_ptr<ExecutorPort> executor;

    // Throws std::invalid_argument naming the first port that is missing.
    void requireAll() const;
};

// Runs `work` on the executor and hands back its result or rethrows its exception on the GUI
// thread. The work must not touch the coordinator; give it copies.
template<typename Work>
auto runDetached(ExecutorPort &executor, Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    std::exception_ptr error;
    bool ran = false;
    // An executor that shuts down resumes the caller without running the work: that reads as
    // a cancellation.
    if constexpr (std::is_void_v<Result>) {
        co_await executor.run([&] {
            ran = true;
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
        if (!ran)
            throw CancellationError();
    } else {
        std::optional<Result> result;
        co_await executor.run([&] {
            ran = true;
            try {
                result.emplace(work());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
        if (!ran || !result)
            throw CancellationError();
        co_return std::move(*result);
    }
}

} // namespace orvu::app
