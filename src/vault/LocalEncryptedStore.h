#pragma once

#include "model/OrvuState.h"
#include "vault/PrivateFiles.h"
#include "vault/SymmetricKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QString>
#include <QUuid>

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
//     Vault/                   0700
//       <UUID>.orvu            0600  one sealed imported document
//   .Orvu-vault-key.lock       0600  empty; locked while a process creates the vault key
//
// A sealed file is nonce (12) ‖ ciphertext ‖ tag (16). Operations are blocking and throw
// SecureStoreError, FileSystemError (the system's reason) or, for a library that cannot be
// written as JSON, json::EncodingError. The store holds no mutable state; saves must not
// overlap.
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

    // What removeUnnamedFiles removed.
    struct Tidying
    {
        QStringList removedDocuments; // file names in the Vault folder
        bool replacedPreviousCopy = false;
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
    QString storeReport(const QByteArray &document, const QUuid &id) const;
    // Opens a document stored at `path`; a path outside the Vault folder is invalidState.
    QByteArray loadReport(const QString &path) const;
    // Removes the document at `path` if it is there; a path outside the Vault folder is
    // invalidState and nothing is removed.
    void deleteReport(const QString &path) const;

    void storeProfilePhoto(const QByteArray &photo) const;
    // None when there is no photo file.
    std::optional<QByteArray> loadProfilePhoto() const;
    void deleteProfilePhoto() const;

    // --- the library ---------------------------------------------------------------------------

    // Keeps the current library file as library.previous.orvu (a byte copy), then writes the new
    // library. A failure leaves the current library file as it was. With `sameAsNew` the copy is
    // then replaced by a byte copy of the new library (or removed, when that cannot be written).
    void saveState(const OrvuState &state, PreviousCopy previous = PreviousCopy::keepLast) const;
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
    // Whether anything sealed is stored (library, its copy, the photo, or a document). False when
    // the data folder cannot be made. Only "not there" counts as absent: a vault folder that
    // cannot be searched or listed, or that is a link or not a folder, throws FileSystemError
    // (search), since taking it for an empty vault would replace what it holds.
    bool hasStoredData() const;
    // For `library`, just loaded from library.orvu itself (not recovered from the copy, and not
    // the empty library of a vault without a library file: then nothing is removed), before
    // anything else is saved or stored: removes the sealed documents in the Vault folder that it
    // does not name, and replaces a previous copy that names records it does not hold with a copy
    // of the library file (as a save after a removal does). Those are what a process killed in the
    // middle of a deletion or an import leaves: an original whose record was never saved or has
    // been deleted, a copy that still holds the deleted record. A document is removed only when
    // its name is exactly "<UUID>.orvu" as storeReport writes it, it is a regular file of this
    // user (never a link, and nothing is followed), no record of the library has that UUID or that
    // file name in its stored path, and it was last written before `sealedBefore` (ms since the
    // epoch; the caller's start, so that nothing a running import writes can be taken). A copy
    // that cannot be read or opened is left as it is. While a damaged library is kept in the
    // root (it may name what the present library lacks), nothing is removed. Never throws.
    Tidying removeUnnamedFiles(const OrvuState &library, qint64 sealedBefore) const;
    // Removes the Orvu folder with everything in it (nothing to do when it is not there). The
    // keyring items are not touched.
    void deleteAllLocalData() const;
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
    // (compared by path components after resolving links, so ".." and links cannot leave it);
    // invalidState otherwise. The file itself need not exist.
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

private:
    QString dataFolder() const;
    void writeSealedFile(const QString &path, QByteArrayView bytes) const;

    std::optional<QString> m_dataFolder;
    privatefiles::WriteFault m_writeFault;
};

} // namespace orvu
