#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvu::test {

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    // The request target exactly as sent: "/path?query", or an absolute URL when the request
    // came through as a proxy request.
    QByteArray target;
    QByteArray path;     // the path part of the target (for an absolute URL, its path)
    QByteArray query;    // the raw query without "?"
    bool hasQuery = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const;
    // The body parsed as a JSON object (empty when it is not one).
    QJsonObject json() const;
};

// What the server does with one request.
struct ServerReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Wait this long before sending anything.
    std::chrono::milliseconds delay{0};
    // When >= 0: after `body`, stream this many filler bytes without a Content-Length (the body
    // ends when the connection closes). The bytes are produced as the client reads them.
    qint64 streamBytes = -1;
    // Leave out the Content-Length header (the body then ends when the connection closes).
    bool omitContentLength = false;
    // Keep the connection open after sending (a reply whose promised body never completes).
    bool keepOpen = false;
    // Close the connection without sending anything.
    bool dropConnection = false;
    // When not empty: sent as is, instead of an HTTP reply, then the connection closes.
    QByteArray raw;

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }

    static ServerReply json(int status, const QByteArray &body);
    static ServerReply redirect(int status, const QByteArray &location);
};

// A small HTTP/1.1 server on 127.0.0.1 with a free port, running in its own thread so that the
// client under test can block or wait on the test thread. Every request is recorded and
// answered by the handler (which runs on the server's thread). One request per connection.
class LoopbackServer
{
public:
    using Handler = std::function<ServerReply(const RecordedRequest &)>;

    explicit LoopbackServer(Handler handler = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    void setHandler(Handler handler);
    // Replies with `reply` to every request.
    void setReply(const ServerReply &reply);

    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseAddress() const;
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    // Waits (running the caller's event loop) until `count` requests were received.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // How many bytes of streamed filler went out before the connection closed (the last
    // streamed reply), and whether the stream was cut short by the client.
    qint64 streamedBytes() const;
    bool streamCutShort() const;

    // Stops listening: later connections are refused.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A port on 127.0.0.1 where nothing listens (taken from a server that was closed again).
quint16 unusedLoopbackPort();

} // namespace orvu::test
