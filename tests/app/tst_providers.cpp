// Connecting a provider: the key check, the test against the provider, what a passed or failed
// test stores (the real settings file and the test session's keyring), late answers, and the
// consent that a passed test hands over to. Outcomes come from provider stand-ins on loopback;
// the timing rules from gates.

#include "CoordinatorTest.h"
#include "LoopbackServer.h"
#include "ProviderStub.h"
#include "Records.h"
#include "SecretTool.h"
#include "ai/LocalModelService.h"
#include "ai/ProviderTransport.h"
#include "app/ChatArea.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "app/RealPorts.h"
#include "model/RawEnum.h"
#include "vault/KeychainStore.h"

#include <QSettings>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orvu::AIProvider)
Q_DECLARE_METATYPE(orvu::test::ServerReply)

namespace {

const QString openAIKey = QStringLiteral("sk-proj-0123456789abcdefghijKLMN");
const QString claudeKey = QStringLiteral("sk-ant-api03-0123456789abcdefgh");
const QString geminiKey = QStringLiteral("AIzaSy0123456789abcdefghij");
const QString connectionFailed = QStringLiteral("Connection failed. Check the network and try again.");

QString keyFor(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return openAIKey;
    case AIProvider::claude: return claudeKey;
    case AIProvider::gemini: return geminiKey;
    default: return {};
    }
}

AppModel::Provider viewOf(AIProvider provider)
{
    return AppModel::toView(provider);
}

std::optional<QString> savedKey(AIProvider provider)
{
    const KeychainStore::Item item = KeychainStore::credentialItem(provider);
    const std::optional<QByteArray> bytes = secrettool::lookup(item.service, item.account);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

void storeKey(AIProvider provider, const QString &key)
{
    const KeychainStore::Item item = KeychainStore::credentialItem(provider);
    QVERIFY(secrettool::store(item.service, item.account, key.toUtf8()));
}

void clearKeys()
{
    for (AIProvider provider : allCases<AIProvider>())
        KeychainStore::deleteCredential(provider);
}

// A successful answer to a connection test, shaped like the provider's.
ServerReply successReply(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return ServerReply::json(200, openAITextBody(QStringLiteral("OK")));
    case AIProvider::claude:
        return ServerReply::json(200, claudeMessageBody(QJsonArray{QJsonObject{{"type", "text"}, {"text", "OK"}}}));
    case AIProvider::gemini: return ServerReply::json(200, geminiBody(QJsonArray{QJsonObject{{"text", "OK"}}}));
    default: return ServerReply::json(200, "{}");
    }
}

ServerReply ollamaChatReply()
{
    return ServerReply::json(200, R"({"model":"llama3.2","message":{"role":"assistant","content":"OK"},"done":true})");
}

} // namespace

class TestProviders : public QObject, CoordinatorTest
{
    Q_OBJECT

    HealthReport m_report;

    HandClock &clock() { return *m_ports->clock; }
    FakeProviders &providers() { return *m_ports->providers; }

    // A coordinator with a loaded library of one report, on the fake providers or on `real`.
    void start(std::shared_ptr<ProvidersPort> real = nullptr)
    {
        Ports ports = m_ports->ports();
        if (real)
            ports.providers = std::move(real);
        startModel(ports);
        OrvuState state;
        m_report = report(QStringLiteral("blood-panel.pdf"));
        state.reports = {m_report};
        Access::load(model(), state);
    }
    // The real clients, the cloud ones pointed at `server`.
    static std::shared_ptr<ProvidersPort> realProviders(const QUrl &cloud = {})
    {
        RealPortsOptions options;
        options.openAIBaseURL = options.claudeBaseURL = options.geminiBaseURL = cloud;
        return makeRealProviders(options);
    }
    QVariant stored(const QString &key)
    {
        return QSettings(m_ports->settingsPath(), QSettings::IniFormat).value(key);
    }
    QVariant storedFlag(AIProvider provider)
    {
        return stored(QStringLiteral("orvu.") + rawValue(provider) + QStringLiteral(".connectionVerified"));
    }
    // Waits for a test on the real clients to end.
    bool testEnded()
    {
        return QTest::qWaitFor([this] { return !model().providerArea().isConnectingProvider(); }, 10000);
    }
    // A passed test of `provider` on the fake providers.
    void passTest(AIProvider provider)
    {
        model().connectProvider(viewOf(provider), keyFor(provider));
        providers().connectionTests.last().resolve(Done{});
        settle();
    }

private Q_SLOTS:
    void init()
    {
        clearKeys();
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
        clearKeys();
    }

