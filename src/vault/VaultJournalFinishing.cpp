// The start's part of the journal: finishing what an earlier run recorded and did not finish.

#include "vault/VaultJournalFile.h"

#include "vault/VaultOriginals.h"

namespace orvu {

namespace {

// The names the previous copy holds; none when that cannot be told (a copy that cannot be read,
// or one holding what only a later version knows, may name more than this version sees).
std::optional<QSet<QString>> namesInPreviousCopy(const LibraryFile &library, const QString &root)
{
    const QString previous = VaultFolder::child(root, LibraryFile::previousLibraryFileName);
    try {
        if (!privatefiles::isPresent(previous))
            return QSet<QString>();
        const LibraryFile::Reading copy = library.read(previous);
        if (copy.content.writtenByLaterVersion)
            return std::nullopt;
        return VaultOriginals::namedFiles(copy.content.state);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

VaultJournalFile::Finishing VaultJournalFile::finishWith(const QString &root, const VaultJournal &journal,
                                                         const LibraryFile::Reading &library) const
{
    Finishing done;
    const QSet<QString> named = VaultOriginals::namedFiles(library.content.state);
    const QByteArray libraryDigest = LibraryFile::digestOf(library.bytes);
    // Read only when an import was being saved: whether a copy of the library names it.
    std::optional<std::optional<QSet<QString>>> copyNames;

    // Removes an original the journal proves unnamed; one that something else stands in for
    // (a link, a folder, another user's file) is kept.
    const auto removeProven = [&](const QString &name) {
        const bool existed = VaultOriginals::isThere(root, name);
        if (VaultOriginals::removeOwnFile(root, name)) {
            if (existed)
                done.removedDocuments.append(name);
        } else {
            done.keptDocuments.append(name);
        }
    };

    for (const VaultJournal::Import &entry : journal.imports) {
        const QString name = VaultOriginals::fileNameFor(entry.id);
        if (named.contains(name))
            continue; // saved
        if (entry.saving) {
            // Its save never landed only while the library is still the one that save found in
            // place. Any other library may have replaced the one that named it (a backup
            // restored): the original is kept. So is one whose entry holds no digests (the first
            // format), and one the previous copy names or may name.
            bool landedOrUnknown = entry.library.isEmpty() || entry.replaced != libraryDigest;
            if (!landedOrUnknown) {
                if (!copyNames)
                    copyNames = namesInPreviousCopy(m_library, root);
                landedOrUnknown = !*copyNames || (*copyNames)->contains(name);
            }
            if (landedOrUnknown) {
                if (VaultOriginals::isThere(root, name))
                    done.keptDocuments.append(name);
                continue;
            }
        }
        removeProven(name);
    }

    bool completeCopy = false;
    for (const VaultJournal::Removal &entry : journal.removals) {
        if (named.contains(entry.fileName))
            continue; // named again: its record is back
        removeProven(entry.fileName);
        completeCopy = completeCopy || entry.library == libraryDigest;
    }

    // The removing save's last step: its copy of the library, so the removed record is in
    // neither. Only while the library is still the one that save wrote.
    if (completeCopy) {
        try {
            done.completedPreviousCopy = m_library.replacePreviousCopy(root, library.bytes);
        } catch (const std::exception &) {
            // The copy stays as it was; the journal still clears (its documents are gone).
        }
    }
    try {
        write(root, VaultJournal());
    } catch (const std::exception &) {
        // Done again at the next start: every step above can be repeated.
    }
    done.outcome = Finishing::Outcome::finished;
    return done;
}

} // namespace orvu
