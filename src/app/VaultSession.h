#pragma once

// VaultSession: the coordinator's hold on the encrypted library. Owns the saving (the library
// writer, the saves handed over, written and failed, who waits for one, and the rollback to the
// last saved state), whether a library is loaded and whether it is a later version's (read-only),
// the vault's status sentence, the originals no record names and the records whose originals are
// missing, deleting one record (its save, then its original) and the vault's steps of deleting
// everything. The six saved values themselves stay the coordinator's: the session takes them
// from it and puts them back through AreaHost. The privacy lock (LockArea) tells it whether a
// refusal is a lock's.
//
// How a save runs: persist() hands a copy of the six saved values to the library writer, which
// encodes, encrypts and writes it on the executor; a burst of changes becomes one write of the
// newest state. What the write says comes back to the GUI thread (handleSaveOutcome): a success
// moves the saved state on, a failure rolls the published values back to it and says why, as a
// save always did. A lock, a removal and the end of the process write at once, so that the
// library on disk is complete before they go on; deleting everything drops what still waits.

#include "app/AreaHost.h"
#include "app/LibraryWriter.h"
#include "app/Operations.h"
#include "app/VaultErasure.h"
#include "model/OrvuState.h"
#include "vault/LocalEncryptedStore.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace orvu::app {

class LockArea;
class Suspension;

// A report or data sheet already taken out of the published library, still to be deleted: the
// path of its sealed original, how it goes back into the library, and the toasts of the two
// endings.
struct RecordDeletion
{
    QString encryptedPath;
    std::function<void()> restore;
    QString deletedToast;
    QString notDeletedToast;
};

class VaultSession : public QObject
{
    Q_OBJECT

public:
    VaultSession(AreaHost &host, LockArea &lock);
    ~VaultSession() override;

    // --- the library as loaded -------------------------------------------------------------------
    // Whether a library has been loaded (or deliberately started empty) since the last unload.
    // Set by a successful load, the empty start and the reset after deleting all data; cleared by
    // an unload and by every blocked outcome of a load.
    bool isLoaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    // The six saved values as last written (or loaded): what a failed save rolls back to.
    const OrvuState &savedState() const { return m_savedState; }
    void setSavedState(OrvuState state) { m_savedState = std::move(state); }
    // The library holds what only a later version knows: it is shown, and every change of it is
    // refused with FileSystemError::laterVersionSentence.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Opening, blocked, recovered or save-failure text, or none.
    const std::optional<QString> &statusText() const { return m_statusText; }
    void setStatusText(std::optional<QString> message);

    // --- originals ---------------------------------------------------------------------------------
    // Files in the Vault folder that no record names, counted when the library opens (never
    // removed: a restored backup may name them again), and that folder.
    int unnamedOriginalCount() const { return int(m_unnamedOriginals.size()); }
    const QString &unnamedOriginalsFolder() const { return m_unnamedOriginalsFolder; }
    // Records whose originals the Vault folder lacked when the library opened, of those still in
    // the library (one deleted since no longer counts, one a rollback restored counts again).
    int missingOriginalCount() const;
    bool hasMissingOriginals() const { return !m_missingOriginals.isEmpty(); }
    void setOriginals(LocalEncryptedStore::OriginalsInVault originals);

    // --- saving ------------------------------------------------------------------------------------
    // Saves the current state: hands it to the library writer, which writes it off the GUI thread
    // (a save that removes records is written before this returns, and leaves no copy of them in
    // the previous library). When a write fails, the six saved values roll back to the last saved
    // state, the vault status and the save-failure toast say so, and the saves handed over since
    // are dropped. Returns false when no library is loaded (nothing is written or rolled back) or
    // when this save has already failed; true while it is written or on its way. A later
    // version's library stays as it is: a change that reached this far is undone.
    bool persist(bool removesRecords = false);
    // persist(), ending when the save has been written (true) or has failed and rolled back
    // (false). The write runs on the executor, also for a removal. `originalToRemove`, for a
    // deletion: the sealed original to remove once this save is written. The save records it as
    // to be removed before it writes the library (so a start after a kill finishes it), and the
    // session's close removes it itself when the process quits before the waiting caller could.
    QCoro::Task<bool> persistAndWait(bool removesRecords = false, QString originalToRemove = {});
    // persist(), and once that save is on disk, `afterSave` and then the toast `savedToast` (none
    // when it is empty). A save that fails says only its own failure, and a workspace locked or
    // deleted before the save landed hears nothing. Returns what persist() returned.
    bool persistThenSay(QString savedToast, std::function<void()> afterSave = {}, bool removesRecords = false);
    // Writes what waits now, on the GUI thread (after a write in progress), and handles it.
    void flush();
    // A write is on its way on the executor.
    bool isWriting() const { return m_writeQueued; }
    // Whether the last save that failed found no room (a full disk, or the user's quota), and the
    // banner it showed.
    bool lastFailureWasOutOfSpace() const { return m_lastFailureOutOfSpace; }
    const QString &lastFailureBanner() const { return m_lastFailureBanner; }

