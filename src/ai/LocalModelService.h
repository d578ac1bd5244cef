#pragma once

#include "model/AnalysisRecords.h"
#include "model/Cancellation.h"
#include "model/Enumerations.h"
#include "model/ExtractedPDFText.h"
#include "model/OrvuError.h"
#include "model/RequestValues.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace orvu {

// The local-runtime client's own failures.
class LocalModelError : public OrvuError
{
public:
    enum class Kind { serverUnavailable, invalidEndpoint, missingModel, invalidResponse, malformedAnalysis };

    explicit LocalModelError(Kind kind, QString text = {}) : m_kind(kind), m_text(std::move(text)) {}

    // The runtime could not be reached: "Could not reach <name> on this computer. …".
    static LocalModelError unreachable(AIProvider provider);

    Kind kind() const { return m_kind; }
    // The text carried by `serverUnavailable` (may be empty).
    const QString &text() const { return m_text; }
    QString message() const override;

    bool operator==(const LocalModelError &other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text;
    }

private:
    Kind m_kind;
    QString m_text;
};

// The client of the local runtimes (Ollama, the llama.cpp server and LM Studio), reached on the
// loopback interface only. Holds nothing between calls; each request has its own connection.
//
// Failures: LocalModelError, and ProviderAPIError for a status outside 200–299. A cancelled
// token ends the exchange as `serverUnavailable`, like any other interrupted exchange.
class LocalModelService
{
public:
    static constexpr auto modelListTimeout = std::chrono::seconds(20);
    static constexpr auto connectionTestTimeout = std::chrono::seconds(90);
    static constexpr auto completionTimeout = std::chrono::seconds(300);

    // The base address (scheme, host, port; empty path) of a runtime address as the user typed
    // it. The rule is checked on the text itself: trimmed, http or https exactly as written,
    // host localhost, 127.0.0.1 or [::1] in any letter case, no user, password, query or
    // fragment, a path of nothing or "v1". Throws LocalModelError(invalidEndpoint) otherwise.
    static QUrl validatedBaseURL(const QString &address);

    // The models the runtime offers, de-duplicated and sorted by name.
    QCoro::Task<QList<LocalModelOption>> availableModels(AIProvider provider, QString endpoint,
                                                         std::optional<QString> token,
                                                         CancellationToken cancel = CancellationToken::none()) const;

    // A tiny request that proves the runtime answers with the configured model.
    QCoro::Task<> testConnection(AIProvider provider, LocalProviderConfiguration configuration,
                                 std::optional<QString> token,
                                 CancellationToken cancel = CancellationToken::none()) const;

    // The analysis of one report from its locally extracted text. The result is not sanitised.
    QCoro::Task<MedicalAnalysis> analyze(AIProvider provider, ExtractedPDFText extracted,
                                         LocalProviderConfiguration configuration,
                                         std::optional<QString> token,
                                         CancellationToken cancel = CancellationToken::none()) const;

    // One coach chat turn; `history` is the conversation before the question, oldest first.
    QCoro::Task<QString> answer(AIProvider provider, QString question, std::optional<QString> verifiedContext,
                                QList<ChatMessage> history, LocalProviderConfiguration configuration,
                                std::optional<QString> token,
                                CancellationToken cancel = CancellationToken::none()) const;

    // The user turn of an analysis request for `extracted`, with `schemaText` embedded.
    static QString analysisUserTurn(const ExtractedPDFText &extracted, const QString &schemaText);
    // A reply without the Markdown code fence a model may wrap its JSON in.
    static QString cleanJSON(const QString &text);

    // Readers of a runtime's replies (outside input; never fail other than as documented).
    // The text of a chat reply in Ollama's or the OpenAI-compatible dialect; throws
    // LocalModelError(invalidResponse) when there is none.
    static QString extractText(const QByteArray &body, bool ollama);
    // LM Studio's own model list; none when the body is not such a list.
    static std::optional<QList<LocalModelOption>> lmStudioModelOptions(const QByteArray &body);
    // Ollama's tags or the OpenAI-compatible model list; throws LocalModelError(invalidResponse)
    // when the body is not a JSON object.
    static QList<LocalModelOption> genericModelOptions(const QByteArray &body, bool ollama);

private:
    struct Turn
    {
        QString role;
        QString content;
    };

    static QCoro::Task<QByteArray> perform(QUrl url, QByteArray method, QByteArray body,
                                           std::optional<QString> token, AIProvider provider,
                                           std::chrono::milliseconds timeout, CancellationToken cancel);
    static QCoro::Task<QString> complete(AIProvider provider, LocalProviderConfiguration configuration,
                                         std::optional<QString> token, QString system, QList<Turn> messages,
                                         std::optional<QJsonObject> schema, int maxTokens,
                                         CancellationToken cancel);
};

} // namespace orvu
