/*
 * Answers HTTP requests on the loopback interface with scripted replies, from a thread of its own.
 * The constructor starts that thread and sets up the listener on it; each connection then runs
 * through accept, parseRequest, respond and send, and on to stream when filler bytes are wanted.
 * Sockets are touched only on the server's thread. The handler, the recorded requests and the
 * stream counters are shared with the test's thread under one mutex. Teardown deletes the worker
 * on its own thread before that thread is stopped.
 */
#include "LoopbackServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cctype>

namespace orvu::test {

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &pair : headers) {
        // The first match wins; further headers of the same name are found only in the list
        // itself.
        if (QByteArrayView(pair.first).compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return std::nullopt;
}

QJsonObject RecordedRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

ServerReply ServerReply::json(int status, const QByteArray &body)
{
    ServerReply reply;
    reply.status = status;
    // No Content-Length is set here: send adds it from the size of the body.
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

ServerReply ServerReply::redirect(int status, const QByteArray &location)
{
    ServerReply reply;
    reply.status = status;
    reply.headers = {{"Location", location}};
    return reply;
}

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    // Keeps the status line in three parts for codes not listed: 418 is sent as "418 Status".
    default: return "Status";
    }
}

// Parses one complete request from the front of `buffer`; returns false until it is complete.
bool parseRequest(QByteArray &buffer, RecordedRequest &out)
{
    // The buffer stays untouched until the request is whole, so accept can call again with the
    // same buffer once more bytes have come.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() takes off.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    if (lines.isEmpty())
        return false;
    RecordedRequest request;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    if (first.size() >= 2) {
        request.method = first.at(0);
        request.target = first.at(1);
    }
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // Without this header, or with a value that is no number, the length is 0 and the request
        // counts as having no body.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with end at 60 and a length of 5, the request is whole
    // at 69 bytes.
    if (buffer.size() < end + 4 + length)
        return false;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);

    QByteArray pathAndQuery = request.target;
    if (!pathAndQuery.startsWith('/')) {
        const QUrl absolute(QString::fromLatin1(pathAndQuery));
        pathAndQuery = absolute.path(QUrl::FullyEncoded).toLatin1();
        if (absolute.hasQuery())
            pathAndQuery += '?' + absolute.query(QUrl::FullyEncoded).toLatin1();
    }
    const qsizetype mark = pathAndQuery.indexOf('?');
    request.path = mark < 0 ? pathAndQuery : pathAndQuery.left(mark);
    // Tells "/a?" from "/a", as the query is empty for both.
    request.hasQuery = mark >= 0;
    request.query = mark < 0 ? QByteArray() : pathAndQuery.mid(mark + 1);
    out = request;
    return true;
}

} // namespace

struct LoopbackServer::Impl
{
    QThread thread;
    QObject *worker = nullptr; // lives on `thread`
    QTcpServer *server = nullptr;
    // Set on the server's thread before the constructor returns and not changed after, so it is
    // read without the lock. Stays 0 when listening fails.
    quint16 port = 0;

    // Guards the four members below, which both threads use.
    mutable QMutex mutex;
    Handler handler;
    QList<RecordedRequest> requests;
    qint64 streamed = 0;
    bool streamCutShort = false;

    void accept(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const RecordedRequest &request);
    void send(QTcpSocket *socket, const ServerReply &reply);
    void stream(QTcpSocket *socket, qint64 total);
};

