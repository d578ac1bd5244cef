/*
 * Loads the fixture reply and makes altered copies of it. Both edit functions split the path and
 * hand one small change to a shared recursive walk, which rebuilds the containers along the path
 * and leaves the input untouched.
 */
#include "ReplyFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace orvu::testing {

QByteArray analysisReplyBytes()
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/ai/analysis_reply.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("analysis_reply.json is missing");
    return file.readAll();
}

QJsonObject analysisReply()
{
    // Malformed JSON gives an empty object here, while a file that cannot be opened throws.
    return QJsonDocument::fromJson(analysisReplyBytes()).object();
}

namespace {

// Applies `edit` to the container that holds the last path element.
QJsonValue edited(const QJsonValue &node, QStringList path,
                  const std::function<void(QJsonObject &, const QString &)> &edit)
{
    const QString head = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        // The index must already exist, and it must not end the path: the edit works on an object
        // key, so the recursion needs an element left to take.
        const int index = head.toInt();
        array[index] = edited(array.at(index), path, edit);
        return array;
    }
    QJsonObject object = node.toObject();
    // For a missing object on the way, value() gives undefined and toObject() an empty object, so
    // the insert below creates it.
    if (path.isEmpty())
        edit(object, head);
    else
        object.insert(head, edited(object.value(head), path, edit));
    return object;
}

} // namespace

QJsonObject withoutKey(const QJsonObject &reply, const QString &path)
{
    return edited(reply, path.split(QLatin1Char('.')),
                  [](QJsonObject &o, const QString &key) { o.remove(key); })
        .toObject();
}

QJsonObject withValue(const QJsonObject &reply, const QString &path, const QJsonValue &value)
{
    return edited(reply, path.split(QLatin1Char('.')),
                  [&value](QJsonObject &o, const QString &key) { o.insert(key, value); })
        .toObject();
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace orvu::testing
