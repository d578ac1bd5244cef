// Listing the models of Ollama, the llama.cpp server and LM Studio.
#include "ai/LocalModelService.h"
#include "ai/ProviderAPIError.h"

#include "Compression.h"
#include "LoopbackServer.h"
#include "RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orvu;
using namespace orvu::test;

namespace {

using Options = QList<LocalModelOption>;

LocalModelOption local(const QString &name)
{
    return LocalModelOption{name, false};
}

LocalModelOption remote(const QString &name)
{
    return LocalModelOption{name, true};
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A runtime that answers each path with its own reply; other paths get 404.
LoopbackServer::Handler routes(QMap<QByteArray, ServerReply> replies)
{
    return [replies](const RecordedRequest &request) {
        return replies.value(request.path, ServerReply::json(404, R"({"error":"not found"})"));
    };
}

QList<QByteArray> paths(const LoopbackServer &server)
{
    QList<QByteArray> result;
    for (const RecordedRequest &request : server.requests())
        result.append(request.path);
    return result;
}

} // namespace

Q_DECLARE_METATYPE(orvu::AIProvider)
Q_DECLARE_METATYPE(orvu::ProviderAPIErrorKind)
Q_DECLARE_METATYPE(orvu::LocalModelOption)
Q_DECLARE_METATYPE(orvu::test::ServerReply)

class LocalDiscoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The generic lists: Ollama's tags and the OpenAI-compatible model list.
    void genericList_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Options>("expected");

