// The AI views in the real window (the development program under Xvfb) against provider
// stand-ins on loopback: the model settings screen and the connection sheet, the key field, the
// loopback rule, and the coach chat (its page, its composer and its transcript by the keyboard).

#include "Acceptance.h"
#include "LoopbackServer.h"
#include "OllamaStub.h"

#include <QSettings>

using namespace orvu::acceptance;
using namespace orvu::test;

class AiAcceptance : public QObject, public Rig
{
    Q_OBJECT

    QString dumpPath(const QString &name) const { return path(name + QStringLiteral(".txt")); }
    Dump dump(const QString &name) const { return readDump(dumpPath(name)); }

    static bool mentions(const Dump &dump, const QString &part)
    {
        for (const auto &line : dump.lines) {
            if (line.second.contains(part))
                return true;
        }
        return false;
    }
    static QString all(const Dump &dump)
    {
        QStringList lines;
        for (const auto &line : dump.lines)
            lines.append(line.first + QLatin1Char('=') + line.second);
        return lines.join(QLatin1Char('\n'));
    }

    void setSetting(const QString &key, const QVariant &value)
    {
        QSettings settings(path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // Any request the program makes through a proxy reaches the probe.
    void proxyTo(const LoopbackServer &probe)
    {
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            extraEnvironment.insert(QString::fromLatin1(name), probe.baseAddress());
        extraEnvironment.insert(QStringLiteral("no_proxy"), QString());
    }

    // The named item shows once, whole, inside the shown part of the screen area (not scrolled
    // away and not cut by the window's edge).
    static void expectWholeOnScreen(const Geometry &geometry, const QString &name, const QString &area)
    {
        const QList<Geometry::Item> items = geometry.named(name);
        QVERIFY2(items.size() == 1, qPrintable(name + QStringLiteral(" shows %1 times").arg(items.size())));
        const QList<Geometry::Item> areas = geometry.named(area);
        QVERIFY2(areas.size() == 1, qPrintable(area + " is not on screen"));
        const QRect box = items.constFirst().box;
        QVERIFY2(items.constFirst().whole() && areas.constFirst().shown.contains(box),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is cut").arg(name).arg(box.x()).arg(box.y())
                                .arg(box.width()).arg(box.height())));
    }

    // A run that must end cleanly.
    void run(const QStringList &steps)
    {
        const Run run = runProgram(steps);
        expectClean(run);
        lastRun = run;
    }
    Run lastRun;

private Q_SLOTS:
    void init() { prepare(); }

    // From the AI models screen: Ollama's card opens its sheet, whose test connects the runtime
    // stand-in; the card then reads as connected.
    void connectOllamaFromTheModelsScreen()
    {
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        run({"--wait-workspace", "--section", "modelSettings", "--settle-ms", "300",
                                            "--dump-visible-text", dumpPath("before"), "--click",
                                            "models.ollama.connect", "--settle-ms", "600", "--dump-visible-text",
                                            dumpPath("sheet"), "--click", "connection.test", "--settle-ms", "1500",
                                            "--dump-visible-text", dumpPath("after"), "--quit-after", "0"});

        const Dump before = dump("before");
        QVERIFY2(before.has("pageHeader.title", "Choose the mind. Keep the boundary."), qPrintable(all(before)));
        QVERIFY(before.has("models.ollama.title", "Local server not connected"));
        QVERIFY(before.has("models.openai.label", "API KEY REQUIRED"));
        QVERIFY2(before.hasText("OCR: Auto"), "the OCR card offers the engine menu");

        const Dump sheet = dump("sheet");
        QVERIFY2(sheet.has("sheetHeader.title", "Connect Ollama"), qPrintable(all(sheet)));
        QVERIFY(sheet.has("connection.endpoint", runtime.baseAddress()));
        QVERIFY(sheet.has("connection.model", "llama3.2"));

        const Dump after = dump("after");
        QVERIFY2(after.hasText("Ollama is connected and tested."), qPrintable(all(after)));
        QVERIFY(after.has("models.ollama.label", "LOOPBACK READY"));
        QVERIFY(after.hasText("Manage"));
        QVERIFY(after.named("sheetHeader.title").isEmpty());

        QStringList paths;
        for (const RecordedRequest &request : runtime.requests())
            paths.append(QString::fromLatin1(request.path));
        QVERIFY2(paths.contains("/api/tags") && paths.contains("/api/chat"), qPrintable(paths.join(", ")));
    }

    // A runtime that refuses the test for a rate limit: the token is kept, and at once the sheet
    // offers the retest of the saved token and the models screen offers the repair.
    void aKeptTokenShowsAsSavedAtOnce()
    {
        const LoopbackServer::Handler models = ollamaHandler({{"llama3.2", ""}});
        LoopbackServer runtime([models](const RecordedRequest &request) {
            if (request.path == "/api/chat")
                return ServerReply::json(429, R"({"error":"too many requests, slow down"})");
            return models(request);
        });
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        run({"--wait-workspace", "--section", "modelSettings", "--click", "models.ollama.connect", "--settle-ms", "600",
             "--type", "connection.key", "local-token-42", "--click", "connection.test", "--settle-ms", "1500",
             "--dump-visible-text", dumpPath("refused"), "--keys", "Escape", "--settle-ms", "500",
             "--dump-visible-text", dumpPath("screen"), "--quit-after", "0"});

        const Dump refused = dump("refused");
        QVERIFY2(refused.hasText("Temporary rate limit"), qPrintable(all(refused)));
        QVERIFY(refused.hasText("SAVED KEY · RETEST REQUIRED"));
        QVERIFY(refused.hasText("Retest saved key"));
        QVERIFY(refused.has("sheetHeader.title", "Connect Ollama"));

        const Dump screen = dump("screen");
        QVERIFY2(screen.named("sheetHeader.title").isEmpty(), qPrintable(all(screen)));
        // Only Ollama has a saved credential.
        QVERIFY(screen.hasText("Repair"));
    }

    // An endpoint off the loopback interface is refused before anything is sent: the listing on
    // opening and "Find loaded models" show the reason, and nothing reaches the network (a probe
    // stands as every proxy).
    void anEndpointOffTheLoopbackSendsNothing()
    {
        LoopbackServer probe;
        proxyTo(probe);
        setSetting("orvu.ollama.endpoint", "http://192.168.1.10:1234");
        run({"--wait-workspace", "--section", "modelSettings", "--click",
                                            "models.ollama.connect", "--settle-ms", "600", "--click", "connection.find",
                                            "--settle-ms", "800", "--dump-visible-text", dumpPath("refused"),
                                            "--quit-after", "0"});
        const Dump refused = dump("refused");
        QVERIFY2(refused.has("connection.error",
                             "For privacy, the local server address must use localhost, 127.0.0.1, or ::1."),
                 qPrintable(all(refused)));
        QVERIFY(!mentions(refused, "192.168.1.10:1234/"));
        QCOMPARE(probe.requestCount(), 0);
    }

    // A typed key is never shown: not in the field, not in the red line after a refused test, and
    // it is not stored.
    void theTypedKeyIsNeverShown()
    {
        const QString key = QStringLiteral("sk-short-SECRET42");
        run({"--wait-workspace", "--section", "modelSettings", "--click",
                                            "models.openai.connect", "--settle-ms", "400", "--type", "connection.key",
                                            key, "--dump-visible-text", dumpPath("typed"), "--click",
                                            "connection.test", "--settle-ms", "400", "--dump-visible-text",
                                            dumpPath("tested"), "--quit-after", "0"});
        const Dump typed = dump("typed");
        QVERIFY2(typed.has("sheetHeader.title", "Connect OpenAI"), qPrintable(all(typed)));
        QVERIFY(!mentions(typed, "SECRET42"));
        QCOMPARE(typed.named("connection.key").size(), 1);
        QCOMPARE(typed.named("connection.key").constFirst().size(), key.size());

        const Dump tested = dump("tested");
        QVERIFY2(tested.has("connection.error", "That OpenAI key does not look complete."), qPrintable(all(tested)));
        QVERIFY(!mentions(tested, "SECRET42"));
        QVERIFY(!lastRun.out.contains("SECRET42") && !lastRun.err.contains("SECRET42"));
        QFile secrets(path("secrets.json"));
        QVERIFY(secrets.open(QIODevice::ReadOnly));
        QVERIFY(!secrets.readAll().contains("SECRET42"));
    }

    // At the default and at the minimum size the coach shows its empty state, its context note
    // whole and, below, the composer (the message field and "Connect OpenAI") with its disclosure,
    // without scrolling; at the minimum size the context moves under the controls and still reads
    // whole.
    void coachFitsTheWindow_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("name");
        QTest::newRow("default") << "1320x860" << "openai" << "OpenAI";
        QTest::newRow("minimum") << "1080x726" << "openai" << "OpenAI";
        // A local runtime adds its model row above the transcript.
        QTest::newRow("minimum, local runtime") << "1080x726" << "ollama" << "Ollama";
        QTest::newRow("700 high in all") << "1080x700" << "openai" << "OpenAI";
    }
    void coachFitsTheWindow()
    {
        QFETCH(QString, size);
        QFETCH(QString, provider);
        QFETCH(QString, name);
        run({"--wait-workspace", "--resize", size, "--section", "coach", "--click", "chatProvider." + provider,
             "--settle-ms", "400", "--dump-visible-text", dumpPath("coach"), "--dump-geometry", dumpPath("geometry"),
             "--quit-after", "0"});
        const Dump coach = dump("coach");
        QVERIFY2(coach.has("chat.emptyTitle", "Ask " + name), qPrintable(all(coach)));
        QCOMPARE(coach.named("chat.contextNote").size(), 1);
        QVERIFY2(!coach.named("chat.disclosure").isEmpty(), qPrintable(all(coach)));
        QVERIFY(coach.hasText("Connect " + name));
        const Geometry geometry = readGeometry(dumpPath("geometry"));
        for (const char *name : {"chat.emptyTitle", "chat.draft", "chat.action", "chat.disclosure"})
            expectWholeOnScreen(geometry, QString::fromLatin1(name), QStringLiteral("root.screenArea"));
        for (const auto &line : coach.lines)
            QVERIFY2(!line.second.endsWith(QStringLiteral("[elided]")), qPrintable(line.first + ": " + line.second));
    }

