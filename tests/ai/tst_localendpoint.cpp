// The local-runtime address rule and the exchange every local request goes through.
#include "ai/LocalModelService.h"
#include "ai/ProviderAPIError.h"

#include "LoopbackServer.h"
#include "ScopedEnv.h"
#include "RunTask.h"

#include <QTest>

using namespace orvu;
using namespace orvu::test;
using namespace std::chrono_literals;

namespace {

const QByteArray emptyList = R"({"models":[]})";

std::optional<QUrl> validated(const QString &address)
{
    try {
        return LocalModelService::validatedBaseURL(address);
    } catch (const LocalModelError &error) {
        if (error.kind() != LocalModelError::Kind::invalidEndpoint)
            qFatal("unexpected error kind");
        return std::nullopt;
    }
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(orvu::AIProvider)
Q_DECLARE_METATYPE(orvu::ProviderAPIErrorKind)

class LocalEndpointTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("base"); // empty: refused

        QTest::newRow("ollama default") << "http://localhost:11434/" << "http://localhost:11434";
        QTest::newRow("v1 with spaces around") << "  http://127.0.0.1:1234/v1 \n" << "http://127.0.0.1:1234";
        QTest::newRow("v1 with trailing slash") << "http://127.0.0.1:1234/v1/" << "http://127.0.0.1:1234";
        QTest::newRow("V1 in capitals") << "http://127.0.0.1:1234/V1" << "http://127.0.0.1:1234";
        QTest::newRow("slashes around v1") << "http://localhost//v1//" << "http://localhost";
        QTest::newRow("no path") << "http://localhost" << "http://localhost";
        QTest::newRow("https") << "https://localhost:8443" << "https://localhost:8443";
        QTest::newRow("ipv6 loopback with port") << "http://[::1]:8080" << "http://[::1]:8080";
        QTest::newRow("ipv6 loopback without port") << "http://[::1]/" << "http://[::1]";
        QTest::newRow("host in capitals") << "http://LOCALHOST:1234" << "http://localhost:1234";
        QTest::newRow("tab and line break around") << "\thttp://localhost:8080\r\n" << "http://localhost:8080";

        QTest::newRow("empty") << "" << "";
        QTest::newRow("spaces only") << "   " << "";
        QTest::newRow("no scheme") << "localhost:11434" << "";
        QTest::newRow("no scheme, address") << "127.0.0.1:1234" << "";
        QTest::newRow("ftp scheme") << "ftp://localhost:21" << "";
        QTest::newRow("file scheme") << "file:///etc/hostname" << "";
        QTest::newRow("scheme in capitals") << "HTTP://localhost:11434" << "";
        QTest::newRow("scheme capitalised") << "Https://localhost" << "";
        QTest::newRow("user name") << "http://user@localhost:11434" << "";
        QTest::newRow("user and password") << "http://user:secret@localhost:11434" << "";
        QTest::newRow("empty user") << "http://@localhost:11434" << "";
        QTest::newRow("bare question mark") << "http://localhost:11434?" << "";
        QTest::newRow("bare number sign") << "http://localhost:11434#" << "";
        QTest::newRow("query") << "http://localhost:11434/v1?x=1" << "";
        QTest::newRow("path api") << "http://localhost:11434/api" << "";
        QTest::newRow("path v1/chat") << "http://localhost:11434/v1/chat" << "";
        QTest::newRow("other host") << "http://example.com" << "";
        QTest::newRow("loopback-looking name") << "http://localhost.example.com" << "";
        QTest::newRow("trailing dot") << "http://localhost./" << "";
        QTest::newRow("other loopback address") << "http://127.0.0.2:1234" << "";
        QTest::newRow("short loopback form") << "http://127.1:1234" << "";
        QTest::newRow("decimal loopback form") << "http://2130706433:1234" << "";
        QTest::newRow("hex loopback form") << "http://0x7f.0.0.1:1234" << "";
        QTest::newRow("ipv6 loopback, long form") << "http://[0:0:0:0:0:0:0:1]:1234" << "";
        QTest::newRow("ipv4-mapped loopback") << "http://[::ffff:127.0.0.1]:1234" << "";
        QTest::newRow("ipv6 unbracketed") << "http://::1:1234" << "";
        QTest::newRow("ipv6 unclosed") << "http://[::1:1234" << "";
        QTest::newRow("unspecified address") << "http://0.0.0.0:1234" << "";
        QTest::newRow("percent-encoded host") << "http://127.0.0.%31:1234" << "";
        QTest::newRow("backslash trick") << "http://localhost:1234\\@example.com" << "";
        QTest::newRow("port too large") << "http://localhost:99999" << "";
        QTest::newRow("port not a number") << "http://localhost:abc" << "";
        QTest::newRow("no host") << "http:///v1" << "";
        QTest::newRow("scheme only") << "http://" << "";
        QTest::newRow("space inside host") << "http://local host:1234" << "";
    }

