#pragma once

// ChatArea: the coach chat. Owns the chat provider and the context scope (what a question carries:
// nothing, the reviewed summary of the report shown, or the reviewed history of up to five
// reports), the draft, the transcript of every provider's messages, the one request that runs and
// its error. A question goes only to a connected provider and attaches only analyses the user
// reviewed for that provider; a provider's refusal goes to ProviderArea (noteRefusal).

#include "app/AreaHost.h"
#include "app/Operations.h"
#include "app/WorkspaceModels.h"
#include "model/ChatValues.h"
#include "model/RequestValues.h"

#include <QObject>

#include <exception>
#include <optional>

namespace orvu::app {

class ProviderArea;

class ChatArea : public QObject
{
    Q_OBJECT

public:
    ChatArea(AreaHost &host, ProviderArea &providers);

    AIProvider selectedProvider() const { return m_selectedChatProvider; }
    ChatContextScope contextScope() const { return m_chatContextScope; }
    const QString &draft() const { return m_chatDraft; }
    const QList<ChatMessage> &messages() const { return m_chatMessages; }
    ChatTranscriptModel *transcript() const { return m_chatModel; }
    bool isSending() const { return m_isSendingChat; }
    // The provider the running request was sent to (changes with isSending).
    std::optional<AIProvider> sendingProvider() const { return m_sendingChatProvider; }
    const std::optional<QString> &error() const { return m_chatError; }
    // What a question carries; begins with "Reviewed" exactly when it attaches data.
    QString contextLabel() const;

    // The first connected provider (else OpenAI) and the stored scope (start-up and every lock).
    void readStoredChoice();
    // True when the question was accepted: appended to the transcript and sent. One request at a
    // time; a provider that is not connected opens its connection sheet instead.
    bool send(const QString &question);
    // Ends the running request (a toast says so) / and empties the transcript.
    void cancel();
    void clear();
    // Stops the running request without a word (a lock, deleting everything).
    void stopRequest();

    // Announced setters; the provider and the scope also refresh the derived values.
    void setSelectedProvider(AIProvider provider);
    void setContextScope(ChatContextScope scope);
    // setContextScope, stored in the settings.
    void chooseContextScope(ChatContextScope scope);
    void setDraft(const QString &draft);
    void setMessages(QList<ChatMessage> messages);
    void setErrorText(std::optional<QString> error);

Q_SIGNALS:
    void providerChanged();
    void scopeChanged();
    void draftChanged();
    void messagesChanged();
    void sendingChanged();
    void errorChanged();

private:
    std::optional<QString> verifiedChatContext() const;
    // The reports whose `provider` analysis the user reviewed, newest analysis first (a stable
    // sort of the reports).
    QList<HealthReport> reviewedReports(AIProvider provider) const;
    QCoro::Task<void> runChatRequest(Operation operation, AIProvider provider, QString question,
                                     std::optional<QString> context, QList<ChatMessage> history);
    void reportChatFailure(AIProvider provider, std::exception_ptr failure);
    // `provider`: the request's provider while sending.
    void setIsSending(bool sending, std::optional<AIProvider> provider = std::nullopt);

    AreaHost &m_host;
    ProviderArea &m_providers;
    AIProvider m_selectedChatProvider = AIProvider::openAI;
    ChatContextScope m_chatContextScope = ChatContextScope::currentReport;
    QString m_chatDraft;
    QList<ChatMessage> m_chatMessages;
    bool m_isSendingChat = false;
    std::optional<AIProvider> m_sendingChatProvider;
    std::optional<QString> m_chatError;
    ChatTranscriptModel *const m_chatModel = new ChatTranscriptModel(this);
    OperationSlot m_chatOperation; // identifier: the running request
};

} // namespace orvu::app
