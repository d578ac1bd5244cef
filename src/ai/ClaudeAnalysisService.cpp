/*
 * Builds JSON bodies for the Anthropic Messages API, sends one and reads the reply. A caller
 * passes the bytes of a builder to perform(), takes the answer text from the returned reply with
 * extractOutputText() and, for a report, hands that text to decodeAnalysisPayload(). The object
 * holds nothing but its endpoint, so model, key and timeout come in with the calls and one call
 * leaves nothing behind for the next. An unusable request or reply ends in a ClaudeServiceError,
 * an unsuccessful status in a ProviderAPIError, and other transport errors pass through.
 */
#include "ai/ClaudeAnalysisService.h"

#include "ai/CloudProviderSupport.h"
#include "ai/MedicalAnalysisContract.h"
#include "ai/MedicalAnalysisPayload.h"
#include "ai/ProviderAPIError.h"
#include "ai/ProviderTransport.h"
#include "model/Json.h"
#include "model/TextRules.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvu {

QString ClaudeServiceError::message() const
{
    // There is no default label, so a compiler that checks enum switches can point out a new kind
    // without a text; malformedAnalysis takes the return below, which also covers the end of the
    // function.
    switch (m_kind) {
    case Kind::invalidRequest:
        return QStringLiteral("Claude could not accept this request. Check the report and API access.");
    case Kind::invalidResponse:
        return QStringLiteral("Claude returned an unreadable response.");
    case Kind::unauthorized:
        return QStringLiteral("The Claude connection was not accepted. Check or replace the Anthropic API key.");
    case Kind::rateLimited:
        return QStringLiteral("The Anthropic account is temporarily at its usage or spending limit.");
    case Kind::fileTooLarge:
        return QStringLiteral("This report is too large for the Claude request.");
    case Kind::serviceUnavailable:
        return QStringLiteral("Claude is temporarily unavailable. Try again shortly.");
    case Kind::incompleteResponse:
        return QStringLiteral("Claude stopped before completing the response. Try again.");
    case Kind::malformedAnalysis:
        break;
    }
    return QStringLiteral("Claude did not return a complete medical-report structure.");
}

namespace {

using Kind = ClaudeServiceError::Kind;

// Turns the empty result of writeBody() into an exception, so that the chat and connection test
// builders can return plain bytes.
QByteArray written(const QJsonObject &body)
{
    if (auto bytes = cloud::writeBody(body))
        return *bytes;
    throw ClaudeServiceError(Kind::invalidRequest);
}

// A block of another type may carry no text; the optional keeps that apart from a text that is
// present but empty.
struct ContentBlock
{
    QString type;
    std::optional<QString> text;
};

// The two reply fields that extractOutputText() needs; whatever else the reply holds is not read.
struct MessageEnvelope
{
    QList<ContentBlock> content;
    std::optional<QString> stopReason;
};

// Keys are read after conversion from snake case ("stop_reason" fills stopReason).
MessageEnvelope decodeEnvelope(const QByteArray &data)
{
    using namespace json;
    const QJsonValue root = parse(data);
    if (!root.isObject())
        throw DecodingError(DecodingError::Kind::typeMismatch, QString(), QStringLiteral("expected an object"));
    const QJsonObject object = convertKeysFromSnakeCase(root).toObject();
    MessageEnvelope envelope;
    envelope.content = decodeArray<ContentBlock>(requireArray(object, QStringLiteral("content")),
                                                 QStringLiteral("content"),
                                                 [](const QJsonValue &value, const QString &key) {
        const QJsonObject block = toObject(value, key);
        return ContentBlock{requireString(block, QStringLiteral("type")),
                            optionalString(block, QStringLiteral("text"))};
    });
    envelope.stopReason = optionalString(object, QStringLiteral("stopReason"));
    return envelope;
}

} // namespace

QUrl ClaudeAnalysisService::defaultBaseURL()
{
    return QUrl(QStringLiteral("https://api.anthropic.com"));
}

ClaudeAnalysisService::ClaudeAnalysisService(QUrl baseURL)
    : m_endpoint(cloud::endpointURL(baseURL, QStringLiteral("/v1/messages")))
{
}

// The JSON tree holds a short placeholder where the document belongs, and writeBody() swaps in the
// base64 text after the tree is written. The SplicedText given to writeBody() must be the one
// whose placeholder stands in `document`; otherwise nothing is found to replace and the call ends
// in invalidRequest. Base64 makes 4 characters of 3 bytes, so a 3 MB PDF adds about 4 MB to the
// body.
QByteArray ClaudeAnalysisService::makeRequestData(const QByteArray &pdfData, const QString &,
                                                  const QString &model) const
{
    // The document goes into the body text directly, not through the JSON writer.
    const cloud::SplicedText pdf{cloud::SplicedText::makePlaceholder(), pdfData.toBase64()};
    const QJsonObject document{
        {QStringLiteral("type"), QStringLiteral("document")},
        {QStringLiteral("source"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                     {QStringLiteral("media_type"), QStringLiteral("application/pdf")},
                     {QStringLiteral("data"), pdf.placeholder}}},
    };
    const QJsonObject instruction{
        {QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), MedicalAnalysisContract::analysisUserPrompt()},
    };
    // An answer that reaches max_tokens comes back with the stop reason "max_tokens", which
    // extractOutputText() reports as incompleteResponse instead of passing on half a JSON text.
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), 14000},
        {QStringLiteral("system"), MedicalAnalysisContract::analysisSystemPrompt()},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), QJsonArray{document, instruction}}}}},
        {QStringLiteral("output_config"),
         QJsonObject{{QStringLiteral("format"),
                      QJsonObject{{QStringLiteral("type"), QStringLiteral("json_schema")},
                                  {QStringLiteral("schema"), MedicalAnalysisContract::analysisSchema()}}}}},
    };
    // No bytes come back in two cases: the tree cannot be written as JSON, or the placeholder is
    // not in the text exactly once.
    if (auto bytes = cloud::writeBody(body, pdf))
        return *bytes;
    throw ClaudeServiceError(Kind::invalidRequest);
}

