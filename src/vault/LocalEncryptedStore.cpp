#include "vault/LocalEncryptedStore.h"

#include "model/Json.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/SealedBox.h"
#include "vault/SecureStoreError.h"
#include "vault/VaultJournal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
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
    return VaultJournal::isDocumentFileName(name);
}

QString lastComponent(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Read, changed and written under this lock, by every store of the process (one process has the
// vault open). The journal is small: each change reads it whole and writes it whole.
std::mutex &journalMutex()
{
    static std::mutex mutex;
    return mutex;
}

constexpr qint64 journalReadLimit = 4LL * 1024 * 1024;

// The file names a library names: its records' UUIDs as originals' names, and the last
// component of every stored path.
QSet<QString> namedFiles(const OrvuState &state)
{
    QSet<QString> named;
    const auto name = [&named](const QUuid &id, const QString &path) {
        named.insert(VaultJournal::documentFileName(id));
        named.insert(lastComponent(path));
    };
    for (const HealthReport &report : state.reports)
        name(report.id, report.encryptedPath);
    for (const HealthDataSheet &sheet : state.dataSheets)
        name(sheet.id, sheet.encryptedPath);
    return named;
}

// Whether every key in `original` is one this version reads: present in the same place of
// `known` (the library as this version writes it again), or a form of an earlier version that
// this version reads in another shape. A key with a null value names nothing and is passed.
bool onlyKnownKeys(const QJsonValue &original, const QJsonValue &known)
{
    static const QSet<QString> earlierForms = {QStringLiteral("analysis"), QStringLiteral("analysisVerified")};
    if (original.isObject()) {
        if (!known.isObject())
            return false;
        const QJsonObject object = original.toObject();
        const QJsonObject knownObject = known.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it.value().isNull())
                continue;
            if (knownObject.contains(it.key())) {
                if (!onlyKnownKeys(it.value(), knownObject.value(it.key())))
                    return false;
            } else if (!earlierForms.contains(it.key())) {
                return false;
            }
        }
        return true;
    }
    if (original.isArray()) {
        const QJsonArray array = original.toArray();
        const QJsonArray knownArray = known.toArray();
        if (!known.isArray() || array.size() != knownArray.size())
            return false;
        for (qsizetype i = 0; i < array.size(); ++i)
            if (!onlyKnownKeys(array.at(i), knownArray.at(i)))
                return false;
        return true;
    }
    return true;
}

// Whether the library text holds only what this version reads (`state` is its decoding).
bool holdsOnlyKnownKeys(const QByteArray &plaintext, const OrvuState &state)
{
    const QByteArray again = state.encode();
    if (again == plaintext)
        return true;
    QJsonParseError error{};
    const QJsonDocument original = QJsonDocument::fromJson(plaintext, &error);
    if (error.error != QJsonParseError::NoError || !original.isObject())
        return false;
    const QJsonDocument known = QJsonDocument::fromJson(again, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    return onlyKnownKeys(original.object(), known.object());
}

} // namespace

struct LocalEncryptedStore::LibraryStamp
{
    std::mutex mutex;
    bool known = false;
    std::optional<privatefiles::FileIdentity> identity; // none: there was no library file
};

QString LocalEncryptedStore::damagedLibraryName(const QDateTime &keptAt, int attempt)
{
    QString name = QStringLiteral("library.damaged.") + keptAt.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return name + QLatin1Char('.') + sealedExtension;
}

LocalEncryptedStore::LocalEncryptedStore() : m_stamp(std::make_shared<LibraryStamp>()) {}

LocalEncryptedStore::LocalEncryptedStore(QString dataFolder)
    : m_dataFolder(std::move(dataFolder))
    , m_stamp(std::make_shared<LibraryStamp>())
{
}

void LocalEncryptedStore::rememberLibraryFile(const QString &path) const
{
    std::optional<privatefiles::FileIdentity> identity;
    try {
        identity = privatefiles::fileIdentity(path);
    } catch (const FileSystemError &) {
        forgetLibraryFile(); // not known: the next save does not compare
        return;
    }
    const std::lock_guard lock(m_stamp->mutex);
    m_stamp->known = true;
    m_stamp->identity = identity;
}

void LocalEncryptedStore::forgetLibraryFile() const
{
    const std::lock_guard lock(m_stamp->mutex);
    m_stamp->known = false;
    m_stamp->identity.reset();
}

