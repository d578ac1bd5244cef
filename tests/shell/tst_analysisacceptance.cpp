// The analysis road in the real window on the sample library "records": a report card's
// "Analyze" opens the provider picker; an unconnected runtime leads to its connection sheet; a
// connected Ollama stand-in on loopback leads to the consent, and the ticked consent to an
// analysis the runtime answers, after which the card reads as analysed; a toast raised while the
// picker shows stands clear of it.

#include "Acceptance.h"
#include "LoopbackServer.h"
#include "OllamaStub.h"
#include "SampleLibraries.h"

#include <QSettings>

using namespace orvu;
using namespace orvu::acceptance;
using namespace orvu::test;

class AnalysisAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    QString dumpPath(const QString &name) const { return m_rig.path(name + QStringLiteral(".txt")); }
    Dump dump(const QString &name) const { return readDump(dumpPath(name)); }

    static QString all(const Dump &dump)
    {
        QStringList lines;
        for (const auto &line : dump.lines)
            lines.append(line.first + QLatin1Char('=') + line.second);
        return lines.join(QLatin1Char('\n'));
    }

    void setSetting(const QString &key, const QVariant &value)
    {
        QSettings settings(m_rig.path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    void run(const QStringList &steps)
    {
        const Run run = m_rig.runProgram(QStringList{"--wait-workspace"} + steps + QStringList{"--quit-after", "0"});
        m_rig.expectClean(run);
    }

    static QByteArray analysisReply()
    {
        QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/ai/analysis_reply.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

private Q_SLOTS:
    void init()
    {
        m_rig.prepare();
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        samples::seed(QStringLiteral("records"), m_rig.path("data"));
    }

    // "Analyze" on the newest card opens the picker with the six providers in order, none of them
    // ready; choosing Ollama, which is not connected, opens its connection sheet instead.
    void analyzeOpensThePickerAndAnUnconnectedRuntimeItsConnection()
    {
        run({"--section", "Records", "--click", "reportCard.panel.analyze", "--settle-ms", "300",
             "--dump-visible-text", dumpPath("picker"), "--click", "picker.ollama", "--settle-ms", "400",
             "--dump-visible-text", dumpPath("connection")});

        const Dump picker = dump("picker");
        QVERIFY2(picker.has("sheetHeader.title", "Choose who analyzes"), qPrintable(all(picker)));
        QCOMPARE(picker.named("picker.reportName"), QStringList{"panel"});
        QStringList names;
        for (const auto &line : picker.lines) {
            if (line.first.startsWith(QLatin1String("picker.")) && line.first.endsWith(QLatin1String(".name")))
                names.append(line.second);
        }
        QCOMPARE(names, (QStringList{"OpenAI", "Claude", "Gemini", "Ollama", "llama.cpp", "LM Studio"}));
        QCOMPARE(picker.named("picker.ollama.badge"), QStringList{"CONNECTION REQUIRED"});
        QCOMPARE(picker.named("picker.openai.pill"), QStringList{"Analyze"});
        QVERIFY2(picker.named("picker.meta").value(0).endsWith(QStringLiteral(" \u00b7 encrypted on this computer")),
                 qPrintable(picker.named("picker.meta").join(", ")));

        const Dump connection = dump("connection");
        QVERIFY2(connection.has("sheetHeader.title", "Connect Ollama"), qPrintable(all(connection)));
        QVERIFY(!connection.hasText("Choose who analyzes"));
        QVERIFY(!connection.hasText("Review before analysis"));
    }

    // With the Ollama stand-in connected: the choice opens the one-time consent; ticked, its
    // button sends the report's extracted text to the runtime; the finished analysis opens the
    // report's page, and the card reads as analysed.
    void aConnectedRuntimeAnalysesAfterConsent()
    {
        const QByteArray reply = analysisReply();
        QVERIFY(!reply.isEmpty());
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}, QString::fromUtf8(reply)));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        setSetting("orvu.ollama.connectionVerified", true);

        run({"--section", "Records", "--click", "reportCard.panel.analyze", "--settle-ms", "300",
             "--dump-visible-text", dumpPath("picker"), "--click", "picker.ollama", "--settle-ms", "500",
             "--dump-visible-text", dumpPath("consent"), "--click", "consent.analyze", "--settle-ms", "200",
             "--dump-visible-text", dumpPath("unticked"), "--click", "consent.checkbox", "--click",
             "consent.analyze", "--wait-visible", "trends.analysis", "--settle-ms", "300", "--dump-visible-text",
             dumpPath("finished"), "--section",
             "Records", "--settle-ms", "300", "--dump-visible-text", dumpPath("analysed")});

        const Dump picker = dump("picker");
        QVERIFY2(picker.has("picker.ollama.badge", "CONNECTED & TESTED"), qPrintable(all(picker)));
        QCOMPARE(picker.named("picker.ollama.model"), QStringList{"LLAMA3.2"});

        const Dump consent = dump("consent");
        QVERIFY2(consent.has("sheetHeader.kicker", "ONE-TIME OLLAMA CONSENT"), qPrintable(all(consent)));
        QVERIFY(consent.has("sheetHeader.title", "Review before analysis"));
        QVERIFY(consent.has("consent.fileName", "panel"));
        QVERIFY2(consent.hasText("Analyze with Ollama"), qPrintable(all(consent)));
        QVERIFY(consent.named("consent.disclosure").value(0).startsWith(
            QStringLiteral("The original PDF remains encrypted on this computer.")));
        QVERIFY(consent.named("consent.dataInformation").isEmpty());

        // The button does nothing before the box is ticked.
        const Dump unticked = dump("unticked");
        QVERIFY2(unticked.has("sheetHeader.title", "Review before analysis"), qPrintable(all(unticked)));

        // A finished analysis opens the report's page in Trends.
        const Dump finished = dump("finished");
        QVERIFY2(finished.has("pageHeader.title", "See the facts clearly."), qPrintable(all(finished)));

        const Dump analysed = dump("analysed");
        QVERIFY2(analysed.has("reportCard.panel.pill.text", "ANALYZED"), qPrintable(all(analysed)));
        QVERIFY(!analysed.hasText("Review before analysis"));

        int analyses = 0;
        for (const RecordedRequest &request : runtime.requests()) {
            if (request.path == "/api/chat")
                ++analyses;
        }
        QCOMPARE(analyses, 1);
    }

    // The picker lists the connected runtime's models as it opens and says so in a toast; in a low
    // window, where the picker reaches down to the toast's usual place, the toast stands clear of
    // the sheet, whole in the window, so no row or button of the picker is hidden under it.
    void theToastLeavesATallSheetUncovered_data()
    {
        QTest::addColumn<QString>("size");
        QTest::newRow("smallest") << "1080x700";
        QTest::newRow("default") << "1320x860";
    }
    void theToastLeavesATallSheetUncovered()
    {
        QFETCH(QString, size);
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}));
        setSetting("orvu.ollama.endpoint", runtime.baseAddress());
        setSetting("orvu.ollama.connectionVerified", true);
        run({"--resize", size, "--section", "Records", "--click", "reportCard.panel.analyze", "--settle-ms", "700",
             "--dump-visible-text", dumpPath("picker"), "--dump-geometry", m_rig.path("picker.geometry")});

        QVERIFY2(dump("picker").has("toast.message", "Found 1 available model."), qPrintable(all(dump("picker"))));
        const Geometry shown = readGeometry(m_rig.path("picker.geometry"));
        const QList<Geometry::Item> toasts = shown.named("root.toast");
        const QList<Geometry::Item> sheets = shown.named("sheet.fill");
        QVERIFY(toasts.size() == 1 && sheets.size() == 1);
        const QRect toast = toasts.constFirst().box;
        const QRect sheet = sheets.constFirst().box;
        QVERIFY2(toasts.constFirst().whole() && !toast.intersects(sheet),
                 qPrintable(QStringLiteral("the toast at %1,%2 %3x%4 over the sheet at %5,%6 %7x%8")
                                .arg(toast.x()).arg(toast.y()).arg(toast.width()).arg(toast.height())
                                .arg(sheet.x()).arg(sheet.y()).arg(sheet.width()).arg(sheet.height())));
    }
};

QTEST_GUILESS_MAIN(AnalysisAcceptance)
#include "tst_analysisacceptance.moc"
