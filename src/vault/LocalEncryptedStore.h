#pragma once

#include "model/OrvuState.h"
#include "vault/PrivateFiles.h"
#include "vault/SymmetricKey.h"
#include "vault/VaultJournal.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace orvu {

// The vault on disk: a private folder "Orvu" in the user's data folder ($XDG_DATA_HOME, by
// default ~/.local/share) holding every imported document, the profile photo and the library,
// each sealed with AES-256-GCM under the vault key from KeychainStore.
//
//   Orvu/                      0700
//     library.orvu             0600  the sealed library
//     library.previous.orvu    0600  the library file as it was before the last save
//     library.damaged.<UTC date and time>.orvu
//                              0600  a library that could not be opened, kept aside when its
//                                    copy replaced it (one for each such recovery)
//     profile-photo.orvu       0600  the sealed profile photo
//     journal.orvu             0600  the sealed journal of imports and removals under way
//                                    (VaultJournal); there only while one is
//     Vault/                   0700
//       <UUID>.orvu            0600  one sealed imported document
//   .Orvu-vault-key.lock       0600  empty; locked while a process creates the vault key
//   .Orvu.lock                 0600  empty; locked by the process that has the vault open
//   .Orvu.deleting/            the vault as deleting everything moved it aside, before the
//                              keyring items went
//   .Orvu.deleted/             the same once they went, until it is removed
//
// A sealed file is nonce (12) ‖ ciphertext ‖ tag (16). Operations are blocking and throw
// SecureStoreError, FileSystemError (the system's reason) or, for a library that cannot be
// written as JSON, json::EncodingError. Saves must not overlap.
//
// Nothing in the Vault folder is removed on a guess. A file goes only when the journal proves it
// was written by an import whose record no library ever named, or when it belongs to a record
// that a save took out of the library (both written down before the act), or when a caller asks
// for that file by its stored path. Any other document no record names stays where it is.
//
// A store remembers which library file it last read or wrote (not its content); a save refuses
// to replace a library file that another program has changed since (see saveState). Copies of a
// store share what it remembers; the store is otherwise without state and may be used from any
// thread.
class LocalEncryptedStore
{
public:
    struct StateLoadResult
    {
        OrvuState state;
        bool recoveredFromBackup = false;
        // The name in the vault folder under which the unreadable library was kept before the
        // copy replaced it (see damagedLibraryName); empty when nothing was kept.
        QString keptDamagedLibrary;
    };

    // What finishRecordedIntents did.
    struct Finishing
    {
        // Why nothing was done: no journal, or one that cannot be acted on. Files are touched
        // only with `finished`.
        enum class Outcome {
            nothingRecorded,
            finished,
            unreadableJournal,   // damaged, of a later format, or no key to open it
            noLibrary,           // there is no library file
            unreadableLibrary,   // the library file cannot be read, opened or decoded
            unknownLibraryKeys,  // the library holds keys this version does not know
        };
        Outcome outcome = Outcome::nothingRecorded;
        QStringList removedDocuments; // file names in the Vault folder
        QStringList keptDocuments;    // recorded, but not provably unnamed: left in place
        bool completedPreviousCopy = false;
    };

    // What deleting everything left when its process ended before it was done.
    enum class UnfinishedDeletion {
        none,
        keyringPending, // the vault was moved aside; the keyring items may still be there
        filesPending,   // the keyring items went; the folder moved aside is still there
    };

    // What a save leaves in library.previous.orvu: the library as it was before (the normal
    // case), or the new library itself, for a save that removes records, so that the copy keeps
    // nothing that was deleted.
    enum class PreviousCopy { keepLast, sameAsNew };

    // The largest library JSON a save writes; a larger one is refused (Problem::tooLarge) before
    // anything is written, so every library written can be read again.
    static constexpr qint64 largestLibraryJSON = 64LL * 1024 * 1024;
    // What a read takes at most, with room above what the program writes. A library file over its
    // bound counts as damaged; a photo or document over its bound cannot be opened.
    static constexpr qint64 libraryReadLimit = 80LL * 1024 * 1024;
    static constexpr qint64 profilePhotoReadLimit = 8LL * 1024 * 1024;
    static constexpr qint64 documentReadLimit = 32LL * 1024 * 1024;

