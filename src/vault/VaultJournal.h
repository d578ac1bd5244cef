#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvu {

// What the vault is about to do to the documents in its Vault folder, written down before it does
// it, so that a run that ends half-way can be finished by the next start (as a database journals
// before it acts). It holds identifiers and file names only, never a record's content; the store
// keeps it sealed as "journal.orvu" in the vault root (LocalEncryptedStore).
//
//   imports   an original being sealed under `id`. `saving` is set before the first library
//             write that names the record, so an entry without it proves that no library ever
//             named that file: the start may remove it. With it, the entry also holds the
//             SHA-256 of the library that write puts down (`library`) and of the library file it
//             found in place (`replaced`, none when there was none): while the library on disk
//             is still the replaced one, the write never landed and the start may remove the
//             file; once it is any other (the write landed, and the library was replaced since
//             by a backup), the file is kept. An entry of the first format, which holds no
//             digests, proves nothing either way: its file is kept.
//   removals  an original whose record a library write has just left out: the start removes it
//             unless the library names it again. `library` is the SHA-256 of the sealed library
//             that write put down, so the start can tell whether the library is still that one
//             and finish the write's own rotation of the previous copy.
//
// The text is compact JSON of one fixed format; anything else, in any part, makes the whole
// journal unreadable, and an unreadable journal is never acted on.
struct VaultJournal
{
    struct Import
    {
        Import() = default;
        Import(QUuid id, bool saving, QByteArray library = {}, std::optional<QByteArray> replaced = std::nullopt)
            : id(id), saving(saving), library(std::move(library)), replaced(std::move(replaced)) {}

        QUuid id;
        bool saving = false;
        // Only with `saving`: SHA-256 (32 bytes) of the sealed library the marking save writes,
        // empty in a journal of the first format; and of the library file it replaces.
        QByteArray library;
        std::optional<QByteArray> replaced;
        bool operator==(const Import &) const = default;
    };
    struct Removal
    {
        QString fileName;   // "<UUID>.orvu", as storeReport names an original
        QByteArray library; // SHA-256 (32 bytes) of the sealed library of the removing save
        bool operator==(const Removal &) const = default;
    };

    // This version writes the second format and reads both.
    static constexpr int format = 2;

    QList<Import> imports;
    QList<Removal> removals;

    bool isEmpty() const { return imports.isEmpty() && removals.isEmpty(); }
    bool operator==(const VaultJournal &) const = default;

    QByteArray encode() const;
    // None for anything that is not a journal of either format, written as encode() (or, for the
    // first format, an earlier version) writes it.
    static std::optional<VaultJournal> decode(const QByteArray &text);

    // The file name an original sealed under `id` has ("<UUID>.orvu").
    static QString documentFileName(const QUuid &id);
    // Whether `name` is exactly such a name (the UUID upper-case, as storeReport writes it).
    static bool isDocumentFileName(const QString &name);
};

} // namespace orvu