void LoopbackServer::Impl::accept(QTcpSocket *socket)
{
    // Held by the slot below, so that both values last from one readyRead to the next: a request
    // may arrive in pieces.
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
        buffer->append(socket->readAll());
        // HTTP methods begin with a capital letter, so the first byte decides. The cast is needed
        // because isupper is undefined for negative char values. Such a connection is answered but
        // not recorded.
        if (!*answered && !buffer->isEmpty() && !std::isupper(static_cast<unsigned char>(buffer->at(0)))) {
            // Not an HTTP request (a TLS handshake, say): answer like a plain HTTP server does.
            *answered = true;
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        RecordedRequest request;
        // Once answered, later bytes are ignored, also while a delayed reply is still waiting to
        // be sent.
        if (*answered || !parseRequest(*buffer, request))
            return;
        *answered = true;
        respond(socket, request);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void LoopbackServer::Impl::respond(QTcpSocket *socket, const RecordedRequest &request)
{
    Handler current;
    {
        // The lock covers only the recording and the copying of the handler. The handler runs
        // outside it, so it may itself call requests() or setHandler() without a deadlock. As the
        // request is recorded first, waitForRequests can return before the reply has gone out.
        QMutexLocker lock(&mutex);
        requests.append(request);
        current = handler;
    }
    const ServerReply reply = current ? current(request) : ServerReply::json(200, "{}");
    if (reply.delay.count() > 0) {
        // The socket is the timer's context: if it is deleted during the delay, nothing is sent.
        // Other connections are served meanwhile.
        QTimer::singleShot(reply.delay, socket, [this, socket, reply] { send(socket, reply); });
    } else {
        send(socket, reply);
    }
}

void LoopbackServer::Impl::send(QTcpSocket *socket, const ServerReply &reply)
{
    // The order of the cases matters: a drop wins over raw bytes, and raw bytes win over status,
    // headers and body.
    if (reply.dropConnection) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (!reply.raw.isEmpty()) {
        socket->write(reply.raw);
        if (!reply.keepOpen)
            socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        // A Content-Length given by the handler replaces the computed one, so a reply can promise
        // more than it sends: 100 announced with a 2-byte body and keepOpen leaves the client
        // waiting for 98.
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
    }
    const bool streaming = reply.streamBytes >= 0;
    if (!hasLength && !streaming && !reply.omitContentLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(reply.body);
    if (streaming) {
        stream(socket, reply.streamBytes);
        return;
    }
    // What is still queued is sent before the connection closes.
    if (!reply.keepOpen)
        socket->disconnectFromHost();
}

void LoopbackServer::Impl::stream(QTcpSocket *socket, qint64 total)
{
    {
        QMutexLocker lock(&mutex);
        streamed = 0;
        streamCutShort = false;
    }
    static const QByteArray chunk(64 * 1024, 'x');
    auto sent = std::make_shared<qint64>(0);
    // Runs once directly and then after each bytesWritten. A chunk is added only while under 256
    // KiB are queued, so memory use stays small however large the total is.
    auto pump = [this, socket, sent, total] {
        // Keep at most a few chunks queued in the socket, so what goes out follows what the
        // client reads.
        while (*sent < total && socket->bytesToWrite() < 4 * chunk.size()) {
            // The last piece may be shorter: a total of 100,000 goes as 65,536 and 34,464 bytes.
            const qint64 n = std::min<qint64>(chunk.size(), total - *sent);
            socket->write(chunk.constData(), n);
            *sent += n;
        }
        {
            QMutexLocker lock(&mutex);
            // Counts bytes handed to the socket, which can run ahead of what the client has read.
            streamed = *sent;
        }
        // Closes only when the queue has drained as well; until then the next bytesWritten brings
        // control back here.
        if (*sent >= total && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, sent, total] {
        QMutexLocker lock(&mutex);
        // Compares what was handed over, not what was read. A short total fits into the queue at
        // once and never counts as cut short, so a test of this needs one well above 256 KiB.
        streamCutShort = *sent < total;
    });
    // An error and a disconnect may both be reported for one connection; both slots work out the
    // same value, so their order does not matter.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, sent, total] {
        QMutexLocker lock(&mutex);
        streamCutShort = *sent < total;
    });
    pump();
}

LoopbackServer::LoopbackServer(Handler handler) : d(std::make_unique<Impl>())
{
    d->handler = std::move(handler);
    d->thread.setObjectName(QStringLiteral("loopback-server"));
    d->worker = new QObject();
    // Possible only because the worker has no parent: Qt does not move an object that has one.
    d->worker->moveToThread(&d->thread);
    d->thread.start();
    // Blocks until the listener is set up, so port() is valid as soon as the constructor returns.
    QMetaObject::invokeMethod(
        d->worker,
        [this] {
            d->server = new QTcpServer(d->worker);
            QObject::connect(d->server, &QTcpServer::newConnection, d->server, [this] {
                // One signal may stand for several waiting connections, hence the loop.
                while (QTcpSocket *socket = d->server->nextPendingConnection()) {
                    socket->setParent(d->worker);
                    d->accept(socket);
                }
            });
            // Port 0 lets the system choose a free one.
            if (d->server->listen(QHostAddress::LocalHost, 0))
                d->port = d->server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

LoopbackServer::~LoopbackServer()
{
    // The sockets and the listener are the worker's children and must go on the thread they live
    // on, while its event loop still runs.
    QMetaObject::invokeMethod(d->worker, [this] { delete d->worker; }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    // A QThread must not be destroyed while it is running.
    d->thread.wait();
}

void LoopbackServer::setHandler(Handler handler)
{
    QMutexLocker lock(&d->mutex);
    d->handler = std::move(handler);
}

void LoopbackServer::setReply(const ServerReply &reply)
{
    setHandler([reply](const RecordedRequest &) { return reply; });
}

quint16 LoopbackServer::port() const
{
    return d->port;
}

QString LoopbackServer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(d->port);
}

QUrl LoopbackServer::url(const QString &pathAndQuery) const
{
    return QUrl(baseAddress() + pathAndQuery);
}

QList<RecordedRequest> LoopbackServer::requests() const
{
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

int LoopbackServer::requestCount() const
{
    QMutexLocker lock(&d->mutex);
    return int(d->requests.size());
}

bool LoopbackServer::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    QDeadlineTimer deadline(timeout);
    // The count is a minimum and is checked before the deadline, so a count already reached
    // succeeds even with a timeout of zero.
    while (requestCount() < count) {
        if (deadline.hasExpired())
            return false;
        // Lets a client living on the calling thread make progress; without this its request might
        // never be sent.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

qint64 LoopbackServer::streamedBytes() const
{
    QMutexLocker lock(&d->mutex);
    return d->streamed;
}

bool LoopbackServer::streamCutShort() const
{
    QMutexLocker lock(&d->mutex);
    return d->streamCutShort;
}

void LoopbackServer::close()
{
    // Connections already accepted are children of the worker, not of the listener, and carry on.
    QMetaObject::invokeMethod(d->worker, [this] { d->server->close(); }, Qt::BlockingQueuedConnection);
}

quint16 unusedLoopbackPort()
{
    QTcpServer probe;
    // Returns 0 when no port could be had.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace orvu::test
