#pragma once

#include "vault/LibraryFile.h"
#include "vault/VaultFolder.h"
#include "vault/VaultJournal.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace orvu {

// The journal of the vault (VaultJournal), sealed as "journal.orvu" in the vault root: record,
// clear, finish.
//
// An import is recorded before its original is written; a save marks the imports it names as
// being saved and records the originals it leaves out before it writes the library, and clears
// what it finished afterwards. At start, finish() acts on exactly what the journal proves. A
// journal this version cannot read is never overwritten: it is kept aside under a name of its
// own ("journal.unreadable.<UTC date and time>.orvu") and a new one is begun.
//
// Every read, change and write of the journal happens under one lock of the process (one
// process has the vault open); the journal is small and is read and written whole.
class VaultJournalFile
{
public:
    static inline const QString journalFileName = QStringLiteral("journal.orvu");
    static QString unreadableJournalName(const QDateTime &keptAt, int attempt = 1);

    // What finish() did.
    struct Finishing
    {
        // Why nothing was done: no journal, or one that cannot be acted on. Files are touched
        // only with `finished`; an unreadable journal is also kept aside.
        enum class Outcome {
            nothingRecorded,
            finished,
            unreadableJournal,    // damaged, of a later format, or no key to open it
            noLibrary,            // there is no library file
            unreadableLibrary,    // the library file cannot be read, opened or decoded
            writtenByLaterVersion, // the library holds what only a later version knows
        };
        Outcome outcome = Outcome::nothingRecorded;
        QStringList removedDocuments; // file names in the Vault folder
        QStringList keptDocuments;    // recorded, but not provably unnamed: left in place
        bool completedPreviousCopy = false;
        // The name the unreadable journal was kept under in the vault root; empty when it could
        // not be moved (it then stays where it is, and is not overwritten).
        QString keptJournal;
    };

    // What a save wrote into the journal before its library write (to undo if that fails).
    struct SaveRecord
    {
        // The import entries it marked, as they were before.
        QList<VaultJournal::Import> markedSaving;
        QStringList recordedRemovals;
        bool isEmpty() const { return markedSaving.isEmpty() && recordedRemovals.isEmpty(); }
    };

    VaultJournalFile(VaultFolder folder, LibraryFile library)
        : m_folder(std::move(folder)), m_library(std::move(library)) {}

    // Before an original is sealed under `id`: an import whose record no library names yet.
    void recordImport(const QString &root, const QUuid &id) const;
    // Before a library naming `ids` and leaving out the originals `removedOriginals` (stored
    // paths) is written (its sealed box's digest `libraryDigest`, over the library file of digest
    // `replacedDigest`, none when there is none): the imports it names are being saved by it, the
    // originals it leaves out are to be removed.
    SaveRecord recordSave(const QString &root, const QSet<QUuid> &ids, const QSet<QString> &named,
                          const QStringList &removedOriginals, const QByteArray &libraryDigest,
                          const std::optional<QByteArray> &replacedDigest) const;
    // The library write failed: the journal goes back to what it said (best effort).
    void undoSave(const QString &root, const SaveRecord &record) const;
    // Drops the entries that are done, writing the journal only when something changed. A vault
    // without a journal is left without one; an unreadable one is left as it is.
    void clearFinished(const QString &root, const std::function<bool(const VaultJournal::Import &)> &importDone,
                       const std::function<bool(const VaultJournal::Removal &)> &removalDone) const;

    // Finishes what the journal records, as the start of a run does once the library has loaded
    // (before anything else is stored or saved):
    //  - an import whose record no library ever named (it was never being saved) has its
    //    original removed;
    //  - an import that was being saved has its original removed only while the library is
    //    still the one its save found in place (that save never landed) and the previous copy
    //    does not name it either; once the library is any other (the save landed, and the
    //    library was replaced since, by a backup say), the original is kept, and counted with the
    //    files no record names. An entry of the first format, which holds no digests, keeps its
    //    original too, as does one whose previous copy cannot be read;
    //  - a removal's original is removed unless the library names it, and when the library is
    //    still the one the removing save wrote, the previous copy becomes that library too (the
    //    save's own last step).
    // The journal is then cleared. "Named" means a report or data sheet has that UUID or a stored
    // path ending in that file name. Only regular files of this user are removed, never through
    // a link.
    //
    // Nothing at all is done when there is no library file, when it cannot be read, opened or
    // decoded, or when it holds what only a later version knows (a later version's list may name
    // what looks unnamed here): the journal then stays as it is. A journal that cannot be opened
    // or is not of this version's format is kept aside (Finishing::keptJournal) and nothing is
    // removed. Never throws.
    Finishing finish() const;

private:
    // The journal; an empty one when there is no journal file, none when it cannot be opened or
    // read. The caller holds the journal lock.
    std::optional<VaultJournal> read(const QString &root) const;
    // Writes the journal (removes the file when it is empty).
    void write(const QString &root, const VaultJournal &journal) const;
    // The journal for a change: an unreadable one is kept aside first and an empty one begun.
    VaultJournal readForChange(const QString &root) const;
    // Renames an unreadable journal aside; its new name. Throws FileSystemError when it cannot
    // be moved (it then stays where it was).
    static QString keepAside(const QString &root);
    // finish() once the journal and the library (this version's) are read. The caller holds the
    // journal lock.
    Finishing finishWith(const QString &root, const VaultJournal &journal, const LibraryFile::Reading &library) const;

    VaultFolder m_folder;
    LibraryFile m_library;
};

} // namespace orvu
