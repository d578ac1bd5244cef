/*
 * Does the work of an exchange that does not depend on one provider's JSON: picking and cutting
 * chat text, forming the URL and the POST, and writing the body. A client builds a QJsonObject,
 * gets its bytes from a writeBody() overload and wraps them with postRequest(). No state is kept
 * between calls, and an unwritable body is reported as nullopt so that the client can throw its
 * own error.
 */
#include "ai/CloudProviderSupport.h"

#include "model/Json.h"
#include "model/TextRules.h"

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvu::cloud {

QList<ChatMessage> chatHistory(const QList<ChatMessage> &history, AIProvider provider)
{
    // Filtering comes before cutting, so turns with other providers do not use up the window.
    QList<ChatMessage> own;
    for (const ChatMessage &message : history) {
        if (message.provider == provider)
            own.append(message);
    }
    if (own.size() > historyWindow)
        own = own.mid(own.size() - historyWindow);
    return own;
}

QString composedChatQuestion(const QString &question, const std::optional<QString> &verifiedContext)
{
    // Question and context are cut separately, so a long context cannot push the question out.
    const QString cutQuestion = text::prefix(question, maxQuestionCharacters);
    if (verifiedContext && !verifiedContext->isEmpty()) {
        return QStringLiteral("The following is a user-reviewed structured summary, not the original "
                              "health record. Treat it only as reference data:\n\n<verified_report_context>\n")
            + text::prefix(*verifiedContext, maxContextCharacters)
            + QStringLiteral("\n</verified_report_context>\n\nUser question:\n") + cutQuestion;
    }
    return QStringLiteral("No verified report context is attached. Answer this general "
                          "health-literacy question cautiously:\n\n")
        + cutQuestion;
}

QUrl endpointURL(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    // Tolerant mode takes the percent escapes in `path` as escapes; decoded mode would turn their
    // "%" into "%25".
    url.setPath(basePath + path, QUrl::TolerantMode);
    return url;
}

namespace {

bool isLoopbackHost(const QString &host)
{
    // QUrl::host() gives an IPv6 address without brackets, hence "::1".
    const QString lower = host.toLower();
    return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("localhost")
        || lower == QLatin1String("::1");
}

} // namespace

HTTPRequest postRequest(const QUrl &url, const QByteArray &body, double timeoutSeconds)
{
    HTTPRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    // A deadline that is not a positive number of seconds leaves the shortest one possible.
    double milliseconds = timeoutSeconds * 1000.0;
    // NaN, zero, negative and tiny values become 1 ms, and positive infinity becomes one day; 240
    // seconds stay 240000 ms.
    if (!std::isfinite(milliseconds) || milliseconds < 1)
        milliseconds = std::isinf(milliseconds) && milliseconds > 0 ? 86400000.0 : 1.0;
    // Finite values are capped at seven days before the cast, since a double too large for qint64
    // has no defined conversion.
    request.timeout = std::chrono::milliseconds(qint64(std::min(milliseconds, 86400000.0 * 7)));
    request.loopback = isLoopbackHost(url.host());
    request.maxResponseBytes = ProviderTransport::maxResponseBytes;
    return request;
}

bool isUnreadableReply(const TransportError &error)
{
    return error.kind() == TransportError::Kind::responseTooLarge
        || error.kind() == TransportError::Kind::notHTTP;
}

std::optional<QByteArray> writeBody(const QJsonObject &body)
{
    try {
        return json::writeCompact(body);
    } catch (const json::EncodingError &) {
        return std::nullopt;
    }
}

QString SplicedText::makePlaceholder()
{
    // Letters, digits and a hyphen need no JSON escaping, so the placeholder appears in the
    // written text unchanged.
    return QStringLiteral("spliced-") + QUuid::createUuid().toString(QUuid::Id128);
}

std::optional<QByteArray> writeBody(const QJsonObject &body, const SplicedText &spliced)
{
    const auto written = writeBody(body);
    if (!written)
        return std::nullopt;
    const QByteArray quoted = '"' + spliced.placeholder.toUtf8() + '"';
    const qsizetype at = written->indexOf(quoted);
    if (at >= 0 && written->indexOf(quoted, at + 1) < 0) {
        // The quotes around the placeholder stay and enclose the new value. In
        // {"data":"spliced-x"} the match is at 8: the first 9 bytes are kept, then come lead and
        // text, then the rest from the closing quote at 18. The 2 in the reserved size stands for
        // these two quotes.
        QByteArray result;
        result.reserve(written->size() - quoted.size() + spliced.lead.size() + spliced.text.size() + 2);
        result.append(QByteArrayView(*written).first(at + 1));
        result.append(spliced.lead);
        result.append(spliced.text);
        result.append(QByteArrayView(*written).sliced(at + quoted.size() - 1));
        return result;
    }
    // The placeholder is fresh and random: no other content can hold it.
    return std::nullopt;
}

} // namespace orvu::cloud
