/*
 * Runs GeminiAnalysisService against a local HTTP stub and checks both directions: the request as
 * the server recorded it, and what the service makes of the reply. A full analysis goes through
 * makeAnalysisRequest, perform, extractText and decodeAnalysisPayload in that order, each step
 * taking the result of the one before. Chat wording, history limits and the reading of replies are
 * checked on the builder and parser functions directly, with no server. Each test that needs a
 * server creates its own, so the first recorded request belongs to that test.
 */
#include "ai/GeminiAnalysisService.h"
#include "ai/MedicalAnalysisContract.h"
#include "ai/ProviderAPIError.h"

#include "LoopbackServer.h"
#include "ProviderStub.h"
#include "ReplyFixtures.h"
#include "RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvu;
using namespace orvu::test;

namespace {

// The stub and the calls that should succeed share this value. A call with a different key is
// refused even when the stub was given a 200 reply, as connectionTestReportsTheProviderRefusal
// shows.
const QByteArray apiKey = "AIzaSyT3stKey0123456789abcdef";

// The provider is a parameter because one history may mix turns of several providers, of which the
// service sends only the Gemini ones.
ChatMessage turn(AIProvider provider, ChatRole role, const QString &text)
{
    return ChatMessage{QUuid::createUuid(), role, provider, text, QDateTime::currentDateTimeUtc()};
}

// Requests and replies use the same shape for a text part, so this builds both the stub's answers
// and the expected request bodies.
QJsonObject textPart(const QString &text)
{
    return QJsonObject{{"text", text}};
}

} // namespace

class TestGeminiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The model travels in the path; what the server receives is checked byte for byte.
    void modelSegmentOnTheWire_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << "gemini-2.5-flash" << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent");
        // An empty or blank model name falls back to gemini-2.5-pro, so the path never has an
        // empty segment there.
        QTest::newRow("empty") << "" << QByteArray("/v1beta/models/gemini-2.5-pro:generateContent");
        QTest::newRow("spaces only") << "   " << QByteArray("/v1beta/models/gemini-2.5-pro:generateContent");
        QTest::newRow("trimmed") << " \tgemini-2.5-flash\n" << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent");
        // The model name is one path segment. A slash in it becomes %2F and can't open a further
        // level, and the prefix isn't taken off.
        QTest::newRow("models/ prefix kept, slash encoded")
            << "models/gemini-2.5-pro" << QByteArray("/v1beta/models/models%2Fgemini-2.5-pro:generateContent");
        QTest::newRow("inner space") << "my model" << QByteArray("/v1beta/models/my%20model:generateContent");
        // Characters with a meaning in an address are encoded, the colon too, since a plain one
        // separates the model from the method. The percent sign becomes %25, so a typed %41
        // arrives as %2541 and isn't read as the letter A.
        QTest::newRow("path tricks encoded") << "../x?y#z:w%41" << QByteArray("/v1beta/models/..%2Fx%3Fy%23z%3Aw%2541:generateContent");
        // Encoding works on the UTF-8 bytes, so è turns into the two bytes C3 A8.
        QTest::newRow("letters beyond ASCII") << "modèle" << QByteArray("/v1beta/models/mod%C3%A8le:generateContent");
        // U+FEFF doesn't count as white space, so trimming leaves it at both ends and it is sent
        // as three encoded bytes.
        QTest::newRow("byte order mark encoded, not dropped")
            << QStringLiteral("\uFEFFgemini\uFEFF") << QByteArray("/v1beta/models/%EF%BB%BFgemini%EF%BB%BF:generateContent");
        QTest::newRow("emoji encoded") << "\U0001F52C" << QByteArray("/v1beta/models/%F0%9F%94%AC:generateContent");
        // The cut shortens the name alone; the method suffix is added afterwards and stays whole.
        QTest::newRow("250 characters cut to 200")
            << QString(250, QLatin1Char('m')) << QByteArray("/v1beta/models/") + QByteArray(200, 'm') + ":generateContent";
    }

    void modelSegmentOnTheWire()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, target);
        LoopbackServer server(providerHandler(AIProvider::gemini, apiKey, ServerReply::json(200, geminiBody({textPart("OK")}))));
        const GeminiAnalysisService service(server.url());
        runTask(service.testConnection(QString::fromUtf8(apiKey), model));
        // The raw target is compared because a parsed and decoded address would look the same with
        // and without the right encoding.
        QCOMPARE(server.requests().first().target, target);
    }

    void defaultAddress()
    {
        // Only the address is built here; nothing is sent. FullyEncoded keeps the comparison on
        // the form that would go over the wire.
        QCOMPARE(GeminiAnalysisService().generateContentURL("gemini-2.5-pro").toString(QUrl::FullyEncoded),
                 QStringLiteral("https://generativelanguage.googleapis.com/v1beta/models/gemini-2.5-pro:generateContent"));
    }

    void analysisSequence()
    {
        const QString answer = QString::fromUtf8(testing::analysisReplyBytes());
        // Split over two parts: the texts are joined by a line feed, which JSON ignores.
        const qsizetype half = answer.indexOf(QStringLiteral("\"markers\""));
        // The split falls just before a key, between two JSON tokens, where a line feed has no
        // meaning; inside a string it would make the JSON invalid. The part between the halves has
        // no text and must be skipped without adding anything to the joined answer.
        LoopbackServer server(providerHandler(
            AIProvider::gemini, apiKey,
            ServerReply::json(200, geminiBody({textPart(answer.left(half)), QJsonObject{{"thought", true}},
                                               textPart(answer.mid(half))}))));
        const GeminiAnalysisService service(server.url());
        // Because 7 and 256 share no factor, the loop runs through each byte value, twice in 512
        // steps: i = 37 gives 259, stored as 3. Zero bytes and sequences that aren't UTF-8 are
        // thus included, and would be damaged if the file were handled as text.
        QByteArray pdf("%PDF-1.5\n");
        for (int i = 0; i < 512; ++i)
            pdf.append(char(i * 7));

        const QByteArray body = service.makeAnalysisRequest(pdf);
        // The model is given to perform and not to makeAnalysisRequest, since it belongs to the
        // address and not to the body.
        const QByteArray reply = runTask(service.perform(body, QString::fromUtf8(apiKey),
                                                         GeminiAnalysisService::analysisTimeout, "gemini-2.5-pro"));
        const QString text = GeminiAnalysisService::extractText(reply);
        const MedicalAnalysis analysis = GeminiAnalysisService::decodeAnalysisPayload(text.toUtf8(), "gemini-2.5-pro");
        QCOMPARE(analysis.provider, QStringLiteral("Google Gemini API"));
        QCOMPARE(analysis.markers.size(), 2);

        const RecordedRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("x-goog-api-key"), std::optional<QByteArray>(apiKey));
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        // nullopt means that the header is absent, which differs from one sent with an empty
        // value. The key travels in x-goog-api-key alone.
        QCOMPARE(request.header("Authorization"), std::nullopt);
        QVERIFY(!request.hasQuery); // the key never goes into the address

        const QJsonObject json = request.json();
        // keys() returns the names sorted, so the order says nothing about the wire. Comparing the
        // whole list also catches a top-level field that was added by mistake.
        QCOMPARE(json.keys(), QStringList({"contents", "generationConfig", "systemInstruction"}));
        QCOMPARE(json.value("systemInstruction").toObject(),
                 QJsonObject({{"parts", QJsonArray{textPart(MedicalAnalysisContract::analysisSystemPrompt())}}}));
        const QJsonArray contents = json.value("contents").toArray();
        QCOMPARE(contents.size(), 1);
        QCOMPARE(contents.at(0).toObject().value("role").toString(), QStringLiteral("user"));
        const QJsonArray parts = contents.at(0).toObject().value("parts").toArray();
        QCOMPARE(parts.size(), 2);
        const QJsonObject inlineData = parts.at(0).toObject().value("inlineData").toObject();
        // The first part holds the file and nothing else; the prompt follows as a part of its own.
        QCOMPARE(parts.at(0).toObject().keys(), QStringList{"inlineData"});
        QCOMPARE(inlineData.value("mimeType").toString(), QStringLiteral("application/pdf"));
        // With this option a stray character makes the decoder return an empty array. By default
        // it would be skipped, and a damaged encoding could still compare equal to the file.
        QCOMPARE(QByteArray::fromBase64(inlineData.value("data").toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors), pdf);
        QCOMPARE(parts.at(1).toObject(), textPart(MedicalAnalysisContract::analysisUserPrompt()));
        // The schema and the JSON type are sent with the analysis only. A chat request sets
        // nothing but its token limit, as chatTurn checks.
        QCOMPARE(json.value("generationConfig").toObject(),
                 QJsonObject({{"maxOutputTokens", 14000},
                              {"responseMimeType", "application/json"},
                              {"responseJsonSchema", MedicalAnalysisContract::analysisSchema()}}));
        QVERIFY(!json.contains("model"));
    }

    void connectionTestSucceedsOnAny2xx()
    {
        ServerReply reply;
        // The status is neither 200 nor the body JSON, so the test passes only if success is
        // judged by the status class and the body isn't parsed.
        reply.status = 202;
        reply.body = "not json at all";
        LoopbackServer server(providerHandler(AIProvider::gemini, apiKey, reply));
        const GeminiAnalysisService service(server.url());
        runTask(service.testConnection(QString::fromUtf8(apiKey), "gemini-2.5-flash"));
        // Comparing the whole body shows that the probe carries a fixed sentence and a limit of 8
        // tokens, with no system prompt and no report data.
        QCOMPARE(server.requests().first().json(),
                 QJsonObject({{"contents", QJsonArray{QJsonObject{{"parts", QJsonArray{textPart("Reply only OK. No health data is included.")}}}}},
                              {"generationConfig", QJsonObject{{"maxOutputTokens", 8}}}}));
    }

    void connectionTestReportsTheProviderRefusal()
    {
        LoopbackServer server(providerHandler(AIProvider::gemini, apiKey, ServerReply::json(200, "{}")));
        const GeminiAnalysisService service(server.url());
        // failureOf hands back the error as an optional, so has_value() must be checked before the
        // error is used below.
        const auto error = failureOf<ProviderAPIError>(service.testConnection("AIzaWrong", "gemini-2.5-pro"));
        QVERIFY(error.has_value());
        QCOMPARE(error->provider(), AIProvider::gemini);
        QCOMPARE(error->providerMessage(), QStringLiteral("API key not valid. Please pass a valid API key."));
    }

    void chatTurn()
    {
        LoopbackServer server(providerHandler(AIProvider::gemini, apiKey,
                                              ServerReply::json(200, geminiBody({textPart("LDL is a cholesterol carrier.")}))));
        const GeminiAnalysisService service(server.url());
        QList<ChatMessage> history;
        // Even numbers are user turns and odd ones assistant turns, so the text alone tells which
        // role to expect.
        for (int i = 0; i < 10; ++i)
            history.append(turn(AIProvider::gemini, i % 2 ? ChatRole::assistant : ChatRole::user, QStringLiteral("g%1").arg(i)));
        // Turns of other providers go in the middle and at the end. They must be filtered out
        // before the last eight are taken, which leaves g2 to g9. Cutting first would use up a
        // place on the Claude turn and leave only seven, g3 to g9.
        history.insert(3, turn(AIProvider::openAI, ChatRole::assistant, "from OpenAI"));
        history.append(turn(AIProvider::claude, ChatRole::user, "from Claude"));

        const QString answer = runTask(service.answer("What is LDL?", std::nullopt, history, QString::fromUtf8(apiKey), "gemini-2.5-pro"));
        QCOMPARE(answer, QStringLiteral("LDL is a cholesterol carrier."));

        const QJsonObject json = server.requests().first().json();
        QCOMPARE(json.value("systemInstruction").toObject(),
                 QJsonObject({{"parts", QJsonArray{textPart(MedicalAnalysisContract::chatSystemPrompt())}}}));
        QCOMPARE(json.value("generationConfig").toObject(), QJsonObject({{"maxOutputTokens", 1200}}));
        const QJsonArray contents = json.value("contents").toArray();
        // Eight turns of history and the new question.
        QCOMPARE(contents.size(), 9);
        for (int i = 0; i < 8; ++i) {
            // g0 and g1 fall off the front, hence the offset of 2. The assistant role is sent
            // under the name "model".
            const int n = i + 2;
            QCOMPARE(contents.at(i).toObject(),
                     QJsonObject({{"role", n % 2 ? "model" : "user"}, {"parts", QJsonArray{textPart(QStringLiteral("g%1").arg(n))}}}));
        }
        // The question comes last and as a user turn, after the history, with the wording for a
        // chat without a report.
        QCOMPARE(contents.at(8).toObject(),
                 QJsonObject({{"role", "user"},
                              {"parts", QJsonArray{textPart("General health-literacy question (no verified report attached):\nWhat is LDL?")}}}));
    }

    void chatQuestionWording_data()
    {
        QTest::addColumn<std::optional<QString>>("context");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        const QString general = QStringLiteral("General health-literacy question (no verified report attached):\n");
        QTest::newRow("absent") << std::optional<QString>() << "Q" << general + "Q";
        // A context that is present but empty is worded like an absent one, so no empty report
        // block is sent.
        QTest::newRow("empty") << std::optional<QString>(QString()) << "Q" << general + "Q";
        // The spaces around context and question are kept: neither is trimmed on this path.
        QTest::newRow("with context") << std::optional<QString>(" ctx ") << " Q"
                                      << "<verified_report_context>\n ctx \n</verified_report_context>\n\nUser question:\n Q";
        // The two are cut separately, the context from 30000 to 24000 characters and the question
        // from 9000 to 8000. The surrounding tags and headings don't count towards either limit.
        QTest::newRow("long both") << std::optional<QString>(QString(30000, QLatin1Char('c'))) << QString(9000, QLatin1Char('q'))
                                   << "<verified_report_context>\n" + QString(24000, QLatin1Char('c'))
                                          + "\n</verified_report_context>\n\nUser question:\n" + QString(8000, QLatin1Char('q'));
    }

    void chatQuestionWording()
    {
        QFETCH(std::optional<QString>, context);
        QFETCH(QString, question);
        QFETCH(QString, expected);
        // makeChatRequest only returns the body, so no server or key is needed. The history is
        // empty and the question is the last entry.
        const QJsonObject body = QJsonDocument::fromJson(GeminiAnalysisService().makeChatRequest(question, context, {})).object();
        QCOMPARE(body.value("contents").toArray().last().toObject().value("parts").toArray().at(0).toObject().value("text").toString(),
                 expected);
    }

    void historyTurnsAreCut()
    {
        const QList<ChatMessage> history{turn(AIProvider::gemini, ChatRole::user, QString(9000, QLatin1Char('h')))};
        const QJsonObject body = QJsonDocument::fromJson(GeminiAnalysisService().makeChatRequest("q", std::nullopt, history)).object();
        // The history turn is the first entry because the question is added after it. It is cut to
        // 8000 characters, the same limit as for a question.
        QCOMPARE(body.value("contents").toArray().first().toObject().value("parts").toArray().at(0).toObject().value("text").toString().size(),
                 8000);
    }

    void readingTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text"); // empty: the reply is unusable
        QTest::newRow("two parts") << geminiBody({textPart("A"), textPart("B")}) << "A\nB";
        // A text field holding a number is skipped, not turned into "5", and the remaining part is
        // returned without a leading line feed.
        QTest::newRow("non-text parts skipped") << geminiBody({QJsonObject{{"text", 5}}, textPart("B"), QJsonObject{{"inlineData", QJsonObject()}}})
                                                << "B";
        QTest::newRow("second candidate never read")
            << QByteArray(R"({"candidates":[{"content":{"parts":[{"text":"first"}]}},{"content":{"parts":[{"text":"second"}]}}]})")
            << "first";
        // The finish reason doesn't cause a refusal here. The text is returned although its JSON
        // breaks off; whether the structure is complete is for decodeAnalysisPayload to judge.
        QTest::newRow("cut off answer returned as far as it goes")
            << QJsonDocument(QJsonObject{{"candidates", QJsonArray{QJsonObject{
                   {"content", QJsonObject{{"parts", QJsonArray{textPart("{\"report\":")}}}},
                   {"finishReason", "MAX_TOKENS"}}}}}).toJson()
            << "{\"report\":";
        QTest::newRow("only inline data") << geminiBody({QJsonObject{{"inlineData", QJsonObject{{"mimeType", "image/png"}}}}}) << "";
        QTest::newRow("empty candidates (blocked prompt)")
            << QByteArray(R"({"candidates":[],"promptFeedback":{"blockReason":"SAFETY"}})") << "";
        QTest::newRow("no candidates") << QByteArray(R"({"promptFeedback":{"blockReason":"OTHER"}})") << "";
        QTest::newRow("candidate not object") << QByteArray(R"({"candidates":["x"]})") << "";
        // Only the first candidate is read, yet an entry of the wrong type further on makes the
        // whole reply unusable, even though "a" could have been returned.
        QTest::newRow("a later candidate not object")
            << QByteArray(R"({"candidates":[{"content":{"parts":[{"text":"a"}]}},7]})") << "";
        QTest::newRow("no content") << QByteArray(R"({"candidates":[{"finishReason":"SAFETY"}]})") << "";
        QTest::newRow("parts not objects") << QByteArray(R"({"candidates":[{"content":{"parts":["a"]}}]})") << "";
        // An empty text counts as no answer, so the caller gets an error and not an empty string.
        QTest::newRow("only empty text") << geminiBody({textPart("")}) << "";
        QTest::newRow("not JSON") << QByteArray("<!DOCTYPE html>") << "";
        QTest::newRow("array root") << QByteArray("[]") << "";
    }

    void readingTheAnswer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        // One body serves both kinds of row: a usable reply must return its text, and an unusable
        // one must throw.
        try {
            QCOMPARE(GeminiAnalysisService::extractText(reply), text);
            // Reached when nothing was thrown. Without it, a row that expects a refusal would pass
            // if extractText simply returned an empty string.
            QVERIFY(!text.isEmpty());
        } catch (const GeminiServiceError &error) {
            // The opposite case: an error on a row with expected text is a failure, whatever its
            // kind.
            QVERIFY2(text.isEmpty(), "a usable reply was refused");
            QCOMPARE(error, GeminiServiceError(GeminiServiceError::Kind::invalidResponse));
            QCOMPARE(error.message(), QStringLiteral("Gemini returned an unreadable response."));
        }
    }

    void malformedAnalysis()
    {
        try {
            GeminiAnalysisService::decodeAnalysisPayload("Sure! Here is the JSON: {}", "gemini-2.5-pro");
            // Without this line the test would pass when no exception is thrown at all.
            QFAIL("accepted");
        } catch (const GeminiServiceError &error) {
            // This kind differs from the invalidResponse of extractText: here the text was
            // delivered, but it can't be read as a report.
            QCOMPARE(error.kind(), GeminiServiceError::Kind::malformedAnalysis);
            QCOMPARE(error.message(), QStringLiteral("Gemini did not return a complete medical-report structure."));
        }
    }
};

// The requests need an event loop but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestGeminiService)
#include "tst_geminiservice.moc"
