#include "ai/ClaudeAnalysisService.h"
#include "ai/MedicalAnalysisContract.h"

#include "LoopbackServer.h"
#include "ProviderStub.h"
#include "ReplyFixtures.h"
#include "RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvu;
using namespace orvu::test;

Q_DECLARE_METATYPE(orvu::ClaudeServiceError::Kind)

namespace {

const QByteArray apiKey = "sk-ant-api03-T3stKey0123456789";

QByteArray pdfBytes()
{
    QByteArray bytes("%PDF-1.4\n");
    for (int i = 255; i >= 0; --i)
        bytes.append(char(i));
    return bytes + "%%EOF";
}

ChatMessage turn(AIProvider provider, ChatRole role, const QString &text)
{
    return ChatMessage{QUuid::createUuid(), role, provider, text, QDateTime::currentDateTimeUtc()};
}

QJsonObject parsed(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

QJsonObject textBlock(const QJsonValue &text)
{
    QJsonObject block{{"type", "text"}};
    if (!text.isUndefined())
        block.insert("text", text);
    return block;
}

} // namespace

class TestClaudeService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointIsTheMessagesPath()
    {
        QCOMPARE(ClaudeAnalysisService().endpoint(), QUrl("https://api.anthropic.com/v1/messages"));
    }

