#include "vault/LocalEncryptedStore.h"

#include "model/Json.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/SealedBox.h"
#include "vault/SecureStoreError.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>

namespace orvu {

namespace {
constexpr unsigned ownerReadWrite = S_IRUSR | S_IWUSR;
const QString sealedExtension = QStringLiteral("orvu");

QString child(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}
} // namespace

LocalEncryptedStore::LocalEncryptedStore() = default;

LocalEncryptedStore::LocalEncryptedStore(QString dataFolder) : m_dataFolder(std::move(dataFolder)) {}

QString LocalEncryptedStore::dataFolder() const
{
    if (m_dataFolder)
        return *m_dataFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString LocalEncryptedStore::rootDirectory() const
{
    const QString folder = dataFolder();
    if (folder.isEmpty())
        throw FileSystemError(FileSystemError::Operation::locate, QString(), ENOENT);
    privatefiles::createFolders(folder);
    return child(folder, folderName);
}

void LocalEncryptedStore::ensurePrivateDirectory(const QString &folder) const
{
    // Backups have no exclusion mark that every Linux backup tool honours; none is set.
    privatefiles::ensurePrivateFolder(folder);
}

void LocalEncryptedStore::writeSealedFile(const QString &path, QByteArrayView bytes) const
{
    privatefiles::writeAtomically(path, bytes, m_writeFault);
    privatefiles::setPermissions(path, ownerReadWrite);
}

QString LocalEncryptedStore::validatedVaultFilePath(const QString &path) const
{
    const QString root = rootDirectory();
    const QString vault = privatefiles::resolvedPath(child(root, vaultFolderName));
    QString candidate;
    try {
        candidate = privatefiles::resolvedPath(path);
    } catch (const FileSystemError &) {
        throw SecureStoreError::invalidState(); // a link loop leads nowhere inside the vault
    }
    const QString name = candidate.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool sealedName = dot > 0 && name.mid(dot + 1) == sealedExtension;
    if (path.isEmpty() || !sealedName || !privatefiles::isInside(candidate, vault))
        throw SecureStoreError::invalidState();
    return candidate;
}

SymmetricKey LocalEncryptedStore::vaultKey() const
{
    if (std::optional<SymmetricKey> key = KeychainStore::existingVaultKey())
        return *key;
    // Another process may be creating the key right now; whoever gets the lock second finds it.
    rootDirectory(); // makes the data folder that holds the lock file
    const privatefiles::FileLock creation(child(dataFolder(), vaultKeyLockFileName));
    return KeychainStore::vaultKey();
}

QByteArray LocalEncryptedStore::encrypt(QByteArrayView plaintext) const
{
    const SymmetricKey key = vaultKey();
    return sealedbox::seal(plaintext, key);
}

QByteArray LocalEncryptedStore::decrypt(QByteArray box) const
{
    if (box.size() < sealedbox::overhead)
        throw SecureStoreError::invalidCiphertext();
    const std::optional<SymmetricKey> key = KeychainStore::existingVaultKey();
    if (!key)
        throw SecureStoreError::missingVaultKey();
    if (!sealedbox::openInPlace(box, *key))
        throw SecureStoreError::invalidCiphertext();
    return box;
}

QString LocalEncryptedStore::storeReport(const QByteArray &document, const QUuid &id) const
{
    const QString root = rootDirectory();
    ensurePrivateDirectory(root);
    const QString vault = child(root, vaultFolderName);
    ensurePrivateDirectory(vault);
    const QString path = child(vault, json::uuidText(id) + QLatin1Char('.') + sealedExtension);
    writeSealedFile(path, encrypt(document));
    return path;
}

QByteArray LocalEncryptedStore::loadReport(const QString &path) const
{
    const QString file = validatedVaultFilePath(path);
    return decrypt(privatefiles::readAll(file));
}

void LocalEncryptedStore::deleteReport(const QString &path) const
{
    const QString file = validatedVaultFilePath(path);
    privatefiles::removeFile(file); // a file already gone counts as deleted
}

void LocalEncryptedStore::storeProfilePhoto(const QByteArray &photo) const
{
    const QString root = rootDirectory();
    ensurePrivateDirectory(root);
    writeSealedFile(child(root, profilePhotoFileName), encrypt(photo));
}

std::optional<QByteArray> LocalEncryptedStore::loadProfilePhoto() const
{
    const QString path = child(rootDirectory(), profilePhotoFileName);
    if (!privatefiles::exists(path))
        return std::nullopt;
    return decrypt(privatefiles::readAll(path));
}

void LocalEncryptedStore::deleteProfilePhoto() const
{
    const QString path = child(rootDirectory(), profilePhotoFileName);
    if (privatefiles::exists(path))
        privatefiles::removeFile(path);
}

void LocalEncryptedStore::saveState(const OrvuState &state) const
{
    const QString root = rootDirectory();
    ensurePrivateDirectory(root);
    const QByteArray json = state.encode();
    const QString library = child(root, libraryFileName);
    if (privatefiles::exists(library)) {
        const QByteArray current = privatefiles::readAll(library);
        const QString previous = child(root, previousLibraryFileName);
        privatefiles::writeAtomically(previous, current, m_writeFault);
        privatefiles::setPermissions(previous, ownerReadWrite);
    }
    writeSealedFile(library, encrypt(json));
}

LocalEncryptedStore::StateLoadResult LocalEncryptedStore::loadStateWithRecovery() const
{
    const QString root = rootDirectory();
    removeStaleTemporaryFiles();
    const QString library = child(root, libraryFileName);
    const QString previous = child(root, previousLibraryFileName);
    const bool libraryExists = privatefiles::exists(library);
    const bool previousExists = privatefiles::exists(previous);
    if (!libraryExists && !previousExists)
        return {OrvuState::empty(), false};

    std::exception_ptr firstError;
    if (libraryExists) {
        try {
            const QByteArray plaintext = decrypt(privatefiles::readAll(library));
            try {
                return {OrvuState::decode(plaintext), false};
            } catch (const json::DecodingError &) {
                throw SecureStoreError::invalidState();
            }
        } catch (const OrvuError &) {
            firstError = std::current_exception();
        }
    } else {
        firstError = std::make_exception_ptr(SecureStoreError::invalidState());
    }

    if (!previousExists)
        std::rethrow_exception(firstError);

    const QByteArray plaintext = decrypt(privatefiles::readAll(previous));
    OrvuState state;
    try {
        state = OrvuState::decode(plaintext);
    } catch (const json::DecodingError &) {
        throw SecureStoreError::invalidState();
    }

    // Put the good copy back as the library; if that fails, the next load recovers again.
    try {
        const QByteArray copy = privatefiles::readAll(previous);
        writeSealedFile(library, copy);
    } catch (const OrvuError &) {
    }
    return {std::move(state), true};
}

bool LocalEncryptedStore::hasStoredData() const
{
    QString root;
    try {
        root = rootDirectory();
    } catch (const OrvuError &) {
        return false;
    }
    for (const QString &name : {libraryFileName, previousLibraryFileName, profilePhotoFileName}) {
        if (privatefiles::exists(child(root, name)))
            return true;
    }
    QStringList names;
    try {
        names = privatefiles::entryNames(child(root, vaultFolderName));
    } catch (const OrvuError &) {
        return false;
    }
    for (const QString &name : names) {
        if (name.endsWith(QStringLiteral(".orvu")))
            return true;
    }
    return false;
}

int LocalEncryptedStore::removeStaleTemporaryFiles() const
{
    QString root;
    try {
        root = rootDirectory();
    } catch (const OrvuError &) {
        return 0;
    }
    const auto rootFile = [](const QString &target) {
        return target == libraryFileName || target == previousLibraryFileName || target == profilePhotoFileName;
    };
    // "<UUID>.orvu", the UUID as storeReport writes it.
    const auto document = [](const QString &target) {
        const QString suffix = QLatin1Char('.') + sealedExtension;
        if (!target.endsWith(suffix))
            return false;
        const QString id = target.chopped(suffix.size());
        const QUuid uuid = QUuid::fromString(id);
        return !uuid.isNull() && json::uuidText(uuid) == id;
    };
    return privatefiles::removeStaleTemporaryFiles(root, rootFile)
        + privatefiles::removeStaleTemporaryFiles(child(root, vaultFolderName), document);
}

void LocalEncryptedStore::deleteAllLocalData() const
{
    const QString root = rootDirectory();
    struct stat status{};
    if (::lstat(QFile::encodeName(root).constData(), &status) != 0 && errno == ENOENT)
        return;
    privatefiles::removeTree(root);
}

} // namespace orvu
