#pragma once

#include "model/AnalysisRecords.h"
#include "model/Cancellation.h"
#include "model/OrvuError.h"
#include "model/RequestValues.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace orvu {

// The Anthropic client's own failures. A reply status outside 200–299 is a ProviderAPIError
// instead, so rateLimited, fileTooLarge and serviceUnavailable are never raised here.
class ClaudeServiceError : public OrvuError
{
public:
    enum class Kind {
        invalidRequest,
        invalidResponse,
        unauthorized,
        rateLimited,
        fileTooLarge,
        serviceUnavailable,
        incompleteResponse,
        malformedAnalysis
    };

    explicit ClaudeServiceError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString message() const override;

    bool operator==(const ClaudeServiceError &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

// The client of the Anthropic Messages API, shaped like OpenAIAnalysisService: three body
// builders, one exchange, reading the answer text and decoding an analysis answer.
class ClaudeAnalysisService
{
public:
    // The public API host.
    static QUrl defaultBaseURL();

    explicit ClaudeAnalysisService(QUrl baseURL = defaultBaseURL());

    // The messages endpoint: the base address and "/v1/messages".
    QUrl endpoint() const { return m_endpoint; }

    // The analysis body: the PDF as a base64 document block (no file name; `fileName` is not
    // used) with the analysis instruction, asking for the reply schema as JSON. Throws
    // ClaudeServiceError(invalidRequest) when it cannot be written as JSON.
    QByteArray makeRequestData(const QByteArray &pdfData, const QString &fileName, const QString &model) const;
    QByteArray makeConnectionTestData(const QString &model) const;
    // The chat body: the last eight Claude turns of `history` as they are, then the composed
    // question.
    QByteArray makeChatRequestData(const QString &question, const std::optional<QString> &verifiedContext,
                                   const QList<ChatMessage> &history, const QString &model) const;

    // Sends one body; as OpenAIAnalysisService::perform, with the key in "x-api-key".
    QCoro::Task<QByteArray> perform(QByteArray requestData, QString apiKey, double timeoutSeconds,
                                    CancellationToken token = CancellationToken::none()) const;

    // The texts of the reply's text blocks joined by line feeds. Throws ClaudeServiceError:
    // `incompleteResponse` when the answer was cut off at the token limit, `invalidResponse`
    // when the reply is unreadable or the joined text is empty.
    static QString extractOutputText(const QByteArray &data);

    // The answer text decoded strictly into an analysis labelled "Claude API". Throws
    // ClaudeServiceError(malformedAnalysis) on any decoding failure.
    static MedicalAnalysis decodeAnalysisPayload(const QByteArray &data, const QString &model);

    static constexpr double analysisTimeout = 240;
    static constexpr double connectionTestTimeout = 90;
    static constexpr double chatTimeout = 120;

private:
    QUrl m_endpoint;
};

} // namespace orvu
