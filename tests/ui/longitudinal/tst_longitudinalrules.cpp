/*
 * Checks the wording, counting and ordering rules of the source-linked pages as plain functions,
 * without a window or a stored library. Most checks come as a pair of slots: Qt Test calls the one
 * ending in _data first to fill a table, then runs its partner once for each row, so the two names
 * must keep matching. Where the LongitudinalRules class offers the same rule, the test also calls
 * it with the same row, so the two entry points cannot drift apart. The expected texts are in US
 * English, which is set once before the first test.
 */
#include "insights/HistoryBuilders.h"
#include "ui/longitudinal/LongitudinalRules.h"

#include <QTest>

using namespace orvu;
using namespace orvu::ui;
using namespace orvu::ui::sourcelinked;

// Test tables store their cells by metatype, so enums used in addColumn and QFETCH are declared
// here. The macro has to stand at global scope, before the first use in a column.
Q_DECLARE_METATYPE(DataSheetKind)
Q_DECLARE_METATYPE(ReportStatus)
Q_DECLARE_METATYPE(ReviewPriority)

namespace {

// Builds a point with just the fields that grouping and naming depend on; the rest keeps its
// defaults. The default marker lets the source tests vary the source alone.
HistoryPoint point(const QString &source, const QString &marker = QStringLiteral("Glucose"))
{
    HistoryPoint p;
    p.sourceID = source;
    p.markerName = marker;
    p.unit = QStringLiteral("mg/dL");
    return p;
}

// Each item gets its own fresh id, so several items of one priority stay distinct entries. The
// number of values is left at its default, which the count tests below rely on being zero.
ReviewItem item(ReviewPriority priority)
{
    ReviewItem entry;
    entry.id = QUuid::createUuid().toString();
    entry.priority = priority;
    return entry;
}

} // namespace

