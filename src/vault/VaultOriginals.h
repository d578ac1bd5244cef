#pragma once

#include "model/OrvuState.h"
#include "vault/VaultFolder.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace orvu {

// The sealed originals in the Vault folder and the profile photo: seal, open, remove, find by
// name.
//
//   Vault/<UUID>.orvu       0600  one sealed imported document (the UUID upper-case)
//   profile-photo.orvu      0600  the sealed profile photo, in the vault root
//
// Nothing here decides whether a file may go: callers remove only a file they were asked to by
// its stored path, or one the journal proves (VaultJournalFile). Stateless; any thread.
class VaultOriginals
{
public:
    static inline const QString profilePhotoFileName = QStringLiteral("profile-photo.orvu");
    static constexpr qint64 profilePhotoReadLimit = 8LL * 1024 * 1024;
    static constexpr qint64 documentReadLimit = 32LL * 1024 * 1024;

    explicit VaultOriginals(VaultFolder folder) : m_folder(std::move(folder)) {}

    // Seals `document` as Vault/<UUID>.orvu (replacing a file of that name), making the folders
    // owner-only; returns its path.
    QString seal(const QByteArray &document, const QUuid &id) const;
    // Opens the original stored at `path` (see validatedPath).
    QByteArray open(const QString &path) const;
    // Removes the original at `path` if it is there; returns its file name. A path that leads
    // nowhere inside the Vault folder is invalidState and nothing is removed.
    QString remove(const QString &path) const;

    // The stored path with links resolved, when it names a ".orvu" file inside the Vault folder
    // (compared by path components after resolving links, so ".." and links cannot leave it).
    // A stored path that leads elsewhere but ends in an original's own name ("<UUID>.orvu") is
    // taken to be that original as the vault kept it under another folder (the data folder
    // moved, or restored under another home): the file of that name in this Vault folder, under
    // the same checks. invalidState otherwise. The file itself need not exist.
    QString validatedPath(const QString &path) const;

    // Of the Vault folder in `root`: removes `name` when it is a regular file of this user (a
    // link, a folder or any other kind of file stays, and nothing is followed). True when nothing
    // of that name is left.
    static bool removeOwnFile(const QString &root, const QString &name);
    // Whether something stands under `name` in the Vault folder (true when that cannot be told).
    static bool isThere(const QString &root, const QString &name);
    // The names in the Vault folder of `root`; empty when there is no Vault folder. Throws
    // FileSystemError when it cannot be listed.
    static QStringList entriesOf(const QString &root);
    // Of `entries` (a listing of the Vault folder), every name that `named` does not hold, sealed
    // or not, apart from the temporary files of writes of originals; sorted.
    static QStringList unnamedFiles(const QStringList &entries, const QSet<QString> &named);
    // Whether the original a record stores at `storedPath` is there (see validatedPath); false
    // when the path leads nowhere inside the Vault folder.
    bool isStoredAt(const QString &storedPath) const;
    // The file names a library names: its records' UUIDs as originals' names, and the last
    // component of every stored path.
    static QSet<QString> namedFiles(const OrvuState &state);
    // "<UUID>.orvu", the UUID as seal() writes it.
    static QString fileNameFor(const QUuid &id);
    static bool isOriginalName(const QString &name);

    void storeProfilePhoto(const QByteArray &photo) const;
    // None when there is no photo file.
    std::optional<QByteArray> loadProfilePhoto() const;
    void deleteProfilePhoto() const;

private:
    VaultFolder m_folder;
};

} // namespace orvu
