// The analysis run end to end through the real provider clients: each cloud provider and a local
// runtime stand in on loopback, the record is a real PDF sealed in the real vault, and the keys
// are in the test session's keyring.

#include "CoordinatorTest.h"
#include "LoopbackServer.h"
#include "ProviderStub.h"
#include "Records.h"
#include "ReplyFixtures.h"
#include "ai/ProviderAPIError.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "app/RealPorts.h"
#include "model/Json.h"
#include "model/RawEnum.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

Q_DECLARE_METATYPE(orvu::AIProvider)

namespace {

QByteArray keyFor(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return "sk-proj-T3stKey0123456789abcdef";
    case AIProvider::claude: return "sk-ant-api03-T3stKey0123456789";
    case AIProvider::gemini: return "AIzaSyT3stKey0123456789abcdef";
    default: return {};
    }
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/intake/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString replyText() { return QString::fromUtf8(orvu::testing::analysisReplyBytes()); }

// A successful analysis reply in the provider's own shape.
ServerReply analysisAnswer(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return ServerReply::json(200, openAITextBody(replyText()));
    case AIProvider::claude:
        return ServerReply::json(200, claudeMessageBody({QJsonObject{{"type", "text"}, {"text", replyText()}}}));
    case AIProvider::gemini:
        return ServerReply::json(200, geminiBody({QJsonObject{{"text", replyText()}}}));
    default:
        return ServerReply::json(
            200, QJsonDocument(QJsonObject{{"model", "llama3.2"},
                                           {"message", QJsonObject{{"role", "assistant"}, {"content", replyText()}}},
                                           {"done", true}})
                     .toJson(QJsonDocument::Compact));
    }
}

// Every base64 text in a JSON tree, decoded.
void collectDecoded(const QJsonValue &value, QList<QByteArray> &found)
{
    if (value.isObject()) {
        for (const QJsonValue &member : value.toObject())
            collectDecoded(member, found);
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectDecoded(item, found);
    } else if (value.isString()) {
        QString text = value.toString();
        if (const qsizetype comma = text.indexOf(QStringLiteral("base64,")); comma >= 0)
            text = text.mid(comma + 7);
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.startsWith("%PDF-"))
            found.append(decoded.decoded);
    }
}

} // namespace

class TestAnalysisProviders : public QObject, CoordinatorTest
{
    Q_OBJECT

    // A coordinator on the real provider clients pointed at `server`, with `provider` connected
    // and one sealed two-page PDF loaded.
    HealthReport start(AIProvider provider, const LoopbackServer &server)
    {
        if (provider::isLocal(provider)) {
            m_ports->settings->setValue(QStringLiteral("orvu.") + rawValue(provider) + QStringLiteral(".endpoint"),
                                        server.baseAddress());
            m_ports->settings->setValue(QStringLiteral("orvu.") + rawValue(provider) + QStringLiteral(".model"),
                                        QStringLiteral("llama3.2"));
        } else {
            m_ports->keyring->saveCredential(QString::fromLatin1(keyFor(provider)), provider);
        }
        m_ports->settings->setValue(QStringLiteral("orvu.") + rawValue(provider) + QStringLiteral(".connectionVerified"),
                                    true);
        RealPortsOptions options;
        options.openAIBaseURL = server.url();
        options.claudeBaseURL = server.url();
        options.geminiBaseURL = server.url();
        Ports ports = m_ports->ports();
        ports.providers = makeRealProviders(options);
        startModel(ports);

        HealthReport target = report(QStringLiteral("Blood panel.pdf"));
        target.encryptedPath = m_ports->vault->storeReport(fixture(QStringLiteral("text-report.pdf")), target.id);
        target.pageCount = 2;
        OrvuState state;
        state.reports = {target};
        loadLibrary(state);
        return target;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        m_model.reset();
        for (AIProvider provider : allCases<AIProvider>())
            m_ports->keyring->deleteCredential(provider);
        closePorts();
    }

