#include "vault/VaultJournalFile.h"

#include "vault/FileSystemError.h"
#include "vault/VaultOriginals.h"

#include <mutex>

namespace orvu {

namespace {

constexpr qint64 journalReadLimit = 4LL * 1024 * 1024;
// What an unreadable journal is kept aside as (see unreadableJournalName).
const QString unreadableJournalStem = QStringLiteral("journal.unreadable");

// Read, changed and written under this lock, by every store of the process (one process has the
// vault open).
std::mutex &journalMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

QString VaultJournalFile::unreadableJournalName(const QDateTime &keptAt, int attempt)
{
    return VaultFolder::keptAsideName(unreadableJournalStem, keptAt, attempt);
}

std::optional<VaultJournal> VaultJournalFile::read(const QString &root) const
{
    const QString path = VaultFolder::child(root, journalFileName);
    try {
        if (!privatefiles::isPresent(path))
            return VaultJournal();
        return VaultJournal::decode(m_folder.decrypt(privatefiles::readFile(path, journalReadLimit)));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void VaultJournalFile::write(const QString &root, const VaultJournal &journal) const
{
    const QString path = VaultFolder::child(root, journalFileName);
    if (journal.isEmpty())
        privatefiles::removeFile(path);
    else
        m_folder.writeSealedFile(path, m_folder.encrypt(journal.encode()));
}

QString VaultJournalFile::keepAside(const QString &root)
{
    if (const std::optional<QString> kept = VaultFolder::keepAside(root, journalFileName, unreadableJournalStem))
        return *kept;
    throw FileSystemError(FileSystemError::Operation::move, VaultFolder::child(root, journalFileName), EEXIST);
}

VaultJournal VaultJournalFile::readForChange(const QString &root) const
{
    if (std::optional<VaultJournal> journal = read(root))
        return *journal;
    // What it holds cannot be acted on by this version, but it is not ours to destroy either.
    (void)keepAside(root);
    return VaultJournal();
}

void VaultJournalFile::recordImport(const QString &root, const QUuid &id) const
{
    const std::lock_guard lock(journalMutex());
    VaultJournal journal = readForChange(root);
    journal.imports.removeIf([&id](const VaultJournal::Import &entry) { return entry.id == id; });
    journal.imports.append({id, false});
    write(root, journal);
}

VaultJournalFile::SaveRecord VaultJournalFile::recordSave(const QString &root, const QSet<QUuid> &ids,
                                                          const QSet<QString> &named,
                                                          const QStringList &removedOriginals,
                                                          const QByteArray &libraryDigest,
                                                          const std::optional<QByteArray> &replacedDigest) const
{
    SaveRecord record;
    const std::lock_guard lock(journalMutex());
    const bool present = privatefiles::isPresent(VaultFolder::child(root, journalFileName));
    if (!present && removedOriginals.isEmpty())
        return record; // nothing imported is waiting, nothing is to be removed
    std::optional<VaultJournal> read = present ? this->read(root) : VaultJournal();
    if (!read) {
        // Kept aside, never written over. When it cannot be moved, a save that removes nothing
        // goes on without marking its imports (what they would prove is not readable anyway); one
        // that removes originals must record them first, and fails.
        try {
            (void)keepAside(root);
        } catch (const OrvuError &) {
            if (removedOriginals.isEmpty())
                return record;
            throw;
        }
        read = VaultJournal();
    }
    VaultJournal &journal = *read;
    // Marked by this save, also when an earlier one marked it and never landed or never cleared
    // it: what the start weighs is this save's write.
    for (VaultJournal::Import &entry : journal.imports) {
        if (ids.contains(entry.id)) {
            record.markedSaving.append(entry);
            entry.saving = true;
            entry.library = libraryDigest;
            entry.replaced = replacedDigest;
        }
    }
    for (const QString &path : removedOriginals) {
        const QString name = path.section(QLatin1Char('/'), -1);
        if (!VaultOriginals::isOriginalName(name) || named.contains(name) || record.recordedRemovals.contains(name))
            continue;
        journal.removals.removeIf([&name](const VaultJournal::Removal &entry) { return entry.fileName == name; });
        journal.removals.append({name, libraryDigest});
        record.recordedRemovals.append(name);
    }
    if (!record.isEmpty())
        write(root, journal);
    return record;
}

void VaultJournalFile::undoSave(const QString &root, const SaveRecord &record) const
{
    if (record.isEmpty())
        return;
    try {
        const std::lock_guard lock(journalMutex());
        std::optional<VaultJournal> journal = read(root);
        if (!journal)
            return;
        for (VaultJournal::Import &entry : journal->imports) {
            for (const VaultJournal::Import &before : record.markedSaving)
                if (before.id == entry.id)
                    entry = before;
        }
        journal->removals.removeIf(
            [&](const VaultJournal::Removal &entry) { return record.recordedRemovals.contains(entry.fileName); });
        write(root, *journal);
    } catch (const std::exception &) {
        // What stays is only ever finished by keeping files, or by removing what no library names.
    }
}

void VaultJournalFile::clearFinished(const QString &root,
                                     const std::function<bool(const VaultJournal::Import &)> &importDone,
                                     const std::function<bool(const VaultJournal::Removal &)> &removalDone) const
{
    const std::lock_guard lock(journalMutex());
    if (!privatefiles::isPresent(VaultFolder::child(root, journalFileName)))
        return;
    std::optional<VaultJournal> journal = read(root);
    if (!journal)
        return;
    const qsizetype before = journal->imports.size() + journal->removals.size();
    journal->imports.removeIf(importDone);
    journal->removals.removeIf(removalDone);
    if (journal->imports.size() + journal->removals.size() != before)
        write(root, *journal);
}

VaultJournalFile::Finishing VaultJournalFile::finish() const
{
    using Outcome = Finishing::Outcome;
    Finishing done;
    QString root;
    try {
        root = m_folder.rootDirectory();
        if (!privatefiles::isPresent(VaultFolder::child(root, journalFileName)))
            return done;
    } catch (const OrvuError &) {
        done.outcome = Outcome::unreadableJournal;
        return done;
    }
    const std::lock_guard lock(journalMutex());
    const std::optional<VaultJournal> journal = read(root);
    // The library the journal is weighed against: the file itself, as this version reads it.
    // Only with one of this version's does the journal belong to this version to act on.
    const QString library = VaultFolder::child(root, LibraryFile::libraryFileName);
    LibraryFile::Reading current;
    try {
        if (!privatefiles::isPresent(library)) {
            done.outcome = Outcome::noLibrary; // lost, or not yet written: nothing is proven
            return done;
        }
        current = m_library.read(library);
        if (current.content.writtenByLaterVersion) {
            done.outcome = Outcome::writtenByLaterVersion;
            return done;
        }
    } catch (const std::exception &) {
        done.outcome = Outcome::unreadableLibrary;
        return done;
    }
    if (!journal) {
        done.outcome = Outcome::unreadableJournal;
        try {
            done.keptJournal = keepAside(root);
        } catch (const OrvuError &) {
            // It stays where it is; the next change of the journal tries again, and never writes
            // over it.
        }
        return done;
    }
    return finishWith(root, *journal, current);
}

} // namespace orvu
