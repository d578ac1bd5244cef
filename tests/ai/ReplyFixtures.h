#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Analysis replies for the tests: the complete fixture reply and small edits of it.
namespace orvu::testing {

// tests/fixtures/ai/analysis_reply.json, parsed.
QJsonObject analysisReply();
QByteArray analysisReplyBytes();

// The reply with the member at `path` removed. A path is dot-separated keys and array indexes:
// "markers.0.source_page".
QJsonObject withoutKey(const QJsonObject &reply, const QString &path);
// The reply with the member at `path` set to `value` (added when absent).
QJsonObject withValue(const QJsonObject &reply, const QString &path, const QJsonValue &value);

QByteArray compact(const QJsonObject &object);

} // namespace orvu::testing
