// The Today page in the real window, on the sample libraries: the greeting and today's date, the
// newest report's analysis preview, the empty workspace's invitation, a report ready to analyse,
// and Today as the screen the window opens on.

#include "Acceptance.h"
#include "SampleLibraries.h"

#include <QLocale>

using namespace orvu;
using namespace orvu::acceptance;

class TodayAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    Dump runAndDump(const QString &sample, const QStringList &steps)
    {
        [&] {
            QVERIFY(QDir(m_rig.path("data")).removeRecursively());
            test::samples::seed(sample, m_rig.path("data"));
        }();
        const Run run =
            m_rig.runProgram(steps + QStringList{"--dump-visible-text", m_rig.path("dump.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        return readDump(m_rig.path("dump.txt"));
    }

    // Today's date as US English writes it in full, in capitals; written independently of the
    // views' formatter.
    static QString usLongDate(const QDate &date)
    {
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dddd, MMMM d, yyyy")).toUpper();
    }

private Q_SLOTS:
    void init() { m_rig.prepare(); }

    // The window opens on Today; the kicker is today's date.
    void openedOnTodayWithTheDate()
    {
        const QDate before = QDate::currentDate();
        const Dump dump = runAndDump(QStringLiteral("analysis"), {"--wait-workspace"});
        const QDate after = QDate::currentDate();
        QVERIFY(dump.has("pageHeader.title", "Good to see you, Ana."));
        const QString kicker = dump.named("pageHeader.kicker").value(0);
        QVERIFY2(kicker == usLongDate(before) || kicker == usLongDate(after), qPrintable(kicker));
    }

    // The top of the page, then its lower part (the preview scrolled into view by a click on one of
    // its figures, which does nothing else).
    void analysedNewestReport()
    {
        const Dump dump = runAndDump(QStringLiteral("analysis"),
                                     {"--wait-workspace", "--section", "Today", "--dump-visible-text",
                                      m_rig.path("top.txt"), "--click", "preview.extraction"});
        const Dump top = readDump(m_rig.path("top.txt"));
        QVERIFY(top.has("pageHeader.title", "Good to see you, Ana."));
        QVERIFY(top.hasText("Daily dashboard"));
        QVERIFY(top.has("nextBest.eyebrow", "NEXT BEST ACTION"));
        QVERIFY(dump.hasText("VERIFICATION NEEDED"));
        QVERIFY(dump.has("preview.extraction.value", "87%"));
        QVERIFY(dump.hasText("Latest analysis"));
        QVERIFY(dump.hasText("What can Orvu help with?"));
        QVERIFY(top.has("hero.status", "ANALYZED") || dump.has("hero.status", "ANALYZED"));
        QVERIFY(top.named("emptyHero.kicker").isEmpty() && dump.named("emptyHero.kicker").isEmpty());
    }

    // The top of the page, then the invitation below the quick measurements (scrolled into view
    // by a click on its kicker, which does nothing else).
    void emptyWorkspace()
    {
        const Dump dump = runAndDump(QStringLiteral("empty"),
                                     {"--wait-workspace", "--section", "Today", "--dump-visible-text",
                                      m_rig.path("top.txt"), "--click", "emptyHero.kicker"});
        const Dump top = readDump(m_rig.path("top.txt"));
        QVERIFY(top.has("pageHeader.title", "Good to see you, Ana."));
        QVERIFY(top.has("nextBest.eyebrow", "START HERE"));
        QVERIFY(top.named("nextBest.badge").isEmpty());
        QVERIFY(top.has("dashboard.tile0.value", "20%"));
        QVERIFY(top.has("dashboard.tile1.value", "None verified"));
        // The quick measurements sit between the dashboard and the invitation.
        QVERIFY(top.hasText("Quick measurements") || dump.hasText("Quick measurements"));
        QVERIFY(!top.named("measurements.empty").isEmpty() || !dump.named("measurements.empty").isEmpty());
        QVERIFY(dump.has("emptyHero.kicker", "START WITH ONE REPORT"));
        for (const Dump *part : {&top, &dump}) {
            QVERIFY(part->named("hero.status").isEmpty());
            QVERIFY(part->named("preview.label").isEmpty() && !part->hasText("Latest analysis"));
        }
    }

    void reportReadyToAnalyze()
    {
        // A click on the source line (which does nothing) scrolls the hero into view.
        const Dump dump = runAndDump(QStringLiteral("records"),
                                     {"--wait-workspace", "--section", "Today", "--click", "hero.source"});
        QVERIFY(dump.has("hero.status", "READY TO ANALYZE"));
        QVERIFY(dump.has("hero.title", "panel"));
        QVERIFY(dump.hasText("View original"));
        QVERIFY(dump.named("hero.source").value(0).endsWith(QStringLiteral("encrypted on this computer")));
        QVERIFY(dump.hasText("Scan with OCR \u00b7 no AI"));
    }

    // A section shown through navigation starts at its top: "Open analysis", low on Today (the
    // page is scrolled down to it), shows the report page from its header; so does a data-sheet
    // card's "Biomarkers" button far down the records page.
    void navigationShowsTheSectionFromItsTop_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("title");
        QTest::newRow("open analysis") << "analysis" << QStringList{"--section", "Today", "--click", "preview.open"}
                                       << "See the facts clearly.";
        QTest::newRow("a data sheet's biomarkers")
            << "longitudinal" << QStringList{"--section", "Records", "--click", "sheetCard.labs.biomarkers"}
            << "Every number keeps its context.";
    }
    void navigationShowsTheSectionFromItsTop()
    {
        QFETCH(QString, sample);
        QFETCH(QStringList, steps);
        QFETCH(QString, title);
        const Dump dump = runAndDump(sample, QStringList{"--wait-workspace"} + steps + QStringList{"--settle-ms", "400"});
        QVERIFY2(dump.has("pageHeader.title", title), qPrintable(dump.named("pageHeader.title").join(", ")));
        QVERIFY(!dump.named("pageHeader.kicker").isEmpty());
    }

    // "Add report" on Today opens the add-record sheet.
    void addReportFromTheHeader()
    {
        const Dump dump = runAndDump(QStringLiteral("empty"), {"--wait-workspace", "--section", "Today", "--click",
                                                                "pageHeader.action", "--settle-ms", "400"});
        QVERIFY(!dump.named("addReport.intro").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TodayAcceptance)
#include "tst_todayacceptance.moc"