// Carries neither system prompt nor schema, and 16 tokens leave room for the one word asked for.
QByteArray ClaudeAnalysisService::makeConnectionTestData(const QString &model) const
{
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), 16},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{
             {QStringLiteral("role"), QStringLiteral("user")},
             {QStringLiteral("content"),
              QStringLiteral("Reply with the single word OK. This is a connection test and contains no "
                             "user health data.")}}}},
    };
    return written(body);
}

// The question becomes the last user turn, after at most eight earlier ones: with 12 Claude turns
// in `history`, turns 5 to 12 go out and then the question, nine messages in all. The question
// must not be in `history` already, or it is sent twice.
QByteArray ClaudeAnalysisService::makeChatRequestData(const QString &question,
                                                      const std::optional<QString> &verifiedContext,
                                                      const QList<ChatMessage> &history,
                                                      const QString &model) const
{
    // Turns go as chosen: neighbours of one role are not merged, and an assistant turn that
    // opens the window stays.
    QJsonArray messages;
    for (const ChatMessage &message : cloud::chatHistory(history, AIProvider::claude)) {
        messages.append(QJsonObject{
            {QStringLiteral("role"), message.role == ChatRole::user ? QStringLiteral("user") : QStringLiteral("assistant")},
            {QStringLiteral("content"), text::prefix(message.text, cloud::maxHistoryMessageCharacters)},
        });
    }
    messages.append(QJsonObject{
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"), cloud::composedChatQuestion(question, verifiedContext)},
    });
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), 1200},
        {QStringLiteral("system"), MedicalAnalysisContract::chatSystemPrompt()},
        {QStringLiteral("messages"), messages},
    };
    return written(body);
}

// The parameters are taken by value because the coroutine can be suspended while the caller's own
// strings go away; references would then dangle. The member m_endpoint is read before the first
// co_await.
QCoro::Task<QByteArray> ClaudeAnalysisService::perform(QByteArray requestData, QString apiKey,
                                                       double timeoutSeconds, CancellationToken token) const
{
    HTTPRequest request = cloud::postRequest(m_endpoint, requestData, timeoutSeconds);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("x-api-key", apiKey.toUtf8());
    request.setHeader("anthropic-version", "2023-06-01");

    HTTPResponse response;
    try {
        response = co_await ProviderTransport::send(std::move(request), token);
    } catch (const TransportError &error) {
        // A reply that is too large or not HTTP counts as an unreadable answer. Other transport
        // errors keep their type, so that the caller can still tell them apart.
        if (cloud::isUnreadableReply(error))
            throw ClaudeServiceError(Kind::invalidResponse);
        throw;
    }
    // Checked before the body is returned, so the JSON of an error reply does not reach
    // extractOutputText() as if it were an answer.
    if (!response.isSuccess())
        throw ProviderAPIError::decode(AIProvider::claude, response.statusCode, response.body, response.headers,
                                       apiKey);
    // The move is written out because a member of a local object is not moved by itself on return;
    // without it the whole body would be copied.
    co_return std::move(response.body);
}

QString ClaudeAnalysisService::extractOutputText(const QByteArray &data)
{
    MessageEnvelope envelope;
    try {
        envelope = decodeEnvelope(data);
    } catch (const json::DecodingError &) {
        throw ClaudeServiceError(Kind::invalidResponse);
    }
    // Tested before the texts are gathered, so a cut answer is reported as incomplete even when it
    // holds text. A reply without a stop reason compares unequal and goes on.
    if (envelope.stopReason == QStringLiteral("max_tokens"))
        throw ClaudeServiceError(Kind::incompleteResponse);
    QStringList texts;
    // Blocks of other types are passed over: a text "A", a block of another type and a text "B"
    // give "A" and "B" on two lines.
    for (const ContentBlock &block : envelope.content) {
        if (block.type == QLatin1String("text") && block.text)
            texts.append(*block.text);
    }
    const QString joined = texts.join(QLatin1Char('\n'));
    if (joined.isEmpty())
        throw ClaudeServiceError(Kind::invalidResponse);
    return joined;
}

MedicalAnalysis ClaudeAnalysisService::decodeAnalysisPayload(const QByteArray &data, const QString &model)
{
    // Both steps, decoding the payload and making the analysis from it, are inside the try, so a
    // DecodingError from either becomes malformedAnalysis.
    try {
        return MedicalAnalysisPayload::decode(data).analysis(QStringLiteral("Claude API"), model);
    } catch (const json::DecodingError &) {
        throw ClaudeServiceError(Kind::malformedAnalysis);
    }
}

} // namespace orvu
