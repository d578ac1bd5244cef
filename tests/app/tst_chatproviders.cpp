// The coach chat end to end: the coordinator with the real provider clients, talking to a
// stand-in of each provider family on loopback, with the key in the test session's keyring.

#include "LoopbackServer.h"
#include "ProviderStub.h"
#include "Records.h"
#include "TestPorts.h"

#include "app/ChatArea.h"
#include "app/ProviderArea.h"
#include "app/RealPorts.h"
#include "model/RawEnum.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

Q_DECLARE_METATYPE(orvu::AIProvider)

namespace {

const QByteArray cloudKey = "sk-test-chat-key-0123456789";

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A successful reply of `provider` carrying `text`.
ServerReply answerReply(AIProvider provider, const QString &text)
{
    switch (provider) {
    case AIProvider::openAI:
        return ServerReply::json(200, openAITextBody(text));
    case AIProvider::claude:
        return ServerReply::json(200, claudeMessageBody(QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}));
    case AIProvider::gemini:
        return ServerReply::json(200, geminiBody(QJsonArray{QJsonObject{{"text", text}}}));
    case AIProvider::ollama:
        return ServerReply::json(200, compactJson({{"model", "llama3.2"},
                                                   {"message", QJsonObject{{"role", "assistant"}, {"content", text}}},
                                                   {"done", true}}));
    default:
        return ServerReply::json(
            200, compactJson({{"object", "chat.completion"},
                              {"choices", QJsonArray{QJsonObject{{"index", 0},
                                                                 {"message", QJsonObject{{"role", "assistant"},
                                                                                         {"content", text}}},
                                                                 {"finish_reason", "stop"}}}}}));
    }
}

// The conversation a request body carries, as "role: text" lines (the system prompt left out;
// Gemini's "model" read as assistant).
QStringList turnsOf(AIProvider provider, const QJsonObject &body)
{
    QStringList turns;
    if (provider == AIProvider::gemini) {
        for (const QJsonValue &content : body.value("contents").toArray()) {
            const QString role = content["role"].toString() == "model" ? "assistant" : content["role"].toString();
            turns.append(role + ": " + content["parts"][0]["text"].toString());
        }
        return turns;
    }
    const QString key = provider == AIProvider::openAI ? "input" : "messages";
    for (const QJsonValue &message : body.value(key).toArray()) {
        if (message["role"].toString() != "system")
            turns.append(message["role"].toString() + ": " + message["content"].toString());
    }
    return turns;
}

} // namespace