    // --- the key check ---------------------------------------------------------------------------

    void keyShape_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("OpenAI, 24 characters") << AIProvider::openAI << "sk-" + QString(21, 'a') << true;
        QTest::newRow("OpenAI, 23 characters") << AIProvider::openAI << "sk-" + QString(20, 'a') << false;
        QTest::newRow("OpenAI without its prefix") << AIProvider::openAI << "pk-" + QString(30, 'a') << false;
        QTest::newRow("Claude, 24 characters") << AIProvider::claude << "sk-ant-" + QString(17, 'a') << true;
        QTest::newRow("Claude, 23 characters") << AIProvider::claude << "sk-ant-" + QString(16, 'a') << false;
        QTest::newRow("Claude with OpenAI's prefix") << AIProvider::claude << "sk-" + QString(30, 'a') << false;
        QTest::newRow("Gemini, 20 characters") << AIProvider::gemini << QString(20, 'g') << true;
        QTest::newRow("Gemini, 19 characters") << AIProvider::gemini << QString(19, 'g') << false;
        QTest::newRow("pasted with spaces and line breaks")
            << AIProvider::openAI << " \n\t" + openAIKey + "\r\n " << true;
        QTest::newRow("spaces around a short key do not count")
            << AIProvider::openAI << "   sk-" + QString(20, 'a') + "   " << false;
        QTest::newRow("a runtime's token may be empty") << AIProvider::ollama << QString() << true;
    }

    void keyShape()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        start();
        model().connectProvider(viewOf(provider), key);
        settle();
        if (accepted) {
            QCOMPARE(providers().connectionTests.count(), 1);
            QCOMPARE(providers().keys, QStringList{key.trimmed()});
            QCOMPARE(model().providerArea().isConnectingProvider(), provider);
            QVERIFY(model().connectionError().isNull());
        } else {
            QCOMPARE(providers().connectionTests.count(), 0);
            QCOMPARE(model().connectionError().toString(),
                     "That " + provider::displayName(provider) + " key does not look complete.");
            QVERIFY(model().connectionIssue().isNull());
            QVERIFY(!model().providerArea().isConnectingProvider());
        }
    }

    void aRefusedKeyLeavesTheRunningTestAlone()
    {
        start();
        model().connectProvider(AppModel::Provider::OpenAI, openAIKey);
        model().connectProvider(AppModel::Provider::OpenAI, QStringLiteral("sk-short"));
        settle();
        QVERIFY(!providers().connectionTests.at(0).wasCancelled());
        providers().connectionTests.at(0).resolve(Done{});
        settle();
        QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::openAI));
        QCOMPARE(savedKey(AIProvider::openAI), openAIKey);
    }

    // --- outcomes against the provider stand-ins ----------------------------------------------

    void cloudOutcome_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<ServerReply>("reply");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("keyKept");
        QTest::addColumn<QString>("toast");

        for (AIProvider provider : {AIProvider::openAI, AIProvider::claude, AIProvider::gemini}) {
            QTest::addRow("%s accepts the key", qPrintable(rawValue(provider)))
                << provider << successReply(provider) << true << true
                << provider::displayName(provider) + " is connected and tested.";
        }
        const auto openAI = [](int status, const char *type, const char *code) {
            return openAIError(status, QStringLiteral("The provider refused the request."), QString::fromLatin1(type),
                               QString::fromLatin1(code));
        };
        QTest::newRow("key not accepted") << AIProvider::openAI
                                          << openAI(401, "invalid_request_error", "invalid_api_key") << false
                                          << false << "Key not accepted";
        QTest::newRow("billing keeps the key") << AIProvider::openAI << openAI(402, "billing_error", "")
                                               << false << true << "API billing is not active";
        QTest::newRow("permission keeps the key") << AIProvider::openAI << openAI(403, "permission_error", "")
                                                  << false << true << "Project permission blocked";
        QTest::newRow("rate limit keeps the key") << AIProvider::claude
                                                  << claudeError(429, "rate_limit_error", "Number of requests exceeded")
                                                  << false << true << "Temporary rate limit";
        QTest::newRow("spending limit keeps the key")
            << AIProvider::openAI << openAI(429, "insufficient_quota", "insufficient_quota") << false << true
            << "API spending limit reached";
        QTest::newRow("provider down") << AIProvider::gemini
                                       << geminiError(503, "The model is overloaded.", "UNAVAILABLE") << false << false
                                       << "Provider temporarily unavailable";
        QTest::newRow("unreadable reply") << AIProvider::claude << ServerReply::json(200, "not json") << true << true
                                          << "Claude is connected and tested.";
    }

    // The reply body of a passed test is not looked at; a status outside 200-299 is the
    // provider's failure, with its title as the toast.
    void cloudOutcome()
    {
        QFETCH(AIProvider, provider);
        QFETCH(ServerReply, reply);
        QFETCH(bool, connected);
        QFETCH(bool, keyKept);
        QFETCH(QString, toast);

        LoopbackServer server(providerHandler(provider, keyFor(provider).toUtf8(), reply));
        start(realProviders(server.url(QStringLiteral("/"))));
        model().showConnection(viewOf(provider));
        model().connectProvider(viewOf(provider), "  " + keyFor(provider) + "\n");
        QVERIFY(testEnded());

        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(model().toastText(), toast);
        QCOMPARE(model().providerArea().connectedProviderSet().contains(provider), connected);
        QCOMPARE(storedFlag(provider), QVariant(connected));
        QCOMPARE(savedKey(provider), keyKept ? std::optional<QString>(keyFor(provider)) : std::nullopt);
        // A key in the keyring counts as saved at once, also one kept after a failed test.
        QCOMPARE(model().providerArea().savedCredentialProviderSet().contains(provider), keyKept);
        if (connected) {
            QCOMPARE(model().chatArea().selectedProvider(), provider);
            QVERIFY(!model().presentationArea().connectionProvider());
            QVERIFY(!model().providerArea().connectionIssue());
            QVERIFY(stored("orvu." + rawValue(provider) + ".model").isValid());
        } else {
            QVERIFY(model().providerArea().connectionIssue());
            QCOMPARE(model().providerArea().connectionIssue()->title(), toast);
            QCOMPARE(model().presentationArea().connectionProvider(), provider); // the sheet stays open
            QVERIFY(model().connectionError().isNull());
            QVERIFY(!stored("orvu." + rawValue(provider) + ".model").isValid());
        }
    }

    void theModelFieldOrTheConfiguredModel_data()
    {
        QTest::addColumn<QVariant>("field");
        QTest::addColumn<QString>("tested");
        QTest::newRow("no field") << QVariant() << "gpt-5.6-sol";
        QTest::newRow("only white space") << QVariant(" \n ") << "gpt-5.6-sol";
        QTest::newRow("a model, trimmed") << QVariant("  gpt-test-mini\n") << "gpt-test-mini";
        QTest::newRow("cut to 256 characters") << QVariant(QString(300, 'm')) << QString(256, 'm');
    }

    void theModelFieldOrTheConfiguredModel()
    {
        QFETCH(QVariant, field);
        QFETCH(QString, tested);
        LoopbackServer server(providerHandler(AIProvider::openAI, openAIKey.toUtf8(), successReply(AIProvider::openAI)));
        start(realProviders(server.url(QStringLiteral("/"))));
        model().connectProvider(AppModel::Provider::OpenAI, openAIKey, QVariant(), field);
        QVERIFY(testEnded());
        QCOMPARE(server.requests().constFirst().json().value("model").toString(), tested);
        QCOMPARE(stored("orvu.openai.model").toString(), tested);
    }

    void unauthorizedKeepsTheEarlierKeyAndShowsNoKey()
    {
        const QString wrongKey = QStringLiteral("sk-proj-WRONGWRONGWRONGWRONG0000");
        LoopbackServer server(providerHandler(AIProvider::openAI, openAIKey.toUtf8(), successReply(AIProvider::openAI)));
        start(realProviders(server.url(QStringLiteral("/"))));
        storeKey(AIProvider::openAI, openAIKey);
        model().connectProvider(AppModel::Provider::OpenAI, wrongKey);
        QVERIFY(testEnded());

        QCOMPARE(model().providerArea().connectionIssue()->kind(), ProviderAPIErrorKind::unauthorized);
        QCOMPARE(savedKey(AIProvider::openAI), openAIKey);
        // The provider echoes the key it refused; nothing the views get carries it.
        const QVariantMap issue = model().connectionIssue().toMap();
        for (auto it = issue.cbegin(); it != issue.cend(); ++it)
            QVERIFY2(!it.value().toString().contains(wrongKey), qPrintable(it.key()));
        QVERIFY(!model().toastText()->contains(wrongKey));
    }

    void unreachableProvider()
    {
        start(realProviders(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(unusedLoopbackPort()))));
        model().connectProvider(AppModel::Provider::OpenAI, openAIKey);
        QVERIFY(testEnded());
        QCOMPARE(model().connectionError().toString(), TransportError(TransportError::Kind::cannotConnect).message());
        QVERIFY(model().connectionIssue().isNull());
        QCOMPARE(model().toastText(), connectionFailed);
        QCOMPARE(storedFlag(AIProvider::openAI), QVariant(false));
        QCOMPARE(savedKey(AIProvider::openAI), std::nullopt);
    }

    // --- local runtimes ----------------------------------------------------------------------------

    void localRuntimeWithAndWithoutToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("no token") << QString();
        QTest::newRow("a token") << QStringLiteral("local-secret");
    }

    void localRuntimeWithAndWithoutToken()
    {
        QFETCH(QString, token);
        LoopbackServer runtime;
        runtime.setReply(ollamaChatReply());
        start(realProviders());
        storeKey(AIProvider::ollama, QStringLiteral("old-token"));

        model().connectProvider(AppModel::Provider::Ollama, token, " " + runtime.baseAddress() + " ",
                                QStringLiteral("llama3.2\n"));
        QVERIFY(testEnded());

        QCOMPARE(runtime.requestCount(), 1);
        const RecordedRequest request = runtime.requests().constFirst();
        QCOMPARE(request.path, QByteArray("/api/chat"));
        QCOMPARE(request.json().value("model").toString(), QStringLiteral("llama3.2"));
        QCOMPARE(request.header("Authorization"),
                 token.isEmpty() ? std::nullopt : std::optional<QByteArray>("Bearer " + token.toUtf8()));
        QCOMPARE(stored("orvu.ollama.endpoint").toString(), runtime.baseAddress());
        QCOMPARE(stored("orvu.ollama.model").toString(), QStringLiteral("llama3.2"));
        QCOMPARE(stored("orvu.ollama.modelIsRemote"), QVariant(false));
        QCOMPARE(storedFlag(AIProvider::ollama), QVariant(true));
        // An empty token removes the runtime's old one.
        QCOMPARE(savedKey(AIProvider::ollama), token.isEmpty() ? std::nullopt : std::optional<QString>(token));
        QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
        QCOMPARE(model().providerArea().savedCredentialProviderSet().contains(AIProvider::ollama), !token.isEmpty());
        QCOMPARE(model().toastText(), QStringLiteral("Ollama is connected and tested."));
    }

    // A runtime that refuses for a reason that is not the token (permissions, a rate limit):
    // the token given is kept for the retest, but a test without one stores no credential.
    void aRefusedLocalTestKeepsOnlyAGivenToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no token, permission") << QString() << 403 << "Project permission blocked";
        QTest::newRow("no token, rate limit") << QString() << 429 << "Temporary rate limit";
        QTest::newRow("a token, rate limit") << QStringLiteral("local-secret") << 429 << "Temporary rate limit";
    }

    void aRefusedLocalTestKeepsOnlyAGivenToken()
    {
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(QString, toast);
        LoopbackServer runtime;
        runtime.setReply(ServerReply::json(status, R"({"error":"not now"})"));
        start(realProviders());

        model().connectProvider(AppModel::Provider::Ollama, token, runtime.baseAddress(), QStringLiteral("llama3.2"));
        QVERIFY(testEnded());

        QCOMPARE(runtime.requestCount(), 1);
        QCOMPARE(model().toastText(), toast);
        QVERIFY(!model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
        QCOMPARE(savedKey(AIProvider::ollama), token.isEmpty() ? std::nullopt : std::optional<QString>(token));
        QCOMPARE(model().providerArea().savedCredentialProviderSet().contains(AIProvider::ollama), !token.isEmpty());
    }

    void localAddressAndModelComeBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("error");
        QTest::newRow("address off the loopback interface")
            << "http://192.168.1.20:11434" << "llama3.2" << int(LocalModelError::Kind::invalidEndpoint);
        QTest::newRow("address with a user") << "http://me@127.0.0.1:11434" << "llama3.2"
                                             << int(LocalModelError::Kind::invalidEndpoint);
        QTest::newRow("no model") << "http://127.0.0.1:11434" << "  " << int(LocalModelError::Kind::missingModel);
        QTest::newRow("the address is checked first") << "http://example.com" << ""
                                                      << int(LocalModelError::Kind::invalidEndpoint);
    }

    void localAddressAndModelComeBeforeAnyRequest()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, model);
        QFETCH(int, error);
        start();
        this->model().connectProvider(AppModel::Provider::Ollama, QString(), endpoint, model);
        settle();
        QCOMPARE(providers().connectionTests.count(), 0);
        QCOMPARE(this->model().connectionError().toString(), LocalModelError(LocalModelError::Kind(error)).message());
        QCOMPARE(this->model().toastText(), connectionFailed);
        QCOMPARE(storedFlag(AIProvider::ollama), QVariant(false));
        QVERIFY(!this->model().providerArea().connectedProviderSet().contains(AIProvider::ollama));
        QVERIFY(!stored("orvu.ollama.endpoint").isValid());
    }

    // --- late answers ----------------------------------------------------------------------------

    void aLateAnswerChangesNothing_data()
    {
        QTest::addColumn<QString>("interruption");
        QTest::addColumn<bool>("passes");
        for (const char *interruption : {"tested again", "disconnected", "locked"}) {
            QTest::addRow("%s, late pass", interruption) << QString::fromLatin1(interruption) << true;
            QTest::addRow("%s, late failure", interruption) << QString::fromLatin1(interruption) << false;
        }
    }

    void aLateAnswerChangesNothing()
    {
        QFETCH(QString, interruption);
        QFETCH(bool, passes);
        start();
        model().connectProvider(AppModel::Provider::OpenAI, openAIKey);
        if (interruption == "tested again")
            model().connectProvider(AppModel::Provider::OpenAI, QStringLiteral("sk-proj-second-key-0123456789"));
        else if (interruption == "disconnected")
            model().disconnectProvider(AppModel::Provider::OpenAI);
        else {
            Access::cancelInFlightOperations(model());
            Access::bumpGeneration(model());
        }
        const std::optional<QString> toastBefore = model().toastText();
        const QVariant flagBefore = storedFlag(AIProvider::openAI);

        // The first request completes before its cancellation reaches it.
        if (passes)
            providers().connectionTests.at(0).resolve(Done{});
        else
            providers().connectionTests.at(0).fail(
                ProviderAPIError::decode(AIProvider::openAI, 429, R"({"error":{"message":"slow down"}})", {}));
        settle();

        QCOMPARE(savedKey(AIProvider::openAI), std::nullopt);
        QVERIFY(!model().providerArea().connectedProviderSet().contains(AIProvider::openAI));
        QCOMPARE(storedFlag(AIProvider::openAI), flagBefore);
        QVERIFY(!stored("orvu.openai.model").isValid());
        QCOMPARE(model().toastText(), toastBefore);
        QVERIFY(!model().providerArea().connectionIssue());

        if (interruption == "tested again") {
            QCOMPARE(model().providerArea().isConnectingProvider(), AIProvider::openAI);
            providers().connectionTests.at(1).resolve(Done{});
            settle();
            QCOMPARE(savedKey(AIProvider::openAI), QStringLiteral("sk-proj-second-key-0123456789"));
            QVERIFY(model().providerArea().connectedProviderSet().contains(AIProvider::openAI));
            QVERIFY(!model().providerArea().isConnectingProvider());
        } else {
            QVERIFY(!model().providerArea().isConnectingProvider());
        }
    }

    void testsOfTwoProvidersRunSideBySide()
    {
        start();
        model().connectProvider(AppModel::Provider::OpenAI, openAIKey);
        model().connectProvider(AppModel::Provider::Gemini, geminiKey);
        QCOMPARE(model().providerArea().isConnectingProvider(), AIProvider::gemini);
        providers().connectionTests.at(0).resolve(Done{});
        settle();
        // One busy value for all: the first to finish clears it while the other still runs.
        QVERIFY(!model().providerArea().isConnectingProvider());
        QVERIFY(!providers().connectionTests.at(1).wasCancelled());
        providers().connectionTests.at(1).resolve(Done{});
        settle();
        QCOMPARE(model().providerArea().connectedProviderSet(),
                 (QSet<AIProvider>{AIProvider::openAI, AIProvider::gemini}));
        QCOMPARE(model().chatArea().selectedProvider(), AIProvider::gemini);
    }

    // --- the hand-over to consent ------------------------------------------------------------

    void consentAfterAPassedTest_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("opens");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("workspace locked") << "locked" << false;
        QTest::newRow("provider disconnected") << "disconnected" << false;
        QTest::newRow("tested again") << "tested again" << false;
        QTest::newRow("report deleted") << "report deleted" << false;
        QTest::newRow("report changed") << "report changed" << true;
    }

    // A passed test of the provider an analysis waits for opens the consent sheet 0.35 s later,
    // unless the attempt went stale or the report went away meanwhile.
    void consentAfterAPassedTest()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, opens);
        start();
        const QString reportID = m_report.id.toString(QUuid::WithoutBraces);
        model().chooseAnalysisProvider(AppModel::Provider::Claude, reportID);
        clock().advance(260ms);
        settle();
        QCOMPARE(model().presentationArea().connectionProvider(), AIProvider::claude);

        passTest(AIProvider::claude);
        QVERIFY(!model().presentationArea().connectionProvider());
        QCOMPARE(model().toastText(), QStringLiteral("Claude is connected and tested."));

        if (meanwhile == "locked") {
            Access::cancelInFlightOperations(model());
            Access::bumpGeneration(model());
        } else if (meanwhile == "disconnected") {
            model().disconnectProvider(AppModel::Provider::Claude);
        } else if (meanwhile == "tested again") {
            model().connectProvider(AppModel::Provider::Claude, claudeKey);
        } else if (meanwhile == "report deleted") {
            Access::setReports(model(), {});
        } else if (meanwhile == "report changed") {
            HealthReport changed = m_report;
            changed.pageCount = 7;
            Access::setReports(model(), {changed});
        }
        settle();
        clock().advance(349ms);
        settle();
        QVERIFY(!model().presentationArea().consentRequest());
        clock().advance(1ms);
        settle();

        if (!opens) {
            QVERIFY(!model().presentationArea().consentRequest());
            return;
        }
        QVERIFY(model().presentationArea().consentRequest());
        QCOMPARE(model().presentationArea().consentRequest()->provider, AIProvider::claude);
        QCOMPARE(model().presentationArea().consentRequest()->report, model().reportList().constFirst());
        // Consumed: the next passed test opens nothing.
        model().setConsentRequest(QVariant::fromValue(nullptr));
        passTest(AIProvider::claude);
        clock().advance(1s);
        settle();
        QVERIFY(!model().presentationArea().consentRequest());
    }

    void aPendingAnalysisWaitsForItsOwnProvider()
    {
        start();
        const QString reportID = m_report.id.toString(QUuid::WithoutBraces);
        model().chooseAnalysisProvider(AppModel::Provider::Claude, reportID);
        clock().advance(260ms);
        settle();

        passTest(AIProvider::openAI);
        clock().advance(1s);
        settle();
        QVERIFY(!model().presentationArea().consentRequest());

        // A report gone at the pass leaves the request waiting.
        Access::setReports(model(), {});
        passTest(AIProvider::claude);
        clock().advance(1s);
        settle();
        QVERIFY(!model().presentationArea().consentRequest());

        Access::setReports(model(), {m_report});
        passTest(AIProvider::claude);
        clock().advance(350ms);
        settle();
        QVERIFY(model().presentationArea().consentRequest());
        QCOMPARE(model().presentationArea().consentRequest()->report.id, m_report.id);
    }

    void disconnectingClearsOnlyItsOwnPendingAnalysis_data()
    {
        QTest::addColumn<AIProvider>("disconnected");
        QTest::addColumn<bool>("stillPending");
        QTest::newRow("its provider") << AIProvider::claude << false;
        QTest::newRow("another provider") << AIProvider::gemini << true;
    }

    void disconnectingClearsOnlyItsOwnPendingAnalysis()
    {
        QFETCH(AIProvider, disconnected);
        QFETCH(bool, stillPending);
        start();
        model().chooseAnalysisProvider(AppModel::Provider::Claude, m_report.id.toString(QUuid::WithoutBraces));
        clock().advance(260ms);
        settle();
        model().disconnectProvider(viewOf(disconnected));
        passTest(AIProvider::claude);
        clock().advance(350ms);
        settle();
        QCOMPARE(bool(model().presentationArea().consentRequest()), stillPending);
    }

    // --- retry, disconnection, the sheet ---------------------------------------------------------

    void retryWithTheSavedCredential_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("saved"); // empty: none
        QTest::addColumn<QString>("error"); // empty: a test runs
        QTest::newRow("saved OpenAI key") << AIProvider::openAI << openAIKey << "";
        QTest::newRow("no Gemini key") << AIProvider::gemini << ""
                                       << "No saved Gemini credential is available. Paste the key again.";
        QTest::newRow("a runtime without a token") << AIProvider::lmStudio << "" << "";
    }

    void retryWithTheSavedCredential()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, saved);
        QFETCH(QString, error);
        start();
        if (!saved.isEmpty())
            storeKey(provider, saved);
        model().retrySavedConnection(viewOf(provider));
        settle();
        if (!error.isEmpty()) {
            QCOMPARE(model().connectionError().toString(), error);
            QCOMPARE(providers().connectionTests.count(), 0);
            return;
        }
        QCOMPARE(providers().connectionTests.count(), 1);
        QCOMPARE(providers().keys, QStringList{saved});
        providers().connectionTests.last().resolve(Done{});
        settle();
        QVERIFY(model().providerArea().connectedProviderSet().contains(provider));
    }

    void disconnecting()
    {
        start();
        passTest(AIProvider::gemini);
        QCOMPARE(savedKey(AIProvider::gemini), geminiKey);
        const QVariant testedModel = stored(QStringLiteral("orvu.gemini.model"));
        QVERIFY(testedModel.isValid());
        model().showConnection(AppModel::Provider::Gemini);
        model().connectProvider(AppModel::Provider::Gemini, QStringLiteral("short"));
        QVERIFY(!model().connectionError().isNull());

        model().disconnectProvider(AppModel::Provider::Gemini);
        QCOMPARE(savedKey(AIProvider::gemini), std::nullopt);
        QVERIFY(!model().providerArea().connectedProviderSet().contains(AIProvider::gemini));
        QVERIFY(!model().providerArea().savedCredentialProviderSet().contains(AIProvider::gemini));
        QCOMPARE(storedFlag(AIProvider::gemini), QVariant(false));
        QVERIFY(model().connectionError().isNull());
        QCOMPARE(model().toastText(), QStringLiteral("Gemini disconnected."));
        // The model setting and the chat provider stay.
        QCOMPARE(stored(QStringLiteral("orvu.gemini.model")), testedModel);
        QCOMPARE(model().chatArea().selectedProvider(), AIProvider::gemini);
    }

    void showConnectionKeepsOnlyItsOwnIssue_data()
    {
        QTest::addColumn<AIProvider>("shown");
        QTest::addColumn<bool>("issueKept");
        QTest::newRow("same provider") << AIProvider::openAI << true;
        QTest::newRow("another provider") << AIProvider::claude << false;
    }

    void showConnectionKeepsOnlyItsOwnIssue()
    {
        QFETCH(AIProvider, shown);
        QFETCH(bool, issueKept);
        start();
        model().connectProvider(AppModel::Provider::OpenAI, openAIKey);
        providers().connectionTests.last().fail(
            ProviderAPIError::decode(AIProvider::openAI, 401, R"({"error":{"message":"bad key"}})", {}));
        settle();
        QVERIFY(model().providerArea().connectionIssue());
        model().connectProvider(AppModel::Provider::Gemini, QStringLiteral("short"));
        QVERIFY(!model().connectionError().isNull());
        QVERIFY(!model().providerArea().connectionIssue()); // a refused key clears the card
        model().connectProvider(AppModel::Provider::OpenAI, openAIKey);
        providers().connectionTests.last().fail(
            ProviderAPIError::decode(AIProvider::openAI, 401, R"({"error":{"message":"bad key"}})", {}));
        settle();

        model().showConnection(viewOf(shown));
        QCOMPARE(model().presentationArea().connectionProvider(), shown);
        QVERIFY(model().connectionError().isNull());
        QCOMPARE(bool(model().providerArea().connectionIssue()), issueKept);
    }
};

QTEST_MAIN(TestProviders)
#include "tst_providers.moc"
