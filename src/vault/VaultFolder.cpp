/*
 * Builds the vault's paths and carries bytes into sealed files and out of sealed boxes. The root
 * is formed from dataFolder(): rootDirectory() may create folders on the way,
 * existingRootDirectory() only looks. To store something, a caller passes it through encrypt() and
 * hands the result to writeSealedFile(), which does not check that the bytes are sealed. encrypt()
 * takes its key from vaultKey(), which may create one; decrypt() only looks for an existing key.
 */
#include "vault/VaultFolder.h"

#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/SealedBox.h"
#include "vault/SecureStoreError.h"

#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>

namespace orvu {

QString VaultFolder::child(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

QString VaultFolder::keptAsideName(const QString &stem, const QDateTime &keptAt, int attempt)
{
    // The quoted T and Z are literal letters in a Qt format; toUTC() makes the Z true whatever
    // zone `keptAt` is in.
    QString name = stem + QLatin1Char('.') + keptAt.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return name + QStringLiteral(".orvu");
}

std::optional<QString> VaultFolder::keepAside(const QString &root, const QString &fileName, const QString &stem)
{
    // Read once, so that the names tried differ only in their suffix even if the clock moves on
    // during the loop.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int attempt = 1; attempt <= keptAsideAttempts; ++attempt) {
        const QString name = keptAsideName(stem, now, attempt);
        if (privatefiles::moveFileIfAbsent(child(root, fileName), child(root, name))) {
            privatefiles::setPermissions(child(root, name), S_IRUSR | S_IWUSR);
            return name;
        }
    }
    return std::nullopt;
}

QString VaultFolder::vaultFolderIn(const QString &root)
{
    return child(root, vaultFolderName);
}

QString VaultFolder::dataFolder() const
{
    if (m_dataFolder)
        return *m_dataFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString VaultFolder::rootDirectory() const
{
    const QString folder = dataFolder();
    // With an empty folder child() would give "/Orvu", a path at the root of the file system.
    if (folder.isEmpty())
        throw FileSystemError(FileSystemError::Operation::locate, QString(), ENOENT);
    privatefiles::createFolders(folder);
    const QString root = child(folder, folderName);
    (void)privatefiles::isFolderPresent(root); // a link or another kind of file is refused
    return root;
}

std::optional<QString> VaultFolder::existingRootDirectory() const
{
    const QString folder = dataFolder();
    if (folder.isEmpty() || !privatefiles::isPresent(folder))
        return std::nullopt;
    const QString root = child(folder, folderName);
    (void)privatefiles::isFolderPresent(root);
    // The path is returned even when Orvu does not exist, since the result of the look is dropped.
    return root;
}

void VaultFolder::ensurePrivateDirectory(const QString &folder) const
{
    // Backups have no exclusion mark that every Linux backup tool honours; none is set.
    privatefiles::ensurePrivateFolder(folder);
}

void VaultFolder::writeSealedFile(const QString &path, QByteArrayView bytes) const
{
    privatefiles::writeAtomically(path, bytes, *m_writeFault);
    privatefiles::setPermissions(path, S_IRUSR | S_IWUSR);
}

SymmetricKey VaultFolder::vaultKey() const
{
    if (std::optional<SymmetricKey> key = KeychainStore::existingVaultKey())
        return *key;
    // Another process may be creating the key right now; whoever gets the lock second finds it.
    rootDirectory(); // makes the data folder that holds the lock file
    // Held until the function returns, so it covers the second lookup too; the first one ran
    // without it and may be out of date.
    const privatefiles::FileLock creation(child(dataFolder(), vaultKeyLockFileName));
    return KeychainStore::vaultKey();
}

QByteArray VaultFolder::encrypt(QByteArrayView plaintext) const
{
    const SymmetricKey key = vaultKey();
    return sealedbox::seal(plaintext, key);
}

QByteArray VaultFolder::decrypt(QByteArray box) const
{
    if (box.size() < sealedbox::overhead)
        throw SecureStoreError::invalidCiphertext();
    const std::optional<SymmetricKey> key = KeychainStore::existingVaultKey();
    if (!key)
        throw SecureStoreError::missingVaultKey();
    // Opening works within `box` itself, which then holds the plaintext that is returned.
    if (!sealedbox::openInPlace(box, *key))
        throw SecureStoreError::invalidCiphertext();
    return box;
}

} // namespace orvu
