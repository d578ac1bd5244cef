/*
 * Plays the HTTP side of three AI providers for tests. A request first goes through checks
 * specific to the provider; the first fault found is answered in that provider's error shape, and
 * the caller's own answer is used only when there is none. The order of the checks therefore
 * decides which error a request with several faults gets. The body builders keep no state: they
 * wrap their arguments in compact JSON with fixed sample values.
 */
#include "ProviderStub.h"

#include <QJsonDocument>

namespace orvu::test {

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Whatever a provider finds wrong with a request, or none.
std::optional<ServerReply> fault(AIProvider provider, const QByteArray &apiKey, const RecordedRequest &request)
{
    // Both body checks are reported last, after path, method and credential. An array, a plain
    // value and an empty body all count as not being a JSON object.
    const bool jsonBody = QJsonDocument::fromJson(request.body).isObject();
    // A prefix match, so "application/json; charset=utf-8" passes; a missing header becomes empty
    // bytes and fails.
    const bool jsonType = request.header("Content-Type").value_or(QByteArray()).startsWith("application/json");
    switch (provider) {
    case AIProvider::openAI:
        // The path comes before the method: a GET to a wrong path gets 404, a GET to the right
        // path gets 405.
        if (request.path != "/v1/responses")
            return openAIError(404, QStringLiteral("Invalid URL (POST %1)").arg(QString::fromLatin1(request.path)),
                               QStringLiteral("invalid_request_error"), QString());
        if (request.method != "POST")
            return openAIError(405, QStringLiteral("Method not allowed."), QStringLiteral("invalid_request_error"), QString());
        // A missing header holds no value, so it is unequal to the expected bytes and gets the
        // same 401 as a wrong key. The message quotes the key that was sent: mid(7) drops the
        // seven characters of "Bearer ", and without a header the quoted key is empty.
        if (request.header("Authorization") != "Bearer " + apiKey)
            return openAIError(401,
                               QStringLiteral("Incorrect API key provided: %1. You can find your API key at "
                                              "https://platform.example/account/api-keys.")
                                   .arg(QString::fromUtf8(request.header("Authorization").value_or(QByteArray()).mid(7))),
                               QStringLiteral("invalid_request_error"), QStringLiteral("invalid_api_key"));
        if (!jsonType || !jsonBody)
            return openAIError(400, QStringLiteral("We could not parse the JSON body of your request."),
                               QStringLiteral("invalid_request_error"), QString());
        return std::nullopt;
    case AIProvider::claude:
        // A wrong method is a 404 here too, not a 405 as in the branch above.
        if (request.path != "/v1/messages" || request.method != "POST")
            return claudeError(404, QStringLiteral("not_found_error"), QStringLiteral("Not found"));
        if (request.header("x-api-key") != apiKey)
            return claudeError(401, QStringLiteral("authentication_error"), QStringLiteral("invalid x-api-key"));
        // The text must match exactly; a different version gets the same 400 as an absent one.
        if (request.header("anthropic-version") != "2023-06-01")
            return claudeError(400, QStringLiteral("invalid_request_error"),
                               QStringLiteral("anthropic-version: header is required"));
        if (!jsonType || !jsonBody)
            return claudeError(400, QStringLiteral("invalid_request_error"), QStringLiteral("Invalid JSON body"));
        return std::nullopt;
    case AIProvider::gemini:
        // The model name between prefix and suffix is not checked:
        // /v1beta/models/abc:generateContent passes.
        if (!request.path.startsWith("/v1beta/models/") || !request.path.endsWith(":generateContent")
            || request.method != "POST")
            return geminiError(404, QStringLiteral("Requested entity was not found."), QStringLiteral("NOT_FOUND"));
        // A bad key is a 400 here, not a 401, with the same status name as a bad body. Only the
        // message tells the two apart.
        if (request.header("x-goog-api-key") != apiKey)
            return geminiError(400, QStringLiteral("API key not valid. Please pass a valid API key."),
                               QStringLiteral("INVALID_ARGUMENT"));
        if (!jsonType || !jsonBody)
            return geminiError(400, QStringLiteral("Invalid JSON payload received."), QStringLiteral("INVALID_ARGUMENT"));
        return std::nullopt;
    // Other enumeration values have no rules here, so their requests are refused and the caller's
    // answer is not used.
    default:
        return ServerReply::json(404, "{}");
    }
}

} // namespace

