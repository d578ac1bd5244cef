// The AI views in the real window (the development program under Xvfb) against provider
// stand-ins on loopback: the model settings screen and the connection sheet, the key field, the
// loopback rule, and the coach chat.

#include "AcceptanceSupport.h"
#include "LoopbackServer.h"
#include "OllamaStub.h"

#include <QTest>

using namespace orvu::test;

class AiAcceptance : public QObject
{
    Q_OBJECT

    std::unique_ptr<AcceptanceHome> m_home;

    QString dumpPath(const QString &name) const { return m_home->path(name + QStringLiteral(".txt")); }
    TextDump dump(const QString &name) const { return readTextDump(dumpPath(name)); }

    // Any request the program makes through a proxy, or to this address, reaches the probe.
    static QProcessEnvironment proxiedTo(const LoopbackServer &probe)
    {
        QProcessEnvironment environment;
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.insert(QString::fromLatin1(name), probe.baseAddress());
        environment.insert(QStringLiteral("no_proxy"), QString());
        return environment;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under xvfb-run");
        m_home = std::make_unique<AcceptanceHome>();
        QVERIFY(m_home->isValid());
        m_home->seedSampleLibrary();
    }

    // From the AI models screen: Ollama's card opens its sheet, whose test connects the runtime
    // stand-in; the card then reads as connected.
    void connectOllamaFromTheModelsScreen()
    {
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}));
        m_home->setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        const ProgramRun run = m_home->run({"--wait-workspace", "--section", "modelSettings", "--settle-ms", "300",
                                            "--dump-visible-text", dumpPath("before"), "--click",
                                            "models.ollama.connect", "--settle-ms", "600", "--dump-visible-text",
                                            dumpPath("sheet"), "--click", "connection.test", "--settle-ms", "1500",
                                            "--dump-visible-text", dumpPath("after"), "--quit-after", "0"});
        QVERIFY2(problemsOf(run).isEmpty(), qPrintable(problemsOf(run)));

        const TextDump before = dump("before");
        QVERIFY2(before.has("pageHeader.title", "Choose the mind. Keep the boundary."), qPrintable(before.all()));
        QVERIFY(before.has("models.ollama.title", "Local server not connected"));
        QVERIFY(before.has("models.openai.label", "API KEY REQUIRED"));

        const TextDump sheet = dump("sheet");
        QVERIFY2(sheet.has("sheetHeader.title", "Connect Ollama"), qPrintable(sheet.all()));
        QVERIFY(sheet.has("connection.endpoint", runtime.baseAddress()));
        QVERIFY(sheet.has("connection.model", "llama3.2"));

        const TextDump after = dump("after");
        QVERIFY2(after.hasText("Ollama is connected and tested."), qPrintable(after.all()));
        QVERIFY(after.has("models.ollama.label", "LOOPBACK READY"));
        QVERIFY(after.hasText("Manage"));
        QVERIFY(after.named("sheetHeader.title").isEmpty());

        QStringList paths;
        for (const RecordedRequest &request : runtime.requests())
            paths.append(QString::fromLatin1(request.path));
        QVERIFY2(paths.contains("/api/tags") && paths.contains("/api/chat"), qPrintable(paths.join(", ")));
    }

    // An endpoint off the loopback interface is refused before anything is sent: the listing on
    // opening and "Find loaded models" show the reason, and nothing reaches the network (a probe
    // stands as every proxy).
    void anEndpointOffTheLoopbackSendsNothing()
    {
        LoopbackServer probe;
        m_home->setSetting("orvu.ollama.endpoint", "http://192.168.1.10:1234");
        const ProgramRun run = m_home->run({"--wait-workspace", "--section", "modelSettings", "--click",
                                            "models.ollama.connect", "--settle-ms", "600", "--click", "connection.find",
                                            "--settle-ms", "800", "--dump-visible-text", dumpPath("refused"),
                                            "--quit-after", "0"},
                                           proxiedTo(probe));
        QVERIFY2(problemsOf(run).isEmpty(), qPrintable(problemsOf(run)));
        const TextDump refused = dump("refused");
        QVERIFY2(refused.has("connection.error",
                             "For privacy, the local server address must use localhost, 127.0.0.1, or ::1."),
                 qPrintable(refused.all()));
        QVERIFY(!refused.mentions("192.168.1.10:1234/"));
        QCOMPARE(probe.requestCount(), 0);
    }

    // A typed key is never shown: not in the field, not in the red line after a refused test, and
    // it is not stored.
    void theTypedKeyIsNeverShown()
    {
        const QString key = QStringLiteral("sk-short-SECRET42");
        const ProgramRun run = m_home->run({"--wait-workspace", "--section", "modelSettings", "--click",
                                            "models.openai.connect", "--settle-ms", "400", "--type", "connection.key",
                                            key, "--dump-visible-text", dumpPath("typed"), "--click",
                                            "connection.test", "--settle-ms", "400", "--dump-visible-text",
                                            dumpPath("tested"), "--quit-after", "0"});
        QVERIFY2(problemsOf(run).isEmpty(), qPrintable(problemsOf(run)));
        const TextDump typed = dump("typed");
        QVERIFY2(typed.has("sheetHeader.title", "Connect OpenAI"), qPrintable(typed.all()));
        QVERIFY(!typed.mentions("SECRET42"));
        QCOMPARE(typed.named("connection.key").size(), 1);
        QCOMPARE(typed.named("connection.key").constFirst().size(), key.size());

        const TextDump tested = dump("tested");
        QVERIFY2(tested.has("connection.error", "That OpenAI key does not look complete."), qPrintable(tested.all()));
        QVERIFY(!tested.mentions("SECRET42"));
        QVERIFY(!run.out.contains("SECRET42") && !run.err.contains("SECRET42"));
        QFile secrets(m_home->secretsFile());
        QVERIFY(secrets.open(QIODevice::ReadOnly));
        QVERIFY(!secrets.readAll().contains("SECRET42"));
    }
};

QTEST_GUILESS_MAIN(AiAcceptance)
#include "tst_aiacceptance.moc"
