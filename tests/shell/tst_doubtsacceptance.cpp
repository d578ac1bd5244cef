// Values that are not plain to chart, in the real window at 1080×726 and 1320×860: a report whose
// date could not be found lists its values on its card and its page; a value the extraction
// marked for review is marked wherever it is shown (the review inbox, History, Biomarkers) and
// stays off the line until the person confirms it in the correction sheet; and a reviewed
// wearable export that gives no unit is explained on Biomarkers and History instead of being
// asked for again.

#include "Acceptance.h"
#include "SampleLibraries.h"

using namespace orvu;
using namespace orvu::acceptance;

namespace {

const QString ferritinLine = QStringLiteral("\u201C- Ferritin 1,250 \u00B5g/L (30 - 400)\u201D");

} // namespace

class DoubtsAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    void reseed(const QString &sample)
    {
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(sample, m_rig.path("data"));
    }

    // What the program showed at each --dump-visible-text step, by the file names given.
    QList<Dump> runAndDumpEach(const QStringList &steps, const QStringList &dumps)
    {
        QStringList arguments{"--wait-workspace"};
        qsizetype next = 0;
        for (const QString &step : steps) {
            if (step == QLatin1String("@dump"))
                arguments << "--dump-visible-text" << m_rig.path(dumps.at(next++));
            else
                arguments << step;
        }
        const Run run = m_rig.runProgram(arguments + QStringList{"--quit-after", "0"});
        m_rig.expectClean(run);
        QList<Dump> read;
        for (const QString &name : dumps)
            read.append(readDump(m_rig.path(name)));
        return read;
    }

