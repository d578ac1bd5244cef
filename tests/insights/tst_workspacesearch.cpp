/*
 * Checks which sections, reports, data sheets and measurements WorkspaceSearchIndex::search finds
 * for a query, in what order, and what each hit shows. init() rebuilds the shared library before
 * each test function and data row, so a test may edit it freely. The search(query) helper passes
 * the library as it stands at that moment, and describe() reduces the hits to kind and title.
 * Expected numbers and dates have a US and a German form, chosen by localised().
 */
#include "InsightFixtures.h"

#include "insights/WorkspaceSearchIndex.h"

#include "ForeignLocale.h"

#include <QTest>

// addColumn and QFETCH in reportKindLabels carry this enum as a QVariant. The macro must stand at
// global scope, so the type is written with its namespace.
Q_DECLARE_METATYPE(orvu::HealthReportSourceKind)

using namespace orvu;

namespace {

// "section:Today", "report:lab.results", … in the order returned.
QStringList describe(const QList<WorkspaceSearchResult> &hits)
{
    // Indexed by the number of the destination's kind, so the order must follow that enum, and a
    // new kind needs an entry here.
    static const char *const kinds[] = {"section", "report", "sheet", "measurement"};
    QStringList lines;
    for (const WorkspaceSearchResult &hit : hits)
        lines.append(QLatin1String(kinds[int(hit.destination.kind())]) + QLatin1Char(':') + hit.title);
    return lines;
}

} // namespace

class WorkspaceSearchTest : public QObject
{
    Q_OBJECT

    OrvuState library;

    static QString localised(const QString &us, const QString &german) { return orvuGermanPass() ? german : us; }

