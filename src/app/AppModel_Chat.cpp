// The coach chat.

#include "app/AppModel.h"

#include "ai/ClaudeAnalysisService.h"
#include "ai/GeminiAnalysisService.h"
#include "ai/LocalModelService.h"
#include "ai/OpenAIAnalysisService.h"
#include "insights/RecordText.h"
#include "model/TextRules.h"

#include <algorithm>

namespace orvu::app {

namespace {

constexpr qsizetype questionLimit = 8000;
constexpr qsizetype answerLimit = 40000;
// How many reviewed reports the history scope sends at most.
constexpr qsizetype historyReportLimit = 5;

// Reviewed for the chat provider: the user marked its analysis reviewed, and there is one.
bool isReviewedFor(const HealthReport &report, AIProvider chatProvider)
{
    return report.verifiedProviders.contains(chatProvider) && report.analysis(chatProvider).has_value();
}

// A cloud request made without a stored credential fails as the client's own "not accepted".
std::exception_ptr missingCredentialError(AIProvider chatProvider)
{
    switch (chatProvider) {
    case AIProvider::openAI:
        return std::make_exception_ptr(OpenAIServiceError(OpenAIServiceError::Kind::unauthorized));
    case AIProvider::claude:
        return std::make_exception_ptr(ClaudeServiceError(ClaudeServiceError::Kind::unauthorized));
    default:
        return std::make_exception_ptr(GeminiServiceError(GeminiServiceError::Kind::invalidRequest));
    }
}

// An answer that is empty after trimming is the client's own unreadable response.
std::exception_ptr emptyAnswerError(AIProvider chatProvider)
{
    switch (chatProvider) {
    case AIProvider::openAI:
        return std::make_exception_ptr(OpenAIServiceError(OpenAIServiceError::Kind::invalidResponse));
    case AIProvider::claude:
        return std::make_exception_ptr(ClaudeServiceError(ClaudeServiceError::Kind::invalidResponse));
    case AIProvider::gemini:
        return std::make_exception_ptr(GeminiServiceError(GeminiServiceError::Kind::invalidResponse));
    default:
        return std::make_exception_ptr(LocalModelError(LocalModelError::Kind::invalidResponse));
    }
}

ChatMessage chatMessage(ChatRole role, AIProvider chatProvider, const QString &text, const QDateTime &now)
{
    ChatMessage message;
    message.id = QUuid::createUuid();
    message.role = role;
    message.provider = chatProvider;
    message.text = text;
    message.createdAt = now;
    return message;
}

} // namespace

bool AppModel::sendChat(const QString &question)
{
    const QString trimmed = text::trimmed(question);
    if (trimmed.isEmpty())
        return false;
    // One request at a time: a question sent meanwhile is dropped.
    if (m_isSendingChat)
        return false;
    const AIProvider asked = m_selectedChatProvider;
    if (!m_connectedProviders.contains(asked)) {
        showConnection(toView(asked));
        showToast(QStringLiteral("Connect ") + provider::displayName(asked) + QStringLiteral(" before asking."));
        return false;
    }

    // Everything the request carries is fixed now: the history without the new question, and
    // the context of the current scope and provider.
    QList<ChatMessage> history = m_chatMessages;
    std::optional<QString> context = verifiedChatContext();

    QList<ChatMessage> messages = m_chatMessages;
    messages.append(chatMessage(ChatRole::user, asked, text::prefix(trimmed, questionLimit), m_ports.clock->now()));
    setChatMessageList(std::move(messages));
    setIsSendingChat(true, asked);
    setChatErrorText(std::nullopt);

    // The whole trimmed question goes to the client, which cuts what it sends.
    runChatRequest(m_chatOperation.start(m_generation), asked, trimmed, std::move(context), std::move(history));
    return true;
}

QCoro::Task<void> AppModel::runChatRequest(Operation operation, AIProvider asked, QString question,
                                           std::optional<QString> context, QList<ChatMessage> history)
{
    std::optional<QString> answer;
    std::exception_ptr failure;
    try {
        std::shared_ptr<KeyringPort> keyring = m_ports.keyring;
        // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
        auto readCredential = [keyring, asked] { return keyring->credential(asked); };
        const std::optional<QString> credential = co_await runDetached(*m_ports.executor, readCredential);
        if (!operation.isStillCurrent())
            co_return;
        if (!provider::isLocal(asked) && credential.value_or(QString()).isEmpty())
            std::rethrow_exception(missingCredentialError(asked));
        // A local runtime is asked with its token, or without one.
        answer = co_await m_ports.providers->answer(asked, question, context, history, configurationFor(asked),
                                                    credential, operation.cancellation());
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancelled, cleared, replaced, or the workspace was locked or deleted meanwhile: the
    // result is dropped without a trace (whoever ended the request already reset the state).
    if (!operation.isStillCurrent())
        co_return;

    if (!failure) {
        const QString text = text::prefix(text::trimmed(*answer), answerLimit);
        if (text.isEmpty()) {
            failure = emptyAnswerError(asked);
        } else {
            QList<ChatMessage> messages = m_chatMessages;
            messages.append(chatMessage(ChatRole::assistant, asked, text, m_ports.clock->now()));
            setChatMessageList(std::move(messages));
            operation.finish();
            setIsSendingChat(false);
            co_return;
        }
    }
    operation.finish();
    setIsSendingChat(false);
    reportChatFailure(asked, failure);
}

void AppModel::reportChatFailure(AIProvider asked, std::exception_ptr failure)
{
    const auto couldNotAnswer = [this, asked](const QString &description) {
        setChatErrorText(description);
        showToast(provider::displayName(asked) + QStringLiteral(" could not answer. ") + description);
    };
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        // Ended by cancellation: no message.
    } catch (const ProviderAPIError &error) {
        setChatErrorText(error.recoveryDetail());
        setConnectionIssueValue(error);
        // A rate limit passes; any other refusal means the connection needs attention.
        if (error.kind() != ProviderAPIErrorKind::rateLimited) {
            QSet<AIProvider> connected = m_connectedProviders;
            connected.remove(asked);
            setConnectedProviderSet(std::move(connected));
            m_ports.settings->setValue(connectionStateKey(asked), false);
        }
        showToast(error.title());
    } catch (const OrvuError &error) {
        couldNotAnswer(error.message());
    } catch (const std::exception &error) {
        couldNotAnswer(QString::fromUtf8(error.what()));
    } catch (...) {
        couldNotAnswer(QStringLiteral("The request failed."));
    }
}

void AppModel::cancelChat()
{
    m_chatOperation.cancel();
    setIsSendingChat(false);
    setChatErrorText(std::nullopt);
    showToast(QStringLiteral("Chat request canceled."));
}

void AppModel::clearChat()
{
    m_chatOperation.cancel();
    setIsSendingChat(false);
    setChatMessageList({});
    setChatErrorText(std::nullopt);
}

QList<HealthReport> AppModel::chatReviewedReports(AIProvider chatProvider) const
{
    QList<HealthReport> reviewed;
    for (const HealthReport &report : m_reports)
        if (isReviewedFor(report, chatProvider))
            reviewed.append(report);
    std::stable_sort(reviewed.begin(), reviewed.end(), [chatProvider](const HealthReport &a, const HealthReport &b) {
        return a.analysis(chatProvider)->generatedAt > b.analysis(chatProvider)->generatedAt;
    });
    return reviewed;
}

QString AppModel::chatContextLabel() const
{
    const AIProvider asked = m_selectedChatProvider;
    const QString name = provider::displayName(asked);
    switch (m_chatContextScope) {
    case ChatContextScope::none:
        return QStringLiteral("No health data attached");
    case ChatContextScope::currentReport: {
        const std::optional<HealthReport> report = selectedReportRecord();
        if (report && isReviewedFor(*report, asked))
            return QStringLiteral("Reviewed ") + name + QStringLiteral(" summary \u00B7 ")
                + recordtext::fileStem(report->fileName);
        return QStringLiteral("No reviewed ") + name + QStringLiteral(" result attached");
    }
    case ChatContextScope::verifiedHistory: {
        const qsizetype count = chatReviewedReports(asked).size();
        if (count == 0)
            return QStringLiteral("No reviewed ") + name + QStringLiteral(" history attached");
        return QStringLiteral("Reviewed ") + name + QStringLiteral(" history \u00B7 ")
            + QString::number(std::min(count, historyReportLimit)) + QStringLiteral(" report")
            + (count == 1 ? QString() : QStringLiteral("s"));
    }
    }
    return QString();
}

std::optional<QString> AppModel::verifiedChatContext() const
{
    const AIProvider asked = m_selectedChatProvider;
    switch (m_chatContextScope) {
    case ChatContextScope::none:
        return std::nullopt;
    case ChatContextScope::currentReport: {
        // The chat provider's own analysis, never the report's shown one.
        const std::optional<HealthReport> report = selectedReportRecord();
        if (report && isReviewedFor(*report, asked))
            return clinicianSummary(*report, *report->analysis(asked));
        return std::nullopt;
    }
    case ChatContextScope::verifiedHistory: {
        const QList<HealthReport> reviewed = chatReviewedReports(asked).mid(0, historyReportLimit);
        if (reviewed.isEmpty())
            return std::nullopt;
        QStringList summaries;
        for (const HealthReport &report : reviewed)
            summaries.append(clinicianSummary(report, *report.analysis(asked)));
        return QStringLiteral("ORVU USER-REVIEWED LONGITUDINAL CONTEXT\n\n")
            + summaries.join(QStringLiteral("\n\n--- NEXT REVIEWED REPORT ---\n\n"));
    }
    }
    return std::nullopt;
}

} // namespace orvu::app
