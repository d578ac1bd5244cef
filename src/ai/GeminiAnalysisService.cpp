/*
 * Builds generateContent requests for the Gemini API, sends them and reads the text out of the
 * replies. Chat and the connection test are complete calls, answer() and testConnection(), which
 * build the body and run perform(); for an analysis the caller chains makeAnalysisRequest(),
 * perform(), extractText() and decodeAnalysisPayload(). The model is named in the URL and not in
 * the body, so perform() takes it and the body builders do not. The base address is the sole
 * state, and calls leave it unchanged.
 */
#include "ai/GeminiAnalysisService.h"

#include "ai/CloudProviderSupport.h"
#include "ai/MedicalAnalysisContract.h"
#include "ai/MedicalAnalysisPayload.h"
#include "ai/ProviderAPIError.h"
#include "ai/ProviderTransport.h"
#include "model/Json.h"
#include "model/TextRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvu {

QString GeminiServiceError::message() const
{
    // malformedAnalysis leaves the switch for the return below it, so the function also has a
    // value to give at its end.
    switch (m_kind) {
    case Kind::invalidRequest:
        return QStringLiteral("Gemini could not accept this request.");
    case Kind::invalidResponse:
        return QStringLiteral("Gemini returned an unreadable response.");
    case Kind::malformedAnalysis:
        break;
    }
    return QStringLiteral("Gemini did not return a complete medical-report structure.");
}