class TestChatProviders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chatAgainstTheStandIn_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::newRow("OpenAI") << AIProvider::openAI;
        QTest::newRow("Claude") << AIProvider::claude;
        QTest::newRow("Gemini") << AIProvider::gemini;
        QTest::newRow("Ollama") << AIProvider::ollama;
        QTest::newRow("OpenAI-compatible runtime") << AIProvider::lmStudio;
    }

    // Two questions: the first without health data, the second with the reviewed report; the
    // second request carries the first exchange as history and the report summary as context.
    void chatAgainstTheStandIn()
    {
        QFETCH(AIProvider, provider);
        const bool local = provider::isLocal(provider);
        QStringList answers{QStringLiteral("First answer."), QStringLiteral("Second answer.")};
        const auto answer = [provider, &answers](const RecordedRequest &) {
            return answerReply(provider, answers.isEmpty() ? QStringLiteral("extra") : answers.takeFirst());
        };
        LoopbackServer server(local ? LoopbackServer::Handler(answer) : providerHandler(provider, cloudKey, answer));

        TestPorts ports;
        ports.settings->setValue("orvu." + rawValue(provider) + ".connectionVerified", true);
        if (local)
            ports.settings->setValue("orvu." + rawValue(provider) + ".endpoint", server.baseAddress());
        else
            ports.keyring->saveCredential(QString::fromLatin1(cloudKey), provider);
        Ports real = ports.ports();
        RealPortsOptions options;
        options.openAIBaseURL = options.claudeBaseURL = options.geminiBaseURL = server.url();
        real.providers = makeRealProviders(options);

        HealthReport lab = report(QStringLiteral("lab.pdf"));
        lab.setAnalysis(analysis(QStringLiteral("5.4")), provider);
        lab.verifiedProviders.insert(provider);
        OrvuState library;
        library.reports = {lab};

        AppModel model(real);
        settle();
        QVERIFY(model.providerArea().connectedProviderSet().contains(provider));
        Access::load(model, library);
        model.setSelectedChatProvider(AppModel::toView(provider));

        model.setChatContextScope(AppModel::ChatScope::None);
        model.sendChat(QStringLiteral("Is my glucose fine?"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSendingChat(), 10000);
        model.setChatContextScope(AppModel::ChatScope::CurrentReport);
        QVERIFY(model.chatContextLabel().startsWith(QStringLiteral("Reviewed")));
        model.sendChat(QStringLiteral("What about the reference range?"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSendingChat(), 10000);
        if (!local)
            ports.keyring->deleteCredential(provider);

        QVERIFY2(model.chatError().isNull(), qPrintable(model.chatError().toString()));
        QCOMPARE(model.chatArea().messages().size(), 4);
        QCOMPARE(model.chatArea().messages().at(3).text, QStringLiteral("Second answer."));
        QCOMPARE(model.chatArea().messages().at(3).provider, provider);

        const QList<RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        if (local)
            QCOMPARE(requests.at(0).header("Authorization"), std::nullopt);

        // First request: the question alone, announced as carrying no report.
        const QStringList first = turnsOf(provider, requests.at(0).json());
        QCOMPARE(first.size(), 1);
        QVERIFY(first.at(0).startsWith(QStringLiteral("user: ")));
        QVERIFY(first.at(0).endsWith(QStringLiteral("Is my glucose fine?")));
        QVERIFY(!first.at(0).contains(QStringLiteral("<verified_report_context>")));
        QVERIFY(!first.at(0).contains(QStringLiteral("Glucose: 5.4")));

        // Second request: the first exchange as it stands in the conversation, then the question
        // with the reviewed summary of this provider's analysis.
        const QStringList second = turnsOf(provider, requests.at(1).json());
        QCOMPARE(second.size(), 3);
        QCOMPARE(second.at(0), QStringLiteral("user: Is my glucose fine?"));
        QCOMPARE(second.at(1), QStringLiteral("assistant: First answer."));
        const QString last = second.at(2);
        QVERIFY2(last.contains(QStringLiteral("<verified_report_context>\nORVU CLINICIAN-READY SUMMARY\nSource: lab.pdf\n")),
                 qPrintable(last));
        QVERIFY(last.contains(QStringLiteral("\n- Glucose: 5.4 mmol/L; reference: 3.9-5.6; laboratory flag: no printed "
                                             "flag; page 1\n")));
        QVERIFY(last.contains(QStringLiteral("not a diagnosis or treatment instruction.\n</verified_report_context>\n")));
        QVERIFY(last.endsWith(QStringLiteral("What about the reference range?")));
    }

    // A refusal from the stand-in disconnects the provider and says why.
    void rejectedKeyFromTheStandIn()
    {
        LoopbackServer server(providerHandler(AIProvider::claude, "sk-ant-other-key-000000000000",
                                              answerReply(AIProvider::claude, QStringLiteral("never"))));
        TestPorts ports;
        ports.settings->setValue(QStringLiteral("orvu.claude.connectionVerified"), true);
        ports.keyring->saveCredential(QString::fromLatin1(cloudKey), AIProvider::claude);
        Ports real = ports.ports();
        RealPortsOptions options;
        options.claudeBaseURL = server.url();
        real.providers = makeRealProviders(options);

        AppModel model(real);
        settle();
        QVERIFY(model.providerArea().connectedProviderSet().contains(AIProvider::claude));
        model.setSelectedChatProvider(AppModel::Provider::Claude);
        model.sendChat(QStringLiteral("hello"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSendingChat(), 10000);
        ports.keyring->deleteCredential(AIProvider::claude);

        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(model.toastText(), QStringLiteral("Key not accepted"));
        QVERIFY(!model.providerArea().connectedProviderSet().contains(AIProvider::claude));
        QCOMPARE(ports.settings->value(QStringLiteral("orvu.claude.connectionVerified"))->toBool(), false);
        QVERIFY(model.providerArea().connectionIssue());
        QCOMPARE(model.providerArea().connectionIssue()->kind(), ProviderAPIErrorKind::unauthorized);
        QCOMPARE(model.chatArea().messages().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestChatProviders)
#include "tst_chatproviders.moc"