bool LocalEncryptedStore::libraryFileChanged(const QString &path) const
{
    std::optional<privatefiles::FileIdentity> expected;
    {
        const std::lock_guard lock(m_stamp->mutex);
        if (!m_stamp->known)
            return false;
        expected = m_stamp->identity;
    }
    // A folder that cannot be looked into fails the save's own read below.
    try {
        return privatefiles::fileIdentity(path) != expected;
    } catch (const FileSystemError &) {
        return false;
    }
}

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
    if (path.isEmpty() || !sealedName)
        throw SecureStoreError::invalidState();
    if (privatefiles::isInside(candidate, vault))
        return candidate;
    // Stored under another folder: the original of that name here, if its name is an original's
    // own (taken from the path as stored, so that no link can choose it).
    const QString storedName = lastComponent(path);
    if (!isDocumentName(storedName))
        throw SecureStoreError::invalidState();
    QString here;
    try {
        here = privatefiles::resolvedPath(child(vault, storedName));
    } catch (const FileSystemError &) {
        throw SecureStoreError::invalidState();
    }
    if (!privatefiles::isInside(here, vault))
        throw SecureStoreError::invalidState();
    return here;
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
    const QString path = child(vault, VaultJournal::documentFileName(id));
    const QByteArray box = encrypt(document);
    {
        // Written down before the file: a run that ends before its record is saved leaves an
        // original the next start can prove unnamed.
        const std::lock_guard lock(journalMutex());
        // A journal that cannot be read is replaced: what it held could not be acted on anyway,
        // and its originals stay where they are.
        VaultJournal journal = readJournal(root).value_or(VaultJournal());
        journal.imports.removeIf([&id](const VaultJournal::Import &entry) { return entry.id == id; });
        journal.imports.append({id, false});
        writeJournal(root, journal);
    }
    writeSealedFile(path, box);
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
    // Nothing is left to finish for that file.
    const QString name = lastComponent(file);
    try {
        clearFinishedJournalEntries(
            rootDirectory(),
            [&name](const VaultJournal::Import &entry) { return VaultJournal::documentFileName(entry.id) == name; },
            [&name](const VaultJournal::Removal &entry) { return entry.fileName == name; });
    } catch (const std::exception &) {
        // The file is gone: what the journal still says of it is finished at the next start.
    }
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

void LocalEncryptedStore::clearFinishedJournalEntries(
    const QString &root, const std::function<bool(const VaultJournal::Import &)> &importDone,
    const std::function<bool(const VaultJournal::Removal &)> &removalDone) const
{
    const std::lock_guard lock(journalMutex());
    if (!privatefiles::isPresent(child(root, journalFileName)))
        return;
    std::optional<VaultJournal> journal = readJournal(root);
    if (!journal)
        return;
    const qsizetype before = journal->imports.size() + journal->removals.size();
    journal->imports.removeIf(importDone);
    journal->removals.removeIf(removalDone);
    if (journal->imports.size() + journal->removals.size() != before)
        writeJournal(root, *journal);
}