    static inline const QString folderName = QStringLiteral("Orvu");
    static inline const QString vaultFolderName = QStringLiteral("Vault");
    static inline const QString libraryFileName = QStringLiteral("library.orvu");
    static inline const QString previousLibraryFileName = QStringLiteral("library.previous.orvu");
    static inline const QString journalFileName = QStringLiteral("journal.orvu");
    // Beside the Orvu folder, in the same folder, so that moving the vault there is one rename.
    static inline const QString deletingFolderName = QStringLiteral(".Orvu.deleting");
    static inline const QString deletedFolderName = QStringLiteral(".Orvu.deleted");
    // Beside the Orvu folder: the lock of the process that has the vault open. Outside the vault
    // folder, so that deleting everything (which moves that folder aside) keeps it held.
    static inline const QString processLockFileName = QStringLiteral(".Orvu.lock");
    // A damaged library is kept as "library.damaged." + its UTC date and time
    // ("20261216T054427Z") + ".orvu"; a second one in the same second gets "-2" after the time,
    // and so on. A kept file is never replaced.
    static QString damagedLibraryName(const QDateTime &keptAt, int attempt = 1);
    // How many names of one second a recovery tries before it gives up keeping the library aside.
    static constexpr int damagedLibraryAttempts = 100;
    static inline const QString profilePhotoFileName = QStringLiteral("profile-photo.orvu");
    // Beside the Orvu folder, not in it, so that removing the vault never removes a lock that a
    // process holds.
    static inline const QString vaultKeyLockFileName = QStringLiteral(".Orvu-vault-key.lock");

    // The vault inside the user's data folder.
    LocalEncryptedStore();
    // The vault inside `dataFolder` instead (tests).
    explicit LocalEncryptedStore(QString dataFolder);

    // --- imported documents and the profile photo ----------------------------------------------

    // Seals `document` into Vault/<UUID>.orvu (replacing a file of that name) and returns its path.
    // Before the file is written, the journal records it as an import whose record no library
    // names yet; the save that names the record clears that (saveState).
    QString storeReport(const QByteArray &document, const QUuid &id) const;
    // Opens a document stored at `path` (see validatedVaultFilePath).
    QByteArray loadReport(const QString &path) const;
    // Removes the document at `path` if it is there, then clears what the journal holds for it;
    // a path that leads nowhere inside the Vault folder is invalidState and nothing is removed.
    void deleteReport(const QString &path) const;

    void storeProfilePhoto(const QByteArray &photo) const;
    // None when there is no photo file.
    std::optional<QByteArray> loadProfilePhoto() const;
    void deleteProfilePhoto() const;

    // --- the library ---------------------------------------------------------------------------

    // Keeps the current library file as library.previous.orvu (a byte copy), then writes the new
    // library. A failure leaves the current library file as it was. With `sameAsNew` the copy is
    // then replaced by a byte copy of the new library (or removed, when that cannot be written).
    //
    // `removedOriginals`: the stored paths of the originals whose records this save leaves out;
    // the journal records them, before the library is written, as to be removed (the caller then
    // removes them with deleteReport). Imports the journal holds whose records `state` names are
    // marked as being saved before the write and cleared after it; removals whose originals
    // `state` names again are cleared too.
    //
    // When this store has read or written the library before and the file is no longer the one
    // it left (another program replaced, changed or removed it), nothing is written:
    // FileSystemError with Problem::changedByAnotherProgram.
    void saveState(const OrvuState &state, PreviousCopy previous = PreviousCopy::keepLast,
                   const QStringList &removedOriginals = {}) const;
    // The library; when its bytes are damaged (over the read limit, failing to open as a sealed
    // box, or not a library), the previous copy, which is then written back as the library (best
    // effort) and reported with recoveredFromBackup. Before that, the damaged library is renamed
    // to a name of its own with the date and time (damagedLibraryName; owner-only, never
    // replacing one kept by an earlier recovery), given in keptDamagedLibrary; when it cannot be
    // kept aside, it is not overwritten either, and the next load recovers again. A library that
    // cannot be read at all (no
    // permission, a link, not a regular file) or opened for want of its key is an error, and
    // nothing is written. First removes the temporary files that writes of killed processes left
    // in the vault (see removeStaleTemporaryFiles).
    StateLoadResult loadStateWithRecovery() const;
    // What loadStateWithRecovery would return, without writing, renaming or removing anything:
    // a damaged library beside a good copy gives the copy's state with recoveredFromBackup (and
    // no kept name).
    StateLoadResult readStateWithoutChanges() const;
    // Whether anything sealed is stored (library, its copy, the photo, or a document). False when
    // the data folder cannot be made. Only "not there" counts as absent: a vault folder that
    // cannot be searched or listed, or that is a link or not a folder, throws FileSystemError
    // (search), since taking it for an empty vault would replace what it holds.
    bool hasStoredData() const;
    // Finishes what the journal records, as the start of a run does once the library has loaded
    // (before anything else is stored or saved): an import whose record no library ever named
    // (it was never being saved) has its original removed; one that was being saved keeps its
    // original whether or not the library names it; a removal's original is removed unless the
    // library names it, and when the library is still the one the removing save wrote, the
    // previous copy becomes that library too (the save's own last step). The journal is then
    // cleared. "Named" means a report or data sheet has that UUID or a stored path ending in that
    // file name. Only regular files of this user are removed, never through a link.
    //
    // Nothing at all is done (and the journal stays) when the journal cannot be opened or is not
    // of this version's format, when there is no library file, when it cannot be read, opened or
    // decoded, or when it holds a key this version does not know (a later version's list may name
    // what looks unnamed here). Never throws.
    Finishing finishRecordedIntents() const;
    // Removes the Orvu folder with everything in it (nothing to do when it is not there): moves it
    // aside, then removes what was moved (beginDeletingAll, then finishDeletingAll). The keyring
    // items are not touched.
    void deleteAllLocalData() const;
    // Deleting everything in steps, so that a process that ends half-way leaves either the whole
    // vault or a deletion the next start finishes (unfinishedDeletion):
    //  1. beginDeletingAll: the Orvu folder is renamed to .Orvu.deleting in one step (nothing to
    //     do when there is none). Throws when it cannot be; then nothing changed.
    //  2. the caller removes the keyring items;
    //  3. finishDeletingAll: renames .Orvu.deleting to .Orvu.deleted, then removes that. Best
    //     effort; what is left is removed by the next call.
    void beginDeletingAll() const;
    void finishDeletingAll() const;
    // Never throws; none when nothing can be seen.
    UnfinishedDeletion unfinishedDeletion() const;
    // Removes what writes of killed processes left behind: the temporary files of the library,
    // its copy, the photo and the documents (see privatefiles::writeAtomically). Files of any
    // other name, and the temporary file of a write still running, are left. Never throws;
    // returns how many files were removed.
    int removeStaleTemporaryFiles() const;

