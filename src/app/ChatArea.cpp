// The coach chat: questions, answers, failures and the reviewed context a question carries.

#include "app/ChatArea.h"

#include "app/ClinicianSummary.h"
#include "app/ProviderArea.h"
#include "app/SettingsArea.h"

#include "ai/ClaudeAnalysisService.h"
#include "ai/GeminiAnalysisService.h"
#include "ai/LocalModelService.h"
#include "ai/OpenAIAnalysisService.h"
#include "insights/RecordText.h"
#include "model/TextRules.h"

#include <algorithm>

namespace orvu::app {

namespace {

// Caps only the copy of a question kept in the transcript: of a 9000-long question the transcript
// keeps the first 8000, while the request is handed all of it.
constexpr qsizetype questionLimit = 8000;
constexpr qsizetype answerLimit = 40000;
// How many reviewed reports the history scope sends at most.
constexpr qsizetype historyReportLimit = 5;

// Reviewed for the chat provider: the user marked its analysis reviewed, and there is one.
bool isReviewedFor(const HealthReport &report, AIProvider chatProvider)
{
    // Both halves are needed: callers dereference report.analysis(chatProvider) without another
    // check once this returned true, so dropping the second test would let them read an empty
    // optional.
    return report.verifiedProviders.contains(chatProvider) && report.analysis(chatProvider).has_value();
}

// A cloud request made without a stored credential fails as the client's own "not accepted".
std::exception_ptr missingCredentialError(AIProvider chatProvider)
{
    // The default stands for Gemini. Local providers don't get here, because runChatRequest asks
    // for a credential only when provider::isLocal is false.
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
    // Unlike a missing credential, an empty answer can come from a local runtime too, so Gemini
    // has its own case and the default stands for the local providers.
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

// The provider is stored with each message, questions included, because one transcript goes on
// across changes of the chat provider.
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

// Checks first, then fixes the request's inputs, then changes the transcript and starts the
// request. A refusal therefore leaves transcript and error as they were. True means accepted, not
// answered: the outcome arrives later through messagesChanged or errorChanged.
bool ChatArea::send(const QString &question)
{
    const QString trimmed = text::trimmed(question);
    if (trimmed.isEmpty())
        return false;
    // One request at a time: a question sent meanwhile is dropped.
    if (m_isSendingChat)
        return false;
    // Taken once and passed along, so the answer or the error is still credited to the provider
    // that was asked if the user picks another one while the request runs.
    const AIProvider asked = m_selectedChatProvider;
    if (!m_providers.connectedProviderSet().contains(asked)) {
        m_providers.showConnection(asked);
        m_host.showToast(QStringLiteral("Connect ") + provider::displayName(asked) + QStringLiteral(" before asking."));
        return false;
    }

    // Everything the request carries is fixed now: the history without the new question, and
    // the context of the current scope and provider.
    QList<ChatMessage> history = m_chatMessages;
    std::optional<QString> context = verifiedChatContext();

    // A second copy is edited instead of the member, because setMessages compares the new list
    // with m_chatMessages and would announce nothing if the member had already changed.
    QList<ChatMessage> messages = m_chatMessages;
    messages.append(chatMessage(ChatRole::user, asked, text::prefix(trimmed, questionLimit), m_host.ports().clock->now()));
    setMessages(std::move(messages));
    // Set before the coroutine starts: a QCoro task runs at once up to its first suspension, and
    // its end resets the flag. Set afterwards, the flag could stay true and block every later
    // question.
    setIsSending(true, asked);
    setErrorText(std::nullopt);

    // The whole trimmed question goes to the client, which cuts what it sends.
    runChatRequest(m_chatOperation.start(m_host.generation()), asked, trimmed, std::move(context), std::move(history));
    return true;
}

// The parameters are taken by value because the coroutine outlives send(); references to that
// function's locals would dangle after the first suspension.
QCoro::Task<void> ChatArea::runChatRequest(Operation operation, AIProvider asked, QString question,
                                           std::optional<QString> context, QList<ChatMessage> history)
{
    std::optional<QString> answer;
    std::exception_ptr failure;
    try {
        // The lambda holds its own shared_ptr, so the keyring stays alive while the read runs on
        // the executor.
        std::shared_ptr<KeyringPort> keyring = m_host.ports().keyring;
        // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
        auto readCredential = [keyring, asked] { return keyring->credential(asked); };
        const std::optional<QString> credential = co_await runDetached(*m_host.ports().executor, readCredential);
        // The credential read may have taken a while, so the operation is tested again before
        // anything is sent to the provider.
        if (!operation.isStillCurrent())
            co_return;
        // No stored credential and an empty one count as the same thing. The throw lands in the
        // catch below, so this case takes the same path as a failure reported by the client.
        if (!provider::isLocal(asked) && credential.value_or(QString()).isEmpty())
            std::rethrow_exception(missingCredentialError(asked));
        // A local runtime is asked with its token, or without one.
        answer = co_await m_host.ports().providers->answer(asked, question, context, history, SettingsArea::configurationFor(*m_host.ports().settings, asked),
                                                    credential, operation.cancellation());
    } catch (...) {
        // Kept rather than handled here, so that one liveness check below covers success and
        // failure alike before any state is touched.
        failure = std::current_exception();
    }
    // Cancelled, cleared, replaced, or the workspace was locked or deleted meanwhile: the
    // result is dropped without a trace (whoever ended the request already reset the state).
    if (!operation.isStillCurrent())
        co_return;

    if (!failure) {
        // Trimmed before it is cut, so leading blanks don't use up the limit and an answer of
        // blanks alone counts as empty.
        const QString text = text::prefix(text::trimmed(*answer), answerLimit);
        if (text.isEmpty()) {
            failure = emptyAnswerError(asked);
        } else {
            // Starts from the current transcript, not from `history`, which was copied before the
            // question was appended; building on it would lose the question.
            QList<ChatMessage> messages = m_chatMessages;
            messages.append(chatMessage(ChatRole::assistant, asked, text, m_host.ports().clock->now()));
            setMessages(std::move(messages));
            operation.finish();
            setIsSending(false);
            co_return;
        }
    }
    // Reached only with a failure set. Sending ends before the error is published, so whoever
    // reacts to the error finds the chat ready for another question.
    operation.finish();
    setIsSending(false);
    reportChatFailure(asked, failure);
}

void ChatArea::reportChatFailure(AIProvider asked, std::exception_ptr failure)
{
    const auto couldNotAnswer = [this, asked](const QString &description) {
        setErrorText(description);
        m_host.showToast(provider::displayName(asked) + QStringLiteral(" could not answer. ") + description);
    };
    // Rethrowing lets the handlers pick the message by type. The first matching handler wins, so
    // the general ones must stay last.
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        // Ended by cancellation: no message.
    } catch (const ProviderAPIError &error) {
        // The chat keeps the longer recovery text while the toast shows only the title.
        setErrorText(error.recoveryDetail());
        m_providers.noteRefusal(asked, error);
        m_host.showToast(error.title());
    } catch (const OrvuError &error) {
        couldNotAnswer(error.message());
    } catch (const std::exception &error) {
        couldNotAnswer(QString::fromUtf8(error.what()));
    } catch (...) {
        couldNotAnswer(QStringLiteral("The request failed."));
    }
}

// The state is reset here because the cancelled coroutine returns without touching it. The
// question already asked stays in the transcript.
void ChatArea::cancel()
{
    m_chatOperation.cancel();
    setIsSending(false);
    setErrorText(std::nullopt);
    m_host.showToast(QStringLiteral("Chat request canceled."));
}

void ChatArea::clear()
{
    // Cancelled before the transcript is emptied, so a late answer can't be appended to the
    // cleared chat.
    m_chatOperation.cancel();
    setIsSending(false);
    setMessages({});
    setErrorText(std::nullopt);
}

QList<HealthReport> ChatArea::reviewedReports(AIProvider chatProvider) const
{
    QList<HealthReport> reviewed;
    for (const HealthReport &report : m_host.reportList())
        if (isReviewedFor(report, chatProvider))
            reviewed.append(report);
    // Each report in the list passed isReviewedFor, so both analyses exist when they are compared.
    // Reports with equal times keep their order in reportList().
    std::stable_sort(reviewed.begin(), reviewed.end(), [chatProvider](const HealthReport &a, const HealthReport &b) {
        return a.analysis(chatProvider)->generatedAt > b.analysis(chatProvider)->generatedAt;
    });
    return reviewed;
}

// Mirrors verifiedChatContext(): same scope, same review test, same limit. Change both together,
// or the label will misstate what a question carries.
QString ChatArea::contextLabel() const
{
    const AIProvider asked = m_selectedChatProvider;
    const QString name = provider::displayName(asked);
    switch (m_chatContextScope) {
    case ChatContextScope::none:
        return QStringLiteral("No health data attached");
    case ChatContextScope::currentReport: {
        const std::optional<HealthReport> report = m_host.selectedReportRecord();
        if (report && isReviewedFor(*report, asked))
            return QStringLiteral("Reviewed ") + name + QStringLiteral(" summary \u00B7 ")
                + recordtext::fileStem(report->fileName);
        return QStringLiteral("No reviewed ") + name + QStringLiteral(" result attached");
    }
    case ChatContextScope::verifiedHistory: {
        const qsizetype count = reviewedReports(asked).size();
        if (count == 0)
            return QStringLiteral("No reviewed ") + name + QStringLiteral(" history attached");
        // With 7 reviewed reports this reads "5 reports", the number really sent; with one it
        // reads "1 report".
        return QStringLiteral("Reviewed ") + name + QStringLiteral(" history \u00B7 ")
            + QString::number(std::min(count, historyReportLimit)) + QStringLiteral(" report")
            + (count == 1 ? QString() : QStringLiteral("s"));
    }
    }
    return QString();
}

std::optional<QString> ChatArea::verifiedChatContext() const
{
    const AIProvider asked = m_selectedChatProvider;
    switch (m_chatContextScope) {
    case ChatContextScope::none:
        return std::nullopt;
    case ChatContextScope::currentReport: {
        // The chat provider's own analysis, never the report's shown one.
        const std::optional<HealthReport> report = m_host.selectedReportRecord();
        if (report && isReviewedFor(*report, asked))
            return clinicianSummary(*report, *report->analysis(asked));
        return std::nullopt;
    }
    case ChatContextScope::verifiedHistory: {
        // The list is sorted newest first, so the cut drops the oldest: of 7 reviewed reports the
        // two oldest stay out.
        const QList<HealthReport> reviewed = reviewedReports(asked).mid(0, historyReportLimit);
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

ChatArea::ChatArea(AreaHost &host, ProviderArea &providers)
    : m_host(host)
    , m_providers(providers)
{
    connect(&providers, &ProviderArea::chatProviderChosen, this, &ChatArea::setSelectedProvider);
    connect(&providers, &ProviderArea::credentialsApplied, this, [this](std::optional<AIProvider> firstConnected) {
        // A choice that is still connected is kept. With nothing connected the choice falls back
        // to OpenAI, and send() then opens the connection sheet.
        if (!m_providers.connectedProviderSet().contains(m_selectedChatProvider))
            setSelectedProvider(firstConnected.value_or(AIProvider::openAI));
    });
}

// Only the scope comes from the settings; the provider is worked out from the connected set, which
// must therefore be filled before this call. The first match in allCases order wins.
void ChatArea::readStoredChoice()
{
    AIProvider chatProvider = AIProvider::openAI;
    for (AIProvider provider : allCases<AIProvider>()) {
        if (m_providers.connectedProviderSet().contains(provider)) {
            chatProvider = provider;
            break;
        }
    }
    setSelectedProvider(chatProvider);
    setContextScope(SettingsArea::storedCase<ChatContextScope>(*m_host.ports().settings, SettingsArea::chatContextScopeKey)
                        .value_or(ChatContextScope::currentReport));
}

// Leaves transcript and error alone, unlike clear().
void ChatArea::stopRequest()
{
    m_chatOperation.cancel();
    setIsSending(false);
}

// The only scope setter here that writes to the settings; readStoredChoice() uses the plain one,
// as its value came from there.
void ChatArea::chooseContextScope(ChatContextScope scope)
{
    setContextScope(scope);
    m_host.ports().settings->setValue(SettingsArea::chatContextScopeKey, rawValue(scope));
}

void ChatArea::setSelectedProvider(AIProvider provider)
{
    // An unchanged value ends here, which spares the signal and a refresh of the derived values.
    if (m_selectedChatProvider == provider)
        return;
    m_selectedChatProvider = provider;
    Q_EMIT providerChanged();
    m_host.refreshDerived();
}

void ChatArea::setContextScope(ChatContextScope scope)
{
    if (m_chatContextScope == scope)
        return;
    m_chatContextScope = scope;
    Q_EMIT scopeChanged();
    m_host.refreshDerived();
}

void ChatArea::setDraft(const QString &draft)
{
    if (m_chatDraft == draft)
        return;
    m_chatDraft = draft;
    Q_EMIT draftChanged();
}

void ChatArea::setMessages(QList<ChatMessage> messages)
{
    if (m_chatMessages == messages)
        return;
    m_chatMessages = std::move(messages);
    // The model is updated before the signal, so listeners find list and model in step.
    m_chatModel->setRecords(m_chatMessages);
    Q_EMIT messagesChanged();
}

// The provider argument counts only while sending; on false the stored one is emptied whatever was
// passed. The signal goes out on every call, even when nothing changed.
void ChatArea::setIsSending(bool sending, std::optional<AIProvider> provider)
{
    m_isSendingChat = sending;
    m_sendingChatProvider = sending ? provider : std::nullopt;
    Q_EMIT sendingChanged();
}

void ChatArea::setErrorText(std::optional<QString> error)
{
    m_chatError = std::move(error);
    Q_EMIT errorChanged();
}

} // namespace orvu::app
