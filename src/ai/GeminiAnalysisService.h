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

// The Gemini client's own failures. A reply status outside 200–299 is a ProviderAPIError.
class GeminiServiceError : public OrvuError
{
public:
    enum class Kind { invalidRequest, invalidResponse, malformedAnalysis };

    explicit GeminiServiceError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString message() const override;

    bool operator==(const GeminiServiceError &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

// The client of the Gemini API's generateContent method. The model travels in the address; the
// connection test and the chat turn are whole operations of the client; for an analysis it
// returns the answer text, which the caller decodes (decodeAnalysisPayload).
class GeminiAnalysisService
{
public:
    // The public API host.
    static QUrl defaultBaseURL();
    static QString defaultModel() { return QStringLiteral("gemini-2.5-pro"); }

    explicit GeminiAnalysisService(QUrl baseURL = defaultBaseURL());

    // The generateContent address of a model: the identifier trimmed, cut to 200 characters,
    // the default model when empty, and percent-encoded except for letters, marks, digits,
    // "-", "." and "_" (so "models/x" is sent as "models%2Fx").
    QUrl generateContentURL(const QString &model) const;

    // The analysis body: the PDF inline with the analysis instruction, asking for the reply
    // schema as JSON. Throws GeminiServiceError(invalidRequest) when it cannot be written.
    QByteArray makeAnalysisRequest(const QByteArray &pdfData) const;

    // Sends one body to the model's address and returns the reply body for a status in
    // 200–299. Throws ProviderAPIError for any other status, GeminiServiceError
    // (invalidResponse) for a reply over 8 MiB or one that is not HTTP, TransportError for a
    // failed exchange and CancellationError when `token` is cancelled.
    QCoro::Task<QByteArray> perform(QByteArray body, QString apiKey, double timeoutSeconds, QString model,
                                    CancellationToken token = CancellationToken::none()) const;

    // The texts of the first candidate's parts joined by line feeds. Throws
    // GeminiServiceError(invalidResponse) when the reply has no candidate, no parts or no text.
    static QString extractText(const QByteArray &data);

    // Asks for one short reply; returning at all means the key and model work.
    QCoro::Task<void> testConnection(QString apiKey, QString model,
                                     CancellationToken token = CancellationToken::none()) const;

    // One coach chat turn: the last eight Gemini turns of `history`, then the question.
    QCoro::Task<QString> answer(QString question, std::optional<QString> verifiedContext,
                                QList<ChatMessage> history, QString apiKey, QString model,
                                CancellationToken token = CancellationToken::none()) const;

    // The chat body that answer() sends.
    QByteArray makeChatRequest(const QString &question, const std::optional<QString> &verifiedContext,
                               const QList<ChatMessage> &history) const;
    QByteArray makeConnectionTestRequest() const;

    // An analysis answer text decoded strictly into an analysis labelled "Google Gemini API".
    // Throws GeminiServiceError(malformedAnalysis) on any decoding failure.
    static MedicalAnalysis decodeAnalysisPayload(const QByteArray &data, const QString &model);

    static constexpr double analysisTimeout = 240;
    static constexpr double connectionTestTimeout = 60;
    static constexpr double chatTimeout = 120;
    static constexpr qsizetype maxModelCharacters = 200;

private:
    QUrl m_baseURL;
};

} // namespace orvu
