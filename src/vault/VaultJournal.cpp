/*
 * Turns a journal into compact JSON and back, without touching a file. encode() writes the current
 * format and checks nothing; decode() checks each part and returns none at the first that does not
 * fit, so a journal is never handed out in part. Identifiers, file names and digests are checked
 * by parsing them and writing them again, which leaves one accepted spelling for each. The
 * duplicate checks for file names rely on that, because they compare text.
 */
#include "vault/VaultJournal.h"

#include "model/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace orvu {

namespace {

const QString extension = QStringLiteral(".orvu");

QString hexOf(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

// A SHA-256 as encode() writes it: 64 lower-case hexadecimal digits.
std::optional<QByteArray> digestFrom(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString hex = value.toString();
    if (hex.size() != 64 || hex.toLower() != hex)
        return std::nullopt;
    // fromHex() skips characters that are not hexadecimal, so the size alone proves little: 64
    // characters with one "g" leave 63 digits, which still give 32 bytes. Writing the digest again
    // then shows a leading 0 that the input lacks, and it is refused.
    const QByteArray digest = QByteArray::fromHex(hex.toLatin1());
    if (digest.size() != 32 || hexOf(digest) != hex)
        return std::nullopt;
    return digest;
}

bool hasExactly(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    // Equal counts with every listed key present leave no room for an unknown key, provided `keys`
    // holds no duplicates.
    if (object.size() != qsizetype(keys.size()))
        return false;
    for (const char *key : keys)
        if (!object.contains(QLatin1String(key)))
            return false;
    return true;
}

} // namespace

QString VaultJournal::documentFileName(const QUuid &id)
{
    return json::uuidText(id) + extension;
}

bool VaultJournal::isDocumentFileName(const QString &name)
{
    if (!name.endsWith(extension))
        return false;
    const QString id = name.chopped(extension.size());
    const QUuid uuid = json::parseUuid(id);
    // The comparison refuses other spellings that parseUuid() might accept, so two different names
    // cannot stand for one original.
    return !uuid.isNull() && json::uuidText(uuid) == id;
}

// The caller must keep the entries valid: a null or repeated import id, a repeated removal, or a
// removal digest that is not 32 bytes is written as it stands, and decode() then refuses the whole
// text.
QByteArray VaultJournal::encode() const
{
    QJsonArray importList;
    for (const Import &entry : imports) {
        // Digests only where a save marked the entry and recorded them.
        const bool digests = entry.saving && !entry.library.isEmpty();
        // All four keys are written each time, with null for a missing digest, because decode()
        // demands the exact set. A marked entry read from the first format has an empty `library`,
        // so it goes out as saving true with two nulls and reads back the same.
        importList.append(QJsonObject{
            {QStringLiteral("id"), json::uuidText(entry.id)},
            {QStringLiteral("saving"), entry.saving},
            {QStringLiteral("library"), digests ? QJsonValue(hexOf(entry.library)) : QJsonValue()},
            {QStringLiteral("replaced"), digests && entry.replaced ? QJsonValue(hexOf(*entry.replaced)) : QJsonValue()}});
    }
    QJsonArray removalList;
    for (const Removal &entry : removals)
        removalList.append(QJsonObject{{QStringLiteral("file"), entry.fileName},
                                       {QStringLiteral("library"), hexOf(entry.library)}});
    const QJsonObject root{{QStringLiteral("format"), format},
                           {QStringLiteral("imports"), importList},
                           {QStringLiteral("removals"), removalList}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<VaultJournal> VaultJournal::decode(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    if (!hasExactly(root, {"format", "imports", "removals"}))
        return std::nullopt;
    const QJsonValue formatValue = root.value(QStringLiteral("format"));
    // Compared as doubles, so that 1.5 is refused and not rounded to a known format. Raising
    // `format` to 3 would accept 3 and 1 here but no longer 2.
    if (!formatValue.isDouble() || (formatValue.toDouble() != double(format) && formatValue.toDouble() != 1.0))
        return std::nullopt;
    // The first format's imports hold no digests.
    const bool firstFormat = formatValue.toDouble() == 1.0;
    // toArray() gives an empty array for any other kind of value, so without this check a damaged
    // list would pass for one with no entries.
    if (!root.value(QStringLiteral("imports")).isArray() || !root.value(QStringLiteral("removals")).isArray())
        return std::nullopt;

    VaultJournal journal;
    QSet<QUuid> importIDs;
    for (const QJsonValue &value : root.value(QStringLiteral("imports")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!value.isObject()
            || !(firstFormat ? hasExactly(entry, {"id", "saving"}) : hasExactly(entry, {"id", "saving", "library", "replaced"})))
            return std::nullopt;
        const QJsonValue id = entry.value(QStringLiteral("id"));
        const QJsonValue saving = entry.value(QStringLiteral("saving"));
        if (!id.isString() || !saving.isBool())
            return std::nullopt;
        const QUuid uuid = json::parseUuid(id.toString());
        // One id may appear once only: two entries could disagree on `saving`, and with it on
        // whether the original may be removed.
        if (uuid.isNull() || json::uuidText(uuid) != id.toString() || importIDs.contains(uuid))
            return std::nullopt;
        Import import(uuid, saving.toBool());
        if (!firstFormat) {
            // A marked entry holds the digest of its save's library, and that of the replaced
            // one or null; an unmarked one, or one marked in the first format, holds neither.
            const QJsonValue library = entry.value(QStringLiteral("library"));
            const QJsonValue replaced = entry.value(QStringLiteral("replaced"));
            // Here both digests must be null: an unmarked entry with a `library`, or a marked one
            // with `replaced` alone, makes the journal unreadable.
            if (!import.saving || library.isNull()) {
                if (!library.isNull() || !replaced.isNull())
                    return std::nullopt;
            } else {
                const std::optional<QByteArray> written = digestFrom(library);
                // A null `replaced` is valid and means that the save found no library file; a
                // value that is present must be a full digest.
                if (!written || (!replaced.isNull() && !digestFrom(replaced)))
                    return std::nullopt;
                import.library = *written;
                import.replaced = replaced.isNull() ? std::nullopt : digestFrom(replaced);
            }
        }
        importIDs.insert(uuid);
        journal.imports.append(import);
    }
    // Removals have the same shape in both formats. Their names are checked for duplicates among
    // themselves only, so an original may stand in both lists.
    QSet<QString> removalNames;
    for (const QJsonValue &value : root.value(QStringLiteral("removals")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!value.isObject() || !hasExactly(entry, {"file", "library"}))
            return std::nullopt;
        const QJsonValue file = entry.value(QStringLiteral("file"));
        const QJsonValue library = entry.value(QStringLiteral("library"));
        // Only a plain original's name gets through, so no other file of the vault can be listed
        // for removal.
        if (!file.isString() || !library.isString() || !isDocumentFileName(file.toString())
            || removalNames.contains(file.toString()))
            return std::nullopt;
        const std::optional<QByteArray> digest = digestFrom(library);
        if (!digest)
            return std::nullopt;
        removalNames.insert(file.toString());
        journal.removals.append({file.toString(), *digest});
    }
    // Two empty lists give an empty journal, which callers can tell from none, the answer for
    // unreadable text.
    return journal;
}

} // namespace orvu
