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

// The OpenAI client's own failures. A reply status outside 200–299 is a ProviderAPIError
// instead, so rateLimited, fileTooLarge and serviceUnavailable are never raised here.
class OpenAIServiceError : public OrvuError
{
public:
    enum class Kind {
        refused,
        invalidRequest,
        invalidResponse,
        unauthorized,
        rateLimited,
        fileTooLarge,
        serviceUnavailable,
        malformedAnalysis
    };

    explicit OpenAIServiceError(Kind kind) : m_kind(kind) {}
    // The model's refusal, carrying its own text (may be empty).
    static OpenAIServiceError refused(QString refusal);

    Kind kind() const { return m_kind; }
    // The refusal text of a `refused` error.
    const QString &refusal() const { return m_refusal; }
    QString message() const override;

    bool operator==(const OpenAIServiceError &other) const
    {
        return m_kind == other.m_kind && m_refusal == other.m_refusal;
    }

private:
    Kind m_kind;
    QString m_refusal;
};

// The client of the OpenAI Responses API: builds the analysis, connection-test and chat bodies,
// sends one body, reads the answer text and decodes an analysis answer. Holds nothing between
// calls; each exchange uses its own network session.
class OpenAIAnalysisService
{
public:
    // The public API host.
    static QUrl defaultBaseURL();

    explicit OpenAIAnalysisService(QUrl baseURL = defaultBaseURL());

    // The Responses endpoint: the base address and "/v1/responses".
    QUrl endpoint() const { return m_endpoint; }

    // The analysis body: the PDF as an input file with the analysis instruction, asking for the
    // reply schema as strict JSON. Throws OpenAIServiceError(invalidRequest) when it cannot be
    // written as JSON.
    QByteArray makeRequestData(const QByteArray &pdfData, const QString &fileName, const QString &model) const;
    QByteArray makeConnectionTestData(const QString &model) const;
    // The chat body: the last eight OpenAI turns of `history`, then the composed question.
    QByteArray makeChatRequestData(const QString &question, const std::optional<QString> &verifiedContext,
                                   const QList<ChatMessage> &history, const QString &model) const;

    // Sends one body and returns the reply body for a status in 200–299. Throws
    // ProviderAPIError for any other status, OpenAIServiceError(invalidResponse) for a reply
    // over 8 MiB or one that is not HTTP, TransportError for a failed exchange (fixed
    // sentences, never the address or the key) and CancellationError when `token` is cancelled.
    QCoro::Task<QByteArray> perform(QByteArray requestData, QString apiKey, double timeoutSeconds,
                                    CancellationToken token = CancellationToken::none()) const;

    // The first usable answer text of a reply. Throws OpenAIServiceError: `refused` when a
    // refusal comes first, `invalidResponse` when the reply is unreadable or holds no text.
    static QString extractOutputText(const QByteArray &data);

    // The answer text decoded strictly into an analysis labelled "OpenAI API". Throws
    // OpenAIServiceError(malformedAnalysis) on any decoding failure.
    static MedicalAnalysis decodeAnalysisPayload(const QByteArray &data, const QString &model);

    // Time-outs the workspace uses for the three sequences, in seconds.
    static constexpr double analysisTimeout = 240;
    static constexpr double connectionTestTimeout = 90;
    static constexpr double chatTimeout = 120;

private:
    QUrl m_endpoint;
};

} // namespace orvu
