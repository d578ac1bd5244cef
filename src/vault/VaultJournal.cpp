#include "vault/VaultJournal.h"

#include "model/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace orvu {

namespace {

const QString extension = QStringLiteral(".orvu");

bool hasExactly(const QJsonObject &object, std::initializer_list<const char *> keys)
{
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
    return !uuid.isNull() && json::uuidText(uuid) == id;
}

QByteArray VaultJournal::encode() const
{
    QJsonArray importList;
    for (const Import &entry : imports)
        importList.append(QJsonObject{{QStringLiteral("id"), json::uuidText(entry.id)},
                                      {QStringLiteral("saving"), entry.saving}});
    QJsonArray removalList;
    for (const Removal &entry : removals)
        removalList.append(QJsonObject{{QStringLiteral("file"), entry.fileName},
                                       {QStringLiteral("library"), QString::fromLatin1(entry.library.toHex())}});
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
    if (!formatValue.isDouble() || formatValue.toDouble() != double(format))
        return std::nullopt;
    if (!root.value(QStringLiteral("imports")).isArray() || !root.value(QStringLiteral("removals")).isArray())
        return std::nullopt;

    VaultJournal journal;
    QSet<QUuid> importIDs;
    for (const QJsonValue &value : root.value(QStringLiteral("imports")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!value.isObject() || !hasExactly(entry, {"id", "saving"}))
            return std::nullopt;
        const QJsonValue id = entry.value(QStringLiteral("id"));
        const QJsonValue saving = entry.value(QStringLiteral("saving"));
        if (!id.isString() || !saving.isBool())
            return std::nullopt;
        const QUuid uuid = json::parseUuid(id.toString());
        if (uuid.isNull() || json::uuidText(uuid) != id.toString() || importIDs.contains(uuid))
            return std::nullopt;
        importIDs.insert(uuid);
        journal.imports.append({uuid, saving.toBool()});
    }
    QSet<QString> removalNames;
    for (const QJsonValue &value : root.value(QStringLiteral("removals")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!value.isObject() || !hasExactly(entry, {"file", "library"}))
            return std::nullopt;
        const QJsonValue file = entry.value(QStringLiteral("file"));
        const QJsonValue library = entry.value(QStringLiteral("library"));
        if (!file.isString() || !library.isString() || !isDocumentFileName(file.toString())
            || removalNames.contains(file.toString()))
            return std::nullopt;
        const QString hex = library.toString();
        if (hex.size() != 64 || hex.toLower() != hex)
            return std::nullopt;
        const QByteArray digest = QByteArray::fromHex(hex.toLatin1());
        if (digest.size() != 32 || QString::fromLatin1(digest.toHex()) != hex)
            return std::nullopt;
        removalNames.insert(file.toString());
        journal.removals.append({file.toString(), digest});
    }
    return journal;
}

} // namespace orvu
