/*
 * Answers HTTP requests as a small Ollama runtime, from a fixed model list and one fixed chat
 * reply. The handler chooses by path alone, and a chat request gets the reply only when its model
 * name is in the list.
 */
#include "OllamaStub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvu::test {

namespace {

QByteArray tagsBody(const OllamaTags &tags)
{
    QJsonArray models;
    for (const auto &[name, remote] : tags) {
        QJsonObject entry{{"name", name}, {"model", name}};
        // A locally served model has no remote_host member at all, not an empty one.
        if (!remote.isEmpty())
            entry.insert("remote_host", remote);
        models.append(entry);
    }
    return QJsonDocument(QJsonObject{{"models", models}}).toJson(QJsonDocument::Compact);
}

} // namespace

LoopbackServer::Handler ollamaHandler(const OllamaTags &tags, const QString &reply)
{
    // Captures copies, since the handler may be called after both arguments have gone out of
    // scope.
    return [tags, reply](const RecordedRequest &request) {
        if (request.path == "/api/tags")
            return ServerReply::json(200, tagsBody(tags));
        if (request.path == "/api/chat") {
            const QString model = request.json().value("model").toString();
            for (const auto &tag : tags) {
                // The match is exact: "a" does not find "a:latest".
                if (tag.first == model) {
                    const QJsonObject answer{{"message", QJsonObject{{"role", "assistant"}, {"content", reply}}},
                                             {"done", true}};
                    return ServerReply::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
                }
            }
            return ServerReply::json(404, R"({"error":"model not found, try pulling it first"})");
        }
        return ServerReply::json(404, R"({"error":"not found"})");
    };
}

} // namespace orvu::test