    void eachProviderFamilyAnalysesARealRecord_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("label");
        QTest::newRow("openai") << AIProvider::openAI << "OpenAI API";
        QTest::newRow("claude") << AIProvider::claude << "Claude API";
        QTest::newRow("gemini") << AIProvider::gemini << "Google Gemini API";
        QTest::newRow("ollama") << AIProvider::ollama << "Ollama local";
    }

    void eachProviderFamilyAnalysesARealRecord()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, label);
        LoopbackServer server;
        server.setHandler(provider::isLocal(provider)
                              ? LoopbackServer::Handler([provider](const RecordedRequest &) { return analysisAnswer(provider); })
                              : providerHandler(provider, keyFor(provider), analysisAnswer(provider)));
        const HealthReport target = start(provider, server);

        model().confirmAnalysis(AnalysisRequest{target, provider});
        QTRY_COMPARE_WITH_TIMEOUT(model().reportList().first().status, ReportStatus::analyzed, 30000);

        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest request = server.requests().first();
        if (provider::isLocal(provider)) {
            // The page-linked text of the record, extracted on the spot.
            const QString sent = QString::fromUtf8(request.body);
            QVERIFY2(sent.contains(QStringLiteral("--- SOURCE PAGE 2 ---")), request.body.constData());
            QVERIFY(sent.contains(QStringLiteral("Page 2 of the metabolic panel")));
        } else {
            // The analysis PDF rendered from the record.
            QList<QByteArray> pdfs;
            collectDecoded(request.json(), pdfs);
            QCOMPARE(pdfs.size(), 1);
            if (provider == AIProvider::openAI)
                QVERIFY(request.body.contains("Blood panel.pdf"));
        }

        const HealthReport after = model().reportList().first();
        const std::optional<MedicalAnalysis> stored = after.analysis(provider);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->provider, label);
        const QJsonArray markers = orvu::testing::analysisReply().value("markers").toArray();
        QCOMPARE(stored->markers.size(), markers.size());
        QCOMPARE(stored->markers.last().name, markers.last()[QStringLiteral("name")].toString());
        QCOMPARE(stored->markers.last().sourcePage, 2);
        QCOMPARE(after.selectedProvider, provider);
        QCOMPARE(after.errorMessage, std::nullopt);
        // Saved (the library keeps whole seconds of the generation time).
        const HealthReport saved = m_ports->vault->loadStateWithRecovery().state.reports.first();
        QCOMPARE(saved.status, ReportStatus::analyzed);
        QCOMPARE(saved.analysis(provider)->markers, stored->markers);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::trends);
        QCOMPARE(model().toastText(), provider::displayName(provider)
                                          + QStringLiteral(" analysis is ready. Compare every value with the original record."));
    }

    void aProviderRefusalMarksTheReportAndTheProvider_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("staysConnected");
        QTest::newRow("openai rate limit") << AIProvider::openAI << 429 << true;
        QTest::newRow("claude refused key") << AIProvider::claude << 401 << false;
        QTest::newRow("local runtime error") << AIProvider::ollama << 500 << false;
    }

    void aProviderRefusalMarksTheReportAndTheProvider()
    {
        QFETCH(AIProvider, provider);
        QFETCH(int, status);
        QFETCH(bool, staysConnected);
        LoopbackServer server;
        if (provider == AIProvider::openAI)
            server.setReply(openAIError(status, QStringLiteral("Rate limit reached."), QStringLiteral("requests"),
                                        QStringLiteral("rate_limit_exceeded")));
        else if (provider == AIProvider::claude)
            server.setReply(claudeError(status, QStringLiteral("authentication_error"), QStringLiteral("invalid x-api-key")));
        else
            server.setReply(ServerReply::json(status, R"({"error":"model crashed"})"));
        const HealthReport target = start(provider, server);
        QVERIFY(model().providerArea().connectedProviderSet().contains(provider));

        model().confirmAnalysis(AnalysisRequest{target, provider});
        QTRY_COMPARE_WITH_TIMEOUT(model().reportList().first().status, ReportStatus::failed, 30000);

        QVERIFY(model().providerArea().connectionIssue().has_value());
        const QString description = model().providerArea().connectionIssue()->message();
        QCOMPARE(model().reportList().first().errorMessage, provider::displayName(provider) + QStringLiteral(": ") + description);
        QCOMPARE(model().toastText(), description);
        QCOMPARE(model().providerArea().connectedProviderSet().contains(provider), staysConnected);
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.reports.first().status, ReportStatus::failed);
    }

    // A server that repeats the credential it was sent in its error (a local runtime that names
    // the token it refuses, a key of no known shape): the secret reaches no view, no toast and
    // not the saved library.
    void anEchoedCredentialIsShownNowhere_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("credential");
        QTest::newRow("openai key") << AIProvider::openAI << QString::fromLatin1(keyFor(AIProvider::openAI));
        QTest::newRow("gemini key") << AIProvider::gemini << QString::fromLatin1(keyFor(AIProvider::gemini));
        QTest::newRow("ollama token") << AIProvider::ollama << QStringLiteral("loc4l:t0ken!x");
        QTest::newRow("llama.cpp token") << AIProvider::llamaCpp << QStringLiteral("runtime-pass phrase 7");
    }

    void anEchoedCredentialIsShownNowhere()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, credential);
        LoopbackServer server([](const RecordedRequest &request) {
            QByteArray sent = request.header("x-goog-api-key").value_or(request.header("x-api-key").value_or(QByteArray()));
            if (const auto authorization = request.header("authorization"))
                sent = authorization->mid(qstrlen("Bearer "));
            ServerReply reply = ServerReply::json(
                401, QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", "The credential " + QString::fromUtf8(sent)
                                                                                     + " is not accepted here."}}}})
                         .toJson(QJsonDocument::Compact));
            reply.addHeader("x-request-id", "req-" + sent);
            return reply;
        });
        const HealthReport target = start(provider, server);
        m_ports->keyring->saveCredential(credential, provider);

        model().confirmAnalysis(AnalysisRequest{target, provider});
        QTRY_COMPARE_WITH_TIMEOUT(model().reportList().first().status, ReportStatus::failed, 30000);
        QCOMPARE(server.requestCount(), 1);
        bool carried = false;
        const auto requests = server.requests();
        for (const auto &[name, value] : requests.first().headers)
            carried = carried || value.endsWith(credential.toUtf8());
        QVERIFY(carried);

        QVERIFY(model().providerArea().connectionIssue().has_value());
        const QVariantMap issue = model().connectionIssue().toMap();
        QCOMPARE(issue.value("providerMessage").toString(),
                 QStringLiteral("The credential [credential redacted] is not accepted here."));
        QStringList shown = {model().toastText().value_or(QString()),
                             model().reportList().first().errorMessage.value_or(QString()),
                             m_ports->vault->loadStateWithRecovery().state.reports.first().errorMessage.value_or(QString())};
        for (const QVariant &value : issue)
            shown.append(value.toString());
        for (const QString &text : shown)
            QVERIFY2(!text.contains(credential), qPrintable(text));
        QVERIFY(shown.join(QLatin1Char('\n')).contains(QStringLiteral("[credential redacted]")));
    }
};

QTEST_MAIN(TestAnalysisProviders)
#include "tst_analysisproviders.moc"
