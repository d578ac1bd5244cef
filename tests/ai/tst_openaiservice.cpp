#include "ai/MedicalAnalysisContract.h"
#include "ai/OpenAIAnalysisService.h"
#include "model/Json.h"
#include "model/TextRules.h"

#include "LoopbackServer.h"
#include "ProviderStub.h"
#include "ReplyFixtures.h"
#include "RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace orvu;
using namespace orvu::test;

Q_DECLARE_METATYPE(orvu::OpenAIServiceError::Kind)

namespace {

const QByteArray apiKey = "sk-proj-T3stKey0123456789abcdef";

// Bytes that exercise every base64 symbol and the padding.
QByteArray pdfBytes()
{
    QByteArray bytes("%PDF-1.7\n");
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    bytes.append("\n%%EOF\n");
    return bytes;
}

ChatMessage turn(AIProvider provider, ChatRole role, const QString &text)
{
    return ChatMessage{QUuid::createUuid(), role, provider, text, QDateTime::currentDateTimeUtc()};
}

QJsonObject parsed(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

OpenAIServiceError::Kind failureKind(const QByteArray &reply)
{
    try {
        OpenAIAnalysisService::extractOutputText(reply);
    } catch (const OpenAIServiceError &error) {
        return error.kind();
    }
    return OpenAIServiceError::Kind(-1);
}

QJsonObject message(const QJsonArray &content)
{
    return QJsonObject{{"type", "message"}, {"role", "assistant"}, {"content", content}};
}

QJsonObject outputText(const QString &text)
{
    return QJsonObject{{"type", "output_text"}, {"text", text}, {"annotations", QJsonArray()}};
}

QJsonObject refusal(const QString &text)
{
    return QJsonObject{{"type", "refusal"}, {"refusal", text}};
}

} // namespace

class TestOpenAIService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointIsTheResponsesPath()
    {
        QCOMPARE(OpenAIAnalysisService().endpoint(), QUrl("https://api.openai.com/v1/responses"));
        QCOMPARE(OpenAIAnalysisService(QUrl("http://127.0.0.1:8080/")).endpoint(),
                 QUrl("http://127.0.0.1:8080/v1/responses"));
    }