    // The coach asks the connected Ollama stand-in: the question and the answer show as bubbles,
    // and an answer that looks like markup is shown as it is and fetches nothing.
    void coachAsksTheConnectedRuntime()
    {
        LoopbackServer probe;
        const QString reply = QStringLiteral("<img src=") + probe.baseAddress() + QStringLiteral("/x>");
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}, reply));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        setSetting("orvu.ollama.connectionVerified", true);
        run({"--wait-workspace", "--section", "coach", "--click", "chatProvider.ollama", "--type", "chat.draft",
             "hello", "--keys", "Return", "--settle-ms", "1000", "--dump-visible-text", dumpPath("chat"),
             "--quit-after", "0"});
        const Dump chat = dump("chat");
        QVERIFY2(chat.has("bubble.caption", "YOU") && chat.has("bubble.text", "hello"), qPrintable(all(chat)));
        QVERIFY(chat.has("bubble.caption", "OLLAMA"));
        QVERIFY(chat.has("bubble.text", reply));
        QVERIFY(chat.named("chat.draft").isEmpty());
        QCOMPARE(probe.requestCount(), 0);
    }

    // In the smallest window the connection sheet keeps its title, "Close" and its action row
    // ("Test & connect") in view while the fields between them scroll: on opening, and after
    // the last field was scrolled to.
    void connectionSheetKeepsItsHeaderAndActions_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("title");
        QTest::newRow("cloud, with presets") << "1080x726" << "openai" << "Connect OpenAI";
        QTest::newRow("local runtime") << "1080x726" << "ollama" << "Connect Ollama";
        QTest::newRow("cloud, 700 high in all") << "1080x700" << "openai" << "Connect OpenAI";
    }
    void connectionSheetKeepsItsHeaderAndActions()
    {
        QFETCH(QString, size);
        QFETCH(QString, provider);
        QFETCH(QString, title);
        run({"--wait-workspace", "--resize", size, "--section", "modelSettings", "--click",
             "models." + provider + ".connect", "--settle-ms", "600", "--dump-visible-text", dumpPath("opened"),
             "--dump-geometry", dumpPath("openedGeometry"), "--click", "connection.key", "--settle-ms", "300",
             "--dump-geometry", dumpPath("scrolledGeometry"), "--quit-after", "0"});
        const Dump opened = dump("opened");
        QVERIFY2(opened.has("sheetHeader.title", title), qPrintable(all(opened)));
        QVERIFY(opened.hasText("Test & connect"));
        for (const QString &name : {QStringLiteral("openedGeometry"), QStringLiteral("scrolledGeometry")}) {
            const Geometry geometry = readGeometry(dumpPath(name));
            for (const char *item : {"sheetHeader.title", "sheet.close", "connection.test", "connection.key"}) {
                if (name == QLatin1String("openedGeometry") && QLatin1String(item) == QLatin1String("connection.key"))
                    continue; // the key field may lie below the fold until scrolled to
                const QList<Geometry::Item> items = geometry.named(QString::fromLatin1(item));
                QVERIFY2(items.size() == 1 && items.constFirst().whole(), qPrintable(name + ": " + item));
                QVERIFY2(QRect(QPoint(0, 0), geometry.windowSize).contains(items.constFirst().box),
                         qPrintable(name + ": " + item));
            }
            const QRect fields = geometry.named("connection.scroll").value(0).shown;
            const QRect header = geometry.named("sheetHeader.title").value(0).box;
            const QRect action = geometry.named("connection.test").value(0).box;
            QVERIFY2(header.bottom() < fields.top() && fields.bottom() < action.top(),
                     qPrintable(name + ": the fields are not between the header and the action row"));
        }
    }

    // In the smallest window Tab walks the connection sheet's controls, and each one that takes
    // the focus shows whole, the fields scrolling to it.
    void connectionSheetFollowsTheKeyboard()
    {
        QStringList steps{"--wait-workspace", "--resize", "1080x726", "--section", "modelSettings", "--click",
                          "models.openai.connect", "--settle-ms", "600"};
        constexpr int presses = 10;
        for (int i = 0; i < presses; ++i)
            steps << "--keys" << "Tab" << "--settle-ms" << "100" << "--dump-visible-text" << dumpPath(QStringLiteral("tab%1").arg(i))
                  << "--dump-geometry" << dumpPath(QStringLiteral("tabGeometry%1").arg(i));
        run(steps + QStringList{"--quit-after", "0"});
        QStringList reached;
        for (int i = 0; i < presses; ++i) {
            const QString focus = dump(QStringLiteral("tab%1").arg(i)).focus;
            if (focus.isEmpty())
                continue;
            reached.append(focus);
            const QList<Geometry::Item> items = readGeometry(dumpPath(QStringLiteral("tabGeometry%1").arg(i))).named(focus);
            QVERIFY2(items.size() == 1 && items.constFirst().whole(), qPrintable(focus + " has the focus but is cut"));
        }
        QVERIFY2(reached.contains("connection.key") && reached.contains("handoff.open"), qPrintable(reached.join(", ")));
    }

    // After two questions the second reply shows whole in the transcript, and the transcript, the
    // message field and "Ask" show whole in the window, with the transcript taller than the
    // window's last version gave it at the smallest size (120): it takes the view's height.
    void coachShowsTheNewestReply_data()
    {
        QTest::addColumn<QString>("size");
        QTest::newRow("smallest") << "1080x726";
        QTest::newRow("default") << "1320x860";
    }
    void coachShowsTheNewestReply()
    {
        QFETCH(QString, size);
        LoopbackServer runtime(ollamaHandler(
            {{"llama3.2", ""}},
            QStringLiteral("Ferritin stores iron in the body. A low value can point to low iron stores, while a high one "
                           "can follow inflammation as well as iron overload.\nAsk your clinician how it fits the rest "
                           "of the report.\nThe last line of the reply.")));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        setSetting("orvu.ollama.connectionVerified", true);
        QStringList steps{"--wait-workspace", "--resize", size, "--section", "coach", "--click", "chatProvider.ollama"};
        for (const char *question : {"What does ferritin measure?", "And what does a low value mean?"})
            steps << "--type" << "chat.draft" << QString::fromLatin1(question) << "--keys" << "Return" << "--settle-ms" << "800";
        run(steps + QStringList{"--dump-visible-text", dumpPath("chat"), "--dump-geometry", dumpPath("geometry"),
                                "--quit-after", "0"});
        const Dump chat = dump("chat");
        QVERIFY2(chat.named("bubble.caption").contains("OLLAMA"), qPrintable(all(chat)));
        const Geometry geometry = readGeometry(dumpPath("geometry"));
        const QList<Geometry::Item> bubbles = geometry.named("bubble");
        QVERIFY2(bubbles.size() >= 2, "the question and the reply show");
        // The lowest bubble is the second reply: whole, inside the transcript's view.
        Geometry::Item last = bubbles.constFirst();
        for (const Geometry::Item &bubble : bubbles) {
            if (bubble.box.bottom() > last.box.bottom())
                last = bubble;
        }
        const QRect transcript = geometry.named("chat.transcript").value(0).shown;
        QVERIFY2(last.whole() && transcript.contains(last.box),
                 qPrintable(QStringLiteral("the last reply at %1,%2 %3x%4 is cut").arg(last.box.x()).arg(last.box.y())
                                .arg(last.box.width()).arg(last.box.height())));
        QVERIFY2(transcript.height() > 200, qPrintable(QStringLiteral("transcript %1 high").arg(transcript.height())));
        QVERIFY2(chat.has("bubble.text", "And what does a low value mean?"), qPrintable(all(chat)));
        for (const char *name : {"chat.transcript", "chat.draft", "chat.action"})
            expectWholeOnScreen(geometry, QString::fromLatin1(name), QStringLiteral("root.screenArea"));
        QVERIFY(chat.named("chat.newest.label").isEmpty());
    }

    // In the smallest window a transcript longer than its room scrolls above the composer, which
    // stays in view whole, with the message field and "Ask".
    void coachComposerStaysBelowALongTranscript()
    {
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}, QStringLiteral("A reply\nthat takes\nthree lines.")));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        setSetting("orvu.ollama.connectionVerified", true);
        QStringList steps{"--wait-workspace", "--resize", "1080x726", "--section", "coach", "--click",
                          "chatProvider.ollama"};
        for (int question = 1; question <= 4; ++question)
            steps << "--type" << "chat.draft" << QStringLiteral("question %1").arg(question) << "--keys" << "Return"
                  << "--settle-ms" << "600";
        run(steps + QStringList{"--settle-ms", "400", "--dump-visible-text", dumpPath("chat"), "--dump-geometry",
                                dumpPath("geometry"), "--quit-after", "0"});
        const Dump chat = dump("chat");
        QVERIFY2(chat.hasText("Ask"), qPrintable(all(chat)));
        QVERIFY2(chat.named("bubble.text").size() < 8, "all four questions and answers show: no scrolling needed");
        const Geometry geometry = readGeometry(dumpPath("geometry"));
        for (const char *name : {"chat.transcript", "chat.draft", "chat.action", "chat.disclosure"})
            expectWholeOnScreen(geometry, QString::fromLatin1(name), QStringLiteral("root.screenArea"));
        QVERIFY(geometry.named("chat.transcript").constFirst().box.bottom() < geometry.named("chat.draft").constFirst().box.top());
    }

    // The composer is a one-line field that grows: Shift+Return takes a new line, Tab leaves it for
    // "Ask" (no tab character typed), Shift+Tab comes back, and Return sends the question.
    void composerTakesTabShiftReturnAndReturn()
    {
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}, QStringLiteral("Ferritin stores iron.")));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        setSetting("orvu.ollama.connectionVerified", true);
        run({"--wait-workspace", "--resize", "1080x726", "--section", "coach", "--click", "chatProvider.ollama",
             "--type", "chat.draft", "What is ferritin?", "--dump-geometry", dumpPath("oneLine"), "--keys",
             "Shift+Return", "--dump-geometry", dumpPath("twoLines"), "--keys", "Tab", "--keys", "Tab", "--keys",
             "Shift+Tab", "--dump-visible-text", dumpPath("tabbed"), "--keys", "Shift+Tab", "--dump-visible-text",
             dumpPath("back"), "--keys", "Return", "--settle-ms", "800", "--dump-visible-text", dumpPath("sent"),
             "--quit-after", "0"});
        const int oneLine = readGeometry(dumpPath("oneLine")).named("chat.draft").value(0).box.height();
        const int twoLines = readGeometry(dumpPath("twoLines")).named("chat.draft").value(0).box.height();
        QVERIFY2(twoLines > oneLine, qPrintable(QStringLiteral("%1 then %2 high").arg(oneLine).arg(twoLines)));
        const Dump tabbed = dump("tabbed");
        QCOMPARE(tabbed.focus, QStringLiteral("chat.action"));
        QVERIFY(tabbed.has("chat.action", "Ask") || tabbed.hasText("Ask"));
        const QStringList draft = tabbed.named("chat.draft");
        QCOMPARE(draft.size(), 1);
        QVERIFY2(!draft.constFirst().contains(QLatin1Char('\t')), qPrintable(draft.constFirst()));
        QCOMPARE(draft.constFirst().trimmed(), QStringLiteral("What is ferritin?"));
        QCOMPARE(dump("back").focus, QStringLiteral("chat.draft"));
        const Dump sent = dump("sent");
        QStringList bubbles;
        for (const QString &text : sent.named("bubble.text"))
            bubbles.append(text.trimmed());
        QVERIFY2(bubbles.contains("What is ferritin?") && bubbles.contains("Ferritin stores iron."), qPrintable(all(sent)));
        QVERIFY(sent.named("chat.draft").isEmpty());
    }

    // With a conversation, the coach opens at its top, its header in view; once a question is
    // sent, the newest reply, the field and "Ask" are in view.
    void coachOpensAtItsTop()
    {
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}, QStringLiteral("A reply.")));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        setSetting("orvu.ollama.connectionVerified", true);
        run({"--wait-workspace", "--resize", "1080x726", "--section", "coach", "--click", "chatProvider.ollama",
             "--type", "chat.draft", "first question", "--keys", "Return", "--settle-ms", "800", "--section", "today",
             "--section", "coach", "--settle-ms", "400", "--dump-geometry", dumpPath("opened"), "--type",
             "chat.draft", "second question", "--keys", "Return", "--settle-ms", "800", "--dump-geometry",
             dumpPath("sent"), "--dump-visible-text", dumpPath("sentText"), "--quit-after", "0"});
        expectWholeOnScreen(readGeometry(dumpPath("opened")), "pageHeader.title", "root.screenArea");
        const Geometry sent = readGeometry(dumpPath("sent"));
        for (const char *name : {"chat.draft", "chat.action"})
            expectWholeOnScreen(sent, QString::fromLatin1(name), QStringLiteral("root.screenArea"));
        const QRect transcript = sent.named("chat.transcript").value(0).shown;
        int lowest = -1;
        for (const Geometry::Item &bubble : sent.named("bubble"))
            lowest = std::max(lowest, bubble.box.bottom());
        QVERIFY2(lowest > 0 && transcript.contains(QPoint(transcript.center().x(), lowest)),
                 "the newest reply shows in the transcript");
        QVERIFY(dump("sentText").has("bubble.text", "second question"));
    }

    // The transcript holds the keyboard when Tab reaches it: Home and End move it (End follows the
    // newest again); a drag inside it moves it and never the page, also at its top.
    void transcriptByKeysAndDrag()
    {
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}, QStringLiteral("A reply\nthat takes\nthree lines.")));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        setSetting("orvu.ollama.connectionVerified", true);
        QStringList steps{"--wait-workspace", "--resize", "1080x726", "--section", "coach", "--click",
                          "chatProvider.ollama"};
        for (int question = 1; question <= 5; ++question)
            steps << "--type" << "chat.draft" << QStringLiteral("question %1").arg(question) << "--keys" << "Return"
                  << "--settle-ms" << "600";
        run(steps + QStringList{"--focus", "chat.transcript", "--dump-geometry", dumpPath("end"), "--keys", "Home",
                                "--dump-visible-text", dumpPath("home"), "--dump-geometry", dumpPath("homeGeometry"),
                                "--drag", "chat.transcript", "0", "200", "--dump-geometry", dumpPath("draggedAtTop"),
                                "--keys", "End", "--dump-visible-text", dumpPath("backAtEnd"), "--drag",
                                "chat.transcript", "0", "150", "--dump-visible-text", dumpPath("dragged"),
                                "--dump-geometry", dumpPath("draggedGeometry"), "--quit-after", "0"});
        const Dump home = dump("home");
        QCOMPARE(home.focus, QStringLiteral("chat.transcript"));
        QVERIFY2(home.has("bubble.text", "question 1"), qPrintable(all(home)));
        QVERIFY2(home.hasText("Newest"), "scrolled up, the transcript offers the newest message");
        const Dump backAtEnd = dump("backAtEnd");
        QVERIFY2(backAtEnd.has("bubble.text", "question 5") && !backAtEnd.hasText("Newest"), qPrintable(all(backAtEnd)));
        QVERIFY(!backAtEnd.has("bubble.text", "question 1"));
        // The page stays where it is under every drag; the transcript moves.
        const QRect field = readGeometry(dumpPath("end")).named("chat.draft").value(0).box;
        for (const char *geometry : {"homeGeometry", "draggedAtTop", "draggedGeometry"}) {
            const QRect moved = readGeometry(dumpPath(QString::fromLatin1(geometry))).named("chat.draft").value(0).box;
            QVERIFY2(moved == field, geometry);
        }
        QVERIFY2(dump("dragged").hasText("Newest"), "the drag moved the transcript up from its end");
    }
};

QTEST_GUILESS_MAIN(AiAcceptance)
#include "tst_aiacceptance.moc"
