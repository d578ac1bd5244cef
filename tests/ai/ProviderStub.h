#pragma once

#include "LoopbackServer.h"

#include "model/Enumerations.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// Stand-ins for the three cloud providers on a loopback server.
namespace orvu::test {

// A handler that checks each request the way `provider` does (method, path, credential and
// version headers, a JSON object body) and answers a faulty one with that provider's own error
// reply; a request that passes gets `answer(request)`.
LoopbackServer::Handler providerHandler(AIProvider provider, const QByteArray &apiKey,
                                        std::function<ServerReply(const RecordedRequest &)> answer);
// The same, with one fixed answer.
LoopbackServer::Handler providerHandler(AIProvider provider, const QByteArray &apiKey, const ServerReply &answer);

// Success bodies shaped like each provider's.
QByteArray openAIResponseBody(const QJsonArray &output);
QByteArray openAITextBody(const QString &text);
QByteArray claudeMessageBody(const QJsonArray &content, const std::optional<QString> &stopReason = QStringLiteral("end_turn"));
QByteArray geminiBody(const QJsonArray &parts);

// Error replies shaped like each provider's, with its request-id header.
ServerReply openAIError(int status, const QString &message, const QString &type, const QString &code);
ServerReply claudeError(int status, const QString &type, const QString &message);
ServerReply geminiError(int status, const QString &message, const QString &statusName);

} // namespace orvu::test
