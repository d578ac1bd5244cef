#include "vault/LocalEncryptedStore.h"

#include "model/Json.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/SealedBox.h"
#include "vault/SecureStoreError.h"

#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace orvu {

namespace {
constexpr unsigned ownerReadWrite = S_IRUSR | S_IWUSR;
const QString sealedExtension = QStringLiteral("orvu");

QString child(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// "<UUID>.orvu", the UUID as storeReport writes it.
bool isDocumentName(const QString &name)
{
    const QString suffix = QLatin1Char('.') + sealedExtension;
    if (!name.endsWith(suffix))
        return false;
    const QString id = name.chopped(suffix.size());
    const QUuid uuid = QUuid::fromString(id);
    return !uuid.isNull() && json::uuidText(uuid) == id;
}
} // namespace

QString LocalEncryptedStore::damagedLibraryName(const QDateTime &keptAt, int attempt)
{
    QString name = QStringLiteral("library.damaged.") + keptAt.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return name + QLatin1Char('.') + sealedExtension;
}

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
    const QString root = child(folder, folderName);
    (void)privatefiles::isFolderPresent(root); // a link or another kind of file is refused
    return root;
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
    return decrypt(privatefiles::readFile(file, documentReadLimit));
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
    if (!privatefiles::isPresent(path))
        return std::nullopt;
    return decrypt(privatefiles::readFile(path, profilePhotoReadLimit));
}

void LocalEncryptedStore::deleteProfilePhoto() const
{
    const QString path = child(rootDirectory(), profilePhotoFileName);
    if (privatefiles::isPresent(path))
        privatefiles::removeFile(path);
}

namespace {

QByteArray readLibraryFile(const QString &path)
{
    return privatefiles::readFile(path, LocalEncryptedStore::libraryReadLimit);
}

// Bytes that were read but are not a library: the only failures that a copy may stand in for.
// A file that could not be read, or a box that could not be opened for want of the key, says
// nothing about the library's bytes.
bool isDamage(const OrvuError &error)
{
    if (const auto *sealed = dynamic_cast<const SecureStoreError *>(&error))
        return sealed->kind() == SecureStoreError::Kind::invalidCiphertext
               || sealed->kind() == SecureStoreError::Kind::invalidState;
    if (const auto *file = dynamic_cast<const FileSystemError *>(&error))
        return file->problem() == FileSystemError::Problem::tooLarge;
    return false;
}

} // namespace

void LocalEncryptedStore::saveState(const OrvuState &state, PreviousCopy previousCopy) const
{
    const QString root = rootDirectory();
    ensurePrivateDirectory(root);
    const QByteArray json = state.encode();
    const QString library = child(root, libraryFileName);
    if (json.size() > largestLibraryJSON)
        throw FileSystemError(FileSystemError::Operation::write, library, FileSystemError::Problem::tooLarge);
    const QString previous = child(root, previousLibraryFileName);
    if (privatefiles::isPresent(library)) {
        const QByteArray current = readLibraryFile(library);
        privatefiles::writeAtomically(previous, current, m_writeFault);
        privatefiles::setPermissions(previous, ownerReadWrite);
    }
    const QByteArray box = encrypt(json);
    writeSealedFile(library, box);
    if (previousCopy == PreviousCopy::sameAsNew && privatefiles::isPresent(previous)) {
        // The copy is made from the file just written, byte for byte. If it cannot be written,
        // no copy is better than one holding what was removed.
        try {
            privatefiles::writeAtomically(previous, box, m_writeFault);
            privatefiles::setPermissions(previous, ownerReadWrite);
        } catch (const FileSystemError &) {
            privatefiles::removeFile(previous);
        }
    }
}

LocalEncryptedStore::StateLoadResult LocalEncryptedStore::loadStateWithRecovery() const
{
    const QString root = rootDirectory();
    removeStaleTemporaryFiles();
    const QString library = child(root, libraryFileName);
    const QString previous = child(root, previousLibraryFileName);
    const bool libraryExists = privatefiles::isPresent(library);
    const bool previousExists = privatefiles::isPresent(previous);
    if (!libraryExists && !previousExists)
        return {OrvuState::empty(), false, {}};

    const auto openLibrary = [this](const QString &path) {
        const QByteArray plaintext = decrypt(readLibraryFile(path));
        try {
            // Record by record: no tree of the whole library is built beside the text.
            return OrvuState::decode(plaintext);
        } catch (const json::DecodingError &) {
            throw SecureStoreError::invalidState();
        }
    };

    std::exception_ptr firstError;
    if (libraryExists) {
        try {
            return {openLibrary(library), false, {}};
        } catch (const OrvuError &error) {
            if (!isDamage(error))
                throw; // an intact library that could not be read is never replaced
            firstError = std::current_exception();
        }
    } else {
        firstError = std::make_exception_ptr(SecureStoreError::invalidState());
    }

    if (!previousExists)
        std::rethrow_exception(firstError);

    OrvuState state = openLibrary(previous);

    // Put the good copy back as the library. The damaged library goes aside first, so that the
    // recovery destroys nothing that was there; if either step fails, the next load recovers
    // again.
    QString keptDamaged;
    try {
        if (libraryExists) {
            // Under a name of its own: a library damaged by an earlier recovery stays kept too.
            const QDateTime now = QDateTime::currentDateTimeUtc();
            for (int attempt = 1; keptDamaged.isEmpty(); ++attempt) {
                if (attempt > damagedLibraryAttempts)
                    throw FileSystemError(FileSystemError::Operation::write, root, EEXIST);
                const QString name = damagedLibraryName(now, attempt);
                if (privatefiles::moveFileIfAbsent(library, child(root, name)))
                    keptDamaged = name;
            }
            privatefiles::setPermissions(child(root, keptDamaged), ownerReadWrite);
        }
        const QByteArray copy = readLibraryFile(previous);
        writeSealedFile(library, copy);
    } catch (const OrvuError &) {
    }
    return {std::move(state), true, keptDamaged};
}

