#include "ai/ProviderTransport.h"

#include "ai/BodyInflater.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>
#include <mutex>

namespace orvu {

std::optional<QByteArray> HTTPResponse::header(QByteArrayView name) const
{
    for (const auto &pair : headers) {
        if (QByteArrayView(pair.first).compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return std::nullopt;
}

QString TransportError::message() const
{
    switch (m_kind) {
    case Kind::timedOut:
        return QStringLiteral("The request timed out.");
    case Kind::cannotConnect:
        return QStringLiteral("Could not connect to the server.");
    case Kind::hostNotFound:
        return QStringLiteral("The server could not be found.");
    case Kind::connectionLost:
        return QStringLiteral("The network connection was lost.");
    case Kind::secureConnectionFailed:
        return QStringLiteral("A secure connection to the server could not be made.");
    case Kind::proxyFailed:
        return QStringLiteral("The connection through the proxy server failed.");
    case Kind::responseTooLarge:
        return QStringLiteral("The server's reply was too large.");
    case Kind::notHTTP:
        return QStringLiteral("The server's reply could not be read.");
    case Kind::unsupportedURL:
        return QStringLiteral("The request address is not supported.");
    case Kind::invalidHeader:
        return QStringLiteral("The request has a header with a line break or another control character.");
    case Kind::failed:
        break;
    }
    return QStringLiteral("The request could not be completed.");
}

namespace {

// Why the exchange was stopped from our side.
enum class StopReason { none, deadline, cancelled, tooLarge, undecodable };

// The unpacking a Content-Encoding value asks for: none, gzip or deflate, or nothing we read.
enum class BodyCoding { identity, gzip, deflate, unsupported };

BodyCoding codingOf(const QByteArray &contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity")
        return BodyCoding::identity;
    if (coding == "gzip" || coding == "x-gzip")
        return BodyCoding::gzip;
    if (coding == "deflate")
        return BodyCoding::deflate;
    return BodyCoding::unsupported;
}

// State shared by the reply's signal handlers and the coroutine. The cancellation callback may
// run on any thread: it reaches the reply only through `context`, under `mutex`, with a queued
// call; the coroutine clears `context` under the same mutex before the objects go away, and a
// destroyed context drops the calls still queued for it.
struct ExchangeState
{
    std::mutex mutex;
    QObject *context = nullptr;
    StopReason stopReason = StopReason::none;
    QByteArray body;
    qint64 limit = 0;
    std::unique_ptr<BodyInflater> inflater; // when the body comes compressed
};

void stop(const std::shared_ptr<ExchangeState> &state, QNetworkReply *reply, StopReason reason)
{
    if (state->stopReason == StopReason::none)
        state->stopReason = reason;
    if (reply->isRunning())
        reply->abort();
}

// Moves what has arrived into the body; stops the exchange once the body passes the limit.
void drain(const std::shared_ptr<ExchangeState> &state, QNetworkReply *reply)
{
    if (state->stopReason != StopReason::none)
        return;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    if (state->inflater) {
        switch (state->inflater->feed(reply->read(available), state->body, state->limit)) {
        case BodyInflater::Result::ok:
            break;
        case BodyInflater::Result::tooLarge:
            stop(state, reply, StopReason::tooLarge);
            break;
        case BodyInflater::Result::broken:
            stop(state, reply, StopReason::undecodable);
            break;
        }
        return;
    }
    if (state->body.size() + available > state->limit) {
        stop(state, reply, StopReason::tooLarge);
        return;
    }
    state->body.append(reply->read(available));
}

TransportError::Kind kindOf(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::NetworkSessionFailedError:
    case E::TemporaryNetworkFailureError:
    case E::BackgroundRequestNotAllowedError:
        return TransportError::Kind::cannotConnect;
    case E::HostNotFoundError:
        return TransportError::Kind::hostNotFound;
    case E::TimeoutError:
        return TransportError::Kind::timedOut;
    case E::RemoteHostClosedError:
        return TransportError::Kind::connectionLost;
    case E::SslHandshakeFailedError:
    case E::UnknownNetworkError:
        return error == E::SslHandshakeFailedError ? TransportError::Kind::secureConnectionFailed
                                                   : TransportError::Kind::failed;
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return TransportError::Kind::proxyFailed;
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
        return TransportError::Kind::unsupportedURL;
    case E::ProtocolFailure:
        return TransportError::Kind::notHTTP;
    default:
        return TransportError::Kind::failed;
    }
}

// CR, LF and other control characters (tab aside) in a header would be written out as they
// are: a key with a line break in it would end its header and start another.
bool isSafeHeaderText(const QByteArray &text, bool allowTab)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !(allowTab && u == '\t')) || u == 0x7f)
            return false;
    }
    return true;
}