    void addressRule()
    {
        QFETCH(QString, address);
        QFETCH(QString, base);
        const std::optional<QUrl> result = validated(address);
        if (base.isEmpty()) {
            QVERIFY2(!result, qPrintable(result ? result->toString() : QString()));
        } else {
            QVERIFY(result);
            QCOMPARE(result->toString(), base);
            QVERIFY(result->path().isEmpty());
        }
    }

    // A refused address sends nothing from any operation.
    void refusedAddressSendsNothing()
    {
        LoopbackServer server;
        const QString address = server.baseAddress() + QStringLiteral("/api");
        const LocalProviderConfiguration configuration{address, QStringLiteral("llama3.2")};
        LocalModelService service;

        const auto listing = failureOf<LocalModelError>(service.availableModels(AIProvider::ollama, address, {}));
        QVERIFY(listing);
        QCOMPARE(listing->kind(), LocalModelError::Kind::invalidEndpoint);
        const auto test = failureOf<LocalModelError>(service.testConnection(AIProvider::ollama, configuration, {}));
        QVERIFY(test);
        QCOMPARE(test->kind(), LocalModelError::Kind::invalidEndpoint);
        const auto chat = failureOf<LocalModelError>(
            service.answer(AIProvider::llamaCpp, QStringLiteral("hi"), std::nullopt, {}, configuration, {}));
        QVERIFY(chat);
        QCOMPARE(chat->kind(), LocalModelError::Kind::invalidEndpoint);
        QCOMPARE(server.requestCount(), 0);
        QCOMPARE(test->message(),
                 QStringLiteral("For privacy, the local server address must use localhost, 127.0.0.1, or ::1."));
    }