std::optional<VaultJournal> LocalEncryptedStore::readJournal(const QString &root) const
{
    const QString path = child(root, journalFileName);
    try {
        if (!privatefiles::isPresent(path))
            return VaultJournal();
        return VaultJournal::decode(decrypt(privatefiles::readFile(path, journalReadLimit)));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void LocalEncryptedStore::writeJournal(const QString &root, const VaultJournal &journal) const
{
    const QString path = child(root, journalFileName);
    if (journal.isEmpty())
        privatefiles::removeFile(path);
    else
        writeSealedFile(path, encrypt(journal.encode()));
}

void LocalEncryptedStore::saveState(const OrvuState &state, PreviousCopy previousCopy,
                                    const QStringList &removedOriginals) const
{
    const QString root = rootDirectory();
    ensurePrivateDirectory(root);
    const QByteArray json = state.encode();
    const QString library = child(root, libraryFileName);
    if (json.size() > largestLibraryJSON)
        throw FileSystemError(FileSystemError::Operation::write, library, FileSystemError::Problem::tooLarge);
    // Another program's library is never replaced by what this one holds.
    if (libraryFileChanged(library))
        throw FileSystemError(FileSystemError::Operation::write, library,
                              FileSystemError::Problem::changedByAnotherProgram);
    const QString previous = child(root, previousLibraryFileName);
    if (privatefiles::isPresent(library)) {
        const QByteArray current = readLibraryFile(library);
        privatefiles::writeAtomically(previous, current, m_writeFault);
        privatefiles::setPermissions(previous, ownerReadWrite);
    }
    const QByteArray box = encrypt(json);

    // Before the library is written: the imports it names are being saved from now on, and the
    // originals it leaves out are to be removed.
    const QSet<QString> named = namedFiles(state);
    QSet<QUuid> ids;
    for (const HealthReport &report : state.reports)
        ids.insert(report.id);
    for (const HealthDataSheet &sheet : state.dataSheets)
        ids.insert(sheet.id);
    QList<QUuid> markedSaving;
    QStringList recordedRemovals;
    {
        const std::lock_guard lock(journalMutex());
        const bool present = privatefiles::isPresent(child(root, journalFileName));
        std::optional<VaultJournal> journal = present ? readJournal(root) : std::optional<VaultJournal>(VaultJournal());
        if (!journal && !removedOriginals.isEmpty())
            journal = VaultJournal(); // unreadable: replaced, as storeReport does
        if (journal) {
            for (VaultJournal::Import &entry : journal->imports) {
                if (!entry.saving && ids.contains(entry.id)) {
                    entry.saving = true;
                    markedSaving.append(entry.id);
                }
            }
            const QByteArray digest = digestOf(box);
            for (const QString &path : removedOriginals) {
                const QString name = lastComponent(path);
                if (!isDocumentName(name) || named.contains(name) || recordedRemovals.contains(name))
                    continue;
                journal->removals.removeIf([&name](const VaultJournal::Removal &entry) { return entry.fileName == name; });
                journal->removals.append({name, digest});
                recordedRemovals.append(name);
            }
            if (!markedSaving.isEmpty() || !recordedRemovals.isEmpty())
                writeJournal(root, *journal);
        }
    }

    try {
        writeSealedFile(library, box);
    } catch (...) {
        // Not written: the journal goes back to what it said (best effort; what stays is only
        // ever finished by keeping files).
        try {
            const std::lock_guard lock(journalMutex());
            if (std::optional<VaultJournal> journal = readJournal(root);
                journal && (!markedSaving.isEmpty() || !recordedRemovals.isEmpty())) {
                for (VaultJournal::Import &entry : journal->imports)
                    if (markedSaving.contains(entry.id))
                        entry.saving = false;
                journal->removals.removeIf(
                    [&](const VaultJournal::Removal &entry) { return recordedRemovals.contains(entry.fileName); });
                writeJournal(root, *journal);
            }
        } catch (const std::exception &) {
        }
        // What stands there now is this save's file (only its permissions failed) or the one it
        // checked above.
        rememberLibraryFile(library);
        throw;
    }
    rememberLibraryFile(library);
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

    // Saved: imports the library names are done, and so are removals of what it names again.
    try {
        clearFinishedJournalEntries(
            root, [&ids](const VaultJournal::Import &entry) { return ids.contains(entry.id); },
            [&named](const VaultJournal::Removal &entry) { return named.contains(entry.fileName); });
    } catch (const std::exception &) {
        // The library is saved; the next start clears what is left.
    }
}

LocalEncryptedStore::StateLoadResult LocalEncryptedStore::loadStateWithRecovery() const
{
    return loadState(true);
}

LocalEncryptedStore::StateLoadResult LocalEncryptedStore::readStateWithoutChanges() const
{
    return loadState(false);
}

LocalEncryptedStore::StateLoadResult LocalEncryptedStore::loadState(bool writeBack) const
{
    const QString root = rootDirectory();
    if (writeBack)
        removeStaleTemporaryFiles();
    const QString library = child(root, libraryFileName);
    const QString previous = child(root, previousLibraryFileName);
    const bool libraryExists = privatefiles::isPresent(library);
    const bool previousExists = privatefiles::isPresent(previous);
    if (!libraryExists && !previousExists) {
        if (writeBack)
            rememberLibraryFile(library);
        return {OrvuState::empty(), false, {}};
    }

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
            OrvuState state = openLibrary(library);
            if (writeBack)
                rememberLibraryFile(library);
            return {std::move(state), false, {}};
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
    if (!writeBack)
        return {std::move(state), true, {}};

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
    rememberLibraryFile(library);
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
        return target == libraryFileName || target == previousLibraryFileName || target == profilePhotoFileName
               || target == journalFileName;
    };
    return privatefiles::removeStaleTemporaryFiles(root, rootFile)
        + privatefiles::removeStaleTemporaryFiles(child(root, vaultFolderName), isDocumentName);
}

LocalEncryptedStore::Finishing LocalEncryptedStore::finishRecordedIntents() const
{
    using Outcome = Finishing::Outcome;
    Finishing done;
    QString root;
    try {
        root = rootDirectory();
    } catch (const OrvuError &) {
        done.outcome = Outcome::unreadableJournal;
        return done;
    }
    const std::lock_guard lock(journalMutex());
    const QString library = child(root, libraryFileName);
    const QString previous = child(root, previousLibraryFileName);
    const QString vault = child(root, vaultFolderName);
    try {
        if (!privatefiles::isPresent(child(root, journalFileName)))
            return done;
    } catch (const OrvuError &) {
        done.outcome = Outcome::unreadableJournal;
        return done;
    }
    const std::optional<VaultJournal> journal = readJournal(root);
    if (!journal) {
        done.outcome = Outcome::unreadableJournal;
        return done;
    }

    // The library the journal is weighed against: the file itself, as this version reads it.
    OrvuState state;
    std::optional<QByteArray> libraryBytes;
    try {
        if (privatefiles::isPresent(library)) {
            libraryBytes = readLibraryFile(library);
            const QByteArray plaintext = decrypt(*libraryBytes);
            state = OrvuState::decode(plaintext);
            if (!holdsOnlyKnownKeys(plaintext, state)) {
                done.outcome = Outcome::unknownLibraryKeys;
                return done;
            }
        } else {
            // No library to weigh against (lost, or not yet written): nothing is proven.
            done.outcome = Outcome::noLibrary;
            return done;
        }
    } catch (const std::exception &) {
        done.outcome = Outcome::unreadableLibrary;
        return done;
    }

    const QSet<QString> named = namedFiles(state);
    const auto isThere = [&vault](const QString &name) {
        try {
            return privatefiles::isPresent(child(vault, name));
        } catch (const OrvuError &) {
            return true;
        }
    };
    VaultJournal rest;
    bool completeCopy = false;
    const QByteArray libraryDigest = libraryBytes ? digestOf(*libraryBytes) : QByteArray();
    for (const VaultJournal::Import &entry : journal->imports) {
        const QString name = VaultJournal::documentFileName(entry.id);
        if (named.contains(name))
            continue; // saved
        if (entry.saving) {
            // The library naming it may have been written and replaced since: not provable.
            if (isThere(name))
                done.keptDocuments.append(name);
            continue;
        }
        const bool existed = isThere(name);
        if (privatefiles::removeOwnRegularFile(vault, name)) {
            if (existed)
                done.removedDocuments.append(name);
        } else {
            done.keptDocuments.append(name); // something else stands under that name
        }
    }
    for (const VaultJournal::Removal &entry : journal->removals) {
        if (named.contains(entry.fileName))
            continue; // named again: its record is back
        const bool existed = isThere(entry.fileName);
        if (privatefiles::removeOwnRegularFile(vault, entry.fileName)) {
            if (existed)
                done.removedDocuments.append(entry.fileName);
        } else {
            done.keptDocuments.append(entry.fileName);
        }
        completeCopy = completeCopy || (libraryBytes && entry.library == libraryDigest);
    }

    // The removing save's last step: its copy of the library, so the removed record is in
    // neither. Only while the library is still the one that save wrote.
    if (completeCopy) {
        try {
            if (privatefiles::isPresent(previous) && readLibraryFile(previous) != *libraryBytes) {
                privatefiles::writeAtomically(previous, *libraryBytes, m_writeFault);
                privatefiles::setPermissions(previous, ownerReadWrite);
                done.completedPreviousCopy = true;
            }
        } catch (const std::exception &) {
            // The copy stays as it was; the journal still clears (its documents are gone).
        }
    }
    try {
        writeJournal(root, rest);
    } catch (const std::exception &) {
        // Done again at the next start: every step above can be repeated.
    }
    done.outcome = Outcome::finished;
    return done;
}

void LocalEncryptedStore::deleteAllLocalData() const
{
    beginDeletingAll();
    finishDeletingAll();
}

void LocalEncryptedStore::beginDeletingAll() const
{
    const QString root = rootDirectory();
    const QString deleting = child(dataFolder(), deletingFolderName);
    // One left by a deletion whose keyring step never ran: that step comes now anyway.
    if (privatefiles::isPresent(deleting))
        privatefiles::removeTree(deleting);
    if (!privatefiles::isPresent(root)) {
        rememberLibraryFile(child(root, libraryFileName));
        return;
    }
    if (!privatefiles::moveFileIfAbsent(root, deleting))
        throw FileSystemError(FileSystemError::Operation::remove, root, EEXIST);
    rememberLibraryFile(child(root, libraryFileName));
}

void LocalEncryptedStore::finishDeletingAll() const
{
    try {
        const QString data = dataFolder();
        const QString deleting = child(data, deletingFolderName);
        const QString deleted = child(data, deletedFolderName);
        if (privatefiles::isPresent(deleting)) {
            if (privatefiles::isPresent(deleted))
                privatefiles::removeTree(deleted);
            if (!privatefiles::moveFileIfAbsent(deleting, deleted))
                return;
        }
        if (privatefiles::isPresent(deleted))
            privatefiles::removeTree(deleted);
    } catch (const OrvuError &) {
        // Left for the next start, which removes it first.
    }
}

LocalEncryptedStore::UnfinishedDeletion LocalEncryptedStore::unfinishedDeletion() const
{
    try {
        const QString data = dataFolder();
        if (data.isEmpty())
            return UnfinishedDeletion::none;
        if (privatefiles::isPresent(child(data, deletingFolderName)))
            return UnfinishedDeletion::keyringPending;
        if (privatefiles::isPresent(child(data, deletedFolderName)))
            return UnfinishedDeletion::filesPending;
    } catch (const OrvuError &) {
    }
    return UnfinishedDeletion::none;
}

} // namespace orvu
