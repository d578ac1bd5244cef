/*
 * Drives ProviderTransport::send against small HTTP servers on the loopback interface and checks
 * both sides of the exchange: what the caller gets back and what the server recorded. A test
 * typically scripts a ServerReply, builds a request with get(), adjusts it and sends it. Replies
 * are awaited with runTask, while expected failures go through transportFailure or failureOf,
 * which turn a thrown error into a value to compare. An HTTP error status counts as an ordinary
 * response here; exceptions stand for exchanges that failed, were refused or were cancelled.
 * Functions ending in _data supply the rows for the test of the same name, which runs once per
 * row.
 */
#include "ai/ProviderTransport.h"

#include "Compression.h"
#include "LoopbackServer.h"
#include "ScopedEnv.h"
#include "RunTask.h"

#include <QTest>
#include <QThread>
#include <QTimer>

using namespace orvu;
using namespace orvu::test;
using namespace std::chrono_literals;

namespace {

// The 10 s limit keeps a stalled exchange from hanging the run. Tests that measure the deadline or
// need a longer wait overwrite it, and those that care about the method set it themselves.
HTTPRequest get(const QUrl &url, bool loopback = true)
{
    HTTPRequest request;
    request.url = url;
    request.loopback = loopback;
    request.timeout = 10s;
    return request;
}

// Sends the request and reduces the outcome to the error's kind. An empty result means that no
// TransportError was caught, so it compares unequal to whatever kind a test expects and the test
// fails there.
std::optional<TransportError::Kind> transportFailure(HTTPRequest request,
                                                     CancellationToken token = CancellationToken::none())
{
    // The request was taken by value, so moving it on leaves the caller's copy usable.
    const auto error = failureOf<TransportError>(ProviderTransport::send(std::move(request), token));
    if (!error)
        return std::nullopt;
    return error->kind();
}

} // namespace

// Test data columns travel through Qt's meta-type system, so both column types are declared to it:
// the plain kind for transportFailures, the optional one for compressedBodies, where an empty
// value means success.
Q_DECLARE_METATYPE(TransportError::Kind)
Q_DECLARE_METATYPE(std::optional<TransportError::Kind>)

class TransportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsRequestAndReturnsReply_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<QByteArray>("body");
        // The escaped space must reach the server still as %20: the test compares the raw request
        // target with this string, so decoding or encoding it again on the way would show.
        QTest::newRow("GET with query") << QByteArray("GET") << QStringLiteral("/api/tags?a=1&b=%20x")
                                        << QByteArray();
        QTest::newRow("POST JSON") << QByteArray("POST") << QStringLiteral("/v1/chat/completions")
                                   << QByteArray(R"({"model":"m","stream":false})");
        QTest::newRow("POST empty body") << QByteArray("POST") << QStringLiteral("/empty") << QByteArray();
        // A body given with DELETE must be sent too, not dropped because of the method.
        QTest::newRow("DELETE") << QByteArray("DELETE") << QStringLiteral("/x") << QByteArray("{}");
    }

    void sendsRequestAndReturnsReply()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pathAndQuery);
        QFETCH(QByteArray, body);

        // Echoing the method ties the reply to this request: the GET row must get back
        // {"echo":"GET"}. Status 201 rather than 200 shows that isSuccess accepts more than the
        // plain 200.
        LoopbackServer server([](const RecordedRequest &request) {
            ServerReply reply = ServerReply::json(201, "{\"echo\":\"" + request.method + "\"}");
            reply.addHeader("X-Request-Id", "req-42");
            return reply;
        });
        HTTPRequest request = get(server.url(pathAndQuery));
        request.method = method;
        request.body = body;
        request.setHeader("Content-Type", "application/json");
        request.setHeader("Authorization", "Bearer token-1");

        const HTTPResponse response = runTask(ProviderTransport::send(request));
        QCOMPARE(response.statusCode, 201);
        QCOMPARE(response.body, "{\"echo\":\"" + method + "\"}");
        QVERIFY(response.isSuccess());
        // The server wrote X-Request-Id; finding it in lower and in upper case shows that the
        // lookup ignores case, as HTTP header names require.
        QCOMPARE(response.header("x-request-id"), std::optional<QByteArray>("req-42"));
        QCOMPARE(response.header("X-REQUEST-ID"), std::optional<QByteArray>("req-42"));
        // An absent header gives no value at all, which a caller can tell from a header sent with
        // an empty one.
        QCOMPARE(response.header("retry-after"), std::nullopt);

        // One exchange must cause one request. The check also guards the next line: QCOMPARE
        // leaves the function when it fails, so first() is not called on an empty list.
        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest seen = server.requests().first();
        QCOMPARE(seen.method, method);
        QCOMPARE(QString::fromLatin1(seen.target), pathAndQuery);
        QCOMPARE(seen.body, body);
        QCOMPARE(seen.header("content-type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(seen.header("authorization"), std::optional<QByteArray>("Bearer token-1"));
        QCOMPARE(seen.header("cookie"), std::nullopt);
    }

    void handsBackEveryStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("204 empty") << 204 << QByteArray();
        QTest::newRow("400") << 400 << QByteArray(R"({"error":{"message":"bad"}})");
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"no"})");
        QTest::newRow("404") << 404 << QByteArray("not found");
        QTest::newRow("429") << 429 << QByteArray("{}");
        QTest::newRow("500") << 500 << QByteArray("<html>oops</html>");
        QTest::newRow("503") << 503 << QByteArray();
    }

    // A 4xx or 5xx reply must come back as a response with its status, body and headers intact. If
    // send threw for one of them, runTask would pass the exception on and the row would fail.
    void handsBackEveryStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LoopbackServer server;
        ServerReply reply = ServerReply::json(status, body);
        // Present on each row, so that the header is shown to survive error statuses and replies
        // without a body, such as the 204 and 503 rows.
        reply.addHeader("Retry-After", "12");
        server.setReply(reply);

        const HTTPResponse response = runTask(ProviderTransport::send(get(server.url())));
        QCOMPARE(response.statusCode, status);
        QCOMPARE(response.body, body);
        QCOMPARE(response.header("retry-after"), std::optional<QByteArray>("12"));
    }

    // A redirect is handed back as it came; nothing goes to the address it names.
    void neverFollowsRedirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("303") << 303;
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }

    void neverFollowsRedirects()
    {
        QFETCH(int, status);
        // Two servers: one sends the redirect, the other is its target and only has to stay
        // unvisited.
        LoopbackServer elsewhere;
        LoopbackServer server;
        server.setReply(ServerReply::redirect(status, elsewhere.url(QStringLiteral("/steal")).toEncoded()));

        HTTPRequest request = get(server.url(QStringLiteral("/v1/chat/completions")));
        // A POST with a body and a bearer token is the case where following would matter most: a
        // 307 or 308 asks the client to repeat method and body at the new address.
        request.method = "POST";
        request.body = "report text";
        request.setHeader("Authorization", "Bearer secret-token");
        const HTTPResponse response = runTask(ProviderTransport::send(request));
        QCOMPARE(response.statusCode, status);
        QVERIFY(!response.isSuccess());
        QCOMPARE(server.requestCount(), 1);
        // A followed redirect could reach the other server a little after the response is
        // returned. Without this pause the count might be read as zero too early.
        QTest::qWait(50);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void keepsNoCookies()
    {
        LoopbackServer server([](const RecordedRequest &) {
            ServerReply reply = ServerReply::json(200, "{}");
            reply.addHeader("Set-Cookie", "session=abc; Path=/");
            return reply;
        });
        // The first exchange receives the cookie; the second goes to the same server and to a path
        // the cookie covers, so a client with a cookie jar would send it back.
        runTask(ProviderTransport::send(get(server.url())));
        runTask(ProviderTransport::send(get(server.url())));
        // Checked before at(1) is used, which needs a second recorded request.
        QCOMPARE(server.requestCount(), 2);
        QCOMPARE(server.requests().at(1).header("cookie"), std::nullopt);
    }

    // A 401 challenge is handed back; no stored or typed credential is ever offered.
    void answersNoAuthenticationChallenge()
    {
        LoopbackServer server;
        ServerReply reply = ServerReply::json(401, "{}");
        reply.addHeader("WWW-Authenticate", "Basic realm=\"x\"");
        server.setReply(reply);
        QUrl url = server.url();
        const HTTPResponse response = runTask(ProviderTransport::send(get(url)));
        QCOMPARE(response.statusCode, 401);
        // A client that answered the challenge would send the request again with credentials,
        // making the count 2.
        QCOMPARE(server.requestCount(), 1);
    }

    // The limit is inclusive: a body of exactly limit bytes is accepted, one more is refused. Rows
    // without a length matter because the size is then not announced in advance and has to be
    // found by counting the bytes that arrive.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<bool>("accepted");
        const qint64 max = ProviderTransport::maxResponseBytes;
        QTest::newRow("exactly the limit") << max << max << true << true;
        QTest::newRow("one byte over") << max << max + 1 << true << false;
        QTest::newRow("exactly the limit, no length") << max << max << false << true;
        QTest::newRow("one byte over, no length") << max << max + 1 << false << false;
        // A request may set a limit below the default: 11 bytes against a limit of 10 fail.
        QTest::newRow("small limit") << qint64(10) << qint64(11) << false << false;
        // A limit of zero is taken literally: zero bytes do not exceed it, so the empty reply
        // passes.
        QTest::newRow("empty body") << qint64(0) << qint64(0) << true << true;
    }

    void sizeLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, size);
        QFETCH(bool, withLength);
        QFETCH(bool, accepted);
        LoopbackServer server;
        ServerReply reply;
        reply.body = QByteArray(size, 'a');
        // The column says whether a length is sent, the field whether it is left out, hence the
        // negation.
        reply.omitContentLength = !withLength;
        server.setReply(reply);

        HTTPRequest request = get(server.url());
        request.maxResponseBytes = limit;
        if (accepted) {
            const HTTPResponse response = runTask(ProviderTransport::send(request));
            QCOMPARE(response.body.size(), size);
        } else {
            QCOMPARE(transportFailure(request), TransportError::Kind::responseTooLarge);
        }
    }

    // The refusal comes while the body arrives: a reply that never ends is cut off near the
    // limit, not read to its end.
    void refusesOversizeWhileReading()
    {
        LoopbackServer server;
        ServerReply reply;
        // Far above the limit, so that a transport which read to the end before checking would be
        // told apart by the number of bytes sent.
        const qint64 total = 256LL * 1024 * 1024;
        reply.streamBytes = total;
        server.setReply(reply);

        QCOMPARE(transportFailure(get(server.url())), TransportError::Kind::responseTooLarge);
        // The server notices the closed connection some time after the client has given up, so
        // this is polled rather than checked once.
        QTRY_VERIFY(server.streamCutShort());
        // The bound is 64 MiB, a quarter of the total. It is loose on purpose: bytes already in
        // socket buffers when the client stops count as streamed although they were never read.
        QVERIFY2(server.streamedBytes() < total / 4, QByteArray::number(server.streamedBytes()));
    }

    // The size check outranks the status: a 500 whose body is one byte over the limit fails as too
    // large instead of being handed back.
    void oversizeErrorReplyIsRefusedToo()
    {
        LoopbackServer server;
        server.setReply(ServerReply::json(500, QByteArray(ProviderTransport::maxResponseBytes + 1, ' ')));
        QCOMPARE(transportFailure(get(server.url())), TransportError::Kind::responseTooLarge);
    }

    void deadline()
    {
        LoopbackServer server;
        ServerReply reply = ServerReply::json(200, "{}");
        reply.delay = 20s;
        server.setReply(reply);
        HTTPRequest request = get(server.url());
        // Much shorter than the 20 s delay, so the deadline is what ends the exchange. The count
        // below shows that the request had arrived and was not sent again.
        request.timeout = 300ms;
        QCOMPARE(transportFailure(request), TransportError::Kind::timedOut);
        QCOMPARE(server.requestCount(), 1);
    }

    // The deadline covers the whole body, not only the wait for the first byte.
    void deadlineCoversSlowBody()
    {
        LoopbackServer server;
        ServerReply reply;
        // Promises 100 bytes while the body has 7, so the client goes on waiting for the other 93.
        reply.addHeader("Content-Length", "100");
        reply.body = "partial";
        // Keeps the connection up so that only the deadline can end the wait. If the server closed
        // instead, this would be the case of truncatedBodyIsNotAReply, which expects
        // connectionLost.
        reply.keepOpen = true;
        server.setReply(reply);
        HTTPRequest request = get(server.url());
        request.timeout = 300ms;
        QCOMPARE(transportFailure(request), TransportError::Kind::timedOut);
    }

    // A reply that breaks off before its promised length is a failure, not a short body.
    void truncatedBodyIsNotAReply()
    {
        LoopbackServer server;
        ServerReply reply;
        reply.addHeader("Content-Length", "100");
        reply.body = "partial";
        server.setReply(reply);
        QCOMPARE(transportFailure(get(server.url())), TransportError::Kind::connectionLost);
    }

    void cancelledBeforeSendingSendsNothing()
    {
        LoopbackServer server;
        CancellationToken token;
        // Cancelled before send is even called, so the task starts with a token that is already
        // spent.
        token.cancel();
        QVERIFY(failureOf<CancellationError>(ProviderTransport::send(get(server.url()), token)));
        // Gives a request sent by mistake time to arrive before the count is read.
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), 0);
    }

    void cancellationAbortsReplyInFlight_data()
    {
        QTest::addColumn<bool>("fromOtherThread");
        QTest::newRow("same thread") << false;
        QTest::newRow("other thread") << true;
    }

    void cancellationAbortsReplyInFlight()
    {
        QFETCH(bool, fromOtherThread);
        CancellationToken token;
        // The handler holds its own copy of the token, yet cancelling that copy has to stop the
        // send below: copies share one cancelled state, also across threads.
        LoopbackServer server([token, fromOtherThread](const RecordedRequest &) {
            // The server's own thread cancels once the request is in, while the reply is awaited.
            if (fromOtherThread)
                token.cancel();
            ServerReply reply = ServerReply::json(200, "{}");
            reply.delay = 20s;
            return reply;
        });
        // The timer fires on this thread, so it depends on the event loop still turning while the
        // reply is awaited.
        if (!fromOtherThread)
            QTimer::singleShot(50ms, [token] { token.cancel(); });
        HTTPRequest request = get(server.url());
        // Longer than the 20 s reply delay, so a cancellation that had no effect would not be
        // mistaken for one through the deadline.
        request.timeout = 30s;
        QVERIFY(failureOf<CancellationError>(ProviderTransport::send(request, token)));
        // Only here is the order certain: the handler cancels after it has received the request.
        // With the timer, nothing guarantees that the request was recorded within 50 ms.
        if (fromOtherThread)
            QCOMPARE(server.requestCount(), 1);
    }

    // The mode selects the fault: 0 a port without a listener, 1 a connection dropped unanswered,
    // 2 and 3 a reply in another protocol, then closed or held open, 4 a TLS handshake with a
    // server that speaks plain HTTP.
    void transportFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<TransportError::Kind>("expected");
        QTest::newRow("refused") << 0 << TransportError::Kind::cannotConnect;
        QTest::newRow("dropped without reply") << 1 << TransportError::Kind::connectionLost;
        // The HTTP stack drops a peer that answers in another protocol.
        QTest::newRow("not HTTP, then closed") << 2 << TransportError::Kind::connectionLost;
        // The open connection must not turn this into a wait: the failure has to come from the
        // bytes received, since running into the 10 s deadline would give timedOut.
        QTest::newRow("not HTTP, held open") << 3 << TransportError::Kind::connectionLost;
        QTest::newRow("https to a plain server") << 4 << TransportError::Kind::secureConnectionFailed;
    }

    void transportFailures()
    {
        QFETCH(int, mode);
        QFETCH(TransportError::Kind, expected);
        LoopbackServer server;
        QUrl url = server.url(QStringLiteral("/api/tags"));
        if (mode == 0) {
            url.setPort(unusedLoopbackPort());
        } else if (mode == 4) {
            // Only the scheme changes; the port still belongs to the plain server, so the
            // handshake is what fails.
            url.setScheme(QStringLiteral("https"));
            server.setReply(ServerReply::json(400, "plain HTTP"));
        } else {
            ServerReply reply;
            // Modes 1 to 3 share this branch. Mode 1 sets only dropConnection, 2 only the raw
            // bytes, and 3 the raw bytes together with keepOpen.
            reply.dropConnection = mode == 1;
            if (mode >= 2)
                reply.raw = "SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\n";
            reply.keepOpen = mode == 3;
            server.setReply(reply);
        }
        // Caught by hand instead of through transportFailure, because the message is examined as
        // well as the kind.
        try {
            runTask(ProviderTransport::send(get(url)));
            QFAIL("the exchange succeeded");
        } catch (const TransportError &error) {
            QCOMPARE(error.kind(), expected);
            // The sentence is fixed: it never names the address.
            QVERIFY(!error.message().contains(QString::number(url.port())));
            QVERIFY(!error.message().contains(QLatin1String("127.0.0.1")));
        }
    }

    // The relative row has no scheme at all and must be refused like a foreign one. No server is
    // needed, as none of these URLs may lead to an exchange.
    void refusesOtherSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("data") << QStringLiteral("data:text/plain,hello");
        QTest::newRow("relative") << QStringLiteral("/api/tags");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x");
    }

    void refusesOtherSchemes()
    {
        QFETCH(QString, url);
        QCOMPARE(transportFailure(get(QUrl(url))), TransportError::Kind::unsupportedURL);
    }

    // A header that would split into two is refused before anything is sent.
    void refusesHeadersThatWouldSplit_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        // Written out unchecked, this value would end the Authorization line and start a second
        // header named X-Injected.
        QTest::newRow("key with line feed") << QByteArray("Authorization") << QByteArray("Bearer key\nX-Injected: 1");
        QTest::newRow("key with CR LF") << QByteArray("Authorization") << QByteArray("Bearer key\r\n");
        // The length is given because the constructor would otherwise stop at the NUL and leave
        // the valid value "key": 3 letters, the NUL and 4 letters make 8.
        QTest::newRow("NUL in value") << QByteArray("x-api-key") << QByteArray("key\0tail", 8);
        // On the wire this would read "X-A: b: c", a header X-A with the value "b: c" rather than
        // the name that was set.
        QTest::newRow("colon in name") << QByteArray("X-A: b") << QByteArray("c");
        QTest::newRow("empty name") << QByteArray() << QByteArray("c");
    }

    void refusesHeadersThatWouldSplit()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        LoopbackServer server;
        HTTPRequest request = get(server.url());
        // setHeader runs outside transportFailure, so the refusal is expected from send, not from
        // here.
        request.setHeader(name, value);
        QCOMPARE(transportFailure(request), TransportError::Kind::invalidHeader);
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), 0);
    }

    // A compressed reply counts by what it unpacks to, and one that unpacks past the limit fails
    // as soon as it does, whatever the method.
    void compressedBodies_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("compressed");
        QTest::addColumn<QByteArray>("plain"); // what an accepted reply unpacks to
        QTest::addColumn<std::optional<TransportError::Kind>>("failure");
        // Digits in a scrambled order pack to about half: only the size limit stops them.
        QByteArray digits(12 * 1024 * 1024, '0');
        // A fixed seed gives the same digits on each run, so the packed size does not vary between
        // runs.
        quint32 state = 12345;
        for (char &c : digits) {
            // A linear congruential step; unsigned arithmetic wraps at 2^32 by definition. The
            // digit is taken from the upper 16 bits because the low bits of such a generator
            // repeat after short periods. The first step gives 3554416254, whose upper half is
            // 54236, so the first digit is 6.
            state = state * 1103515245u + 12345u;
            c = char('0' + (state >> 16) % 10);
        }
        // qCompress gives a zlib stream behind a four-byte length prefix.
        const auto deflated = [](const QByteArray &plain) { return qCompress(plain, 9).mid(4); };
        const QByteArray json = QByteArray("{\"ok\":true}").repeated(1000);
        const QByteArray limitBytes(ProviderTransport::maxResponseBytes, '0');
        const auto accepted = std::optional<TransportError::Kind>();
        const auto tooLarge = std::optional(TransportError::Kind::responseTooLarge);
        // A body that cannot be decoded is reported with the same kind as a reply that is not
        // HTTP.
        const auto unreadable = std::optional(TransportError::Kind::notHTTP);
        // From here to the end of the function this name hides the helper get() above.
        const QByteArray get("GET");
        const QByteArray post("POST");
        // The zlib form is a two-byte header, the deflate data and a four-byte checksum. The raw
        // row further down cuts off exactly those six bytes, and both forms must unpack to the
        // same text.
        QTest::newRow("deflate") << get << QByteArray("deflate") << deflated(json) << json << accepted;
        QTest::newRow("deflate, POST") << post << QByteArray("deflate") << deflated(json) << json << accepted;
        // Some servers send "deflate" without the zlib wrapping.
        QTest::newRow("raw deflate") << get << QByteArray("deflate") << deflated(json).sliced(2).chopped(4) << json
                                     << accepted;
        QTest::newRow("gzip") << get << QByteArray("gzip") << gzipped(json) << json << accepted;
        QTest::newRow("gzip, coding named in capitals") << get << QByteArray("GZIP") << gzipped(json) << json
                                                        << accepted;
        // A gzip body may consist of several members. Stopping at the end of the first would lose
        // the trailing "[]" without any error.
        QTest::newRow("gzip members in a row") << get << QByteArray("gzip") << gzipped(json) + gzipped("[]") << json + "[]"
                                               << accepted;
        // The inclusive limit of sizeLimit applies to the unpacked size too; the next row adds a
        // single byte and must fail.
        QTest::newRow("unpacks to exactly the limit") << get << QByteArray("gzip") << gzipped(limitBytes) << limitBytes
                                                      << accepted;
        QTest::newRow("unpacks one byte past the limit")
            << get << QByteArray("gzip") << gzipped(limitBytes + '0') << QByteArray() << tooLarge;
        QTest::newRow("inflates past the limit") << get << QByteArray("deflate") << deflated(digits) << QByteArray()
                                                 << tooLarge;
        QTest::newRow("inflates a thousandfold") << get << QByteArray("deflate")
                                                 << deflated(QByteArray(64 * 1024 * 1024, '0')) << QByteArray() << tooLarge;
        const QByteArray bomb = gzipOfZeros(512);
        QTest::newRow("gzip bomb, GET") << get << QByteArray("gzip") << bomb << QByteArray() << tooLarge;
        QTest::newRow("gzip bomb, POST") << post << QByteArray("gzip") << bomb << QByteArray() << tooLarge;
        // The gzip trailer takes 8 bytes, so cutting 12 also removes the last 4 bytes of the
        // deflate data. What was unpacked until then must not pass as a complete body.
        QTest::newRow("gzip cut short") << get << QByteArray("gzip") << gzipped(json).chopped(12) << QByteArray()
                                        << unreadable;
        // Unlike gzip, deflate has no further members, so bytes after the end of the stream make
        // the body unreadable.
        QTest::newRow("data after the deflate stream") << get << QByteArray("deflate") << deflated(json) + "tail"
                                                       << QByteArray() << unreadable;
        // The body is plain JSON, but the named coding decides: it is neither gzip nor deflate, so
        // the bytes are not handed back undecoded.
        QTest::newRow("coding not asked for") << get << QByteArray("br") << json << QByteArray() << unreadable;
    }

    void compressedBodies()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, compressed);
        QFETCH(QByteArray, plain);
        QFETCH(std::optional<TransportError::Kind>, failure);
        LoopbackServer server;
        ServerReply reply;
        reply.addHeader("Content-Encoding", encoding);
        reply.body = compressed;
        // Checks the row itself: the packed body stays below the limit, so a responseTooLarge
        // result can come only from the unpacked size.
        QVERIFY(!reply.body.isEmpty() && reply.body.size() < ProviderTransport::maxResponseBytes);
        server.setReply(reply);
        HTTPRequest request = get(server.url(QStringLiteral("/v1/models")));
        request.method = method;
        // A reply that stalls instead of failing runs into this deadline and fails as timed out.
        request.timeout = 20s;
        // Rows with an empty failure compare the unpacked body; for the others the plain column is
        // unused.
        if (!failure)
            QCOMPARE(runTask(ProviderTransport::send(request)).body, plain);
        else
            QCOMPARE(transportFailure(request), failure);
        QCOMPARE(server.requestCount(), 1);
        // The transport names the codings it can undo, and the server must see exactly this list.
        // A change to the supported codings has to change this line and the rows above together.
        QCOMPARE(server.requests().first().header("accept-encoding"), std::optional<QByteArray>("gzip, deflate"));
    }

    // A reply without a body may still name a coding.
    void emptyCompressedBody()
    {
        LoopbackServer server;
        ServerReply reply;
        // Zero bytes are not a valid gzip stream, so a decoder that insisted on a complete one
        // would turn this success into a failure.
        reply.status = 204;
        reply.addHeader("Content-Encoding", "gzip");
        server.setReply(reply);
        const HTTPResponse response = runTask(ProviderTransport::send(get(server.url())));
        QCOMPARE(response.statusCode, 204);
        QCOMPARE(response.body, QByteArray());
    }

    // A body that is not the encoding it claims is not handed back as an empty success.
    void undecodableBody()
    {
        LoopbackServer server;
        ServerReply reply;
        reply.addHeader("Content-Encoding", "gzip");
        // A gzip stream starts with the bytes 1f 8b, so this text is already wrong at its first
        // byte.
        reply.body = "this is not gzip data at all";
        server.setReply(reply);
        QCOMPARE(transportFailure(get(server.url())), TransportError::Kind::notHTTP);
    }

    // Loopback requests go straight to the server whatever proxy the environment names; other
    // requests follow the system's proxy settings.
    void loopbackIgnoresEnvironmentProxy_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("http_proxy") << QByteArray("http_proxy");
        QTest::newRow("HTTP_PROXY") << QByteArray("HTTP_PROXY");
        QTest::newRow("all_proxy") << QByteArray("all_proxy");
    }

    void loopbackIgnoresEnvironmentProxy()
    {
        QFETCH(QByteArray, variable);
        // Two servers with different bodies, so the reply itself tells which way the request went.
        LoopbackServer proxy;
        proxy.setReply(ServerReply::json(200, R"({"via":"proxy"})"));
        LoopbackServer server;
        server.setReply(ServerReply::json(200, R"({"via":"direct"})"));

        // Both spellings are overridden because an inherited exemption for loopback addresses
        // could keep the proxy out by itself, and the test would pass without the loopback flag
        // doing anything. These are named objects so that they live until the end of the test; a
        // temporary would be gone before the send.
        ScopedEnv noProxy("no_proxy", QByteArray());
        ScopedEnv noProxyUpper("NO_PROXY", QByteArray());
        ScopedEnv proxyVariable(variable.constData(), proxy.baseAddress().toLatin1());

        const HTTPResponse direct = runTask(ProviderTransport::send(get(server.url(QStringLiteral("/api/tags")), true)));
        QCOMPARE(direct.body, QByteArray(R"({"via":"direct"})"));
        // The counts complement the body check: a proxy that was contacted and then passed over
        // would still show up here.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(proxy.requestCount(), 0);
    }
};

// Supplies a main with a QCoreApplication, which the timers and the waiting above need, and no
// GUI. The moc include after it is required because a class with Q_OBJECT is defined in a source
// file.
QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"
