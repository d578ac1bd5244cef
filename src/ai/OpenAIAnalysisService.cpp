/*
 * Talks to the OpenAI Responses API: it builds request bodies, sends them and reads the replies.
 * The make methods produce JSON bytes for an analysis, a connection test or a chat turn, and
 * perform posts such bytes with the API key and returns the raw body of a successful reply.
 * extractOutputText takes the model's text out of that envelope, and for an analysis
 * decodeAnalysisPayload turns this text into a record. Failures in building or reading become
 * OpenAIServiceError, while error statuses become ProviderAPIError.
 */
#include "ai/OpenAIAnalysisService.h"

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
#include <QUuid>

namespace orvu {

// The refusal text is set after construction and may be empty; message then falls back to a
// general sentence.
OpenAIServiceError OpenAIServiceError::refused(QString refusal)
{
    OpenAIServiceError error(Kind::refused);
    error.m_refusal = std::move(refusal);
    return error;
}

QString OpenAIServiceError::message() const
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later. malformedAnalysis leaves the switch for the final return, which also covers a
    // value outside the enum.
    switch (m_kind) {
    case Kind::refused:
        return m_refusal.isEmpty() ? QStringLiteral("OpenAI declined the request.") : m_refusal;
    case Kind::invalidRequest:
        return QStringLiteral("OpenAI could not accept this request. Check the report and project access.");
    case Kind::invalidResponse:
        return QStringLiteral("OpenAI returned an unreadable response.");
    case Kind::unauthorized:
        return QStringLiteral("The OpenAI connection was not accepted. Check or replace the project key.");
    case Kind::rateLimited:
        return QStringLiteral("The OpenAI project is temporarily at its usage or spending limit.");
    case Kind::fileTooLarge:
        return QStringLiteral("This report is too large for the OpenAI request.");
    case Kind::serviceUnavailable:
        return QStringLiteral("OpenAI is temporarily unavailable. Try again shortly.");
    case Kind::malformedAnalysis:
        break;
    }
    return QStringLiteral("OpenAI did not return a complete medical-report structure.");
}

namespace {

using Kind = OpenAIServiceError::Kind;

const QString connectionTestPrompt = QStringLiteral(
    "Reply with the single word OK. This is a connection test and contains no user health data.");

// Models of the gpt-5.6 family answer without a reasoning pass.
void addReasoning(QJsonObject &body, const QString &model)
{
    // Matching is by prefix and ignores case, so "GPT-5.6-mini" gets effort "none". For other
    // models the key is left out altogether, and the service applies its own default.
    if (model.toLower().startsWith(QLatin1String("gpt-5.6")))
        body.insert(QStringLiteral("reasoning"), QJsonObject{{QStringLiteral("effort"), QStringLiteral("none")}});
}

// Serves the bodies without a document. makeRequestData calls writeBody itself because it has to
// pass the spliced PDF along, but reports failure in the same way.
QByteArray written(const QJsonObject &body)
{
    if (auto bytes = cloud::writeBody(body))
        return *bytes;
    throw OpenAIServiceError(Kind::invalidRequest);
}

// --- reading a Responses reply ----------------------------------------------------------------

struct ContentItem
{
    // The type decides which of the two optionals matters: "output_text" goes with text and
    // "refusal" with refusal. Other part types decode too and are skipped by extractOutputText.
    QString type;
    std::optional<QString> text;
    std::optional<QString> refusal;
};

struct OutputItem
{
    QString type;
    QList<ContentItem> content;
};

// The parts of a reply that are read; any type fault anywhere fails the whole reply.
QList<OutputItem> decodeEnvelope(const QByteArray &data)
{
    using namespace json;
    const QJsonObject root = parseObject(data);
    // Keys that are not asked for are ignored, so additions to the reply format do no harm. A
    // missing "output" or an item without a "type" throws DecodingError.
    return decodeArray<OutputItem>(requireArray(root, QStringLiteral("output")), QStringLiteral("output"),
                                   [](const QJsonValue &value, const QString &key) {
        const QJsonObject object = toObject(value, key);
        OutputItem item;
        item.type = requireString(object, QStringLiteral("type"));
        // Content is optional because some output items, such as reasoning items, can come without
        // it; their list stays empty.
        if (auto content = optional(object, QStringLiteral("content"))) {
            item.content = decodeArray<ContentItem>(toArray(*content, QStringLiteral("content")),
                                                    QStringLiteral("content"),
                                                    [](const QJsonValue &partValue, const QString &partKey) {
                const QJsonObject part = toObject(partValue, partKey);
                ContentItem contentItem;
                contentItem.type = requireString(part, QStringLiteral("type"));
                contentItem.text = optionalString(part, QStringLiteral("text"));
                contentItem.refusal = optionalString(part, QStringLiteral("refusal"));
                return contentItem;
            });
        }
        return item;
    });
}

} // namespace

