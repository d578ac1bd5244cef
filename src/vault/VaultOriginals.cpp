/*
 * Encrypts documents and the profile photo into files, reads them back, and tells which vault
 * entries a library accounts for. A stored path to be opened, removed or probed first goes through
 * validatedPath, and the file is then touched only under the path that returns. The static helpers
 * take a root and bare names instead, so the journal's finishing can use them without an instance.
 */
#include "vault/VaultOriginals.h"

#include "vault/FileSystemError.h"
#include "vault/SecureStoreError.h"
#include "vault/VaultJournal.h"

#include <algorithm>
#include <cerrno>

namespace orvu {

namespace {

const QString sealedExtension = QStringLiteral("orvu");

QString lastComponent(const QString &path)
{
    // A path without a slash comes back whole; one ending in a slash gives an empty name.
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

QString VaultOriginals::fileNameFor(const QUuid &id)
{
    return VaultJournal::documentFileName(id);
}

bool VaultOriginals::isOriginalName(const QString &name)
{
    return VaultJournal::isDocumentFileName(name);
}

QSet<QString> VaultOriginals::namedFiles(const OrvuState &state)
{
    QSet<QString> named;
    // Both names count, since a stored path may end in another name than the id gives: id U with
    // path "/old/Vault/x.orvu" adds "U.orvu" and "x.orvu", and the journal's finishing then
    // removes neither.
    const auto name = [&named](const QUuid &id, const QString &path) {
        named.insert(fileNameFor(id));
        named.insert(lastComponent(path));
    };
    for (const HealthReport &report : state.reports)
        name(report.id, report.encryptedPath);
    for (const HealthDataSheet &sheet : state.dataSheets)
        name(sheet.id, sheet.encryptedPath);
    return named;
}

QString VaultOriginals::seal(const QByteArray &document, const QUuid &id) const
{
    const QString root = m_folder.rootDirectory();
    m_folder.ensurePrivateDirectory(root);
    const QString vault = VaultFolder::vaultFolderIn(root);
    m_folder.ensurePrivateDirectory(vault);
    const QString path = VaultFolder::child(vault, fileNameFor(id));
    // Encryption runs before the write is called, so if it throws, a file already under that name
    // stays as it was.
    m_folder.writeSealedFile(path, m_folder.encrypt(document));
    return path;
}

QByteArray VaultOriginals::open(const QString &path) const
{
    return m_folder.decrypt(privatefiles::readFile(validatedPath(path), documentReadLimit));
}

QString VaultOriginals::remove(const QString &path) const
{
    const QString file = validatedPath(path);
    privatefiles::removeFile(file); // a file already gone counts as removed
    // Taken from the resolved path: for a stored link this is the target's name, not the link's.
    return lastComponent(file);
}

QString VaultOriginals::validatedPath(const QString &path) const
{
    const QString root = m_folder.rootDirectory();
    // Resolved like the candidate, so that isInside compares two paths of the same form even when
    // the root is reached through a link.
    const QString vault = privatefiles::resolvedPath(VaultFolder::vaultFolderIn(root));
    QString candidate;
    try {
        candidate = privatefiles::resolvedPath(path);
    } catch (const FileSystemError &) {
        throw SecureStoreError::invalidState(); // a link loop leads nowhere inside the vault
    }
    const QString name = lastComponent(candidate);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must follow at least one character: ".orvu" is refused, while "a.b.orvu" passes with
    // its last dot at index 3. The resolved name is tested, so a link "x.orvu" to "x.txt" is
    // refused too.
    const bool sealedName = dot > 0 && name.mid(dot + 1) == sealedExtension;
    if (path.isEmpty() || !sealedName)
        throw SecureStoreError::invalidState();
    if (privatefiles::isInside(candidate, vault))
        return candidate;
    // Stored under another folder: the original of that name here, if its name is an original's
    // own (taken from the path as stored, so that no link can choose it).
    const QString storedName = lastComponent(path);
    if (!isOriginalName(storedName))
        throw SecureStoreError::invalidState();
    QString here;
    try {
        // Resolved again, as the entry of that name here may itself be a link leading out.
        here = privatefiles::resolvedPath(VaultFolder::child(vault, storedName));
    } catch (const FileSystemError &) {
        throw SecureStoreError::invalidState();
    }
    if (!privatefiles::isInside(here, vault))
        throw SecureStoreError::invalidState();
    return here;
}

bool VaultOriginals::removeOwnFile(const QString &root, const QString &name)
{
    return privatefiles::removeOwnRegularFile(VaultFolder::vaultFolderIn(root), name);
}

bool VaultOriginals::isThere(const QString &root, const QString &name)
{
    try {
        return privatefiles::isPresent(VaultFolder::child(VaultFolder::vaultFolderIn(root), name));
    } catch (const OrvuError &) {
        return true;
    }
}

QStringList VaultOriginals::entriesOf(const QString &root)
{
    try {
        return privatefiles::entryNames(VaultFolder::vaultFolderIn(root));
    } catch (const FileSystemError &error) {
        // Only a missing folder means no entries; any other failure must not pass for an empty
        // vault.
        if (error.errorNumber() == ENOENT)
            return {};
        throw;
    }
}

QStringList VaultOriginals::unnamedFiles(const QStringList &entries, const QSet<QString> &named)
{
    QStringList unnamed;
    for (const QString &name : entries) {
        // A write of an original in progress, or one a killed process left (removed at start).
        const std::optional<QString> written = privatefiles::temporaryFileTarget(name);
        if (named.contains(name) || (written && isOriginalName(*written)))
            continue;
        unnamed.append(name);
    }
    std::sort(unnamed.begin(), unnamed.end());
    return unnamed;
}

bool VaultOriginals::isStoredAt(const QString &storedPath) const
{
    try {
        return privatefiles::isPresent(validatedPath(storedPath));
    } catch (const OrvuError &) {
        // The opposite of isThere: a check that fails counts as absent here.
        return false;
    }
}

void VaultOriginals::storeProfilePhoto(const QByteArray &photo) const
{
    const QString root = m_folder.rootDirectory();
    m_folder.ensurePrivateDirectory(root);
    // The photo lies beside the Vault folder, not in it, so entriesOf does not list it.
    m_folder.writeSealedFile(VaultFolder::child(root, profilePhotoFileName), m_folder.encrypt(photo));
}

std::optional<QByteArray> VaultOriginals::loadProfilePhoto() const
{
    const QString path = VaultFolder::child(m_folder.rootDirectory(), profilePhotoFileName);
    // Only absence gives none; a read or decryption that throws reaches the caller.
    if (!privatefiles::isPresent(path))
        return std::nullopt;
    return m_folder.decrypt(privatefiles::readFile(path, profilePhotoReadLimit));
}

void VaultOriginals::deleteProfilePhoto() const
{
    const QString path = VaultFolder::child(m_folder.rootDirectory(), profilePhotoFileName);
    if (privatefiles::isPresent(path))
        privatefiles::removeFile(path);
}

} // namespace orvu
