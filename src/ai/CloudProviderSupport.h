#pragma once

#include "ai/ProviderAPIError.h"
#include "ai/ProviderTransport.h"
#include "model/RequestValues.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the three cloud provider clients share: the chat history window, the composed chat
// question, request timing and the reply checks of one exchange.
namespace orvu::cloud {

// Longest question, history turn and verified context sent to a provider, in user-perceived
// characters.
inline constexpr qsizetype maxQuestionCharacters = 8000;
inline constexpr qsizetype maxHistoryMessageCharacters = 8000;
inline constexpr qsizetype maxContextCharacters = 24000;
inline constexpr qsizetype historyWindow = 8;

// The turns exchanged with `provider`, in order, of which the last eight.
QList<ChatMessage> chatHistory(const QList<ChatMessage> &history, AIProvider provider);

// The last user turn of an OpenAI or Claude chat: the question, with the verified report
// context in front of it when there is one. Neither text is trimmed.
QString composedChatQuestion(const QString &question, const std::optional<QString> &verifiedContext);

// `path` appended to the base address's own path ("https://host" + "/v1/messages").
QUrl endpointURL(const QUrl &base, const QString &path);

// A POST of `body` to `url` with the deadline `timeoutSeconds` (a request to this computer
// bypasses any proxy).
HTTPRequest postRequest(const QUrl &url, const QByteArray &body, double timeoutSeconds);

// Whether a failed exchange means the reply could not be used at all: larger than the reply
// limit, or not HTTP. The clients report these as their own unreadable-response error.
bool isUnreadableReply(const TransportError &error);

// The compact JSON text of a request body, or none when the value cannot be written as JSON.
std::optional<QByteArray> writeBody(const QJsonObject &body);

// A large string value that is written into the body text directly instead of through the JSON
// writer (a whole document in base64 would otherwise be copied and escaped several times). The
// body carries `placeholder` where the value goes; `text` must need no JSON escaping (plain
// ASCII without quotes, backslashes or control characters, such as base64).
struct SplicedText
{
    QString placeholder;
    QByteArray text;
    // Written just before `text`, under the same rule (the head of a data URL, say), so that
    // `text` is not copied to join it.
    QByteArray lead = {};

    // A placeholder no other content of a request can hold.
    static QString makePlaceholder();
};

// writeBody() with the spliced text in place of its placeholder string.
std::optional<QByteArray> writeBody(const QJsonObject &body, const SplicedText &spliced);

} // namespace orvu::cloud