private Q_SLOTS:
    void init() { m_rig.prepare(); }

    // The blood count states no date: its card says so and lists its values with their source
    // line, offers "Values" instead of a trend, and its page lists every value.
    void anUndatedReportsValuesAreListedOnItsCardAndPage_data() { addWindowSizes(); }
    void anUndatedReportsValuesAreListedOnItsCardAndPage()
    {
        QFETCH(QString, size);
        reseed(QStringLiteral("marked"));
        const QList<Dump> dumps = runAndDumpEach({"--resize", size, "--section", "Records", "--click",
                                                  "reportCard.blood-count.value.1", "@dump", "--click",
                                                  "reportCard.blood-count.values", "--settle-ms", "500", "@dump"},
                                                 {"card.txt", "page.txt"});
        const Dump &card = dumps.at(0);
        QCOMPARE(card.named("reportCard.blood-count.undated"),
                 QStringList{"No report date was found, so these 2 values stay out of History and trends."});
        QCOMPARE(card.named("reportCard.blood-count.value.0.name"), QStringList{"Leukocytes"});
        QCOMPARE(card.named("reportCard.blood-count.value.0.source"),
                 QStringList{"\u201CLeukocytes 6.4 10^3/\u00B5L 4.0 - 10.0\u201D"});
        QCOMPARE(card.named("reportCard.blood-count.value.1.result"), QStringList{"412 pg/mL"});
        QCOMPARE(card.named("reportCard.blood-count.localScan"),
                 QStringList{"Private text extraction \u00B7 2 numeric candidates \u00B7 0 image sources scanned"});

        const Dump &page = dumps.at(1);
        QCOMPARE(page.named("pageHeader.kicker"), QStringList{"LOCAL EXTRACTION \u00B7 NO REPORT DATE"});
        QVERIFY2(page.has("sectionLabel.title", "Values found in blood-count"), qPrintable(page.named("sectionLabel.title").join(", ")));
        QVERIFY(page.named("localValues.date").value(0).startsWith(
            QStringLiteral("No report date was found in this report, so its 2 values stay out of History and trends.")));
        QCOMPARE(page.named("localValues.value.0.name") + page.named("localValues.value.1.name"),
                 (QStringList{"Leukocytes", "Vitamin B12"}));
        QCOMPARE(page.named("localValues.value.1.page"), QStringList{"p. 1"});
        // No trend of other reports' markers stands in for this report's values.
        QVERIFY(page.named("seriesCard.note").isEmpty());
    }

    // Ferritin "1,250" is marked: the inbox counts it, History and Biomarkers show it marked with
    // its source line, off the line (no comparison). Confirmed in the correction sheet, it joins
    // the line, the inbox is clear, and the library keeps it unmarked.
    void aMarkedValueIsMarkedWhereverItIsShownUntilConfirmed_data() { addWindowSizes(); }
    void aMarkedValueIsMarkedWhereverItIsShownUntilConfirmed()
    {
        QFETCH(QString, size);
        reseed(QStringLiteral("marked"));
        const QList<Dump> before = runAndDumpEach(
            {"--resize", size, "--section", "Review", "@dump", "--section", "History", "--click", "history.marked", "@dump",
             "--section", "Biomarkers", "--click", "seriesCard.marked", "@dump"},
            {"review.txt", "history.txt", "biomarkers.txt"});
        const Dump &review = before.at(0);
        QCOMPARE(review.named("review.verify.value"), QStringList{"1"});
        QCOMPARE(review.named("review.verify.detail"), QStringList{"Values waiting for review in 1 item"});
        QCOMPARE(review.named("review.item.0.title"), QStringList{"Check values marked for review"});
        QCOMPARE(review.named("nav.review.badge"), QStringList{"1"});

        const Dump &history = before.at(1);
        QVERIFY2(history.has("sectionLabel.title", "Ferritin"), qPrintable(history.named("sectionLabel.title").join(", ")));
        QVERIFY2(history.has("sectionLabel.detail", "1 OCR PREVIEW POINT \u00B7 1 MARKED FOR REVIEW \u00B7 \u00B5g/L"),
                 qPrintable(history.named("sectionLabel.detail").join(", ")));
        QCOMPARE(history.named("history.marked.point.0.source"), QStringList{ferritinLine});
        QVERIFY(!history.named("history.marked.why").isEmpty());
        QVERIFY(history.named("comparison.direction").isEmpty());

        const Dump &biomarkers = before.at(2);
        QCOMPARE(biomarkers.named("seriesCard.marked.point.0.source"), QStringList{ferritinLine});
        QVERIFY(biomarkers.has("sectionLabel.detail", "1 POINT \u00B7 1 MARKED FOR REVIEW \u00B7 \u00B5g/L"));

        const QList<Dump> after = runAndDumpEach(
            {"--resize", size, "--section", "History", "--click", "history.marked.point.0.check", "@dump", "--click",
             "editMarker.confirm", "--settle-ms", "600", "@dump", "--section", "Review", "@dump"},
            {"sheet.txt", "confirmed.txt", "clear.txt"});
        const Dump &sheet = after.at(0);
        QCOMPARE(sheet.named("sheetHeader.title"), QStringList{"Check extracted value"});
        QCOMPARE(sheet.named("editMarker.sourceText"), QStringList{"- Ferritin 1,250 \u00B5g/L (30 - 400)"});
        const Dump &confirmed = after.at(1);
        QVERIFY2(confirmed.has("sectionLabel.detail", "2 OCR PREVIEW POINTS \u00B7 \u00B5g/L"),
                 qPrintable(confirmed.named("sectionLabel.detail").join(", ")));
        QCOMPARE(confirmed.named("comparison.direction"), QStringList{"Higher"});
        QVERIFY(confirmed.named("history.marked.why").isEmpty());
        QVERIFY(after.at(2).hasText("Your review inbox is clear."));

        const OrvuState saved = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state;
        for (const HealthReport &report : saved.reports) {
            if (!report.localScan)
                continue;
            for (const OCRMarkerCandidate &value : report.localScan->markers)
                QVERIFY2(!value.needsReview, qPrintable(report.fileName + QLatin1Char(' ') + value.name));
        }
    }

    // A wearable export imported and reviewed as a person does: its rows give no unit, so
    // Biomarkers and History say which rows stay out of charts and why.
    void aReviewedSheetWithoutUnitsIsExplained_data() { addWindowSizes(); }
    void aReviewedSheetWithoutUnitsIsExplained()
    {
        QFETCH(QString, size);
        reseed(QStringLiteral("empty"));
        const QString sheet = QStringLiteral(ORVU_FIXTURES_DIR "/sheets/activity_daily.csv");
        const QList<Dump> dumps = runAndDumpEach(
            {"--resize", size, "--import", sheet, "--section", "Biomarkers", "--click", "dataSheetCard.activity_daily.review",
             "--click", "review.acknowledge", "--click", "review.markReviewed", "--settle-ms", "600", "--click",
             "biomarkers.empty", "@dump", "--section", "History", "--click", "history.source", "--click",
             "menuPicker.entry.1", "--settle-ms", "400", "@dump"},
            {"biomarkers.txt", "history.txt"});
        const QString why = QStringLiteral(
            "390 reviewed rows of activity_daily stay out of charts because the sheet gives no unit for them (columns C "
            "\u201CTotalSteps\u201D, D \u201CTotalDistance\u201D, E \u201CTrackerDistance\u201D, F "
            "\u201CLoggedActivitiesDistance\u201D, and 9 more columns).");
        const Dump &biomarkers = dumps.at(0);
        QVERIFY2(biomarkers.hasText("No reviewed row with a date and a unit yet."), qPrintable(biomarkers.named("emptyState.title").join(", ")));
        QVERIFY(biomarkers.hasText(why + QStringLiteral(" Correct a row with the date and unit its source states to chart it.")));
        QVERIFY(!biomarkers.hasText("No reviewed biomarkers yet."));
        const Dump &history = dumps.at(1);
        QVERIFY(history.hasText("No reviewed row with a date and a unit yet."));
        QVERIFY(history.hasText(why + QStringLiteral(" Correct a row with the date and unit its source states to chart it.")));
        QVERIFY(!history.hasText("No comparable verified history yet."));
    }
};

QTEST_GUILESS_MAIN(DoubtsAcceptance)
#include "tst_doubtsacceptance.moc"
