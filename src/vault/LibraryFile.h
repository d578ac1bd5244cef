#pragma once

#include "model/OrvuState.h"
#include "vault/LibraryContent.h"
#include "vault/VaultFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace orvu {

// The library file and its previous copy: read, stamp, save, rotate, recover.
//
//   library.orvu            the sealed library
//   library.previous.orvu   the library file as it was before the last save (a byte copy)
//   library.damaged.<UTC date and time>.orvu
//                           a library that could not be opened, kept aside when its copy
//                           replaced it (one for each such recovery; never replaced)
//
// The stamp: what this room last read and decoded or wrote is remembered by the SHA-256 of those
// very bytes (or as "no library file"), never by what a later look at the file says. A save reads
// the library as it stands, compares the digest of those bytes with the stamp and refuses when
// another program replaced, changed or removed it (FileSystemError changedByAnotherProgram);
// the bytes it compared are the ones it keeps as the previous copy. A change of the file's
// times, permissions or links alone changes nothing. A library that a later version wrote is
// remembered as such, and every save is then refused (writtenByLaterVersion). A start that finds
// no library remembers "no library file" (rememberNoLibrary), so that its first save refuses a
// library that appeared since instead of replacing it.
//
// A recovery whose write-back fails (the damaged library could not be put aside, or the copy not
// written as the library) remembers what then stands at library.orvu, and the next save finishes
// it: the damaged library goes aside, and the previous copy, which holds the library shown, is
// kept as it is instead of being replaced by the damaged file. That save fails with the system's
// own reason when it still cannot; it never takes the damaged file for another program's.
//
// Copies of a LibraryFile share the stamp; the stamp is locked, the rest has no state.
class LibraryFile
{
public:
    static inline const QString libraryFileName = QStringLiteral("library.orvu");
    static inline const QString previousLibraryFileName = QStringLiteral("library.previous.orvu");
    // The largest library JSON a save writes; a larger one is refused (Problem::tooLarge) before
    // anything is written, so every library written can be read again.
    static constexpr qint64 largestLibraryJSON = 64LL * 1024 * 1024;
    // What a read takes at most, with room above what the program writes. A library file over
    // its bound counts as damaged.
    static constexpr qint64 libraryReadLimit = 80LL * 1024 * 1024;
    // "library.damaged." + the UTC date and time ("20261216T054427Z") + ".orvu"; a second one in
    // the same second gets "-2" after the time, and so on.
    static QString damagedLibraryName(const QDateTime &keptAt, int attempt = 1);
    // How many names of one second a recovery tries before it gives up keeping the library aside.
    static constexpr int damagedLibraryAttempts = VaultFolder::keptAsideAttempts;

    struct Loaded
    {
        OrvuState state;
        bool recoveredFromBackup = false;
        // The name under which the unreadable library was kept before the copy replaced it;
        // empty when nothing was kept.
        QString keptDamagedLibrary;
        // The library shown holds what only a later version knows; nothing is written for it.
        bool writtenByLaterVersion = false;
        // The library came from the copy, but could not be written back as library.orvu: why
        // (the system's reason); empty otherwise. The next save tries again.
        QString writeBackFailure;
    };

    // One sealed library file as it was read: its bytes and what they hold.
    struct Reading
    {
        QByteArray bytes;
        LibraryContent content;
    };

    // A save made ready: the previous copy already rotated, the new library sealed.
    struct Sealed
    {
        QString library;
        QByteArray box;
        QByteArray digest; // SHA-256 of the box
        // SHA-256 of the library file the save found in place (the one it replaces); none when
        // there was none.
        std::optional<QByteArray> replaced;
    };

    enum class PreviousCopy { keepLast, sameAsNew };

    explicit LibraryFile(VaultFolder folder);

    // The library; when its bytes are damaged (over the read limit, failing to open as a sealed
    // box, or not a library), the previous copy, which is then written back as the library (best
    // effort) and reported with recoveredFromBackup. Before that, the damaged library is renamed
    // to a name of its own (damagedLibraryName, owner-only); when it cannot be kept aside, it is
    // not overwritten either, and the next load recovers again. A library that cannot be read at
    // all (no permission, a link, not a regular file) or opened for want of its key is an error,
    // and nothing is written. A library (or a copy standing in) that a later version wrote is
    // returned as it is and nothing is written. With `writeBack` false nothing at all is written
    // or created (not even the data folder), and the stamp is left as it was.
    Loaded load(bool writeBack) const;

    // The first part of a save, in `root`: refuses a library over the size bound, one a later
    // version wrote, and one changed on disk since this room's stamp; then keeps the library file
    // as it stands (the bytes compared) as the previous copy, and seals the new library. A
    // failure leaves the library as it was.
    Sealed prepare(const QString &root, const OrvuState &state) const;
    // Writes the sealed library and stamps it. With `sameAsNew` the copy then becomes a byte copy
    // of the new library too (or is removed, when that cannot be written), so that it keeps
    // nothing the save removed.
    void commit(const Sealed &sealed, PreviousCopy previous) const;

    // The sealed library file at `path` as it stands, read and opened (throws as a load does).
    Reading read(const QString &path) const;
    // Makes the previous copy the library's own bytes (the last step of a save that removed
    // records), when there is a copy and it differs: true when it was written. Throws on failure.
    bool replacePreviousCopy(const QString &root, const QByteArray &libraryBytes) const;

    // Whether the last library read was a later version's (saves refuse then).
    bool isWrittenByLaterVersion() const;
    // From now on there is no library file (after deleting everything): the next save writes a
    // new one.
    void rememberNoLibrary() const;

    // Test seam: runs once each library file to read is open, before it is read.
    void setReadHook(privatefiles::ReadHook hook) { m_readHook = std::move(hook); }

    static QByteArray digestOf(QByteArrayView bytes);

private:
    struct Stamp;
    void remember(std::optional<QByteArray> digest, bool laterVersion, bool unwritten = false,
                  bool unwrittenTooLarge = false) const;
    // After a write-back that failed: what stands at `library` now is remembered, and the next
    // save finishes the recovery. Returns false when the copy did land there after all.
    bool rememberUnwritten(const QString &library, const QByteArray &copyDigest) const;
    Loaded recover(const QString &root, bool libraryExists, Reading copy) const;
    // Renames the library file in `root` to a name of its own (damagedLibraryName); that name.
    static QString keepDamagedAside(const QString &root);
    // read(path), keeping the bytes read only with `keepBytes` (without them, the box is opened
    // where it was read, not in a copy), and giving their digest in `digest` if asked.
    Reading read(const QString &path, bool keepBytes, QByteArray *digest) const;

    VaultFolder m_folder;
    privatefiles::ReadHook m_readHook;
    std::shared_ptr<Stamp> m_stamp;
};

} // namespace orvu