    QList<WorkspaceSearchResult> search(const QString &query) const
    {
        return WorkspaceSearchIndex::search(query, library.reports, library.dataSheets, library.measurements);
    }

private Q_SLOTS:
    void init()
    {
        library = fixtures::insightsLibrary();
        // A marker name only the local scan of "followup" holds.
        library.reports[1].localScan->markers[0].name = QStringLiteral("Cortisol");
        // A row written with a decomposed é and a capital umlaut.
        SheetBiomarker row = library.dataSheets[0].biomarkers.last();
        row.name = QStringLiteral("Cafe\u0301 \u00C4rzte");
        library.dataSheets[0].biomarkers.append(row);
        // This is also why the query "ai" finds this measurement: the letters are in "training".
        library.measurements[2].note = QStringLiteral("after training");
        // Gives this blood pressure the 80 of "120/80"; the one at index 0 reads 128/82.
        library.measurements[3].secondaryValue = 80;
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks") << " \t\n " << QStringList{};
        // Trimmed, this is one letter, fewer than the two that start a search.
        QTest::newRow("one letter in blanks") << "  a \n" << QStringList{};
        // Two letters start searching; "to" is also inside "History" and the marker "total cholesterol".
        QTest::newRow("two letters") << " to " << QStringList{"section:Today", "section:History", "report:lab.results"};
        QTest::newRow("upper case query") << "TODAY" << QStringList{"section:Today"};
        QTest::newRow("sections first") << "ai" << QStringList{"section:AI Models", "measurement:my Score"};
        // The query is matched as one piece of text, with its inner blanks and the symbol, and not
        // word by word.
        QTest::newRow("section with a symbol in its title") << "e & p" << QStringList{"section:Profile & privacy"};
        // A report is found by its extension, a data sheet is not.
        QTest::newRow("report extension") << "pdf" << QStringList{"report:lab.results", "report:followup"};
        QTest::newRow("sheet extension") << ".csv" << QStringList{};
        QTest::newRow("sheet stem") << "HOME-" << QStringList{"sheet:home-labs"};
        // The folder is searched although the title leaves it out.
        QTest::newRow("folder of the file name") << "scans/" << QStringList{"report:lab.results"};
        QTest::newRow("analysis marker") << "ferritin" << QStringList{"report:lab.results"};
        QTest::newRow("scan marker") << "cortisol" << QStringList{"report:followup"};
        QTest::newRow("every source of a marker") << "glucose" << QStringList{
            "report:lab.results", "report:followup", "report:notes", "sheet:home-labs", "sheet:draft"};
        // The record's texts are joined by single blanks in their order, so a query may span them.
        QTest::newRow("file name then scan candidate") << "results.PDF glucose" << QStringList{"report:lab.results"};
        QTest::newRow("one marker then the next") << "b12 fer" << QStringList{"report:lab.results"};
        // Both names are in the report, but b12 comes before ferritin in the joined text.
        QTest::newRow("texts out of order") << "ferritin b12" << QStringList{};
        QTest::newRow("measurement name then note") << "score after" << QStringList{"measurement:my Score"};
        // Case folds on both sides; canonically equal forms meet; accents still count.
        QTest::newRow("precomposed finds decomposed") << "caf\u00E9" << QStringList{"sheet:home-labs"};
        QTest::newRow("upper-case umlaut") << "\u00C4RZTE" << QStringList{"sheet:home-labs"};
        // Compared character by character, "cafe" would match the start of the decomposed name,
        // where the accent follows as a character of its own. The expected miss means that the
        // accent belongs to its letter.
        QTest::newRow("letter without its accent") << "cafe" << QStringList{};
        QTest::newRow("accent not ignored") << "arzte" << QStringList{};
        // Measurements: name, note, value in the current locale, unit.
        QTest::newRow("blood pressure values") << "120/80" << QStringList{"measurement:Blood pressure"};
        QTest::newRow("unit in any case") << "MMhg" << QStringList{"measurement:Blood pressure",
                                                                    "measurement:Blood pressure"};
        QTest::newRow("localised value") << localised("72.46", "72,46") << QStringList{"measurement:Weight"};
        QTest::newRow("grouped value") << localised("10,000", "10.000") << QStringList{"measurement:my Score"};
        QTest::newRow("kind title") << "steps" << QStringList{"measurement:Steps"};
        QTest::newRow("nothing matches") << "zz" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(this->search(query)), expected);
    }

    // Every field of one hit of each kind.
    void hitFields()
    {
        const QUuid r1 = library.reports[0].id;
        const QUuid s2 = library.dataSheets[1].id;
        const QUuid bp = library.measurements[0].id;
        const QUuid steps = library.measurements[4].id;
        // Local noon, so that the shown day does not depend on the machine's time zone.
        library.measurements[0].observedAt = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        library.measurements[4].observedAt = QDateTime(QDate(2024, 2, 1), QTime(12, 0));
        // Whole lists are compared, so an extra hit fails as well. The fields stand in the order
        // id, title, detail, symbol, destination.
        QCOMPARE(search(QStringLiteral("ai models")),
                 (QList<WorkspaceSearchResult>{{"section|AI Models", "AI Models", "Open workspace", "cpu",
                                                WorkspaceSearchDestination::section(OrvuSection::modelSettings)}}));
        QCOMPARE(search(QStringLiteral("lab.results")),
                 (QList<WorkspaceSearchResult>{{"report|11111111-1111-4111-8111-111111111111", "lab.results",
                                                "PDF \u00B7 2 pages", "doc.text",
                                                WorkspaceSearchDestination::report(r1)}}));
        // One row, still " rows".
        QCOMPARE(search(QStringLiteral("draft")),
                 (QList<WorkspaceSearchResult>{{"sheet|55555555-5555-4555-8555-555555555555", "draft",
                                                "CSV \u00B7 1 rows", "tablecells",
                                                WorkspaceSearchDestination::dataSheet(s2)}}));
        QCOMPARE(search(QStringLiteral("128/")),
                 (QList<WorkspaceSearchResult>{{"measurement|66666666-6666-4666-8666-666666666666", "Blood pressure",
                                                "128/82 mmHg \u00B7 " + localised("Mar 5, 2024", "5. M\u00E4rz 2024"),
                                                "heart", WorkspaceSearchDestination::measurement(bp)}}));
        // A blank unit stays as entered: the value, a blank, the unit's blank, then " · ".
        QCOMPARE(search(QStringLiteral("steps")).value(0).detail,
                 localised("8,000", "8.000") + "   \u00B7 " + localised("Feb 1, 2024", "1. Feb. 2024"));
        // value(0) gives a default result when nothing is found, so a miss fails the comparison
        // and does not read past the list.
        QCOMPARE(search(QStringLiteral("steps")).value(0).symbol, QStringLiteral("figure.walk"));
        QCOMPARE(search(QStringLiteral("steps")).value(0).destination, WorkspaceSearchDestination::measurement(steps));
    }

    void reportKindLabels_data()
    {
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<QString>("detail");
        // Only this kind shows the page count; the others have a fixed text for the same report.
        QTest::newRow("pdf") << HealthReportSourceKind::pdf << "PDF \u00B7 2 pages";
        QTest::newRow("image") << HealthReportSourceKind::image << "IMAGE \u00B7 medical-report image";
        QTest::newRow("markdown") << HealthReportSourceKind::markdown << "MD \u00B7 Markdown report";
        QTest::newRow("text") << HealthReportSourceKind::text << "TEXT \u00B7 text report";
    }

    void reportKindLabels()
    {
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(QString, detail);
        // Changed in place on the report titled "notes"; init() restores it before the next row.
        library.reports[2].sourceKind = kind;
        QCOMPARE(search(QStringLiteral("notes")).value(0).detail, detail);
    }

    // Each record's folded text is kept between searches: a record edited in place, under the
    // same id, is found by its new text and no longer by its old one.
    void editedRecordsAreSearchedAsTheyAre()
    {
        // This first search matters: it gives the index the old text to keep, without which the
        // edit below would prove little.
        QCOMPARE(describe(search(QStringLiteral("cortisol"))), QStringList{"report:followup"});
        // Same id, same length, one other letter: comparing ids or lengths alone would miss the
        // change.
        library.reports[1].localScan->markers[0].name[0] = QLatin1Char('K');
        QCOMPARE(describe(search(QStringLiteral("cortisol"))), QStringList{});
        QCOMPARE(describe(search(QStringLiteral("kortisol"))), QStringList{"report:followup"});

        // The searches above were given this sheet under its old name, so its old text may already
        // be kept.
        library.dataSheets[0].fileName = QStringLiteral("clinic-labs.csv");
        QCOMPARE(describe(search(QStringLiteral("home-"))), QStringList{});
        QCOMPARE(describe(search(QStringLiteral("clinic"))), QStringList{"sheet:clinic-labs"});

        library.measurements[2].note = QStringLiteral("before breakfast");
        QCOMPARE(describe(search(QStringLiteral("score after"))), QStringList{});
        QCOMPARE(describe(search(QStringLiteral("score before"))), QStringList{"measurement:my Score"});

        // A record removed and another given its id.
        HealthReport replacement = library.reports[0];
        // The copy keeps the id of "lab.results" and becomes its only holder once the original is
        // removed, now at the end of the list. A text looked up by id alone would still answer to
        // the old name.
        replacement.fileName = QStringLiteral("scans/replacement.pdf");
        library.reports.removeFirst();
        library.reports.append(replacement);
        QCOMPARE(describe(search(QStringLiteral("lab.results"))), QStringList{});
        QCOMPARE(describe(search(QStringLiteral("replacement"))), QStringList{"report:replacement"});
    }

    // At most 30 hits, in the order found: the matching sections, then the first reports.
    void limit()
    {
        // A copy, taken before clear() destroys the original.
        const HealthReport model = library.reports[2];
        library.reports.clear();
        // More reports than places: five matching sections leave room for 25 of these 40.
        for (int i = 0; i < 40; ++i) {
            HealthReport report = model;
            report.id = QUuid::createUuid();
            report.fileName = QStringLiteral("report-%1.pdf").arg(i);
            library.reports.append(report);
        }
        const QStringList hits = describe(search(QStringLiteral("re")));
        QCOMPARE(hits.size(), WorkspaceSearchIndex::maximumResults);
        // Each of the five titles contains "re" once case is ignored: at the start in Records and
        // Review, further in for Trends, Progress and Care team.
        QCOMPARE(hits.mid(0, 6), (QStringList{"section:Records", "section:Review", "section:Trends", "section:Progress",
                                              "section:Care team", "report:report-0"}));
        // 30 hits less 5 sections leave 25 reports, counted from 0, so the last is 24. This also
        // pins maximumResults to 30.
        QCOMPARE(hits.last(), QStringLiteral("report:report-24"));
    }
};

// localised() depends on which pass is running, so an expected text with a formatted number or
// date needs both forms.
ORVU_TEST_MAIN_US_THEN_FOREIGN_LOCALE(WorkspaceSearchTest)
#include "tst_workspacesearch.moc"