namespace {

using Kind = GeminiServiceError::Kind;

// Serves the bodies without a document. makeAnalysisRequest() needs the overload that splices and
// makes the same check itself.
QByteArray written(const QJsonObject &body)
{
    if (auto bytes = cloud::writeBody(body))
        return *bytes;
    throw GeminiServiceError(Kind::invalidRequest);
}

QJsonObject textPart(const QString &text)
{
    return QJsonObject{{QStringLiteral("text"), text}};
}

// The system text has its own field beside "contents" and carries no role, so it does not count as
// a turn of the conversation.
QJsonObject systemInstruction(const QString &text)
{
    return QJsonObject{{QStringLiteral("parts"), QJsonArray{textPart(text)}}};
}

// Letters, marks and numbers of any script stay, as do "-", "." and "_". The characters with a
// meaning in a URL, such as "/", "?", "#", ":" and "%", fall to the default and get escaped, so a
// model name cannot add a path segment or start a query.
bool leftUnencoded(char32_t codePoint)
{
    if (codePoint == U'-' || codePoint == U'.' || codePoint == U'_')
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The model path segment in its encoded form: every code point outside the set above becomes
// the percent escapes of its UTF-8 bytes. Code points left as they are and not ASCII are
// escaped by the URL on the wire all the same.
QString encodedModelSegment(const QString &model)
{
    // Trimming comes before the cut, so leading blanks do not use up the length, and a name of
    // nothing but blanks falls back to the default model.
    QString segment = text::prefix(text::trimmed(model), GeminiAnalysisService::maxModelCharacters);
    if (segment.isEmpty())
        segment = GeminiAnalysisService::defaultModel();
    QString encoded;
    // The loop goes by code points, not UTF-16 units, so a character outside the basic plane is
    // judged and escaped whole instead of as two surrogate halves.
    for (char32_t codePoint : segment.toUcs4()) {
        // QString::fromUcs4 would take a U+FEFF for a byte-order mark and drop it.
        const QString character = QStringView(QChar::fromUcs4(codePoint)).toString();
        if (leftUnencoded(codePoint)) {
            encoded += character;
            continue;
        }
        // The cast to uchar matters where char is signed: a byte from 0x80 up would otherwise
        // become a huge number. Width 2 with "0" as filler keeps small bytes at two digits. A
        // space gives "%20", and the euro sign with its three UTF-8 bytes gives "%E2%82%AC".
        for (const char byte : character.toUtf8())
            encoded += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return encoded.isEmpty() ? GeminiAnalysisService::defaultModel() : encoded;
}

} // namespace

QUrl GeminiAnalysisService::defaultBaseURL()
{
    return QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
}

GeminiAnalysisService::GeminiAnalysisService(QUrl baseURL) : m_baseURL(std::move(baseURL)) {}

// The method suffix is added after the model is encoded, so its colon stays a colon while one
// inside the model name becomes "%3A". For the model "a/b" the path ends in
// "/v1beta/models/a%2Fb:generateContent"; endpointURL() leaves the escape as it is.
QUrl GeminiAnalysisService::generateContentURL(const QString &model) const
{
    return cloud::endpointURL(m_baseURL, QStringLiteral("/v1beta/models/") + encodedModelSegment(model)
                                             + QStringLiteral(":generateContent"));
}

QByteArray GeminiAnalysisService::makeAnalysisRequest(const QByteArray &pdfData) const
{
    // The document goes into the body text directly, not through the JSON writer.
    const cloud::SplicedText pdf{cloud::SplicedText::makePlaceholder(), pdfData.toBase64()};
    // The data field holds the placeholder until the body is written; the base64 text takes its
    // place in writeBody() below.
    const QJsonObject document{
        {QStringLiteral("inlineData"),
         QJsonObject{{QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                     {QStringLiteral("data"), pdf.placeholder}}},
    };
    // The schema applies to JSON output, so the MIME type has to stay beside it. The document part
    // comes before the instruction that refers to it.
    const QJsonObject body{
        {QStringLiteral("systemInstruction"), systemInstruction(MedicalAnalysisContract::analysisSystemPrompt())},
        {QStringLiteral("contents"),
         QJsonArray{QJsonObject{
             {QStringLiteral("role"), QStringLiteral("user")},
             {QStringLiteral("parts"), QJsonArray{document, textPart(MedicalAnalysisContract::analysisUserPrompt())}}}}},
        {QStringLiteral("generationConfig"),
         QJsonObject{{QStringLiteral("maxOutputTokens"), 14000},
                     {QStringLiteral("responseMimeType"), QStringLiteral("application/json")},
                     {QStringLiteral("responseJsonSchema"), MedicalAnalysisContract::analysisSchema()}}},
    };
    // Empty when the tree cannot be written as JSON, and also when the placeholder is not found
    // exactly once.
    if (auto bytes = cloud::writeBody(body, pdf))
        return *bytes;
    throw GeminiServiceError(Kind::invalidRequest);
}

// testConnection() does not look at the answer text, so 8 tokens are enough whatever the model
// says.
QByteArray GeminiAnalysisService::makeConnectionTestRequest() const
{
    const QJsonObject body{
        {QStringLiteral("contents"),
         QJsonArray{QJsonObject{
             {QStringLiteral("parts"), QJsonArray{textPart(QStringLiteral("Reply only OK. No health data is included."))}}}}},
        {QStringLiteral("generationConfig"), QJsonObject{{QStringLiteral("maxOutputTokens"), 8}}},
    };
    return written(body);
}

namespace {

// Gemini's counterpart of cloud::composedChatQuestion(), with its own wording but the same limits.
// An empty context is treated like a missing one, so the context tags are not sent with nothing
// between them.
QString chatQuestion(const QString &question, const std::optional<QString> &context)
{
    const QString cutQuestion = text::prefix(question, cloud::maxQuestionCharacters);
    if (context && !context->isEmpty()) {
        return QStringLiteral("<verified_report_context>\n") + text::prefix(*context, cloud::maxContextCharacters)
            + QStringLiteral("\n</verified_report_context>\n\nUser question:\n") + cutQuestion;
    }
    return QStringLiteral("General health-literacy question (no verified report attached):\n") + cutQuestion;
}

} // namespace

QByteArray GeminiAnalysisService::makeChatRequest(const QString &question,
                                                  const std::optional<QString> &verifiedContext,
                                                  const QList<ChatMessage> &history) const
{
    QJsonArray contents;
    for (const ChatMessage &message : cloud::chatHistory(history, AIProvider::gemini)) {
        // Gemini calls the assistant's role "model". A turn that is not the assistant's goes out
        // as "user".
        contents.append(QJsonObject{
            {QStringLiteral("role"), message.role == ChatRole::assistant ? QStringLiteral("model") : QStringLiteral("user")},
            {QStringLiteral("parts"), QJsonArray{textPart(text::prefix(message.text, cloud::maxHistoryMessageCharacters))}},
        });
    }
    // The new question goes last, as the turn to be answered; `history` must not hold it already,
    // or the model gets it twice.
    contents.append(QJsonObject{
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("parts"), QJsonArray{textPart(chatQuestion(question, verifiedContext))}},
    });
    const QJsonObject body{
        {QStringLiteral("systemInstruction"), systemInstruction(MedicalAnalysisContract::chatSystemPrompt())},
        {QStringLiteral("contents"), contents},
        {QStringLiteral("generationConfig"), QJsonObject{{QStringLiteral("maxOutputTokens"), 1200}}},
    };
    return written(body);
}

// Parameters are held by value, as the coroutine may outlive the caller's arguments while it waits
// for the reply. The base address is read, through generateContentURL(), before the first
// suspension.
QCoro::Task<QByteArray> GeminiAnalysisService::perform(QByteArray body, QString apiKey, double timeoutSeconds,
                                                       QString model, CancellationToken token) const
{
    HTTPRequest request = cloud::postRequest(generateContentURL(model), body, timeoutSeconds);
    request.setHeader("Content-Type", "application/json");
    // The key travels as a header and so is no part of the request URL.
    request.setHeader("x-goog-api-key", apiKey.toUtf8());

    HTTPResponse response;
    try {
        response = co_await ProviderTransport::send(std::move(request), token);
    } catch (const TransportError &error) {
        // Too large or not HTTP means there is no answer to read, which callers see as
        // invalidResponse; other transport errors are rethrown with their own type.
        if (cloud::isUnreadableReply(error))
            throw GeminiServiceError(Kind::invalidResponse);
        throw;
    }
    // Error replies stop here, so extractText() is given the body of a successful reply.
    if (!response.isSuccess())
        throw ProviderAPIError::decode(AIProvider::gemini, response.statusCode, response.body, response.headers,
                                       apiKey);
    co_return std::move(response.body);
}

namespace {

// The array under `key` when every element is an object.
std::optional<QJsonArray> objectArray(const QJsonObject &object, const QString &key)
{
    // A missing key gives an undefined value, which is not an array, so missing and wrongly typed
    // fields get the same empty result.
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // One element that is not an object refuses the whole array. An empty array passes, and
    // callers decide what that means.
    for (const QJsonValue &item : array) {
        if (!item.isObject())
            return std::nullopt;
    }
    return array;
}

} // namespace

QString GeminiAnalysisService::extractText(const QByteArray &data)
{
    QJsonParseError parseError{};
    const QJsonDocument document = json::document(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw GeminiServiceError(Kind::invalidResponse);
    // The emptiness check has to come before first() below, which must not be called on an empty
    // array.
    const auto candidates = objectArray(document.object(), QStringLiteral("candidates"));
    if (!candidates || candidates->isEmpty())
        throw GeminiServiceError(Kind::invalidResponse);
    // One candidate is read, the first; any further ones are ignored.
    const QJsonValue content = candidates->first().toObject().value(QStringLiteral("content"));
    if (!content.isObject())
        throw GeminiServiceError(Kind::invalidResponse);
    const auto parts = objectArray(content.toObject(), QStringLiteral("parts"));
    if (!parts)
        throw GeminiServiceError(Kind::invalidResponse);
    QStringList texts;
    // A part without a string under "text" is skipped and does not fail the reply. If no part has
    // text, the joined string is empty and the reply counts as unreadable.
    for (const QJsonValue &part : *parts) {
        const QJsonValue text = part.toObject().value(QStringLiteral("text"));
        if (text.isString())
            texts.append(text.toString());
    }
    const QString joined = texts.join(QLatin1Char('\n'));
    if (joined.isEmpty())
        throw GeminiServiceError(Kind::invalidResponse);
    return joined;
}

// Success means that perform() came back without throwing; the reply itself is dropped.
QCoro::Task<void> GeminiAnalysisService::testConnection(QString apiKey, QString model, CancellationToken token) const
{
    const QByteArray body = makeConnectionTestRequest();
    co_await perform(body, std::move(apiKey), connectionTestTimeout, std::move(model), std::move(token));
}

QCoro::Task<QString> GeminiAnalysisService::answer(QString question, std::optional<QString> verifiedContext,
                                                   QList<ChatMessage> history, QString apiKey, QString model,
                                                   CancellationToken token) const
{
    // The body is a local of the coroutine, so it lives on across the wait. The key, model and
    // token are not used after the call and can be moved into it.
    const QByteArray body = makeChatRequest(question, verifiedContext, history);
    const QByteArray reply = co_await perform(body, std::move(apiKey), chatTimeout, std::move(model), std::move(token));
    co_return extractText(reply);
}

MedicalAnalysis GeminiAnalysisService::decodeAnalysisPayload(const QByteArray &data, const QString &model)
{
    // A DecodingError from decoding or from making the analysis ends as malformedAnalysis;
    // exceptions of other types are not caught here.
    try {
        return MedicalAnalysisPayload::decode(data).analysis(QStringLiteral("Google Gemini API"), model);
    } catch (const json::DecodingError &) {
        throw GeminiServiceError(Kind::malformedAnalysis);
    }
}

} // namespace orvu
