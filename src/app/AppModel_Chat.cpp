// The coach chat's members of the coordinator (ChatArea holds the chat).

#include "app/AppModel.h"

#include "app/ChatArea.h"
#include "app/ViewValues.h"

namespace orvu::app {

// Passes each chat call on to the ChatArea behind m_chat and keeps no copy of its own in these
// methods. Providers and scopes go through fromView() on the way in and toView() on the way out,
// so callers see the view's enumerations while the area works with the model's.
bool AppModel::sendChat(const QString &question) { return m_chat->send(question); }
void AppModel::cancelChat() { m_chat->cancel(); }
void AppModel::clearChat() { m_chat->clear(); }
void AppModel::setChatContextScope(ChatScope scope) { m_chat->chooseContextScope(fromView(scope)); }
void AppModel::setSelectedChatProvider(Provider provider) { m_chat->setSelectedProvider(fromView(provider)); }
void AppModel::setChatDraft(const QString &draft) { m_chat->setDraft(draft); }

QString AppModel::chatContextLabel() const { return m_chat->contextLabel(); }
AppModel::Provider AppModel::selectedChatProvider() const { return toView(m_chat->selectedProvider()); }
AppModel::ChatScope AppModel::chatContextScope() const { return toView(m_chat->contextScope()); }
QString AppModel::chatDraft() const { return m_chat->draft(); }
ChatTranscriptModel *AppModel::chatMessages() const { return m_chat->transcript(); }
bool AppModel::isSendingChat() const { return m_chat->isSending(); }
QVariant AppModel::chatError() const { return view::textValue(m_chat->error()); }

QVariant AppModel::sendingChatProvider() const
{
    // Held in a local so the test and the dereference look at the same optional; with no sending
    // provider the caller gets view::null().
    const std::optional<AIProvider> provider = m_chat->sendingProvider();
    return provider ? QVariant::fromValue(toView(*provider)) : view::null();
}

const ChatArea &AppModel::chatArea() const { return *m_chat; }

} // namespace orvu::app