// Qt Test finds the tests through the private slots, so a new check must be added there to run at
// all.
class LongitudinalRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. Grouped numbers such as "19,571" and dates such as "Mar 2,
    // 2024" follow the default locale, so without this line the results would depend on the
    // machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void sourceLabel_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("label");
        QTest::newRow("local scan") << "ocr" << "Local OCR preview";
        QTest::newRow("sheets") << "sheet" << "Reviewed data sheets";
        QTest::newRow("measurements") << "manual" << "Manual measurements";
        QTest::newRow("openai") << "openai" << "OpenAI";
        QTest::newRow("claude") << "claude" << "Claude";
        QTest::newRow("gemini") << "gemini" << "Gemini";
        QTest::newRow("ollama") << "ollama" << "Ollama";
        QTest::newRow("llama.cpp") << "llama_cpp" << "llama.cpp";
        QTest::newRow("lm studio") << "lm_studio" << "LM Studio";
        // A source without a label of its own comes back unchanged, so an unknown one still shows
        // something.
        QTest::newRow("anything else as it is") << "data-sheets" << "data-sheets";
        // "OpenAI" is not the raw value "openai"; it passes through as unknown text and only
        // happens to equal the label.
        QTest::newRow("raw values are exact") << "OpenAI" << "OpenAI";
    }
    void sourceLabel()
    {
        QFETCH(QString, source);
        QFETCH(QString, label);
        // The slot has the same name as the function under test and would hide it, so the
        // namespace has to be written out.
        QCOMPARE(sourcelinked::sourceLabel(source), label);
        QCOMPARE(LongitudinalRules::sourceLabel(source), label);
    }

    // Distinct sources ordered by label in code-point order: upper case before lower case, so
    // llama.cpp comes last.
    void sourcesOrderedByLabel_data()
    {
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("none") << QStringList() << QStringList();
        QTest::newRow("one source of many points") << QStringList{"sheet", "sheet", "sheet"} << QStringList{"sheet"};
        // The order is that of the labels, not of the raw values: "LM Studio" comes before "Local
        // OCR preview" because "M" sorts before "o", and "sheet" stands near the end as "Reviewed
        // data sheets". The repeated "sheet" and "ocr" must each appear once.
        QTest::newRow("every kind")
            << QStringList{"sheet", "manual", "ocr", "llama_cpp", "openai", "ollama", "lm_studio", "gemini", "claude",
                           "sheet", "ocr"}
            << QStringList{"claude", "gemini", "lm_studio", "ocr", "manual", "ollama", "openai", "sheet", "llama_cpp"};
        // Without a label, the raw text itself is the sort key: "Alpha", then "Reviewed data
        // sheets", then "zeta".
        QTest::newRow("an unknown source sorts by itself") << QStringList{"sheet", "zeta", "Alpha"}
                                                           << QStringList{"Alpha", "sheet", "zeta"};
    }
    void sourcesOrderedByLabel()
    {
        QFETCH(QStringList, found);
        QFETCH(QStringList, ordered);
        QList<HistoryPoint> points;
        for (const QString &source : found)
            points.append(point(source));
        QCOMPARE(sources(points), ordered);
    }

    // Only a count of one takes the singular; zero takes the plural. The large row shows that both
    // texts group thousands.
    void counts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("sourceValues");
        QTest::addColumn<QString>("sheetRows");
        QTest::newRow("none") << qint64(0) << "0 SOURCE VALUES"
                              << "0 numeric biomarker rows detected locally. Blank units and dates remain blank.";
        QTest::newRow("one") << qint64(1) << "1 SOURCE VALUE"
                             << "1 numeric biomarker row detected locally. Blank units and dates remain blank.";
        QTest::newRow("two") << qint64(2) << "2 SOURCE VALUES"
                             << "2 numeric biomarker rows detected locally. Blank units and dates remain blank.";
        QTest::newRow("grouped") << qint64(19571) << "19,571 SOURCE VALUES"
                                 << "19,571 numeric biomarker rows detected locally. Blank units and dates remain blank.";
    }
    void counts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, sourceValues);
        QFETCH(QString, sheetRows);
        QCOMPARE(sourceValueCount(count), sourceValues);
        QCOMPARE(sheetDetail(count), sheetRows);
        // When the number found equals the number kept, nothing was cut, and the text must be the
        // same as with no total given.
        QCOMPARE(sheetDetail(count, count), sheetRows);
    }

    void sheetDetailOfACutSheet()
    {
        // Fewer rows kept than found, 20,000 of 21,696, adds the clause that names both numbers
        // and the limit.
        QCOMPARE(sheetDetail(20000, 21696),
                 QStringLiteral("20,000 numeric biomarker rows detected locally, the first of 21,696 values found: Orvu "
                                "keeps at most 20,000 from one sheet. Blank units and dates remain blank."));
        // Here the two counts agree, so there is no clause about a cut; the note about rows read
        // goes in brackets before the full stop instead.
        QCOMPARE(sheetDetail(19999, 19999, QStringLiteral("20,000 of 21,700 rows read")),
                 QStringLiteral("19,999 numeric biomarker rows detected locally (20,000 of 21,700 rows read). Blank "
                                "units and dates remain blank."));
    }

    // The preview shows eight rows, and the line counts what is left: 9 rows give 1, 20 give 12
    // and 19,999 give 19,991. Up to eight the line is empty, not "+ 0".
    void moreRows_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("eight all shown") << qint64(8) << "";
        QTest::newRow("nine") << qint64(9) << "+ 1 more source row";
        QTest::newRow("ten") << qint64(10) << "+ 2 more source rows";
        QTest::newRow("twenty") << qint64(20) << "+ 12 more source rows";
        QTest::newRow("a large sheet, grouped") << qint64(19999) << "+ 19,991 more source rows";
    }
    void moreRows()
    {
        QFETCH(qint64, rows);
        QFETCH(QString, line);
        QCOMPARE(moreRowsLine(rows), line);
    }

    // The status joins the kind in capitals with the review state, while the button text depends
    // on the review state alone.
    void sheetCard_data()
    {
        QTest::addColumn<DataSheetKind>("kind");
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::newRow("reviewed xlsx") << DataSheetKind::xlsx << true << "XLSX \u00b7 REVIEWED" << "Review again";
        QTest::newRow("unreviewed csv") << DataSheetKind::csv << false << "CSV \u00b7 CHECK AGAINST ORIGINAL"
                                        << "Review all rows";
        QTest::newRow("tsv") << DataSheetKind::tsv << false << "TSV \u00b7 CHECK AGAINST ORIGINAL" << "Review all rows";
        QTest::newRow("json") << DataSheetKind::json << true << "JSON \u00b7 REVIEWED" << "Review again";
    }
    void sheetCard()
    {
        QFETCH(DataSheetKind, kind);
        QFETCH(bool, reviewed);
        QFETCH(QString, status);
        QFETCH(QString, button);
        QCOMPARE(sheetStatusLine(kind, reviewed), status);
        // The class takes the kind as its raw value rather than as the enum, so this also checks
        // the way back from raw value to kind.
        QCOMPARE(LongitudinalRules::sheetStatusLine(rawValue(kind), reviewed), status);
        QCOMPARE(sheetReviewButton(reviewed), button);
    }

    void previewDate()
    {
        SheetBiomarker row;
        // A row whose date was never set must say so and not show a blank or made-up date.
        QCOMPARE(previewDateCell(row), QStringLiteral("Not stated"));
        // Midnight UTC is the telling case: converted to local time west of Greenwich, it would
        // show as Mar 1.
        row.observedAt = QDateTime(QDate(2024, 3, 2), QTime(0, 0), Qt::UTC);
        QCOMPARE(previewDateCell(row), QStringLiteral("Mar 2, 2024"));
    }

    // The status decides the line only while the report is unreviewed; a failed report reads
    // "Needs Attention".
    void readiness_data()
    {
        QTest::addColumn<ReportStatus>("status");
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QString>("line");
        QTest::newRow("ready") << ReportStatus::ready << false << "Ready To Analyze";
        QTest::newRow("analyzing") << ReportStatus::analyzing << false << "Analyzing";
        QTest::newRow("analyzed") << ReportStatus::analyzed << false << "Analyzed";
        QTest::newRow("failed") << ReportStatus::failed << false << "Needs Attention";
        // Review outranks status: the same analyzed status gives "Analyzed" in the row above and
        // the review text here.
        QTest::newRow("reviewed whatever the status") << ReportStatus::analyzed << true
                                                      << "Extracted values reviewed against original";
    }
    void readiness()
    {
        QFETCH(ReportStatus, status);
        QFETCH(bool, reviewed);
        QFETCH(QString, line);
        QCOMPARE(readinessStatus(status, reviewed), line);
        QCOMPARE(LongitudinalRules::readinessStatus(rawValue(status), reviewed), line);
    }

    void readinessButton_data()
    {
        QTest::addColumn<bool>("hasShownAnalysis");
        QTest::addColumn<QString>("title");
        QTest::newRow("shown analysis") << true << "View insights";
        QTest::newRow("none") << false << "Open report";
    }
    void readinessButton()
    {
        QFETCH(bool, hasShownAnalysis);
        QFETCH(QString, title);
        // Qualified because this slot hides the free function of the same name.
        QCOMPARE(sourcelinked::readinessButton(hasShownAnalysis), title);
    }

    // The badge wording differs from the enum names: routine shows as "NEXT".
    void priorityBadge_data()
    {
        QTest::addColumn<ReviewPriority>("priority");
        QTest::addColumn<QString>("badge");
        QTest::newRow("blocking") << ReviewPriority::blocking << "BLOCKED";
        QTest::newRow("verify") << ReviewPriority::verify << "VERIFY";
        QTest::newRow("routine") << ReviewPriority::routine << "NEXT";
    }
    void priorityBadge()
    {
        QFETCH(ReviewPriority, priority);
        QFETCH(QString, badge);
        QCOMPARE(sourcelinked::priorityBadge(priority), badge);
        // The class receives the priority as a plain int, so the raw value is converted before the
        // call.
        QCOMPARE(LongitudinalRules::priorityBadge(int(reviewpriority::rawValue(priority))), badge);
    }

    // Routine entries count in neither card.
    void reviewSummaryCounts_data()
    {
        QTest::addColumn<QList<ReviewPriority>>("inbox");
        QTest::addColumn<qint64>("blocking");
        QTest::addColumn<qint64>("verify");
        using P = ReviewPriority;
        QTest::newRow("empty") << QList<P>() << qint64(0) << qint64(0);
        QTest::newRow("routine only") << QList<P>{P::routine, P::routine} << qint64(0) << qint64(0);
        // Two blocking and two verify entries are counted wherever they stand in the list, and the
        // routine one is left out.
        QTest::newRow("mixed") << QList<P>{P::blocking, P::verify, P::verify, P::routine, P::blocking} << qint64(2)
                               << qint64(2);
    }
    void reviewSummaryCounts()
    {
        QFETCH(QList<ReviewPriority>, inbox);
        QFETCH(qint64, blocking);
        QFETCH(qint64, verify);
        QList<ReviewItem> items;
        for (ReviewPriority priority : inbox)
            items.append(item(priority));
        // The third number is the sum of values, which stays zero because the helper sets none.
        QCOMPARE(reviewCounts(items), (ReviewCounts{blocking, verify, 0}));
    }

    // The Verify card counts the values of its items, and says so; the Reviewed card says which
    // records it counts, so that it agrees with Progress's reviewed reports.
    void reviewSummaryTexts()
    {
        // Two verify items with 40 and 1200 values give 1240. The blocking item adds to its own
        // count, but its 7 values stay out of the sum.
        QList<ReviewItem> items{item(ReviewPriority::verify), item(ReviewPriority::verify), item(ReviewPriority::blocking)};
        items[0].values = 40;
        items[1].values = 1200;
        items[2].values = 7; // not a verify item: not counted
        QCOMPARE(reviewCounts(items), (ReviewCounts{1, 2, 1240}));
        QCOMPARE(verifyDetail(2), QStringLiteral("Values waiting for review in 2 items"));
        QCOMPARE(verifyDetail(1), QStringLiteral("Values waiting for review in 1 item"));
        // With nothing waiting, the text drops the number of items altogether.
        QCOMPARE(verifyDetail(0), QStringLiteral("Values waiting for review"));
        // The arguments are reports, values and data sheets, in that order. Kinds with a zero
        // count are left out, and "its original" is used only when the total is one, so 1 report
        // and 1 sheet already take "their originals".
        QCOMPARE(reviewedDetail(1, 0, 1), QStringLiteral("1 report and 1 data sheet checked against their originals"));
        QCOMPARE(reviewedDetail(2, 0, 0), QStringLiteral("2 reports checked against their originals"));
        QCOMPARE(reviewedDetail(0, 0, 1), QStringLiteral("1 data sheet checked against its original"));
        QCOMPARE(reviewedDetail(0, 0, 0), QStringLiteral("Nothing checked against an original yet"));
        // Values confirmed or corrected against the original count with the rest.
        QCOMPARE(reviewedDetail(0, 1, 0), QStringLiteral("1 value checked against its original"));
        QCOMPARE(reviewedDetail(0, 3, 0), QStringLiteral("3 values checked against their originals"));
        // Three kinds are joined by a comma and then "and"; two kinds by "and" alone.
        QCOMPARE(reviewedDetail(1, 2, 1), QStringLiteral("1 report, 2 values and 1 data sheet checked against their originals"));
        QCOMPARE(reviewedDetail(2, 1, 0), QStringLiteral("2 reports and 1 value checked against their originals"));
    }

    // The switch lies between four and five measurements, so both sides of it are tested.
    void recentMeasurements_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("viewAll");
        QTest::newRow("none") << qint64(0) << false;
        QTest::newRow("four") << qint64(4) << false;
        QTest::newRow("five") << qint64(5) << true;
    }
    void recentMeasurements()
    {
        QFETCH(qint64, count);
        QFETCH(bool, viewAll);
        QCOMPARE(showsViewAll(count), viewAll);
    }

    void measurementValueWithUnit()
    {
        QCOMPARE(measurementValue(QStringLiteral("120/80"), QStringLiteral("mmHg")), QStringLiteral("120/80 mmHg"));
        // Without a unit there must be no trailing space after the value.
        QCOMPARE(measurementValue(QStringLiteral("3"), QString()), QStringLiteral("3"));
        QCOMPARE(LongitudinalRules::measurementSymbol(QStringLiteral("bloodPressure")), QStringLiteral("heart"));
        // An unknown kind gives an empty name rather than some default symbol.
        QCOMPARE(LongitudinalRules::measurementSymbol(QStringLiteral("nothing")), QString());
    }

    void exportTitles()
    {
        // The title is built from the source's label, not from its raw value.
        QCOMPARE(excelTitle(QStringLiteral("sheet")), QStringLiteral("Reviewed data sheets Biomarkers"));
        QCOMPARE(excelTitle(QStringLiteral("claude")), QStringLiteral("Claude Biomarkers"));
        QCOMPARE(pngTitle(QStringLiteral("Glucose")), QStringLiteral("Glucose"));
        // With no marker selected, a general title stands in, so the exported picture is not left
        // unnamed.
        QCOMPARE(pngTitle(QString()), QStringLiteral("Orvu Biomarker Trend"));
    }

    // Only the opening words of the explanation are compared, so its later sentences can change
    // without touching this table.
    void careTeam_data()
    {
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("explanationStart");
        QTest::newRow("reviewed") << true << "A user-reviewed summary is ready." << "The copied summary separates";
        QTest::newRow("not reviewed") << false << "Review a report before exporting." << "Orvu requires the extracted";
    }
    void careTeam()
    {
        QFETCH(bool, reviewed);
        QFETCH(QString, title);
        QFETCH(QString, explanationStart);
        QCOMPARE(careTeamTitle(reviewed), title);
        QVERIFY(careTeamExplanation(reviewed).startsWith(explanationStart));
    }

    // Canonically equal names are one marker; the order is by code point.
    void markerNames()
    {
        // The same word in two encodings: the accented letter as one code point, and as "e"
        // followed by a combining accent. A plain string comparison would treat them as two
        // markers.
        const QString composed = QStringLiteral("Prot\u00e9ine");
        const QString decomposed = QStringLiteral("Prote\u0301ine");
        const QList<HistoryPoint> points{point("sheet", "b"), point("sheet", composed), point("sheet", "B"),
                                         point("sheet", decomposed), point("sheet", "b")};
        // Five points give three names. The composed spelling is the one expected back, and the
        // order is "B", "P", "b", since capitals come before lower case by code point.
        QCOMPARE(HealthHistoryBuilder::markerNames(points), (QStringList{"B", composed, "b"}));
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(LongitudinalRulesTest)
#include "tst_longitudinalrules.moc"