LoopbackServer::Handler providerHandler(AIProvider provider, const QByteArray &apiKey,
                                        std::function<ServerReply(const RecordedRequest &)> answer)
{
    // The handler owns its copies of the key and the answer function, but anything that function
    // captured by reference must still be alive when a request arrives.
    return [provider, apiKey, answer = std::move(answer)](const RecordedRequest &request) {
        if (auto reply = fault(provider, apiKey, request))
            return *reply;
        return answer(request);
    };
}

LoopbackServer::Handler providerHandler(AIProvider provider, const QByteArray &apiKey, const ServerReply &answer)
{
    return providerHandler(provider, apiKey, [answer](const RecordedRequest &) { return answer; });
}

QByteArray openAIResponseBody(const QJsonArray &output)
{
    return compact(QJsonObject{{"id", "resp_0123456789abcdef"},
                               {"object", "response"},
                               {"created_at", 1767225600},
                               {"status", "completed"},
                               {"model", "gpt-5.6-sol"},
                               {"output", output},
                               {"usage", QJsonObject{{"input_tokens", 1200}, {"output_tokens", 300}}}});
}

QByteArray openAITextBody(const QString &text)
{
    // The reasoning item comes first, so a reader that takes output[0] for the answer finds no
    // text; it is at output[1].content[0].text.
    return openAIResponseBody(QJsonArray{
        QJsonObject{{"id", "rs_1"}, {"type", "reasoning"}, {"summary", QJsonArray()}},
        QJsonObject{{"id", "msg_1"},
                    {"type", "message"},
                    {"status", "completed"},
                    {"role", "assistant"},
                    {"content", QJsonArray{QJsonObject{{"type", "output_text"}, {"text", text}, {"annotations", QJsonArray()}}}}},
    });
}

QByteArray claudeMessageBody(const QJsonArray &content, const std::optional<QString> &stopReason)
{
    QJsonObject body{{"id", "msg_01XFDUDYJgAACzvnptvVoYEL"},
                     {"type", "message"},
                     {"role", "assistant"},
                     {"model", "claude-sonnet-5"},
                     {"content", content},
                     {"stop_sequence", QJsonValue::Null},
                     {"usage", QJsonObject{{"input_tokens", 2095}, {"output_tokens", 503}}}};
    // With nullopt the stop_reason member is left out entirely, which differs from sending null as
    // stop_sequence does.
    if (stopReason)
        body.insert("stop_reason", *stopReason);
    return compact(body);
}

QByteArray geminiBody(const QJsonArray &parts)
{
    return compact(QJsonObject{
        {"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"parts", parts}, {"role", "model"}}},
                                              {"finishReason", "STOP"},
                                              {"index", 0}}}},
        {"usageMetadata", QJsonObject{{"promptTokenCount", 10}, {"candidatesTokenCount", 2}}},
        {"modelVersion", "gemini-2.5-pro"}});
}

// An empty code is sent as JSON null, not as an empty string.
ServerReply openAIError(int status, const QString &message, const QString &type, const QString &code)
{
    ServerReply reply = ServerReply::json(
        status, compact(QJsonObject{{"error", QJsonObject{{"message", message},
                                                          {"type", type},
                                                          {"param", QJsonValue::Null},
                                                          {"code", code.isEmpty() ? QJsonValue() : QJsonValue(code)}}}}));
    reply.addHeader("x-request-id", "req_7f3a9c1e2b4d");
    return reply;
}

// The body and the header carry the same request id, so the two literals must be changed together.
ServerReply claudeError(int status, const QString &type, const QString &message)
{
    ServerReply reply = ServerReply::json(
        status, compact(QJsonObject{{"type", "error"},
                                    {"error", QJsonObject{{"type", type}, {"message", message}}},
                                    {"request_id", "req_011CSHoEeqs5C35K2UUqR7Fy"}}));
    reply.addHeader("request-id", "req_011CSHoEeqs5C35K2UUqR7Fy");
    return reply;
}

// The HTTP status is repeated as a number in error.code, so the two cannot disagree.
ServerReply geminiError(int status, const QString &message, const QString &statusName)
{
    return ServerReply::json(
        status, compact(QJsonObject{{"error", QJsonObject{{"code", status}, {"message", message}, {"status", statusName}}}}));
}

} // namespace orvu::test