QUrl OpenAIAnalysisService::defaultBaseURL()
{
    return QUrl(QStringLiteral("https://api.openai.com"));
}

// The base address is given without the API path, which is added here once, so all requests of an
// instance go to the same endpoint.
OpenAIAnalysisService::OpenAIAnalysisService(QUrl baseURL)
    : m_endpoint(cloud::endpointURL(baseURL, QStringLiteral("/v1/responses")))
{
}

// Builds the body around a placeholder that stands in for the PDF, and writeBody puts the data URL
// in its place. Base64 turns 3 bytes into 4 characters, so a 30 MB report adds about 40 MB of
// text, which this route keeps out of the QJsonObject. Nothing is sent here; the returned bytes
// are meant for perform.
QByteArray OpenAIAnalysisService::makeRequestData(const QByteArray &pdfData, const QString &fileName,
                                                  const QString &model) const
{
    // The document goes into the body text directly, not through the JSON writer.
    const cloud::SplicedText pdf{cloud::SplicedText::makePlaceholder(), pdfData.toBase64(),
                                 QByteArrayLiteral("data:application/pdf;base64,")};
    const QString name = fileName.isEmpty() ? QStringLiteral("medical-report.pdf") : text::prefix(fileName, 160);
    const QJsonObject document{
        {QStringLiteral("type"), QStringLiteral("input_file")},
        {QStringLiteral("filename"), name},
        {QStringLiteral("file_data"), pdf.placeholder},
        {QStringLiteral("detail"), QStringLiteral("high")},
    };
    const QJsonObject instruction{
        {QStringLiteral("type"), QStringLiteral("input_text")},
        {QStringLiteral("text"), MedicalAnalysisContract::analysisUserPrompt()},
    };
    const QJsonObject message{
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"), QJsonArray{document, instruction}},
    };
    // Strict mode holds the model to the schema and accepts only closed objects whose properties
    // are all required, which is the form objectSchema produces. An optional property in the
    // shared schema would break this request.
    const QJsonObject format{
        {QStringLiteral("type"), QStringLiteral("json_schema")},
        {QStringLiteral("name"), QStringLiteral("orvu_medical_report_analysis")},
        {QStringLiteral("strict"), true},
        {QStringLiteral("schema"), MedicalAnalysisContract::analysisSchema()},
    };
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("store"), false},
        {QStringLiteral("max_output_tokens"), 14000},
        {QStringLiteral("instructions"), MedicalAnalysisContract::analysisSystemPrompt()},
        {QStringLiteral("input"), QJsonArray{message}},
        {QStringLiteral("text"), QJsonObject{{QStringLiteral("format"), format}}},
    };
    addReasoning(body, model);
    if (auto bytes = cloud::writeBody(body, pdf))
        return *bytes;
    throw OpenAIServiceError(Kind::invalidRequest);
}

// The small token cap keeps the check cheap. The prompt is passed as a plain string, which the API
// accepts as a single user message.
QByteArray OpenAIAnalysisService::makeConnectionTestData(const QString &model) const
{
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("store"), false},
        {QStringLiteral("max_output_tokens"), 64},
        {QStringLiteral("input"), connectionTestPrompt},
    };
    addReasoning(body, model);
    return written(body);
}