    // --- refusing ----------------------------------------------------------------------------------
    // Why the library cannot be changed now: none when a library is loaded that this version may
    // change; else the later-version sentence for a later version's library, the vault status (or
    // the save-failure sentence when there is none) when no library is loaded, and an empty text
    // while the workspace is privacy-locked (a refusal, not a failure, said by nothing).
    std::optional<QString> changeRefusal() const;
    // For writing entry points: true when changeRefusal() has none; otherwise returns false and
    // shows the refusal, when it has words, as a toast.
    bool requireLoaded();
    // True (and the later-version sentence shown) when the library is a later version's.
    bool refuseWhileReadOnly();

    // --- deleting ----------------------------------------------------------------------------------
    // Saves the library without the record (written on the executor, off the GUI thread), then
    // removes its original; when the original cannot be removed, the record goes back into the
    // library, which is saved again. A failed save has rolled the record back and said so.
    QCoro::Task<void> finishRecordDeletion(RecordDeletion deletion);
    // Deleting everything against an import sealing its original on the executor.
    const std::shared_ptr<VaultErasure> &erasure() const { return m_erasure; }
    // The vault's first step of deleting everything (after erasure()->erase() and the cancelled
    // operations): what waits to be saved is dropped, and the vault folder is moved aside in one
    // step. When it cannot be, the library stays: `settleRuns` puts back in order what the
    // cancelled runs left, a save dropped is handed over again, the cause is said, and false.
    bool beginErasing(const std::function<void()> &settleRuns);
    // What the last steps of deleting everything left: whether every keyring item went, and the
    // folders moved aside that could not be removed.
    struct Erased
    {
        bool keyringCleared = true;
        QStringList leftovers;
    };
    // The last steps: the settings it removes, the keyring items (once, between the two states on
    // disk that record the step), and the folders moved aside.
    Erased finishErasing();
    // Removes every provider credential and the vault key from the keyring; true when each
    // deletion succeeded. Blocking; any thread.
    static bool deleteKeyringItems(KeyringPort &keyring);
    // Removes the settings that deleting everything removes.
    void removeDeletedDataSettings();
    // What deleting everything says: removed only when nothing is left; otherwise what is left
    // and where (`leftovers`: folders moved aside that could not be removed), and whether keyring
    // items may be left (`keyringCleared` false).
    static QString everythingDeletedText(bool keyringCleared, const QStringList &leftovers);
    void announceErased(bool keyringCleared, const QStringList &leftovers);

    // The coordinator's end: the last change reaches the disk, and the originals of deletions
    // whose save has landed are removed; every waiting caller is resumed as unsaved.
    void close();

Q_SIGNALS:
    void statusChanged();
    void readOnlyChanged();
    void unnamedChanged();
    void missingChanged();

private:
    struct SaveWaiter
    {
        quint64 sequence = 0;
        std::shared_ptr<Suspension> done;
        bool saved = false;
        QString originalToRemove; // see persistAndWait
    };

    // Hands the current state to the writer (with the originals its save records as to be
    // removed); its sequence number.
    quint64 handOver(bool removesRecords, QStringList removedOriginals = {});
    // Ends when the save numbered `sequence` (or a newer one) has been written (true) or has
    // failed and rolled back (false).
    QCoro::Task<bool> waitForSave(quint64 sequence, QString originalToRemove = {});
    QCoro::Task<void> sayOnceSaved(std::weak_ptr<const bool> alive, quint64 sequence, qint64 generation,
                                   QString savedToast, std::function<void()> afterSave);
    // Starts a write on the executor unless one is on its way.
    void scheduleWrite();
    QCoro::Task<void> runWrite(std::weak_ptr<const bool> alive, std::shared_ptr<LibraryWriter> writer,
                               ExecutorPort &executor);
    // Drops what waits unwritten (deleting everything); its waiters hear false.
    void dropWaiting();
    void handleOutcome(const LibraryWriter::Outcome &outcome);
    void resolveWaiters(quint64 upTo, bool saved);
    // Whether a published report or data sheet has `path` as its stored original.
    bool namesOriginal(const QString &path) const;

    AreaHost &m_host;
    LockArea &m_lock;
    std::shared_ptr<LibraryWriter> m_writer;
    std::shared_ptr<VaultErasure> m_erasure = std::make_shared<VaultErasure>();
    OrvuState m_savedState;
    bool m_loaded = false;
    bool m_readOnly = false;
    std::optional<QString> m_statusText;
    QStringList m_unnamedOriginals;
    QString m_unnamedOriginalsFolder;
    QSet<QUuid> m_missingOriginals;
    // Whether a write is on its way on the executor; the sequence numbers of the newest state
    // handed over, written and failed; who waits for a save's outcome.
    bool m_writeQueued = false;
    quint64 m_lastSequence = 0;
    quint64 m_savedSequence = 0;
    quint64 m_failedSequence = 0;
    QList<std::shared_ptr<SaveWaiter>> m_waiters;
    bool m_lastFailureOutOfSpace = false;
    QString m_lastFailureBanner;
    // Originals of deletions whose save has landed, being removed on the executor; close()
    // removes them itself (removing one twice is harmless).
    QStringList m_removingOriginals;
};

} // namespace orvu::app