        QTest::newRow("ollama: model wins over name")
            << AIProvider::ollama << QByteArray(R"({"models":[{"name":"n1","model":"m1"},{"id":"i2","model":"m2","name":"n2"}]})")
            << Options{local("i2"), local("m1")};
        QTest::newRow("ollama: non-string id falls back")
            << AIProvider::ollama << QByteArray(R"({"models":[{"id":7,"model":null,"name":"n"}]})")
            << Options{local("n")};
        QTest::newRow("ollama: remote host")
            << AIProvider::ollama
            << QByteArray(R"({"models":[{"name":"a","remote_host":""},{"name":"b","remote_host":"gpu-box.lan:11434"},{"name":"c","remote_host":5}]})")
            << Options{local("a"), remote("b"), local("c")};
        QTest::newRow("ollama: duplicates keep the first")
            << AIProvider::ollama << QByteArray(R"({"models":[{"name":"x","remote_host":"h"},{"name":"x"}]})")
            << Options{remote("x")};
        QTest::newRow("ollama: entries without a name or with an empty one")
            << AIProvider::ollama << QByteArray(R"({"models":[{"size":1},{"name":""},{"name":"ok"}]})")
            << Options{local("ok")};
        QTest::newRow("ollama: reads models, never data")
            << AIProvider::ollama << QByteArray(R"({"data":[{"id":"d"}],"models":[{"name":"m"}]})")
            << Options{local("m")};
        QTest::newRow("case-insensitive order, case variants kept in reply order")
            << AIProvider::ollama
            << QByteArray(R"({"models":[{"name":"beta"},{"name":"Qwen"},{"name":"alpha"},{"name":"qwen"},{"name":"Alpha2"}]})")
            << Options{local("alpha"), local("Alpha2"), local("beta"), local("Qwen"), local("qwen")};
        QTest::newRow("compatible: data wins even when empty")
            << AIProvider::llamaCpp << QByteArray(R"({"data":[],"models":[{"id":"m"}]})") << Options{};
        QTest::newRow("compatible: models when data is missing")
            << AIProvider::llamaCpp << QByteArray(R"({"models":[{"model":"gguf-a"}]})") << Options{local("gguf-a")};
        QTest::newRow("compatible: models when data holds a non-object")
            << AIProvider::llamaCpp << QByteArray(R"({"data":[{"id":"x"},"y"],"models":[{"id":"m"}]})")
            << Options{local("m")};
        QTest::newRow("compatible: list is not an array")
            << AIProvider::llamaCpp << QByteArray(R"({"data":{"id":"x"}})") << Options{};
        QTest::newRow("object root without a list") << AIProvider::llamaCpp << QByteArray(R"({"object":"list"})")
                                                    << Options{};
    }

    void genericList()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QByteArray, body);
        QFETCH(Options, expected);
        LoopbackServer server;
        server.setReply(ServerReply::json(200, body));
        const Options options = runTask(LocalModelService().availableModels(provider, server.baseAddress(), {}));
        QCOMPARE(options, expected);
        QCOMPARE(paths(server),
                 QList<QByteArray>{provider == AIProvider::ollama ? QByteArray("/api/tags") : QByteArray("/v1/models")});
    }

    void unreadableGenericList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("array root") << QByteArray(R"([{"id":"a"}])") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("<html>models</html>") << QByteArray();
        QTest::newRow("empty body") << QByteArray() << QByteArray();
        // Refused as soon as it unpacks past the reply limit, long before the deadline.
        QTest::newRow("compression bomb") << gzipOfZeros(512) << QByteArray("gzip");
    }

    void unreadableGenericList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, encoding);
        LoopbackServer server;
        ServerReply reply = ServerReply::json(200, body);
        if (!encoding.isEmpty())
            reply.addHeader("Content-Encoding", encoding);
        server.setReply(reply);
        const auto error = failureOf<LocalModelError>(
            LocalModelService().availableModels(AIProvider::llamaCpp, server.baseAddress(), {}));
        QVERIFY(error);
        QCOMPARE(error->kind(), LocalModelError::Kind::invalidResponse);
    }

    void listIsBounded()
    {
        QJsonArray entries;
        for (int i = 0; i < 600; ++i)
            entries.append(QJsonObject{{"name", QStringLiteral("model-%1").arg(i, 3, 10, QLatin1Char('0'))}});
        // A name longer than the limit is cut; two names equal after the cut are one.
        entries[10] = QJsonObject{{"name", QString(300, QLatin1Char('z'))}};
        entries[11] = QJsonObject{{"name", QString(256, QLatin1Char('z')) + QStringLiteral("different tail")}};
        LoopbackServer server;
        server.setReply(ServerReply::json(200, compactJson({{"models", entries}})));

        const Options options = runTask(LocalModelService().availableModels(AIProvider::ollama, server.baseAddress(), {}));
        QCOMPARE(options.size(), 499);
        QCOMPARE(options.first().name, QStringLiteral("model-000"));
        QCOMPARE(options.last().name, QString(256, QLatin1Char('z')));
        QVERIFY(std::none_of(options.begin(), options.end(),
                             [](const LocalModelOption &o) { return o.name == QLatin1String("model-500"); }));
        QVERIFY(std::any_of(options.begin(), options.end(),
                            [](const LocalModelOption &o) { return o.name == QLatin1String("model-499"); }));
    }

    // LM Studio: its own list first, the OpenAI-compatible list as the fallback.
    void lmStudio_data()
    {
        QTest::addColumn<ServerReply>("native");
        QTest::addColumn<Options>("expected");
        QTest::addColumn<QList<QByteArray>>("requested");

        const QList<QByteArray> both{"/api/v1/models", "/v1/models"};
        const QList<QByteArray> nativeOnly{"/api/v1/models"};

        QTest::newRow("native: loaded instance id, else key; only llm entries")
            << ServerReply::json(200, R"({"models":[{"type":"llm","key":"qwen-7b","loaded_instances":[{"id":"qwen-7b:2"}]},)"
                                      R"({"type":"embedding","key":"nomic"},)"
                                      R"({"type":"llm","key":"Gemma","loaded_instances":[]},)"
                                      R"({"key":"untyped"},)"
                                      R"({"type":"LLM","key":"wrong-case"},)"
                                      R"({"type":"llm","key":"shadowed","loaded_instances":[{"id":""}]},)"
                                      R"({"type":"llm","key":"not-object","loaded_instances":["x"]},)"
                                      R"({"type":"llm","remote_host":"h","key":"never-remote"}]})")
            << Options{local("Gemma"), local("never-remote"), local("not-object"), local("qwen-7b:2")} << nativeOnly;
        QTest::newRow("native without llm falls back")
            << ServerReply::json(200, R"({"models":[{"type":"embedding","key":"nomic"}]})")
            << Options{local("generic-model")} << both;
        QTest::newRow("native 404 falls back") << ServerReply::json(404, "{}") << Options{local("generic-model")} << both;
        QTest::newRow("native 422 falls back") << ServerReply::json(422, "{}") << Options{local("generic-model")} << both;
        QTest::newRow("native not JSON falls back")
            << ServerReply::json(200, "not json") << Options{local("generic-model")} << both;
        QTest::newRow("native without models falls back")
            << ServerReply::json(200, R"({"data":[]})") << Options{local("generic-model")} << both;
    }

    void lmStudio()
    {
        QFETCH(ServerReply, native);
        QFETCH(Options, expected);
        QFETCH(QList<QByteArray>, requested);
        LoopbackServer server(routes({{"/api/v1/models", native},
                                      {"/v1/models", ServerReply::json(200, R"({"data":[{"id":"generic-model"}]})")}}));
        const Options options = runTask(LocalModelService().availableModels(
            AIProvider::lmStudio, server.baseAddress() + QStringLiteral("/v1"), QStringLiteral("tok")));
        QCOMPARE(options, expected);
        QCOMPARE(paths(server), requested);
        for (const RecordedRequest &request : server.requests())
            QCOMPARE(request.header("authorization"), std::optional<QByteArray>("Bearer tok"));
    }

    void lmStudioFailuresOtherThanInvalidRequestEndTheListing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<ProviderAPIErrorKind>("kind");
        QTest::newRow("401") << 401 << ProviderAPIErrorKind::unauthorized;
        QTest::newRow("500") << 500 << ProviderAPIErrorKind::serviceUnavailable;
    }

    void lmStudioFailuresOtherThanInvalidRequestEndTheListing()
    {
        QFETCH(int, status);
        QFETCH(ProviderAPIErrorKind, kind);
        LoopbackServer server(routes({{"/api/v1/models", ServerReply::json(status, "{}")},
                                      {"/v1/models", ServerReply::json(200, R"({"data":[{"id":"x"}]})")}}));
        const auto error = failureOf<ProviderAPIError>(
            LocalModelService().availableModels(AIProvider::lmStudio, server.baseAddress(), {}));
        QVERIFY(error);
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->provider(), AIProvider::lmStudio);
        QCOMPARE(paths(server), QList<QByteArray>{"/api/v1/models"});
    }

    // A generic list that fails after the native fallback reports its own failure.
    void lmStudioFallbackFailure()
    {
        LoopbackServer server(routes({{"/api/v1/models", ServerReply::json(404, "{}")},
                                      {"/v1/models", ServerReply::json(200, "[]")}}));
        const auto error = failureOf<LocalModelError>(
            LocalModelService().availableModels(AIProvider::lmStudio, server.baseAddress(), {}));
        QVERIFY(error);
        QCOMPARE(error->kind(), LocalModelError::Kind::invalidResponse);
        QCOMPARE(server.requestCount(), 2);
    }
};

QTEST_GUILESS_MAIN(LocalDiscoveryTest)
#include "tst_localdiscovery.moc"