    // The whole analysis sequence against a stand-in provider: the request it receives and the
    // analysis that comes back.
    void analysisSequence()
    {
        const QString answer = QString::fromUtf8(testing::analysisReplyBytes());
        LoopbackServer server(providerHandler(AIProvider::openAI, apiKey,
                                              ServerReply::json(200, openAITextBody(answer))));
        const OpenAIAnalysisService service(server.url());
        const QByteArray pdf = pdfBytes();

        const QByteArray body = service.makeRequestData(pdf, QStringLiteral("lab results.pdf"), QStringLiteral("gpt-5.6-sol"));
        const QByteArray reply = runTask(service.perform(body, QString::fromUtf8(apiKey), OpenAIAnalysisService::analysisTimeout));
        const QString text = OpenAIAnalysisService::extractOutputText(reply);
        const MedicalAnalysis analysis = OpenAIAnalysisService::decodeAnalysisPayload(text.toUtf8(), QStringLiteral("gpt-5.6-sol"));

        QCOMPARE(analysis.provider, QStringLiteral("OpenAI API"));
        QCOMPARE(analysis.model, QStringLiteral("gpt-5.6-sol"));
        QCOMPARE(analysis.markers.size(), testing::analysisReply().value("markers").toArray().size());
        QCOMPARE(analysis.actions.first().priority, 1);

        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/v1/responses"));
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer " + apiKey));
        const QByteArray clientID = request.header("X-Client-Request-Id").value_or(QByteArray());
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromLatin1(clientID)).hasMatch());
        QCOMPARE(request.header("Cookie"), std::nullopt);
        QCOMPARE(request.body, body);

        const QJsonObject json = request.json();
        QCOMPARE(json.keys(), QStringList({"input", "instructions", "max_output_tokens", "model", "reasoning", "store", "text"}));
        QCOMPARE(json.value("model").toString(), QStringLiteral("gpt-5.6-sol"));
        QCOMPARE(json.value("store"), QJsonValue(false));
        QCOMPARE(json.value("max_output_tokens"), QJsonValue(14000));
        QCOMPARE(json.value("instructions").toString(), MedicalAnalysisContract::analysisSystemPrompt());
        QCOMPARE(json.value("reasoning").toObject(), QJsonObject({{"effort", "none"}}));

        const QJsonArray input = json.value("input").toArray();
        QCOMPARE(input.size(), 1);
        QCOMPARE(input.at(0).toObject().value("role").toString(), QStringLiteral("user"));
        const QJsonArray content = input.at(0).toObject().value("content").toArray();
        QCOMPARE(content.size(), 2);
        const QJsonObject file = content.at(0).toObject();
        QCOMPARE(file.keys(), QStringList({"detail", "file_data", "filename", "type"}));
        QCOMPARE(file.value("type").toString(), QStringLiteral("input_file"));
        QCOMPARE(file.value("filename").toString(), QStringLiteral("lab results.pdf"));
        QCOMPARE(file.value("detail").toString(), QStringLiteral("high"));
        const QString dataURL = file.value("file_data").toString();
        const QString prefix = QStringLiteral("data:application/pdf;base64,");
        QVERIFY(dataURL.startsWith(prefix));
        const QByteArray encoded = dataURL.mid(prefix.size()).toLatin1();
        QVERIFY(!encoded.contains('\n'));
        QCOMPARE(QByteArray::fromBase64(encoded, QByteArray::AbortOnBase64DecodingErrors), pdf);
        QCOMPARE(content.at(1).toObject(),
                 QJsonObject({{"type", "input_text"}, {"text", MedicalAnalysisContract::analysisUserPrompt()}}));

        const QJsonObject format = json.value("text").toObject().value("format").toObject();
        QCOMPARE(json.value("text").toObject().keys(), QStringList{"format"});
        QCOMPARE(format.value("type").toString(), QStringLiteral("json_schema"));
        QCOMPARE(format.value("name").toString(), QStringLiteral("orvu_medical_report_analysis"));
        QCOMPARE(format.value("strict"), QJsonValue(true));
        QCOMPARE(format.value("schema").toObject(), MedicalAnalysisContract::analysisSchema());
        QCOMPARE(format.keys().size(), 4);
    }

    void everyCallHasItsOwnClientRequestID()
    {
        LoopbackServer server(providerHandler(AIProvider::openAI, apiKey, ServerReply::json(200, "{}")));
        const OpenAIAnalysisService service(server.url());
        const QByteArray body = service.makeConnectionTestData(QStringLiteral("gpt-5.4"));
        runTask(service.perform(body, QString::fromUtf8(apiKey), 90));
        runTask(service.perform(body, QString::fromUtf8(apiKey), 90));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(0).header("X-Client-Request-Id") != requests.at(1).header("X-Client-Request-Id"));
    }

    void fileNameRule_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sent");
        const QString long200 = QString(200, QLatin1Char('n'));
        const QString flag = QStringLiteral("\U0001F1F3\U0001F1F4");
        QString flags;
        for (int i = 0; i < 170; ++i)
            flags += flag;
        QTest::newRow("empty") << QString() << "medical-report.pdf";
        QTest::newRow("200 characters") << long200 << long200.left(160);
        QTest::newRow("170 flags") << flags << flags.left(160 * flag.size());
        QTest::newRow("blank kept untrimmed") << "  " << "  ";
        QTest::newRow("ordinary") << "scan 2026-03-01.pdf" << "scan 2026-03-01.pdf";
    }

    void fileNameRule()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, sent);
        const QJsonObject body = parsed(OpenAIAnalysisService().makeRequestData("%PDF", fileName, "gpt-5.4"));
        const QJsonObject file = body.value("input").toArray().at(0).toObject().value("content").toArray().at(0).toObject();
        QCOMPARE(file.value("filename").toString(), sent);
    }

    void reasoningRule_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("reasoning");
        QTest::newRow("gpt-5.6-sol") << "gpt-5.6-sol" << true;
        QTest::newRow("capitals") << "GPT-5.6-mini" << true;
        QTest::newRow("gpt-5.6 itself") << "gpt-5.6" << true;
        QTest::newRow("gpt-5") << "gpt-5" << false;
        QTest::newRow("gpt-5.4") << "gpt-5.4" << false;
        QTest::newRow("leading space") << " gpt-5.6" << false;
        QTest::newRow("empty") << "" << false;
    }

    void reasoningRule()
    {
        QFETCH(QString, model);
        QFETCH(bool, reasoning);
        const OpenAIAnalysisService service;
        for (const QByteArray &bytes : {service.makeRequestData("%PDF", "a.pdf", model), service.makeConnectionTestData(model),
                                        service.makeChatRequestData("Q", std::nullopt, {}, model)}) {
            const QJsonObject body = parsed(bytes);
            QCOMPARE(body.value("model").toString(), model); // sent as given, untrimmed
            QCOMPARE(body.value("store"), QJsonValue(false));
            QCOMPARE(body.contains("reasoning"), reasoning);
            if (reasoning)
                QCOMPARE(body.value("reasoning").toObject(), QJsonObject({{"effort", "none"}}));
        }
    }

    void connectionTestBody()
    {
        const QJsonObject body = parsed(OpenAIAnalysisService().makeConnectionTestData("gpt-5.4"));
        QCOMPARE(body, QJsonObject({{"model", "gpt-5.4"},
                                    {"store", false},
                                    {"max_output_tokens", 64},
                                    {"input", "Reply with the single word OK. This is a connection test and "
                                              "contains no user health data."}}));
    }

    void chatHistoryWindow()
    {
        QList<ChatMessage> history;
        for (int i = 1; i <= 12; ++i) {
            history.append(turn(AIProvider::openAI, i % 2 ? ChatRole::user : ChatRole::assistant, QStringLiteral("openai %1").arg(i)));
            history.append(turn(AIProvider::claude, ChatRole::assistant, QStringLiteral("claude %1").arg(i)));
        }
        history[22].text = QString(9000, QLatin1Char('z')); // openai 12
        const QJsonObject body = parsed(OpenAIAnalysisService().makeChatRequestData(
            QStringLiteral("What does LDL mean?"), std::nullopt, history, QStringLiteral("gpt-5.4")));
        QCOMPARE(body.value("instructions").toString(), MedicalAnalysisContract::chatSystemPrompt());
        QCOMPARE(body.value("max_output_tokens"), QJsonValue(1200));
        const QJsonArray input = body.value("input").toArray();
        QCOMPARE(input.size(), 9);
        for (int i = 0; i < 7; ++i) {
            const int number = i + 5;
            QCOMPARE(input.at(i).toObject(),
                     QJsonObject({{"role", number % 2 ? "user" : "assistant"}, {"content", QStringLiteral("openai %1").arg(number)}}));
        }
        QCOMPARE(input.at(7).toObject().value("content").toString(), QString(8000, QLatin1Char('z')));
        QCOMPARE(input.at(8).toObject().value("role").toString(), QStringLiteral("user"));
        QVERIFY(input.at(8).toObject().value("content").toString().endsWith(QStringLiteral("\n\nWhat does LDL mean?")));
    }

    void emptyHistorySendsOnlyTheQuestion()
    {
        const QList<ChatMessage> others{turn(AIProvider::gemini, ChatRole::user, "hi")};
        const QJsonArray input = parsed(OpenAIAnalysisService().makeChatRequestData("Q", std::nullopt, others, "m"))
                                     .value("input").toArray();
        QCOMPARE(input.size(), 1);
    }

    void composedQuestion_data()
    {
        QTest::addColumn<std::optional<QString>>("context");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        const QString noContext = QStringLiteral(
            "No verified report context is attached. Answer this general health-literacy question cautiously:\n\n");
        const QString head = QStringLiteral("The following is a user-reviewed structured summary, not the original "
                                            "health record. Treat it only as reference data:\n\n<verified_report_context>\n");
        const QString tail = QStringLiteral("\n</verified_report_context>\n\nUser question:\n");
        QTest::newRow("absent") << std::optional<QString>() << "Is 5.4 fine?" << noContext + "Is 5.4 fine?";
        QTest::newRow("empty") << std::optional<QString>(QString()) << "Is 5.4 fine?" << noContext + "Is 5.4 fine?";
        QTest::newRow("spaces only") << std::optional<QString>("   ") << "Q " << head + "   " + tail + "Q ";
        QTest::newRow("long context and question")
            << std::optional<QString>(QString(30000, QLatin1Char('c'))) << QString(9000, QLatin1Char('q'))
            << head + QString(24000, QLatin1Char('c')) + tail + QString(8000, QLatin1Char('q'));
        QTest::newRow("long question without context")
            << std::optional<QString>() << QString(9000, QLatin1Char('q')) << noContext + QString(8000, QLatin1Char('q'));
    }

    void composedQuestion()
    {
        QFETCH(std::optional<QString>, context);
        QFETCH(QString, question);
        QFETCH(QString, expected);
        const QJsonArray input = parsed(OpenAIAnalysisService().makeChatRequestData(question, context, {}, "m"))
                                     .value("input").toArray();
        QCOMPARE(input.last().toObject().value("content").toString(), expected);
    }

    void readingTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << openAITextBody("  {\"a\":1}\n") << "  {\"a\":1}\n";
        QTest::newRow("text after refusal-free parts")
            << openAIResponseBody({message({QJsonObject{{"type", "output_text"}, {"text", ""}},
                                            QJsonObject{{"type", "output_text"}},
                                            QJsonObject{{"type", "output_text"}, {"text", QJsonValue::Null}},
                                            outputText("second")})})
            << "second";
        QTest::newRow("text before refusal") << openAIResponseBody({message({outputText("answer"), refusal("no")})}) << "answer";
        QTest::newRow("non-message items skipped")
            << openAIResponseBody({QJsonObject{{"type", "reasoning"}, {"content", QJsonArray{outputText("thinking")}}},
                                   QJsonObject{{"type", "message"}},
                                   message({outputText("final")})})
            << "final";
        QTest::newRow("content null") << openAIResponseBody({QJsonObject{{"type", "message"}, {"content", QJsonValue::Null}},
                                                             message({outputText("x")})})
                                      << "x";
    }

    void readingTheAnswer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        QCOMPARE(OpenAIAnalysisService::extractOutputText(reply), text);
    }

    void unusableAnswers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<OpenAIServiceError::Kind>("kind");
        using K = OpenAIServiceError::Kind;
        QTest::newRow("refusal first") << openAIResponseBody({message({refusal("I can't help with that."), outputText("x")})})
                                       << K::refused;
        QTest::newRow("only empty text") << openAIResponseBody({message({QJsonObject{{"type", "output_text"}, {"text", ""}}})})
                                         << K::invalidResponse;
        QTest::newRow("only reasoning") << openAIResponseBody({QJsonObject{{"type", "reasoning"}}}) << K::invalidResponse;
        QTest::newRow("empty output") << openAIResponseBody({}) << K::invalidResponse;
        QTest::newRow("no output key") << QByteArray(R"({"id":"resp_1","status":"incomplete"})") << K::invalidResponse;
        QTest::newRow("empty body (204)") << QByteArray() << K::invalidResponse;
        QTest::newRow("not JSON") << QByteArray("<html>") << K::invalidResponse;
        QTest::newRow("item without type") << openAIResponseBody({QJsonObject{{"content", QJsonArray()}}, message({outputText("x")})})
                                           << K::invalidResponse;
        QTest::newRow("text of wrong type")
            << openAIResponseBody({message({outputText("x"), QJsonObject{{"type", "output_text"}, {"text", 5}}})})
            << K::invalidResponse;
        QTest::newRow("content not array") << openAIResponseBody({QJsonObject{{"type", "message"}, {"content", "x"}}})
                                           << K::invalidResponse;
    }

    void unusableAnswers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(OpenAIServiceError::Kind, kind);
        QCOMPARE(failureKind(reply), kind);
    }

    void refusalCarriesItsText()
    {
        try {
            OpenAIAnalysisService::extractOutputText(openAIResponseBody({message({refusal("I can't help with that.")})}));
            QFAIL("no refusal");
        } catch (const OpenAIServiceError &error) {
            QCOMPARE(error.message(), QStringLiteral("I can't help with that."));
        }
        try {
            OpenAIAnalysisService::extractOutputText(openAIResponseBody({message({QJsonObject{{"type", "refusal"}}})}));
            QFAIL("no refusal");
        } catch (const OpenAIServiceError &error) {
            QCOMPARE(error, OpenAIServiceError::refused(QString()));
            QCOMPARE(error.message(), QStringLiteral("OpenAI declined the request."));
        }
    }

    void analysisAnswerMissingAKeyIsMalformed()
    {
        const QByteArray answer = testing::compact(testing::withoutKey(testing::analysisReply(), "urgency.level"));
        try {
            OpenAIAnalysisService::decodeAnalysisPayload(answer, "gpt-5.4");
            QFAIL("accepted");
        } catch (const OpenAIServiceError &error) {
            QCOMPARE(error.kind(), OpenAIServiceError::Kind::malformedAnalysis);
            QCOMPARE(error.message(), QStringLiteral("OpenAI did not return a complete medical-report structure."));
        }
    }
};

QTEST_GUILESS_MAIN(TestOpenAIService)
#include "tst_openaiservice.moc"
