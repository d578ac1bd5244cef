#include "vault/LocalEncryptedStore.h"

#include "vault/FileSystemError.h"

#include <cerrno>

namespace orvu {

namespace {

QSet<QUuid> recordIDs(const OrvuState &state)
{
    QSet<QUuid> ids;
    for (const HealthReport &report : state.reports)
        ids.insert(report.id);
    for (const HealthDataSheet &sheet : state.dataSheets)
        ids.insert(sheet.id);
    return ids;
}

} // namespace

LocalEncryptedStore::LocalEncryptedStore()
    : m_library(m_folder), m_originals(m_folder), m_journal(m_folder, m_library), m_deletion(m_folder)
{
}

LocalEncryptedStore::LocalEncryptedStore(QString dataFolder)
    : m_folder(std::move(dataFolder))
    , m_library(m_folder)
    , m_originals(m_folder)
    , m_journal(m_folder, m_library)
    , m_deletion(m_folder)
{
}

void LocalEncryptedStore::setWriteFaultForTesting(privatefiles::WriteFault fault)
{
    m_folder.setWriteFault(std::move(fault));
}

void LocalEncryptedStore::setLibraryReadHookForTesting(privatefiles::ReadHook hook)
{
    m_library.setReadHook(std::move(hook));
}

void LocalEncryptedStore::requireWritable(const QString &path) const
{
    if (m_library.isWrittenByLaterVersion())
        throw FileSystemError(FileSystemError::Operation::write, path, FileSystemError::Problem::writtenByLaterVersion);
}

// --- imported documents and the profile photo ------------------------------------------------------

QString LocalEncryptedStore::storeReport(const QByteArray &document, const QUuid &id) const
{
    const QString root = rootDirectory();
    requireWritable(VaultFolder::child(root, libraryFileName));
    ensurePrivateDirectory(root);
    // Written down before the file: a run that ends before its record is saved leaves an original
    // the next start can prove unnamed.
    m_journal.recordImport(root, id);
    return m_originals.seal(document, id);
}

QByteArray LocalEncryptedStore::loadReport(const QString &path) const
{
    return m_originals.open(path);
}

void LocalEncryptedStore::deleteReport(const QString &path) const
{
    const QString root = rootDirectory();
    requireWritable(VaultFolder::child(root, libraryFileName));
    const QString name = m_originals.remove(path);
    // Nothing is left to finish for that file.
    try {
        m_journal.clearFinished(
            root, [&name](const VaultJournal::Import &entry) { return VaultOriginals::fileNameFor(entry.id) == name; },
            [&name](const VaultJournal::Removal &entry) { return entry.fileName == name; });
    } catch (const std::exception &) {
        // The file is gone: what the journal still says of it is finished at the next start.
    }
}

void LocalEncryptedStore::storeProfilePhoto(const QByteArray &photo) const
{
    requireWritable(VaultFolder::child(rootDirectory(), profilePhotoFileName));
    m_originals.storeProfilePhoto(photo);
}

std::optional<QByteArray> LocalEncryptedStore::loadProfilePhoto() const
{
    return m_originals.loadProfilePhoto();
}

void LocalEncryptedStore::deleteProfilePhoto() const
{
    requireWritable(VaultFolder::child(rootDirectory(), profilePhotoFileName));
    m_originals.deleteProfilePhoto();
}

// --- the library -------------------------------------------------------------------------------------

void LocalEncryptedStore::saveState(const OrvuState &state, PreviousCopy previousCopy,
                                    const QStringList &removedOriginals) const
{
    const QString root = rootDirectory();
    ensurePrivateDirectory(root);
    const LibraryFile::Sealed sealed = m_library.prepare(root, state);

    // Before the library is written: the imports it names are being saved by this write, and the
    // originals it leaves out are to be removed.
    const QSet<QString> named = VaultOriginals::namedFiles(state);
    const QSet<QUuid> ids = recordIDs(state);
    const VaultJournalFile::SaveRecord recorded =
        m_journal.recordSave(root, ids, named, removedOriginals, sealed.digest, sealed.replaced);
    // Once the library is on disk, imports it names are done, and so are removals of what it
    // names again: cleared at once, so that no entry outlives the write it was waiting for.
    const auto clearSaved = [&] {
        try {
            m_journal.clearFinished(
                root, [&ids](const VaultJournal::Import &entry) { return ids.contains(entry.id); },
                [&named](const VaultJournal::Removal &entry) { return named.contains(entry.fileName); });
        } catch (const std::exception &) {
            // The library is saved; the next start clears what is left.
        }
    };
    try {
        m_library.commit(sealed, previousCopy);
    } catch (...) {
        // A step after the write may have failed: the journal follows what is on disk.
        bool landed = false;
        try {
            const QString library = VaultFolder::child(root, libraryFileName);
            landed = privatefiles::isPresent(library)
                     && LibraryFile::digestOf(privatefiles::readFile(library, libraryReadLimit)) == sealed.digest;
        } catch (const std::exception &) {
        }
        if (landed)
            clearSaved();
        else
            m_journal.undoSave(root, recorded);
        throw;
    }
    clearSaved();
}

LocalEncryptedStore::StateLoadResult LocalEncryptedStore::loaded(LibraryFile::Loaded library) const
{
    return {std::move(library.state), library.recoveredFromBackup, std::move(library.keptDamagedLibrary),
            library.writtenByLaterVersion, std::move(library.writeBackFailure)};
}

LocalEncryptedStore::StateLoadResult LocalEncryptedStore::loadStateWithRecovery() const
{
    StateLoadResult result = loaded(m_library.load(true));
    // Tidied only once the library is known to be this version's: a later version's vault is
    // kept exactly as it is, its writes' temporary files too.
    if (!result.writtenByLaterVersion)
        removeStaleTemporaryFiles();
    return result;
}

void LocalEncryptedStore::rememberNoLibrary() const
{
    m_library.rememberNoLibrary();
}

LocalEncryptedStore::StateLoadResult LocalEncryptedStore::readStateWithoutChanges() const
{
    return loaded(m_library.load(false));
}

bool LocalEncryptedStore::hasStoredData() const
{
    const QString data = m_folder.dataFolder();
    try {
        if (data.isEmpty() || !privatefiles::isPresent(data))
            return false;
    } catch (const FileSystemError &) {
        return false; // no data folder can be reached: nothing can be stored there
    }
    // A vault folder that is a link or not a folder, or cannot be looked at, throws.
    const QString root = VaultFolder::child(data, folderName);
    if (!privatefiles::isFolderPresent(root))
        return false;
    for (const QString &name : {libraryFileName, previousLibraryFileName, profilePhotoFileName}) {
        if (privatefiles::isPresent(VaultFolder::child(root, name)))
            return true;
    }
    const QString vault = VaultFolder::vaultFolderIn(root);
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

LocalEncryptedStore::Finishing LocalEncryptedStore::finishRecordedIntents() const
{
    return m_journal.finish();
}

LocalEncryptedStore::OriginalsInVault LocalEncryptedStore::originalsInVault(const OrvuState &library) const
{
    OriginalsInVault found;
    const std::optional<QString> root = m_folder.existingRootDirectory();
    if (!root)
        return found; // no data folder, so no vault
    found.folder = VaultFolder::vaultFolderIn(*root);
    const QStringList entries = VaultOriginals::entriesOf(*root);
    found.unnamed = VaultOriginals::unnamedFiles(entries, VaultOriginals::namedFiles(library));
    const QSet<QString> there(entries.cbegin(), entries.cend());
    const auto lacks = [&](const QString &storedPath) {
        return !there.contains(storedPath.section(QLatin1Char('/'), -1)) && !m_originals.isStoredAt(storedPath);
    };
    for (const HealthReport &report : library.reports)
        if (lacks(report.encryptedPath))
            found.missing.append(report.id);
    for (const HealthDataSheet &sheet : library.dataSheets)
        if (lacks(sheet.encryptedPath))
            found.missing.append(sheet.id);
    return found;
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
        + privatefiles::removeStaleTemporaryFiles(VaultFolder::vaultFolderIn(root), VaultOriginals::isOriginalName);
}

// --- deleting everything -----------------------------------------------------------------------------

void LocalEncryptedStore::deleteAllLocalData() const
{
    beginDeletingAll();
    keyringStepDone();
    const QStringList left = finishDeletingAll();
    if (!left.isEmpty())
        throw FileSystemError(FileSystemError::Operation::remove, left.constFirst(), ENOTEMPTY);
}

void LocalEncryptedStore::beginDeletingAll() const
{
    m_deletion.begin();
    // Whatever a later save finds, it is a new vault's library.
    m_library.rememberNoLibrary();
}

void LocalEncryptedStore::keyringStepDone() const
{
    m_deletion.keyringStepDone();
}

QStringList LocalEncryptedStore::finishDeletingAll() const
{
    return m_deletion.removeDeleted();
}

LocalEncryptedStore::UnfinishedDeletion LocalEncryptedStore::unfinishedDeletion() const
{
    switch (m_deletion.pending()) {
    case VaultDeletion::Pending::none:
        break;
    case VaultDeletion::Pending::keyringStep:
        return UnfinishedDeletion::keyringPending;
    case VaultDeletion::Pending::filesOnly:
        return UnfinishedDeletion::filesPending;
    }
    return UnfinishedDeletion::none;
}

} // namespace orvu