    // --- building blocks -----------------------------------------------------------------------

    // <data folder>/Orvu. The data folder is created if missing; Orvu itself is not. An Orvu that
    // is a symbolic link or not a folder, or cannot be looked at, throws FileSystemError (search):
    // the vault is only ever a real folder.
    QString rootDirectory() const;
    // Creates the folder (and parents) owner-only and sets it to 0700 again.
    void ensurePrivateDirectory(const QString &folder) const;
    // The stored path with links resolved, when it names a ".orvu" file inside the Vault folder
    // (compared by path components after resolving links, so ".." and links cannot leave it).
    // A stored path that leads elsewhere but ends in an original's own name ("<UUID>.orvu") is
    // taken to be that original as the vault kept it under another folder (the data folder
    // moved, or restored under another home): the file of that name in this Vault folder, under
    // the same checks. invalidState otherwise. The file itself need not exist.
    QString validatedVaultFilePath(const QString &path) const;
    // The vault key from the keyring, created when there is none. Creating it is serialised
    // across processes by an advisory lock on the lock file beside the Orvu folder, held around
    // "look up, create, store": two processes starting on an empty keyring end with one key.
    SymmetricKey vaultKey() const;
    // Seals under the vault key, creating the key when there is none.
    QByteArray encrypt(QByteArrayView plaintext) const;
    // Opens a box: invalidCiphertext when it is short, altered or sealed under another key,
    // missingVaultKey when there is no key (never creates one). A short box is refused before
    // the key is fetched.
    QByteArray decrypt(QByteArray box) const;

    // Test seam: makes chosen writes fail part-way (see privatefiles::WriteFault).
    void setWriteFaultForTesting(privatefiles::WriteFault fault) { m_writeFault = std::move(fault); }

    // The data folder that holds the Orvu folder (created when missing only by rootDirectory).
    QString dataFolder() const;

private:
    struct LibraryStamp;
    StateLoadResult loadState(bool writeBack) const;
    // The journal; an empty one when there is no journal file, none when it cannot be opened or
    // read. The caller holds the journal lock.
    std::optional<VaultJournal> readJournal(const QString &root) const;
    // Writes the journal (removes the file when it is empty).
    void writeJournal(const QString &root, const VaultJournal &journal) const;
    // Drops the entries that are done from the journal, writing it only when something changed.
    // Under the journal's lock; a vault without a journal is left without one.
    void clearFinishedJournalEntries(const QString &root,
                                     const std::function<bool(const VaultJournal::Import &)> &importDone,
                                     const std::function<bool(const VaultJournal::Removal &)> &removalDone) const;
    void writeSealedFile(const QString &path, QByteArrayView bytes) const;
    // The library file as this store last left it; none when it is not known.
    void rememberLibraryFile(const QString &path) const;
    void forgetLibraryFile() const;
    bool libraryFileChanged(const QString &path) const;

    std::optional<QString> m_dataFolder;
    privatefiles::WriteFault m_writeFault;
    std::shared_ptr<LibraryStamp> m_stamp;
};

} // namespace orvu
