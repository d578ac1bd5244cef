// Every way a cloud provider's reply can end, for each of the three clients, against a stand-in
// provider on loopback.
#include "ai/ClaudeAnalysisService.h"
#include "ai/GeminiAnalysisService.h"
#include "ai/OpenAIAnalysisService.h"
#include "ai/ProviderAPIError.h"
#include "ai/ProviderTransport.h"

#include "LoopbackServer.h"
#include "ProviderStub.h"
#include "RunTask.h"

#include <QTest>

using namespace orvu;
using namespace orvu::test;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orvu::AIProvider)

namespace {

QByteArray keyFor(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return "sk-proj-T3stKey0123456789abcdef";
    case AIProvider::claude: return "sk-ant-api03-T3stKey0123456789";
    default: return "AIzaSyT3stKey0123456789abcdef";
    }
}

// One exchange through the client of `provider`, with a realistic body (its connection test).
QCoro::Task<QByteArray> exchange(AIProvider provider, QUrl base, QString key, double timeout,
                                 CancellationToken token = CancellationToken::none())
{
    switch (provider) {
    case AIProvider::openAI: {
        const OpenAIAnalysisService service(base);
        co_return co_await service.perform(service.makeConnectionTestData(QStringLiteral("gpt-5.6-sol")), key,
                                           timeout, token);
    }
    case AIProvider::claude: {
        const ClaudeAnalysisService service(base);
        co_return co_await service.perform(service.makeConnectionTestData(QStringLiteral("claude-sonnet-5")), key,
                                           timeout, token);
    }
    default: {
        const GeminiAnalysisService service(base);
        co_return co_await service.perform(service.makeConnectionTestRequest(), key, timeout,
                                           QStringLiteral("gemini-2.5-pro"), token);
    }
    }
}

// How an exchange ended.
struct Outcome
{
    enum class What { body, clientInvalidResponse, providerError, transportError, cancelled, other };
    What what = What::other;
    QByteArray body;
    std::optional<ProviderAPIError> providerError;
    std::optional<TransportError> transportError;
    QString message;
};

Outcome run(QCoro::Task<QByteArray> task)
{
    Outcome outcome;
    try {
        outcome.body = runTask(std::move(task));
        outcome.what = Outcome::What::body;
    } catch (const ProviderAPIError &error) {
        outcome.what = Outcome::What::providerError;
        outcome.providerError = error;
        outcome.message = error.message();
    } catch (const TransportError &error) {
        outcome.what = Outcome::What::transportError;
        outcome.transportError = error;
        outcome.message = error.message();
    } catch (const CancellationError &error) {
        outcome.what = Outcome::What::cancelled;
        outcome.message = error.message();
    } catch (const OpenAIServiceError &error) {
        outcome.what = error.kind() == OpenAIServiceError::Kind::invalidResponse ? Outcome::What::clientInvalidResponse
                                                                                 : Outcome::What::other;
        outcome.message = error.message();
    } catch (const ClaudeServiceError &error) {
        outcome.what = error.kind() == ClaudeServiceError::Kind::invalidResponse ? Outcome::What::clientInvalidResponse
                                                                                 : Outcome::What::other;
        outcome.message = error.message();
    } catch (const GeminiServiceError &error) {
        outcome.what = error.kind() == GeminiServiceError::Kind::invalidResponse ? Outcome::What::clientInvalidResponse
                                                                                 : Outcome::What::other;
        outcome.message = error.message();
    }
    return outcome;
}

void addProviderRows(const char *name, const std::function<void(QTestData &)> &more = {})
{
    for (AIProvider provider : {AIProvider::openAI, AIProvider::claude, AIProvider::gemini}) {
        QTestData &row = QTest::addRow("%s %s", qPrintable(rawValue(provider)), name) << provider;
        if (more)
            more(row);
    }
}