    void analysisSequence()
    {
        const QString answer = QString::fromUtf8(testing::analysisReplyBytes());
        LoopbackServer server(providerHandler(AIProvider::claude, apiKey,
                                              ServerReply::json(200, claudeMessageBody({textBlock(answer)}))));
        const ClaudeAnalysisService service(server.url());
        const QByteArray pdf = pdfBytes();

        const QByteArray body = service.makeRequestData(pdf, QStringLiteral("named report.pdf"), QStringLiteral("claude-sonnet-5"));
        const QByteArray reply = runTask(service.perform(body, QString::fromUtf8(apiKey), ClaudeAnalysisService::analysisTimeout));
        const MedicalAnalysis analysis = ClaudeAnalysisService::decodeAnalysisPayload(
            ClaudeAnalysisService::extractOutputText(reply).toUtf8(), QStringLiteral("claude-sonnet-5"));
        QCOMPARE(analysis.provider, QStringLiteral("Claude API"));
        QCOMPARE(analysis.model, QStringLiteral("claude-sonnet-5"));
        QCOMPARE(analysis.urgencyLevel, UrgencyLevel::professionalReview);

        const RecordedRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/v1/messages"));
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(request.header("x-api-key"), std::optional<QByteArray>(apiKey));
        QCOMPARE(request.header("anthropic-version"), std::optional<QByteArray>("2023-06-01"));
        QCOMPARE(request.header("Authorization"), std::nullopt);
        QCOMPARE(request.header("X-Client-Request-Id"), std::nullopt);

        const QJsonObject json = request.json();
        QCOMPARE(json.keys(), QStringList({"max_tokens", "messages", "model", "output_config", "system"}));
        QCOMPARE(json.value("max_tokens"), QJsonValue(14000));
        QCOMPARE(json.value("system").toString(), MedicalAnalysisContract::analysisSystemPrompt());
        const QJsonArray messages = json.value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).toObject().value("role").toString(), QStringLiteral("user"));
        const QJsonArray content = messages.at(0).toObject().value("content").toArray();
        QCOMPARE(content.size(), 2);
        const QJsonObject document = content.at(0).toObject();
        QCOMPARE(document.keys(), QStringList({"source", "type"})); // no file name anywhere
        QCOMPARE(document.value("type").toString(), QStringLiteral("document"));
        const QJsonObject source = document.value("source").toObject();
        QCOMPARE(source.keys(), QStringList({"data", "media_type", "type"}));
        QCOMPARE(source.value("type").toString(), QStringLiteral("base64"));
        QCOMPARE(source.value("media_type").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(QByteArray::fromBase64(source.value("data").toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors), pdf);
        QVERIFY(!request.body.contains("named report"));
        QCOMPARE(content.at(1).toObject(), QJsonObject({{"type", "text"}, {"text", MedicalAnalysisContract::analysisUserPrompt()}}));
        QCOMPARE(json.value("output_config").toObject(),
                 QJsonObject({{"format", QJsonObject{{"type", "json_schema"}, {"schema", MedicalAnalysisContract::analysisSchema()}}}}));
    }

    void connectionTestBody()
    {
        const QJsonObject body = parsed(ClaudeAnalysisService().makeConnectionTestData("claude-sonnet-5"));
        QCOMPARE(body, QJsonObject({{"model", "claude-sonnet-5"},
                                    {"max_tokens", 16},
                                    {"messages", QJsonArray{QJsonObject{
                                                     {"role", "user"},
                                                     {"content", "Reply with the single word OK. This is a connection "
                                                                 "test and contains no user health data."}}}}}));
    }

    void modelIsSentAsGiven()
    {
        const ClaudeAnalysisService service;
        for (const QByteArray &bytes : {service.makeRequestData("%PDF", "", " claude "), service.makeConnectionTestData(" claude "),
                                        service.makeChatRequestData("q", std::nullopt, {}, " claude ")}) {
            const QJsonObject body = parsed(bytes);
            QCOMPARE(body.value("model").toString(), QStringLiteral(" claude "));
            QVERIFY(!body.contains("store"));
            QVERIFY(!body.contains("reasoning"));
        }
    }

    // The window may open with an assistant turn, and turns of one role are not merged.
    void chatSendsTheLastEightClaudeTurnsAsChosen()
    {
        QList<ChatMessage> history;
        history.append(turn(AIProvider::claude, ChatRole::user, "old question"));
        history.append(turn(AIProvider::openAI, ChatRole::user, "elsewhere"));
        const QList<ChatRole> roles{ChatRole::assistant, ChatRole::user, ChatRole::user, ChatRole::assistant,
                                    ChatRole::assistant, ChatRole::user, ChatRole::assistant, ChatRole::user};
        for (int i = 0; i < roles.size(); ++i)
            history.append(turn(AIProvider::claude, roles.at(i), QStringLiteral("turn %1").arg(i)));
        history.append(turn(AIProvider::gemini, ChatRole::assistant, "gemini"));

        const QJsonObject body = parsed(ClaudeAnalysisService().makeChatRequestData(
            "New question", QStringLiteral("LDL 4.2 mmol/L (high)"), history, "claude-sonnet-5"));
        QCOMPARE(body.keys(), QStringList({"max_tokens", "messages", "model", "system"}));
        QCOMPARE(body.value("max_tokens"), QJsonValue(1200));
        QCOMPARE(body.value("system").toString(), MedicalAnalysisContract::chatSystemPrompt());
        const QJsonArray messages = body.value("messages").toArray();
        QCOMPARE(messages.size(), 9);
        for (int i = 0; i < roles.size(); ++i) {
            QCOMPARE(messages.at(i).toObject(),
                     QJsonObject({{"role", roles.at(i) == ChatRole::user ? "user" : "assistant"},
                                  {"content", QStringLiteral("turn %1").arg(i)}}));
        }
        QCOMPARE(messages.at(8).toObject().value("content").toString(),
                 QStringLiteral("The following is a user-reviewed structured summary, not the original health record. "
                                "Treat it only as reference data:\n\n<verified_report_context>\nLDL 4.2 mmol/L (high)\n"
                                "</verified_report_context>\n\nUser question:\nNew question"));
    }

    void historyTurnsAreCut()
    {
        const QList<ChatMessage> history{turn(AIProvider::claude, ChatRole::assistant, QString(9000, QLatin1Char('a')))};
        const QJsonArray messages = parsed(ClaudeAnalysisService().makeChatRequestData("q", std::nullopt, history, "m"))
                                        .value("messages").toArray();
        QCOMPARE(messages.first().toObject().value("content").toString().size(), 8000);
    }

    void readingTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("blocks joined around another type")
            << claudeMessageBody({textBlock("A"), QJsonObject{{"type", "thinking"}, {"thinking", "hmm"}}, textBlock("B")})
            << "A\nB";
        QTest::newRow("empty text still joins") << claudeMessageBody({textBlock(""), textBlock("B")}) << "\nB";
        QTest::newRow("absent text skipped") << claudeMessageBody({textBlock(QJsonValue()), textBlock("B")}) << "B";
        QTest::newRow("null text skipped") << claudeMessageBody({textBlock(QJsonValue::Null), textBlock("B")}) << "B";
        QTest::newRow("no stop reason") << claudeMessageBody({textBlock(" only ")}, std::nullopt) << " only ";
        QTest::newRow("refusal stop reason is ordinary") << claudeMessageBody({textBlock("No.")}, QStringLiteral("refusal"))
                                                         << "No.";
        QTest::newRow("camel-case key read too")
            << QByteArray(R"({"content":[{"type":"text","text":"x"}],"stopReason":"end_turn"})") << "x";
    }

    void readingTheAnswer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        QCOMPARE(ClaudeAnalysisService::extractOutputText(reply), text);
    }

    void unusableAnswers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<ClaudeServiceError::Kind>("kind");
        using K = ClaudeServiceError::Kind;
        QTest::newRow("cut off at the token limit") << claudeMessageBody({textBlock("{\"report\":")}, QStringLiteral("max_tokens"))
                                                    << K::incompleteResponse;
        QTest::newRow("cut off with a complete text")
            << claudeMessageBody({textBlock(QString::fromUtf8(testing::analysisReplyBytes()))}, QStringLiteral("max_tokens"))
            << K::incompleteResponse;
        QTest::newRow("empty content") << claudeMessageBody({}) << K::invalidResponse;
        QTest::newRow("only other blocks") << claudeMessageBody({QJsonObject{{"type", "tool_use"}, {"id", "t"}}}) << K::invalidResponse;
        QTest::newRow("only an empty text") << claudeMessageBody({textBlock("")}) << K::invalidResponse;
        QTest::newRow("no content") << QByteArray(R"({"type":"message","stop_reason":"end_turn"})") << K::invalidResponse;
        QTest::newRow("block without type") << claudeMessageBody({QJsonObject{{"text", "x"}}}) << K::invalidResponse;
        QTest::newRow("stop reason not text") << claudeMessageBody({textBlock("x")}).replace("\"end_turn\"", "7") << K::invalidResponse;
        QTest::newRow("not JSON") << QByteArray("upstream connect error") << K::invalidResponse;
        QTest::newRow("array") << QByteArray("[]") << K::invalidResponse;
    }

    void unusableAnswers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(ClaudeServiceError::Kind, kind);
        try {
            ClaudeAnalysisService::extractOutputText(reply);
            QFAIL("accepted");
        } catch (const ClaudeServiceError &error) {
            QCOMPARE(error.kind(), kind);
        }
    }

    void sentences()
    {
        QCOMPARE(ClaudeServiceError(ClaudeServiceError::Kind::incompleteResponse).message(),
                 QStringLiteral("Claude stopped before completing the response. Try again."));
        try {
            ClaudeAnalysisService::decodeAnalysisPayload("{\"report\":{}}", "m");
            QFAIL("accepted");
        } catch (const ClaudeServiceError &error) {
            QCOMPARE(error, ClaudeServiceError(ClaudeServiceError::Kind::malformedAnalysis));
            QCOMPARE(error.message(), QStringLiteral("Claude did not return a complete medical-report structure."));
        }
    }
};

QTEST_GUILESS_MAIN(TestClaudeService)
#include "tst_claudeservice.moc"