QByteArray OpenAIAnalysisService::makeChatRequestData(const QString &question,
                                                      const std::optional<QString> &verifiedContext,
                                                      const QList<ChatMessage> &history,
                                                      const QString &model) const
{
    // Turns are added in the order chatHistory returns them, and the new question goes last so
    // that the model answers it. Each earlier message is cut to a fixed cap, which bounds what one
    // long turn can add to the request.
    QJsonArray input;
    for (const ChatMessage &message : cloud::chatHistory(history, AIProvider::openAI)) {
        input.append(QJsonObject{
            {QStringLiteral("role"), message.role == ChatRole::user ? QStringLiteral("user") : QStringLiteral("assistant")},
            {QStringLiteral("content"), text::prefix(message.text, cloud::maxHistoryMessageCharacters)},
        });
    }
    input.append(QJsonObject{
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"), cloud::composedChatQuestion(question, verifiedContext)},
    });
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("store"), false},
        {QStringLiteral("max_output_tokens"), 1200},
        {QStringLiteral("instructions"), MedicalAnalysisContract::chatSystemPrompt()},
        {QStringLiteral("input"), input},
    };
    addReasoning(body, model);
    return written(body);
}

// The arguments are taken by value because a coroutine can outlive the caller's expression;
// references could dangle once it is suspended at co_await.
QCoro::Task<QByteArray> OpenAIAnalysisService::perform(QByteArray requestData, QString apiKey,
                                                       double timeoutSeconds, CancellationToken token) const
{
    HTTPRequest request = cloud::postRequest(m_endpoint, requestData, timeoutSeconds);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", "Bearer " + apiKey.toUtf8());
    // A new id is made for each call, so a repeated request can be told apart from the first.
    request.setHeader("X-Client-Request-Id", json::uuidText(QUuid::createUuid()).toLatin1());

    HTTPResponse response;
    try {
        response = co_await ProviderTransport::send(std::move(request), token);
    } catch (const TransportError &error) {
        // Only a reply that could not be read is translated. Other transport errors, such as a
        // failed connection, go on unchanged so that the caller can still tell them apart.
        if (cloud::isUnreadableReply(error))
            throw OpenAIServiceError(Kind::invalidResponse);
        throw;
    }
    // The status is checked before the body is returned, so extractOutputText is not handed an
    // error document that lacks "output".
    if (!response.isSuccess())
        throw ProviderAPIError::decode(AIProvider::openAI, response.statusCode, response.body, response.headers,
                                       apiKey);
    co_return std::move(response.body);
}

// Returns the first non-empty text part in reply order. For a reasoning item followed by a message
// with parts "" and "OK", the result is "OK"; later parts are not appended. A refusal throws as
// soon as it is reached, so it wins over text after it but not over text before it. With neither,
// the reply counts as invalidResponse.
QString OpenAIAnalysisService::extractOutputText(const QByteArray &data)
{
    QList<OutputItem> output;
    try {
        output = decodeEnvelope(data);
    } catch (const json::DecodingError &) {
        // The decoding error's detail is dropped here, so callers deal with a single error type
        // for an unreadable envelope.
        throw OpenAIServiceError(Kind::invalidResponse);
    }
    for (const OutputItem &item : output) {
        if (item.type != QLatin1String("message"))
            continue;
        for (const ContentItem &part : item.content) {
            if (part.type == QLatin1String("refusal"))
                throw OpenAIServiceError::refused(part.refusal.value_or(QString()));
            if (part.type == QLatin1String("output_text") && part.text && !part.text->isEmpty())
                return *part.text;
        }
    }
    throw OpenAIServiceError(Kind::invalidResponse);
}

// Expects the analysis JSON itself, not the Responses envelope, which would fail for lack of
// "report". The result has its actions sorted and its overall confidence clamped, but its texts
// and lists are still unbounded.
MedicalAnalysis OpenAIAnalysisService::decodeAnalysisPayload(const QByteArray &data, const QString &model)
{
    try {
        return MedicalAnalysisPayload::decode(data).analysis(QStringLiteral("OpenAI API"), model);
    } catch (const json::DecodingError &) {
        throw OpenAIServiceError(Kind::malformedAnalysis);
    }
}

} // namespace orvu
