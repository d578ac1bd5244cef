// Counts and what they leave out, in the real window at the two sizes a laptop's window is most
// often given (1080×726 and 1320×860): a batch of records imported at once moves the window once
// and sums itself in one toast; History says which of a marker's values its chart leaves out;
// the sidebar's badges count what their pages count; and the plan, Progress and the timeline
// tell one story of completed actions.

#include "Acceptance.h"
#include "SampleLibraries.h"

using namespace orvu;
using namespace orvu::acceptance;

namespace {

// The report a laboratory would print as Markdown: its collection date and one line per result.
QByteArray markdownReport(const QString &title, const QDate &collected, const QStringList &results)
{
    QString text = QStringLiteral("# ") + title + QStringLiteral("\n\nCollected: ")
        + collected.toString(Qt::ISODate) + QStringLiteral("\n\n## Results\n\n");
    for (const QString &line : results)
        text += QStringLiteral("- ") + line + QLatin1Char('\n');
    return text.toUtf8();
}

// What the harness printed with --report-changes: the sections shown and the toasts, in order.
struct Changes
{
    QStringList sections;
    QStringList toasts;
};

Changes changesOf(const Run &run)
{
    Changes changes;
    for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("section ")))
            changes.sections.append(line.mid(8));
        else if (line.startsWith(QLatin1String("toast ")))
            changes.toasts.append(line.mid(6));
    }
    return changes;
}

// The number a count text starts with ("19,571 SOURCE VALUES" → "19,571").
QString leadingNumber(const QString &text)
{
    return text.section(QLatin1Char(' '), 0, 0);
}

} // namespace

class CountsAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_rig.path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

    void reseed(const QString &sample)
    {
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(sample, m_rig.path("data"));
    }