    void tokenHeader_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QByteArray>>("authorization");
        QTest::newRow("none") << std::optional<QString>() << std::optional<QByteArray>();
        QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<QByteArray>();
        QTest::newRow("token") << std::optional<QString>(QStringLiteral("lm-token"))
                               << std::optional<QByteArray>("Bearer lm-token");
        QTest::newRow("not trimmed") << std::optional<QString>(QStringLiteral(" t ")) << std::optional<QByteArray>("Bearer  t");
    }

    void tokenHeader()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QByteArray>, authorization);
        LoopbackServer server;
        server.setReply(ServerReply::json(200, emptyList));
        runTask(LocalModelService().availableModels(AIProvider::ollama, server.baseAddress(), token));
        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("authorization"), authorization);
        QCOMPARE(request.header("content-type"), std::optional<QByteArray>("application/json"));
        QVERIFY(request.body.isEmpty());
    }

    void errorStatusBecomesProviderError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<ProviderAPIErrorKind>("kind");
        QTest::newRow("404") << 404 << ProviderAPIErrorKind::invalidRequest;
        QTest::newRow("401") << 401 << ProviderAPIErrorKind::unauthorized;
        QTest::newRow("503") << 503 << ProviderAPIErrorKind::serviceUnavailable;
        QTest::newRow("302 redirect") << 302 << ProviderAPIErrorKind::invalidResponse;
    }

    void errorStatusBecomesProviderError()
    {
        QFETCH(int, status);
        QFETCH(ProviderAPIErrorKind, kind);
        LoopbackServer elsewhere;
        LoopbackServer server;
        ServerReply reply = ServerReply::json(status, R"({"error":{"message":"model not loaded"}})");
        reply.addHeader("Location", elsewhere.url(QStringLiteral("/api/tags")).toEncoded());
        server.setReply(reply);

        const auto error = failureOf<ProviderAPIError>(
            LocalModelService().availableModels(AIProvider::ollama, server.baseAddress(), QStringLiteral("secret")));
        QVERIFY(error);
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->provider(), AIProvider::ollama);
        QCOMPARE(error->providerMessage(), QStringLiteral("model not loaded"));
        QCOMPARE(server.requestCount(), 1);
        // Nothing follows a redirect: no token reaches another address.
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void oversizeReplyIsUnreadable()
    {
        LoopbackServer server;
        server.setReply(ServerReply::json(200, QByteArray(9 * 1024 * 1024, ' ')));
        const auto error = failureOf<LocalModelError>(
            LocalModelService().availableModels(AIProvider::llamaCpp, server.baseAddress(), {}));
        QVERIFY(error);
        QCOMPARE(error->kind(), LocalModelError::Kind::invalidResponse);
        QCOMPARE(error->message(), QStringLiteral("The local model returned an unreadable response."));
    }

    void unreachableServer_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("LM Studio refused") << AIProvider::lmStudio << 0 << "LM Studio";
        QTest::newRow("Ollama refused") << AIProvider::ollama << 0 << "Ollama";
        QTest::newRow("llama.cpp dropped") << AIProvider::llamaCpp << 1 << "llama.cpp";
        QTest::newRow("llama.cpp cancelled") << AIProvider::llamaCpp << 2 << "llama.cpp";
    }

    void unreachableServer()
    {
        QFETCH(AIProvider, provider);
        QFETCH(int, mode);
        QFETCH(QString, name);
        LoopbackServer server;
        QString address = server.baseAddress();
        CancellationToken cancel;
        if (mode == 0) {
            address = QStringLiteral("http://127.0.0.1:") + QString::number(unusedLoopbackPort());
        } else if (mode == 1) {
            ServerReply reply;
            reply.dropConnection = true;
            server.setReply(reply);
        } else {
            // The runtime takes its time; the caller gives up once the request has arrived.
            server.setHandler([cancel](const RecordedRequest &) {
                cancel.cancel();
                ServerReply reply = ServerReply::json(200, emptyList);
                reply.delay = 20s;
                return reply;
            });
        }
        const LocalProviderConfiguration configuration{address, QStringLiteral("m")};
        const auto error = failureOf<LocalModelError>(
            LocalModelService().testConnection(provider, configuration, {}, cancel));
        QVERIFY(error);
        QCOMPARE(error->kind(), LocalModelError::Kind::serverUnavailable);
        QCOMPARE(error->message(), QStringLiteral("Could not reach ") + name
                                       + QStringLiteral(" on this computer. Start its local server and confirm the "
                                                        "address and model."));
    }

    void emptyUnavailableTextHasDefaultSentence()
    {
        QCOMPARE(LocalModelError(LocalModelError::Kind::serverUnavailable).message(),
                 QStringLiteral("The local AI server is unavailable."));
    }

    // Whatever proxy the environment names, a local request goes straight to the runtime.
    void environmentProxyIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("http_proxy") << QByteArray("http_proxy");
        QTest::newRow("HTTP_PROXY") << QByteArray("HTTP_PROXY");
        QTest::newRow("all_proxy") << QByteArray("all_proxy");
    }

    void environmentProxyIsIgnored()
    {
        QFETCH(QByteArray, variable);
        LoopbackServer proxy;
        proxy.setReply(ServerReply::json(200, R"({"models":[{"name":"from-proxy"}]})"));
        LoopbackServer runtime;
        runtime.setReply(ServerReply::json(200, R"({"models":[{"name":"llama3.2"}]})"));
        ScopedEnv noProxy("no_proxy", QByteArray());
        ScopedEnv noProxyUpper("NO_PROXY", QByteArray());
        ScopedEnv proxyVariable(variable.constData(), proxy.baseAddress().toLatin1());

        const auto models = runTask(LocalModelService().availableModels(
            AIProvider::ollama, QStringLiteral("http://localhost:") + QString::number(runtime.port()), {}));
        QCOMPARE(models, (QList<LocalModelOption>{{QStringLiteral("llama3.2"), false}}));
        QCOMPARE(proxy.requestCount(), 0);
        QCOMPARE(runtime.requestCount(), 1);
    }
};

QTEST_GUILESS_MAIN(LocalEndpointTest)
#include "tst_localendpoint.moc"
