#pragma once

#include "model/OrvuState.h"
#include "vault/LibraryFile.h"
#include "vault/PrivateFiles.h"
#include "vault/SymmetricKey.h"
#include "vault/VaultDeletion.h"
#include "vault/VaultFolder.h"
#include "vault/VaultJournal.h"
#include "vault/VaultJournalFile.h"
#include "vault/VaultOriginals.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvu {

// The vault on disk: a private folder "Orvu" in the user's data folder ($XDG_DATA_HOME, by
// default ~/.local/share) holding every imported document, the profile photo and the library,
// each sealed with AES-256-GCM under the vault key from KeychainStore. The one facade the
// coordinator uses; each job is done by a room of its own:
//
//   VaultFolder       where the vault lies, owner-only folders, the vault key, sealing
//   LibraryFile       library.orvu and library.previous.orvu: read, stamp, save, rotate, recover
//   VaultOriginals    Vault/<UUID>.orvu and profile-photo.orvu: seal, open, remove, find by name
//   VaultJournalFile  journal.orvu: record, clear, finish
//   VaultDeletion     deleting everything, one name on disk for each of its states
//
//   Orvu/                      0700
//     library.orvu             0600  the sealed library
//     library.previous.orvu    0600  the library file as it was before the last save
//     library.damaged.<UTC date and time>.orvu
//                              0600  a library that could not be opened, kept aside when its
//                                    copy replaced it
//     profile-photo.orvu       0600  the sealed profile photo
//     journal.orvu             0600  the sealed journal of imports and removals under way; there
//                                    only while one is
//     journal.unreadable.<UTC date and time>.orvu
//                              0600  a journal this version could not read, kept aside
//     Vault/                   0700
//       <UUID>.orvu            0600  one sealed imported document
//   .Orvu-vault-key.lock       0600  empty; locked while a process creates the vault key
//   .Orvu.lock                 0600  empty; locked, with the data folder itself, by the process
//                                    that has the vault open
//   .Orvu.deleting.<ID>/       a vault deleting everything moved aside; its keyring items next
//   .Orvu.deleted.<ID>/        the same once they went, until it is removed
//
// A sealed file is nonce (12) ‖ ciphertext ‖ tag (16). Operations are blocking and throw
// SecureStoreError, FileSystemError (the system's reason) or, for a library that cannot be
// written as JSON, json::EncodingError. Saves must not overlap.
//
// Nothing in the Vault folder is removed on a guess. A file goes only when the journal proves it
// was written by an import whose record no library names, or when it belongs to a record that a
// save took out of the library (both written down before the act), or when a caller asks for
// that file by its stored path. Any other document no record names stays where it is.
//
// A library that a later version wrote (keys or values this version does not know) opens, and
// then nothing is written while this store lives: every save, seal and removal refuses with
// FileSystemError writtenByLaterVersion (only deleting everything, the user's own wish, goes on).
//
// Copies of a store share what it remembers of the library; the store is otherwise without state
// and may be used from any thread.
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
        // The library holds what only a later version of Orvu knows: it is shown as it is and
        // this store writes nothing from now on.
        bool writtenByLaterVersion = false;
        // The library came from the copy but could not be written back (the system's reason);
        // empty otherwise. The next save finishes the recovery.
        QString writeBackFailure;
    };

    using Finishing = VaultJournalFile::Finishing;
    using PreviousCopy = LibraryFile::PreviousCopy;

    // What deleting everything left when its process ended before it was done.
    enum class UnfinishedDeletion {
        none,
        keyringPending, // a vault was moved aside; its keyring items may still be there
        filesPending,   // the keyring step is over; folders moved aside are still there
    };

    // What the Vault folder holds against what a library names.
    struct OriginalsInVault
    {
        // Every file in the Vault folder that no record names, sealed or not (a write's temporary
        // file aside), sorted.
        QStringList unnamed;
        // The records (reports and data sheets) whose originals are not there.
        QList<QUuid> missing;
        QString folder; // the Vault folder's path
    };

    static constexpr qint64 largestLibraryJSON = LibraryFile::largestLibraryJSON;
    static constexpr qint64 libraryReadLimit = LibraryFile::libraryReadLimit;
    static constexpr qint64 profilePhotoReadLimit = VaultOriginals::profilePhotoReadLimit;
    static constexpr qint64 documentReadLimit = VaultOriginals::documentReadLimit;

    static inline const QString folderName = VaultFolder::folderName;
    static inline const QString vaultFolderName = VaultFolder::vaultFolderName;
    static inline const QString libraryFileName = LibraryFile::libraryFileName;
    static inline const QString previousLibraryFileName = LibraryFile::previousLibraryFileName;
    static inline const QString journalFileName = VaultJournalFile::journalFileName;
    static inline const QString profilePhotoFileName = VaultOriginals::profilePhotoFileName;
    static inline const QString vaultKeyLockFileName = VaultFolder::vaultKeyLockFileName;
    // Beside the Orvu folder: locked, with the data folder, by the process that has the vault
    // open. Outside the vault folder, so that deleting everything (which moves that folder aside)
    // keeps it held.
    static inline const QString processLockFileName = QStringLiteral(".Orvu.lock");
    // The names deleting everything gives a vault it moved aside (see VaultDeletion).
    static inline const QString deletingFolderName = VaultDeletion::deletingPrefix;
    static inline const QString deletedFolderName = VaultDeletion::deletedPrefix;
    static QString damagedLibraryName(const QDateTime &keptAt, int attempt = 1)
    {
        return LibraryFile::damagedLibraryName(keptAt, attempt);
    }
    static constexpr int damagedLibraryAttempts = LibraryFile::damagedLibraryAttempts;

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
    // When this store has read or written the library before and the library file's content is
    // no longer what it read or wrote (another program replaced, changed or removed it), nothing
    // is written: FileSystemError with Problem::changedByAnotherProgram. A change of the file's
    // times, permissions or links alone is no change.
    void saveState(const OrvuState &state, PreviousCopy previous = PreviousCopy::keepLast,
                   const QStringList &removedOriginals = {}) const;
    // The library (LibraryFile::load), recovering from the previous copy when it is damaged.
    // Then, for a library of this version's, removes the temporary files that writes of killed
    // processes left in the vault (see removeStaleTemporaryFiles); a later version's vault is not
    // tidied.
    StateLoadResult loadStateWithRecovery() const;
    // For a start that found no stored data: from now on there is no library file, so the first
    // save refuses a library that appeared since (changedByAnotherProgram) instead of replacing
    // it. Touches no file.
    void rememberNoLibrary() const;
    // What loadStateWithRecovery would return, without writing, renaming, removing or creating
    // anything (not even the data folder): a damaged library beside a good copy gives the copy's
    // state with recoveredFromBackup (and no kept name).
    StateLoadResult readStateWithoutChanges() const;
    // Whether anything sealed is stored (library, its copy, the photo, or a document). Creates
    // nothing; false when there is no data folder. Only "not there" counts as absent: a vault
    // folder that cannot be searched or listed, or that is a link or not a folder, throws
    // FileSystemError (search), since taking it for an empty vault would replace what it holds.
    bool hasStoredData() const;
    // Finishes what the journal records, as the start of a run does once the library has loaded
    // (before anything else is stored or saved): see VaultJournalFile::finish. Never throws.
    Finishing finishRecordedIntents() const;
    // The Vault folder against `library` (the library as loaded): the files it does not name
    // (originals a restored backup no longer names, ones a journal could not account for, files
    // put there by hand), which are never removed, and the records whose originals are not there
    // (a folder restored without them). Creates nothing; throws when the folder cannot be listed.
    OriginalsInVault originalsInVault(const OrvuState &library) const;

    // Removes the Orvu folder with everything in it (nothing to do when it is not there), in the
    // steps below without the keyring. Throws FileSystemError when anything is left.
    void deleteAllLocalData() const;
    // Deleting everything in steps (VaultDeletion), so that a process that ends half-way leaves
    // either the whole vault or a deletion the next start finishes (unfinishedDeletion):
    //  1. beginDeletingAll: the Orvu folder is moved aside in one rename (nothing to do when there
    //     is none). Throws when it cannot be; then nothing changed.
    //  2. the caller removes the keyring items, then calls keyringStepDone, whatever they gave;
    //  3. finishDeletingAll: removes what was moved aside. Returns the paths still there.
    void beginDeletingAll() const;
    void keyringStepDone() const;
    QStringList finishDeletingAll() const;
    // Never throws; none when nothing can be seen. keyringPending only while no vault stands in
    // the place of the one moved aside.
    UnfinishedDeletion unfinishedDeletion() const;
    // Removes what writes of killed processes left behind: the temporary files of the library,
    // its copy, the photo, the journal and the documents (see privatefiles::writeAtomically).
    // Files of any other name, and the temporary file of a write still running, are left. Never
    // throws; returns how many files were removed.
    int removeStaleTemporaryFiles() const;

    // --- building blocks -----------------------------------------------------------------------

    // <data folder>/Orvu (see VaultFolder::rootDirectory).
    QString rootDirectory() const { return m_folder.rootDirectory(); }
    // Creates the folder (and parents) owner-only and sets it to 0700 again.
    void ensurePrivateDirectory(const QString &folder) const { m_folder.ensurePrivateDirectory(folder); }
    // See VaultOriginals::validatedPath.
    QString validatedVaultFilePath(const QString &path) const { return m_originals.validatedPath(path); }
    // See VaultFolder.
    SymmetricKey vaultKey() const { return m_folder.vaultKey(); }
    QByteArray encrypt(QByteArrayView plaintext) const { return m_folder.encrypt(plaintext); }
    QByteArray decrypt(QByteArray box) const { return m_folder.decrypt(std::move(box)); }

    // Test seams: makes chosen writes fail part-way (see privatefiles::WriteFault); runs a hook
    // once each library file to read is open, before it is read.
    void setWriteFaultForTesting(privatefiles::WriteFault fault);
    void setLibraryReadHookForTesting(privatefiles::ReadHook hook);

    // The data folder that holds the Orvu folder (created when missing only by rootDirectory).
    QString dataFolder() const { return m_folder.dataFolder(); }

private:
    StateLoadResult loaded(LibraryFile::Loaded library) const;
    // Refuses every write while the library is a later version's.
    void requireWritable(const QString &path) const;

    VaultFolder m_folder;
    LibraryFile m_library;
    VaultOriginals m_originals;
    VaultJournalFile m_journal;
    VaultDeletion m_deletion;
};

} // namespace orvu