private Q_SLOTS:
    void init() { m_rig.prepare(); }

    // Eighteen records dropped at once: none moves the window or speaks while the batch runs;
    // once the last record's local extraction has ended, the window opens Biomarkers once and one
    // toast sums the batch. The badge then counts what the page counts.
    void aBatchMovesTheWindowOnceAndSumsItself_data() { addWindowSizes(); }
    void aBatchMovesTheWindowOnceAndSumsItself()
    {
        QFETCH(QString, size);
        QStringList files;
        for (int i = 0; i < 18; ++i) {
            const QDate collected = QDate(2024, 1, 15).addMonths(i);
            files << write(QStringLiteral("panel-%1.md").arg(i + 1, 2, 10, QLatin1Char('0')),
                           markdownReport(QStringLiteral("Blood panel %1").arg(i + 1), collected,
                                          {QStringLiteral("Glucose %1 mmol/L (3.9 - 5.6)").arg(4.8 + i / 20.0),
                                           QStringLiteral("Sodium %1 mmol/L (135 - 145)").arg(136 + i % 7),
                                           QStringLiteral("Ferritin %1 ng/mL (30 - 400)").arg(40 + 3 * i)}));
        }
        const Run run = m_rig.runProgram(QStringList{"--wait-workspace", "--resize", size, "--report-changes", "--import"}
                                         + files
                                         + QStringList{"--wait-visible", "biomarkers.count", "--settle-ms", "600",
                                                       "--dump-visible-text", m_rig.path("dump.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        const Changes changes = changesOf(run);

        // What the batch found, read from the library it saved.
        const OrvuState saved = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state;
        qint64 imported = 0;
        qint64 values = 0;
        for (const HealthReport &report : saved.reports) {
            if (!report.fileName.startsWith(QLatin1String("panel-")))
                continue;
            ++imported;
            QVERIFY2(report.localScan.has_value(), qPrintable(report.fileName));
            values += report.localScan->markers.size();
        }
        QCOMPARE(imported, 18);
        QVERIFY(values >= 18);

        QCOMPARE(changes.sections, QStringList{"biomarkers"});
        const QString summary = QStringLiteral("18 records imported: %1 values found").arg(values);
        QVERIFY2(!changes.toasts.isEmpty() && changes.toasts.constLast() == summary, qPrintable(changes.toasts.join(" | ")));
        QCOMPARE(changes.toasts.count(summary), 1);
        for (const QString &toast : changes.toasts)
            QVERIFY2(toast == summary, qPrintable(toast));

        const Dump dump = readDump(m_rig.path("dump.txt"));
        QCOMPARE(dump.windowSize, QSize(size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt()));
        const QString pageCount = dump.named("biomarkers.count").value(0);
        QVERIFY2(pageCount.endsWith(QLatin1String(" SOURCE VALUES")), qPrintable(pageCount));
        QCOMPARE(dump.named("nav.biomarkers.badge"), QStringList{leadingNumber(pageCount)});
    }

    // A batch of real-shaped records counts its values one way wherever they are counted: the
    // toast's values are the cards' values (a value the PDF repeats on its second page once);
    // those of the record without a report date are on its card and out of History and
    // Biomarkers; the sheet's rows are what the toast sends to Review, and Review counts them.
    void aBatchsCountsAgreeWhereverTheyAreShown_data() { addWindowSizes(); }
    void aBatchsCountsAgreeWhereverTheyAreShown()
    {
        QFETCH(QString, size);
        reseed(QStringLiteral("empty"));
        const QStringList files{
            write("iron-2024.md", markdownReport("Iron panel", QDate(2024, 6, 3),
                                                 {"Ferritin 40 ng/mL (30 - 400)", "Iron 14 umol/L (10 - 30)",
                                                  "Transferrin 2.6 g/L (2.0 - 3.6)"})),
            write("iron-2025.md", markdownReport("Iron panel", QDate(2025, 6, 9),
                                                 {"Ferritin 55 ng/mL (30 - 400)", "Iron 16 umol/L (10 - 30)",
                                                  "Transferrin 2.7 g/L (2.0 - 3.6)"})),
            write("blood-count.md", QByteArray("# Complete blood count\n\n- Leukocytes 6.4 10^3/uL (4.0 - 10.0)\n"
                                               "- Haemoglobin 13.8 g/dL (12.0 - 15.5)\n")),
            QStringLiteral(ORVU_FIXTURES_DIR "/intake/text-report.pdf"),
            write("diary.csv", "Test Name,Result,Units,Collection Date\nGlucose,5.3,mmol/L,2025-04-02\n"
                               "Glucose,5.5,mmol/L,2025-05-02\n"),
        };
        const Run run = m_rig.runProgram(
            QStringList{"--wait-workspace", "--resize", size, "--report-changes", "--import"} + files
            + QStringList{"--section", "Records", "--click", "reportCard.iron-2024.localScan", "--dump-visible-text",
                          m_rig.path("first.txt"), "--click", "reportCard.iron-2025.localScan", "--dump-visible-text",
                          m_rig.path("second.txt"), "--click", "reportCard.blood-count.undated", "--dump-visible-text",
                          m_rig.path("third.txt"), "--click", "reportCard.text-report.localScan", "--dump-visible-text",
                          m_rig.path("fourth.txt"), "--section", "History", "--dump-visible-text", m_rig.path("history.txt"),
                          "--section", "Review", "--dump-visible-text", m_rig.path("review.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        const Changes changes = changesOf(run);
        QCOMPARE(changes.toasts.size(), 1);
        QCOMPARE(changes.toasts.constFirst(),
                 QStringLiteral("5 records imported: 15 values found, 2 of them to review in Review. 1 record has no "
                                "report date: its 2 values are listed on its card in Records and stay out of History."));

        // The cards' values make the toast's, the sheet's rows aside.
        qint64 cards = 0;
        const QStringList cardNames{"iron-2024", "iron-2025", "blood-count", "text-report"};
        const QStringList dumps{"first.txt", "second.txt", "third.txt", "fourth.txt"};
        for (qsizetype i = 0; i < cardNames.size(); ++i) {
            const Dump dump = readDump(m_rig.path(dumps.at(i)));
            const QString line = dump.named("reportCard." + cardNames.at(i) + ".localScan").value(0);
            QVERIFY2(line.contains(QLatin1String("numeric candidate")), qPrintable(cardNames.at(i) + ": " + line));
            cards += line.section(QStringLiteral(" · "), 1, 1).section(QLatin1Char(' '), 0, 0).toLongLong();
            if (cardNames.at(i) == QLatin1String("blood-count"))
                QCOMPARE(dump.named("reportCard.blood-count.undated"),
                         QStringList{"No report date was found, so these 2 values stay out of History and trends."});
        }
        QCOMPARE(cards, 13);

        const Dump history = readDump(m_rig.path("history.txt"));
        QCOMPARE(history.named("history.sourceCard.summary"),
                 QStringList{"4 reports extracted · 13 numeric candidates, 11 dated; 2 without a report date are "
                             "listed with their report in Records"});
        QCOMPARE(history.named("nav.biomarkers.badge"), QStringList{"11"});
        const Dump review = readDump(m_rig.path("review.txt"));
        QCOMPARE(review.named("review.verify.value"), QStringList{"2"});
        QCOMPARE(review.named("review.item.0.title"), QStringList{"Check imported rows"});
        QCOMPARE(review.named("review.item.0.detail"), QStringList{"diary has 2 detected rows waiting for review."});
    }

    // Three newer reports give free thyroxine in one unit and an older one in another: the chart
    // follows the three, and History says for the chosen marker what it leaves out and in which
    // unit. TSH's two spellings (uIU/mL, mIU/L) are one unit, so nothing of it is left out.
    void historySaysWhatTheSeriesLeavesOut_data() { addWindowSizes(); }
    void historySaysWhatTheSeriesLeavesOut()
    {
        QFETCH(QString, size);
        const QStringList files{
            write("thyroid-2022.md", markdownReport("Thyroid panel", QDate(2022, 11, 3),
                                                    {"Free thyroxine 1.1 ng/dL (0.8 - 1.8)", "TSH 2.6 uIU/mL (0.4 - 4.0)"})),
            write("thyroid-2024.md", markdownReport("Thyroid panel", QDate(2024, 2, 12),
                                                    {"Free thyroxine 14 pmol/L (10 - 22)", "TSH 2.2 mIU/L (0.4 - 4.0)"})),
            write("thyroid-2025a.md", markdownReport("Thyroid panel", QDate(2025, 1, 20),
                                                     {"Free thyroxine 15 pmol/L (10 - 22)", "TSH 1.9 mIU/L (0.4 - 4.0)"})),
            write("thyroid-2025b.md", markdownReport("Thyroid panel", QDate(2025, 9, 8),
                                                     {"Free thyroxine 16 pmol/L (10 - 22)", "TSH 1.7 mIU/L (0.4 - 4.0)"})),
        };
        // The marker picker lists Free T4 (free thyroxine) first, then TSH. The page is read at its
        // top, at the chart card (a click scrolls it into view), then with TSH chosen.
        const Run run = m_rig.runProgram(QStringList{"--wait-workspace", "--resize", size, "--import"} + files
                                         + QStringList{"--section", "History", "--dump-visible-text", m_rig.path("first.txt"),
                                                       "--click", "history.chartCard", "--dump-visible-text",
                                                       m_rig.path("card.txt"), "--click", "history.marker", "--click",
                                                       "menuPicker.entry.1", "--dump-visible-text", m_rig.path("top.txt"),
                                                       "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump first = readDump(m_rig.path("first.txt"));
        const Dump top = readDump(m_rig.path("top.txt"));
        const Dump card = readDump(m_rig.path("card.txt"));
        // Each marker's notice counts its own values and names the unit it leaves out.
        QCOMPARE(first.named("history.leftOut"),
                 QStringList{"1 of 4 values not shown: it is in ng/dL; the chart shows pmol/L."});
        QVERIFY2(top.named("sectionLabel.title").join('|').contains(QStringLiteral("TSH"), Qt::CaseInsensitive),
                 qPrintable(top.named("sectionLabel.title").join(", ")));
        QCOMPARE(top.named("history.leftOut"), QStringList{});
        QVERIFY2(card.named("sectionLabel.title").join('|').contains(QStringLiteral("Free T4"), Qt::CaseInsensitive),
                 qPrintable(card.named("sectionLabel.title").join(", ")));
        QVERIFY2(card.named("sectionLabel.detail").contains(QStringLiteral("3 OCR PREVIEW POINTS \u00B7 pmol/L")),
                 qPrintable(card.named("sectionLabel.detail").join(", ")));
    }

    // The Biomarkers badge counts the values the page counts, grouped as the page groups them.
    void theBadgeCountsWhatThePageCounts_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("size");
        for (const char *sample : {"longitudinal", "sheet20k"}) {
            for (const char *size : {"1080x726", "1320x860"})
                QTest::addRow("%s %s", sample, size) << QString::fromLatin1(sample) << QString::fromLatin1(size);
        }
    }
    void theBadgeCountsWhatThePageCounts()
    {
        QFETCH(QString, sample);
        QFETCH(QString, size);
        reseed(sample);
        // The data-sheet cards come first; a click brings the count into view.
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--resize", size, "--section", "Biomarkers",
                                            "--click", "biomarkers.count", "--settle-ms", "600"});
        const QString pageCount = dump.named("biomarkers.count").value(0);
        QVERIFY2(pageCount.endsWith(QLatin1String(" SOURCE VALUES")), qPrintable(pageCount));
        QCOMPARE(dump.named("nav.biomarkers.badge"), QStringList{leadingNumber(pageCount)});
        // Thousands are grouped.
        if (sample == QLatin1String("sheet20k"))
            QVERIFY2(pageCount.contains(QLatin1Char(',')), qPrintable(pageCount));
    }

    // A batch that refused a FHIR bundle and an old workbook keeps each refused file's name and
    // its true reason in the last toast, the one that sums the batch once its records' extraction
    // has ended; with more refused files than the list shows one by one, the rest fold into one
    // line under their count that still names each with its reason.
    void aBatchKeepsItsRefusalsInItsLastToast_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("extraRefused");
        QTest::newRow("two refused, 1080x726") << QStringLiteral("1080x726") << 0;
        QTest::newRow("six refused, 1320x860") << QStringLiteral("1320x860") << 4;
    }
    void aBatchKeepsItsRefusalsInItsLastToast()
    {
        QFETCH(QString, size);
        QFETCH(int, extraRefused);
        reseed(QStringLiteral("empty"));
        QFile bundle(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/fhir_bundle.json"));
        QVERIFY(bundle.open(QIODevice::ReadOnly));
        QStringList files{write("iron-2024.md", markdownReport("Iron panel", QDate(2024, 6, 3), {"Ferritin 40 ng/mL (30 - 400)"})),
                          write("bundle.json", bundle.readAll()), write("labs.xls", "not a workbook of this century"),
                          write("iron-2025.md", markdownReport("Iron panel", QDate(2025, 6, 9), {"Ferritin 55 ng/mL (30 - 400)"}))};
        for (int i = 0; i < extraRefused; ++i)
            files << write(QStringLiteral("scan-%1.docx").arg(i + 1), "a document Orvu does not read");
        const Run run = m_rig.runProgram(QStringList{"--wait-workspace", "--resize", size, "--report-changes", "--import"}
                                         + files + QStringList{"--settle-ms", "600", "--quit-after", "0"});
        m_rig.expectClean(run);
        const Changes changes = changesOf(run);
        QVERIFY(!changes.toasts.isEmpty());
        const QString last = changes.toasts.constLast();
        const QString record = QStringLiteral("Choose a PDF, PNG/JPEG/HEIC/TIFF image, Markdown, or plain-text report.");
        QVERIFY2(last.startsWith(QLatin1String("2 records imported: 2 values found")), qPrintable(last));
        const QStringList lines = last.split(QStringLiteral("\\n"));
        QCOMPARE(lines.value(1), QStringLiteral("%1 files were not imported:").arg(2 + extraRefused));
        QVERIFY2(lines.value(2).startsWith(QLatin1String("bundle.json: This JSON file is a FHIR Bundle, not a table of rows")),
                 qPrintable(last));
        QCOMPARE(lines.value(3), QStringLiteral("labs.xls: ") + record);
        if (extraRefused == 0) {
            QCOMPARE(lines.size(), 4);
        } else {
            QCOMPARE(lines.value(4), QStringLiteral("scan-1.docx: ") + record);
            QCOMPARE(lines.value(5), QStringLiteral("+ 3 more: scan-2.docx, scan-3.docx, scan-4.docx (%1)").arg(record));
            QCOMPARE(lines.size(), 6);
        }
    }

    // Records' badge counts its reports and data sheets, History's the values of the source its
    // page opens on (none where that source has none, as its empty page says).
    void theRecordsAndHistoryBadgesCountWhatTheirPagesOpenOn_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("historySource");
        QTest::addColumn<QString>("historyValues"); // "" for no badge
        // Three extracted reports, six of their values dated, and a reviewed sheet without units.
        QTest::newRow("marked, 1080x726") << "marked" << "1080x726" << "4" << "Local extraction \u00B7 no AI" << "6";
        // One reviewed sheet: History opens on its rows.
        QTest::newRow("sheet20k, 1320x860") << "sheet20k" << "1320x860" << "1" << "Reviewed data sheets" << "19,571";
        // Three sheets nobody has reviewed: Records lists them; History has nothing to show.
        QTest::newRow("exports, 1080x726") << "exports" << "1080x726" << "3" << "Local extraction \u00B7 no AI" << "";
    }
    void theRecordsAndHistoryBadgesCountWhatTheirPagesOpenOn()
    {
        QFETCH(QString, sample);
        QFETCH(QString, size);
        QFETCH(QString, records);
        QFETCH(QString, historySource);
        QFETCH(QString, historyValues);
        reseed(sample);
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--resize", size, "--section", "History", "--settle-ms", "600"});
        QCOMPARE(dump.named("nav.records.badge"), QStringList{records});
        QCOMPARE(dump.named("nav.history.badge"), historyValues.isEmpty() ? QStringList() : QStringList{historyValues});
        QCOMPARE(dump.named("menuPicker.value").value(0), historySource);
        const QString summary = dump.named("history.sourceCard.summary").value(0);
        if (historyValues.isEmpty()) {
            QVERIFY(dump.hasText(QStringLiteral("No local trend yet.")));
        } else if (sample == QLatin1String("sheet20k")) {
            QVERIFY2(summary.endsWith(QStringLiteral(" \u00B7 ") + historyValues + QStringLiteral(" comparable rows")),
                     qPrintable(summary));
        } else {
            QVERIFY2(summary.contains(QStringLiteral(", ") + historyValues + QStringLiteral(" dated;")), qPrintable(summary));
        }
    }

    // "Check values" of one report opens that report's page with the chart of the marker of its
    // value marked for review: the value waiting for the check there is the report's own.
    void checkValuesOpensTheReportItNames_data() { addWindowSizes(); }
    void checkValuesOpensTheReportItNames()
    {
        QFETCH(QString, size);
        reseed(QStringLiteral("marks"));
        const Run run = m_rig.runProgram({"--wait-workspace", "--resize", size, "--section", "Review", "--dump-visible-text",
                                          m_rig.path("review.txt"), "--click", "review.item.1.action", "--settle-ms", "600",
                                          "--dump-visible-text", m_rig.path("page.txt"), "--click", "seriesCard.marked",
                                          "--dump-visible-text", m_rig.path("marked.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump review = readDump(m_rig.path("review.txt"));
        QVERIFY2(review.named("review.item.1.detail").value(0).startsWith(QLatin1String("lipids-2025 has 1 value")),
                 qPrintable(review.named("review.item.1.detail").join(", ")));
        const Dump page = readDump(m_rig.path("page.txt"));
        QVERIFY2(page.has("sectionLabel.title", "Values found in lipids-2025"),
                 qPrintable(page.named("sectionLabel.title").join(", ")));
        const Dump marked = readDump(m_rig.path("marked.txt"));
        QVERIFY2(marked.has("sectionLabel.title", "Triglycerides"), qPrintable(marked.named("sectionLabel.title").join(", ")));
        QCOMPARE(marked.named("seriesCard.marked.point.0.source"),
                 QStringList{"\u201C- Triglycerides 210 mg/dL (< 150)\u201D"});
    }

    // The plan says how its completed actions relate to those of other plans, so that
    // together they make the count Progress shows and the timeline's completed actions.
    void planProgressAndTimelineAgree_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("size");
        for (const char *sample : {"sample", "longitudinal"}) {
            for (const char *size : {"1080x726", "1320x860"})
                QTest::addRow("%s %s", sample, size) << QString::fromLatin1(sample) << QString::fromLatin1(size);
        }
    }
    void planProgressAndTimelineAgree()
    {
        QFETCH(QString, sample);
        QFETCH(QString, size);
        reseed(sample);
        const Run run = m_rig.runProgram({"--wait-workspace", "--resize", size, "--section", "Plan", "--dump-visible-text",
                                          m_rig.path("plan.txt"), "--section", "Progress", "--dump-visible-text",
                                          m_rig.path("progress.txt"), "--section", "Timeline", "--dump-visible-text",
                                          m_rig.path("timeline.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump plan = readDump(m_rig.path("plan.txt"));
        const Dump progress = readDump(m_rig.path("progress.txt"));
        const Dump timeline = readDump(m_rig.path("timeline.txt"));

        const int completed = progress.named("progress.metric.actions.value").value(0).toInt();
        QVERIFY(completed > 0);
        QVERIFY(!plan.hasText("No report-based plan yet."));
        // "1 of 2 actions complete in this plan", then " · 2 more completed in …" when other
        // reports' plans hold completions.
        const QString line = plan.named("plan.completion").value(0);
        static const QRegularExpression form(
            QStringLiteral("^(\\d+) of \\d+ actions? complete in this plan(?: \u00b7 (\\d+) more completed in .+)?$"));
        const QRegularExpressionMatch parts = form.match(line);
        QVERIFY2(parts.hasMatch(), qPrintable(line));
        QCOMPARE(parts.captured(1).toInt() + parts.captured(2).toInt(), completed);
        // The sample's timeline is short enough to show whole: one event per completed action.
        if (sample == QLatin1String("sample"))
            QCOMPARE(timeline.named("timeline.title").count(QStringLiteral("Plan action completed")), completed);
    }
};

QTEST_MAIN(CountsAcceptance)
#include "tst_countsacceptance.moc"