bool LocalEncryptedStore::hasStoredData() const
{
    QString root;
    try {
        root = rootDirectory();
    } catch (const FileSystemError &error) {
        // No data folder can be made: nothing can be stored there.
        if (error.operation() == FileSystemError::Operation::search)
            throw;
        return false;
    }
    if (!privatefiles::isFolderPresent(root))
        return false;
    for (const QString &name : {libraryFileName, previousLibraryFileName, profilePhotoFileName}) {
        if (privatefiles::isPresent(child(root, name)))
            return true;
    }
    const QString vault = child(root, vaultFolderName);
    QStringList names;
    try {
        names = privatefiles::entryNames(vault);
    } catch (const FileSystemError &error) {
        if (error.errorNumber() == ENOENT)
            return false;
        throw FileSystemError(FileSystemError::Operation::search, vault, error.errorNumber());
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
    return privatefiles::removeStaleTemporaryFiles(root, rootFile)
        + privatefiles::removeStaleTemporaryFiles(child(root, vaultFolderName), isDocumentName);
}

LocalEncryptedStore::Tidying LocalEncryptedStore::removeUnnamedFiles(const OrvuState &library, qint64 sealedBefore) const
{
    Tidying done;
    QString root;
    try {
        root = rootDirectory();
    } catch (const OrvuError &) {
        return done;
    }

    // Named by a record: its UUID's file name, and the file name its stored path ends in.
    QSet<QString> named;
    QSet<QUuid> ids;
    const auto nameRecord = [&](const QUuid &id, const QString &path) {
        ids.insert(id);
        named.insert(json::uuidText(id) + QLatin1Char('.') + sealedExtension);
        named.insert(path.section(QLatin1Char('/'), -1));
    };
    for (const HealthReport &report : library.reports)
        nameRecord(report.id, report.encryptedPath);
    for (const HealthDataSheet &sheet : library.dataSheets)
        nameRecord(sheet.id, sheet.encryptedPath);
    for (const ManualMeasurement &measurement : library.measurements)
        ids.insert(measurement.id);

    const QString current = child(root, libraryFileName);
    const QString previous = child(root, previousLibraryFileName);
    const QString vault = child(root, vaultFolderName);
    try {
        // Without a library file nothing was read that could prove a document unnamed. A damaged
        // library kept aside may name what the present one lacks: while one is kept, nothing
        // goes.
        if (!privatefiles::isPresent(current))
            return done;
        for (const QString &name : privatefiles::entryNames(root))
            if (name.startsWith(QLatin1String("library.damaged.")) && name.endsWith(QLatin1String(".orvu")))
                return done;
    } catch (const OrvuError &) {
        return done;
    }
    try {
        if (privatefiles::isFolderPresent(vault)) { // a link in its place is refused
            QStringList unnamed;
            for (const QString &name : privatefiles::entryNames(vault))
                if (isDocumentName(name) && !named.contains(name))
                    unnamed.append(name);
            done.removedDocuments = privatefiles::removeOldFiles(vault, unnamed, sealedBefore);
        }
    } catch (const OrvuError &) {
        // A folder that cannot be looked into keeps what it holds.
    }

    try {
        if (!privatefiles::isPresent(previous))
            return done;
        const QByteArray currentBytes = readLibraryFile(current);
        const QByteArray copyBytes = readLibraryFile(previous);
        if (copyBytes == currentBytes)
            return done;
        const OrvuState copy = OrvuState::decode(decrypt(copyBytes));
        const auto heldByLibrary = [&ids](const auto &record) { return ids.contains(record.id); };
        const bool namesOthers = !std::all_of(copy.reports.cbegin(), copy.reports.cend(), heldByLibrary)
                                 || !std::all_of(copy.dataSheets.cbegin(), copy.dataSheets.cend(), heldByLibrary)
                                 || !std::all_of(copy.measurements.cbegin(), copy.measurements.cend(), heldByLibrary);
        if (!namesOthers)
            return done;
        try {
            privatefiles::writeAtomically(previous, currentBytes, m_writeFault);
            privatefiles::setPermissions(previous, ownerReadWrite);
        } catch (const FileSystemError &) {
            // No copy is better than one holding what was removed.
            privatefiles::removeFile(previous);
        }
        done.replacedPreviousCopy = true;
    } catch (const std::exception &) {
        // A copy that cannot be read or opened says nothing provable: it stays.
    }
    return done;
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