// The provider's own error reply for a status and situation.
ServerReply providerErrorReply(AIProvider provider, int status, const QString &situation)
{
    if (situation == QLatin1String("quota")) {
        switch (provider) {
        case AIProvider::openAI:
            return openAIError(429, "You exceeded your current quota, please check your plan and billing details.",
                               "insufficient_quota", "insufficient_quota");
        case AIProvider::claude:
            return claudeError(429, "rate_limit_error",
                               "Your credit balance is too low to access the Anthropic API.");
        default:
            return geminiError(429, "You exceeded your current quota. Check your billing quota.", "RESOURCE_EXHAUSTED");
        }
    }
    switch (provider) {
    case AIProvider::openAI:
        return openAIError(status, "The server had an error while processing your request.", "server_error", QString());
    case AIProvider::claude:
        return claudeError(status, "overloaded_error", "Overloaded");
    default:
        return geminiError(status, "The model is overloaded. Please try again later.", "UNAVAILABLE");
    }
}

} // namespace

class TestCloudReplyPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void successReturnsTheBodyUnchanged_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        addProviderRows("200", [](QTestData &row) { row << 200 << QByteArray("{\"ok\": true,\n \"x\":\"\\u00e9\"}"); });
        addProviderRows("204 empty", [](QTestData &row) { row << 204 << QByteArray(); });
        addProviderRows("299 not JSON", [](QTestData &row) { row << 299 << QByteArray("OK"); });
    }

    void successReturnsTheBodyUnchanged()
    {
        QFETCH(AIProvider, provider);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LoopbackServer server(providerHandler(provider, keyFor(provider), ServerReply::json(status, body)));
        const Outcome outcome = run(exchange(provider, server.url(), QString::fromUtf8(keyFor(provider)), 30));
        QCOMPARE(outcome.what, Outcome::What::body);
        QCOMPARE(outcome.body, body);
        QCOMPARE(server.requestCount(), 1);
    }

    void wrongKeyIsTheProvidersOwnRefusal_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<ProviderAPIErrorKind>("kind");
        QTest::newRow("openai") << AIProvider::openAI << ProviderAPIErrorKind::unauthorized;
        QTest::newRow("claude") << AIProvider::claude << ProviderAPIErrorKind::unauthorized;
        // Gemini answers an invalid key with 400 INVALID_ARGUMENT.
        QTest::newRow("gemini") << AIProvider::gemini << ProviderAPIErrorKind::invalidRequest;
    }

    void wrongKeyIsTheProvidersOwnRefusal()
    {
        QFETCH(AIProvider, provider);
        QFETCH(ProviderAPIErrorKind, kind);
        LoopbackServer server(providerHandler(provider, keyFor(provider), ServerReply::json(200, "{}")));
        const QString wrongKey = QStringLiteral("sk-wrongKey0123456789abcdefgh");
        const Outcome outcome = run(exchange(provider, server.url(), wrongKey, 30));
        QCOMPARE(outcome.what, Outcome::What::providerError);
        QCOMPARE(outcome.providerError->provider(), provider);
        QCOMPARE(outcome.providerError->kind(), kind);
        // OpenAI quotes the key back; it never reaches what is shown.
        QVERIFY(!outcome.providerError->providerMessage().contains(wrongKey));
        QVERIFY(!outcome.providerError->recoveryDetail().contains(QStringLiteral("wrongKey")));
    }

    void errorStatusesBecomeProviderErrors_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<ProviderAPIErrorKind>("kind");
        addProviderRows("quota", [](QTestData &r) { r << 429 << "quota" << ProviderAPIErrorKind::quotaExceeded; });
        addProviderRows("500", [](QTestData &r) { r << 500 << "" << ProviderAPIErrorKind::serviceUnavailable; });
        addProviderRows("529", [](QTestData &r) { r << 529 << "" << ProviderAPIErrorKind::serviceUnavailable; });
        addProviderRows("413", [](QTestData &r) { r << 413 << "" << ProviderAPIErrorKind::fileTooLarge; });
    }

    void errorStatusesBecomeProviderErrors()
    {
        QFETCH(AIProvider, provider);
        QFETCH(int, status);
        QFETCH(QString, situation);
        QFETCH(ProviderAPIErrorKind, kind);
        const ServerReply reply = providerErrorReply(provider, status, situation);
        LoopbackServer server(providerHandler(provider, keyFor(provider), reply));
        const Outcome outcome = run(exchange(provider, server.url(), QString::fromUtf8(keyFor(provider)), 30));
        QCOMPARE(outcome.what, Outcome::What::providerError);
        QCOMPARE(outcome.providerError->kind(), kind);
        QVERIFY(!outcome.providerError->providerMessage().isEmpty());
        if (provider != AIProvider::gemini)
            QVERIFY(outcome.providerError->requestID().has_value());
    }

    void rateLimitCarriesTheRetryHint_data()
    {
        QTest::addColumn<AIProvider>("provider");
        addProviderRows("retry-after");
    }

    void rateLimitCarriesTheRetryHint()
    {
        QFETCH(AIProvider, provider);
        ServerReply reply = ServerReply::json(429, R"({"error":{"message":"Rate limit reached.","type":"requests"}})");
        reply.addHeader("Retry-After", "17");
        LoopbackServer server(providerHandler(provider, keyFor(provider), reply));
        const Outcome outcome = run(exchange(provider, server.url(), QString::fromUtf8(keyFor(provider)), 30));
        QCOMPARE(outcome.providerError->kind(), ProviderAPIErrorKind::rateLimited);
        QCOMPARE(outcome.providerError->retryAfterSeconds(), std::optional<qint64>(17));
        QVERIFY(outcome.message.contains(QStringLiteral("wait about 17 seconds")));
    }

    void replySizeLimit_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<bool>("accepted");
        static constexpr qint64 limit = 8388608;
        addProviderRows("exactly 8 MiB", [](QTestData &r) { r << 200 << limit << false << true; });
        addProviderRows("one byte more", [](QTestData &r) { r << 200 << limit + 1 << false << false; });
        addProviderRows("one byte more with 500", [](QTestData &r) { r << 500 << limit + 1 << false << false; });
        // Far more than the kernel's socket buffers on loopback can hold (their ceiling may be
        // 32 MiB or more), so a stream read to its end shows.
        addProviderRows("streamed without length", [](QTestData &r) { r << 200 << 32 * limit << true << false; });
    }

    void replySizeLimit()
    {
        QFETCH(AIProvider, provider);
        QFETCH(int, status);
        QFETCH(qint64, size);
        QFETCH(bool, streamed);
        QFETCH(bool, accepted);
        ServerReply reply;
        reply.status = status;
        if (streamed)
            reply.streamBytes = size;
        else
            reply.body = QByteArray(size, 'a');
        LoopbackServer server(providerHandler(provider, keyFor(provider), reply));
        const Outcome outcome = run(exchange(provider, server.url(), QString::fromUtf8(keyFor(provider)), 60));
        if (accepted) {
            QCOMPARE(outcome.what, Outcome::What::body);
            QCOMPARE(outcome.body.size(), size);
        } else {
            QCOMPARE(outcome.what, Outcome::What::clientInvalidResponse);
        }
        if (streamed)
            QVERIFY(server.streamedBytes() < size); // refused while reading, not after
    }

    void slowReplyEndsAtTheDeadline_data()
    {
        QTest::addColumn<AIProvider>("provider");
        addProviderRows("slow");
    }

    void slowReplyEndsAtTheDeadline()
    {
        QFETCH(AIProvider, provider);
        ServerReply reply = ServerReply::json(200, "{}");
        reply.delay = 30s;
        LoopbackServer server(providerHandler(provider, keyFor(provider), reply));
        const Outcome outcome = run(exchange(provider, server.url(), QString::fromUtf8(keyFor(provider)), 0.2));
        QCOMPARE(outcome.what, Outcome::What::transportError);
        QCOMPARE(outcome.transportError->kind(), TransportError::Kind::timedOut);
    }

    // A redirect is never followed: the key goes to no other address.
    void redirectIsNotFollowed_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<int>("status");
        addProviderRows("307", [](QTestData &r) { r << 307; });
        addProviderRows("301", [](QTestData &r) { r << 301; });
    }

    void redirectIsNotFollowed()
    {
        QFETCH(AIProvider, provider);
        QFETCH(int, status);
        LoopbackServer elsewhere;
        LoopbackServer server(providerHandler(provider, keyFor(provider),
                                              ServerReply::redirect(status, elsewhere.url("/collect").toEncoded())));
        const Outcome outcome = run(exchange(provider, server.url(), QString::fromUtf8(keyFor(provider)), 30));
        QCOMPARE(outcome.what, Outcome::What::providerError);
        QCOMPARE(outcome.providerError->kind(), ProviderAPIErrorKind::invalidResponse);
        QTest::qWait(50);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void replyThatIsNotHTTP_data()
    {
        QTest::addColumn<AIProvider>("provider");
        addProviderRows("garbage");
    }

    // Qt reports a reply that is not HTTP as a broken connection; either way nothing is read.
    void replyThatIsNotHTTP()
    {
        QFETCH(AIProvider, provider);
        ServerReply reply;
        reply.raw = "SSH-2.0-OpenSSH_9.2\r\n";
        LoopbackServer server(providerHandler(provider, keyFor(provider), reply));
        const Outcome outcome = run(exchange(provider, server.url(), QString::fromUtf8(keyFor(provider)), 30));
        QVERIFY2(outcome.what == Outcome::What::clientInvalidResponse
                     || (outcome.what == Outcome::What::transportError
                         && outcome.transportError->kind() == TransportError::Kind::connectionLost),
                 qPrintable(outcome.message));
    }

    // A failed exchange shows a fixed sentence: never the address, the port or the key.
    void refusedConnectionNamesNothing_data()
    {
        QTest::addColumn<AIProvider>("provider");
        addProviderRows("refused");
    }

    void refusedConnectionNamesNothing()
    {
        QFETCH(AIProvider, provider);
        const quint16 port = unusedLoopbackPort();
        const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));
        const QString key = QString::fromUtf8(keyFor(provider));
        const Outcome outcome = run(exchange(provider, base, key, 30));
        QCOMPARE(outcome.what, Outcome::What::transportError);
        QCOMPARE(outcome.transportError->kind(), TransportError::Kind::cannotConnect);
        for (const QString &secret : {QString::number(port), QStringLiteral("127.0.0.1"), key, QStringLiteral("http")})
            QVERIFY2(!outcome.message.contains(secret), qPrintable(outcome.message));
    }

    // A key pasted with a line break would otherwise start a header of its own.
    void keyWithALineBreakIsNeverSent_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("tail");
        addProviderRows("CRLF", [](QTestData &r) { r << QStringLiteral("\r\nX-Forwarded-Host: elsewhere"); });
        addProviderRows("LF", [](QTestData &r) { r << QStringLiteral("\n"); });
        addProviderRows("NUL", [](QTestData &r) { r << QString(QChar(0)); });
    }

    void keyWithALineBreakIsNeverSent()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, tail);
        LoopbackServer server(providerHandler(provider, keyFor(provider), ServerReply::json(200, "{}")));
        const QString key = QString::fromUtf8(keyFor(provider)) + tail;
        const Outcome outcome = run(exchange(provider, server.url(), key, 30));
        QCOMPARE(outcome.what, Outcome::What::transportError);
        QCOMPARE(outcome.transportError->kind(), TransportError::Kind::invalidHeader);
        QVERIFY(!outcome.message.contains(QString::fromUtf8(keyFor(provider))));
        QTest::qWait(20);
        QCOMPARE(server.requestCount(), 0);
    }

    void cancellationAbortsTheRequest_data()
    {
        QTest::addColumn<AIProvider>("provider");
        addProviderRows("cancel");
    }

    void cancellationAbortsTheRequest()
    {
        QFETCH(AIProvider, provider);
        ServerReply reply = ServerReply::json(200, "{}");
        reply.delay = 30s;
        CancellationToken token;
        // Cancel from the server's thread once the request has arrived, while its reply waits,
        // so the request is known to be in flight however busy the machine is.
        const auto handler = providerHandler(provider, keyFor(provider), reply);
        LoopbackServer server([handler, token](const RecordedRequest &request) {
            token.cancel();
            return handler(request);
        });
        const Outcome outcome = run(exchange(provider, server.url(), QString::fromUtf8(keyFor(provider)), 60, token));
        QCOMPARE(outcome.what, Outcome::What::cancelled);
        QCOMPARE(server.requestCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCloudReplyPaths)
#include "tst_cloudreplypaths.moc"
