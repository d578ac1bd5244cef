#pragma once

#include "model/Cancellation.h"
#include "model/OrvuError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace orvu {

// One HTTP(S) request to an AI provider or a local runtime.
struct HTTPRequest
{
    QByteArray method = "GET";
    QUrl url;
    // Sent in this order, in addition to what the HTTP stack adds itself.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent for every method but GET (an empty body is sent as Content-Length: 0).
    QByteArray body;
    // The overall deadline of the exchange: connecting, sending and reading the whole reply.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // A request to a server on this computer: it goes straight there whatever proxy the
    // environment names. Other requests use the system's proxy settings.
    bool loopback = false;
    // The largest reply body accepted; a larger one is refused while it is being read.
    qint64 maxResponseBytes = 8388608;

    void setHeader(const QByteArray &name, const QByteArray &value) { headers.append({name, value}); }
};

// The reply of a server: any HTTP status, 3xx included (redirects are never followed).
struct HTTPResponse
{
    int statusCode = 0;
    // The reply's header fields as received (repeated fields joined by the HTTP stack).
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
    // The value of the first header whose name matches `name` in any letter case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// A failure of the exchange itself (no HTTP reply to hand back). The sentences are fixed: they
// never carry the address, the request or the system's own error text.
class TransportError : public OrvuError
{
public:
    enum class Kind {
        timedOut,               // the deadline passed before the whole reply arrived
        cannotConnect,          // connection refused or no route
        hostNotFound,           // the name did not resolve
        connectionLost,         // the server closed or reset the connection mid-exchange
        secureConnectionFailed, // TLS handshake or certificate failure
        proxyFailed,            // the proxy could not be reached or refused the request
        responseTooLarge,       // the reply body passed the request's size limit
        notHTTP,                // the reply was not HTTP, or its body could not be decoded
        unsupportedURL,         // not an absolute http or https address
        invalidHeader,          // a header name or value holds a line break or another control character
        failed,                 // anything else
    };

    explicit TransportError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString message() const override;

private:
    Kind m_kind;
};

// Sends one request with its own QNetworkAccessManager (no cookie jar, no cache, no stored
// credentials, redirects handed back instead of followed) and waits for the whole reply.
//
// Returns the reply for every HTTP status. Throws TransportError when there is no reply to hand
// back (nothing is sent for an unsupported address or a header holding a line break, which the
// HTTP stack would otherwise write out as a header of its own), and CancellationError when `token` is cancelled before or during the exchange (the
// request in flight is aborted). Must be awaited on a thread with a running event loop; `token`
// may be cancelled from any thread.
class ProviderTransport
{
public:
    static constexpr qint64 maxResponseBytes = 8388608;

    static QCoro::Task<HTTPResponse> send(HTTPRequest request,
                                          CancellationToken token = CancellationToken::none());
};

} // namespace orvu