QNetworkRequest networkRequest(const HTTPRequest &request)
{
    QNetworkRequest result(request.url);
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    result.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    result.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Our own deadline governs; the stack's default inactivity timer stays off.
    result.setTransferTimeout(0);
    for (const auto &[name, value] : request.headers)
        result.setRawHeader(name, value);
    // Naming the codings ourselves keeps the HTTP stack from unpacking the body: it is unpacked
    // here, as it arrives, within the size limit.
    if (!result.hasRawHeader("Accept-Encoding"))
        result.setRawHeader("Accept-Encoding", "gzip, deflate");
    return result;
}

} // namespace

QCoro::Task<HTTPResponse> ProviderTransport::send(HTTPRequest request, CancellationToken token)
{
    token.check();

    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || request.url.isRelative() || request.url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw TransportError(TransportError::Kind::unsupportedURL);
    }

    for (const auto &[name, value] : request.headers) {
        if (name.isEmpty() || !isSafeHeaderText(name, false) || name.contains(':') || name.contains(' ')
            || !isSafeHeaderText(value, true)) {
            throw TransportError(TransportError::Kind::invalidHeader);
        }
    }

    // The manager owns the reply and the deadline timer; both go when the exchange ends. It is
    // deleted later, not here: the coroutine may resume from inside one of the reply's signals.
    auto *manager = new QNetworkAccessManager();
    const auto retire = qScopeGuard([manager] { manager->deleteLater(); });
    manager->setCookieJar(nullptr);
    manager->setCache(nullptr);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setStrictTransportSecurityEnabled(false);
    if (request.loopback)
        manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    auto state = std::make_shared<ExchangeState>();
    state->limit = request.maxResponseBytes;
    state->context = manager;

    const QNetworkRequest netRequest = networkRequest(request);
    QNetworkReply *reply = nullptr;
    if (request.method == "GET")
        reply = manager->get(netRequest);
    else
        reply = manager->sendCustomRequest(netRequest, request.method, request.body);
    // Keep what the stack holds unread small; the body is read as it arrives.
    reply->setReadBufferSize(256 * 1024);

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state, reply] {
        if (state->stopReason != StopReason::none)
            return;
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length > state->limit) {
            stop(state, reply, StopReason::tooLarge);
            return;
        }
        if (state->inflater || !state->body.isEmpty())
            return;
        switch (codingOf(reply->rawHeader("Content-Encoding"))) {
        case BodyCoding::identity:
            break;
        case BodyCoding::gzip:
            state->inflater = std::make_unique<BodyInflater>(true);
            break;
        case BodyCoding::deflate:
            state->inflater = std::make_unique<BodyInflater>(false);
            break;
        case BodyCoding::unsupported:
            stop(state, reply, StopReason::undecodable);
            break;
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, reply] { drain(state, reply); });

    auto *deadline = new QTimer(manager);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [state, reply] {
        stop(state, reply, StopReason::deadline);
    });
    deadline->start(std::max<std::chrono::milliseconds>(request.timeout, std::chrono::milliseconds(1)));

    const int callbackId = token.onCancel([state, reply = QPointer<QNetworkReply>(reply)] {
        std::lock_guard lock(state->mutex);
        if (!state->context)
            return;
        QMetaObject::invokeMethod(
            state->context,
            [state, reply] {
                if (reply)
                    stop(state, reply.data(), StopReason::cancelled);
            },
            Qt::QueuedConnection);
    });
    const auto forgetCallback = qScopeGuard([&] {
        {
            std::lock_guard lock(state->mutex);
            state->context = nullptr;
        }
        token.removeCallback(callbackId);
    });

    if (!reply->isFinished())
        co_await reply;
    deadline->stop();

    if (state->stopReason == StopReason::none)
        drain(state, reply);
    // A compressed body that breaks off before its end cannot be read.
    if (state->stopReason == StopReason::none && state->inflater && !state->inflater->isComplete()
        && reply->error() == QNetworkReply::NoError) {
        state->stopReason = StopReason::undecodable;
    }

    switch (state->stopReason) {
    case StopReason::cancelled:
        throw CancellationError();
    case StopReason::deadline:
        throw TransportError(TransportError::Kind::timedOut);
    case StopReason::tooLarge:
        throw TransportError(TransportError::Kind::responseTooLarge);
    case StopReason::undecodable:
        throw TransportError(TransportError::Kind::notHTTP);
    case StopReason::none:
        break;
    }
    if (token.isCancelled())
        throw CancellationError();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto error = reply->error();
        throw TransportError(error == QNetworkReply::NoError ? TransportError::Kind::notHTTP : kindOf(error));
    }
    // With an error status, the reply's error code only restates it (400 comes as an "invalid
    // operation", 404 as "content not found"). A connection or proxy error, or a protocol
    // failure, means the reply broke off midway; any error on a success or redirect status
    // means its body could not be read (a broken or over-inflating compressed body, say).
    const auto error = reply->error();
    if (error != QNetworkReply::NoError) {
        if ((int(error) > 0 && int(error) < 200) || error == QNetworkReply::ProtocolFailure)
            throw TransportError(kindOf(error));
        if (status.toInt() < 400)
            throw TransportError(TransportError::Kind::notHTTP);
    }

    HTTPResponse response;
    response.statusCode = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = std::move(state->body);
    co_return response;
}

} // namespace orvu
