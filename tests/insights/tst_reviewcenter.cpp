/*
 * Checks the list of open tasks ReviewCenterBuilder::build makes from the vault state, the profile
 * name, the reports and the data sheets. build_data() pairs a setup name with the expected lines,
 * build() makes the records for that name, and describe() turns the resulting items into
 * comparable lines. Items come by ascending priority number, then by title without regard to case,
 * then in the order their records were given. The other tests look at the kinds, the value counts
 * and the fixture library.
 */
#include "InsightFixtures.h"

#include "insights/ReviewCenterBuilder.h"

#include "ForeignLocale.h"

#include <QTest>

using namespace orvu;

namespace {

// Pads n with zeros to the twelve digits of the last group, so 7 gives
// 00000000-0000-4000-8000-000000000007. A negative n would put a minus sign there, and fromString
// would return the null id.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

// The same digits as uuid(n) without the braces, as item ids carry them. Both patterns must change
// together, or no expected id would match.
QString idText(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Blank markers will do, since only their number reaches the detail text. With 0 an analysis is
// still stored, and it still gives an item.
MedicalAnalysis analysisWith(int markers)
{
    MedicalAnalysis a;
    for (int i = 0; i < markers; ++i)
        a.markers.append(LabMarker{});
    return a;
}

// A report that was scanned locally and has no unreviewed analysis: it needs nothing.
HealthReport settled(int n, const QString &fileName)
{
    HealthReport r;
    r.id = uuid(n);
    r.fileName = fileName;
    // An engaged but empty scan keeps the extraction item away; tests that want that item reset
    // it.
    r.localScan = LocalOCRScan{};
    return r;
}

// The rows are blank because only their number shows in the item. An unreviewed sheet is listed
// even with no rows, as kinds() checks.
HealthDataSheet sheetOf(int n, const QString &fileName, int rows, bool reviewed = false)
{
    HealthDataSheet s;
    s.id = uuid(n);
    s.fileName = fileName;
    s.biomarkers.resize(rows);
    s.isReviewed = reviewed;
    return s;
}

// "id # priority # title # detail # action title"
QStringList describe(const QList<ReviewItem> &items)
{
    // The kind and the value count are not in the line; kinds() and itemsCountTheirValues()
    // compare those. An empty detail leaves two blanks between its separators.
    QStringList lines;
    for (const ReviewItem &item : items)
        lines.append(QStringList{item.id, QString::number(reviewpriority::rawValue(item.priority)), item.title,
                                 item.detail, item.actionTitle}
                         .join(QStringLiteral(" # ")));
    return lines;
}

const QString vaultLine = QStringLiteral("vault # 0 # Unlock the private vault # System keyring access is required "
                                         "before Orvu can save or open health records. # Open privacy");
const QString profileLine = QStringLiteral("profile # 2 # Name this private profile # Use the client's own name so "
                                           "reports are never assigned to a placeholder identity. # Set up profile");

} // namespace

class ReviewCenterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per rule: which records give which items, their texts and their order.
    void build_data()
    {
        // The setup column is a key that build() looks up in its chain of branches. A key without
        // a branch leaves the default state, which is how "empty" works, so a misspelt key yields
        // no items.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing to do") << "empty" << QStringList{};
        QTest::newRow("locked and unnamed") << "locked" << QStringList{vaultLine, profileLine};
        // A failed analysis and a failed extraction: both blocking, in title order, before the rest.
        QTest::newRow("failed report") << "failed" << QStringList{
            "analysis-failed|" + idText(1) + " # 0 # Repair analysis for lab.2024 # OpenAI: Key not accepted # Try another AI",
            "scan-failed|" + idText(1) + " # 0 # Retry local extraction # lab.2024: No reliable report text could be "
                "extracted. # Retry scan",
            "verify|" + idText(1) + "|openai # 1 # Check OpenAI against the original # lab.2024 has 1 extracted "
                "value waiting for human review. # Review values"};
        // A stored but empty error text is shown as it is; none gives the default sentence.
        QTest::newRow("failed without text") << "failed-texts" << QStringList{
            "analysis-failed|" + idText(1) + " # 0 # Repair analysis for a #  # Try another AI",
            "analysis-failed|" + idText(2) + " # 0 # Repair analysis for b # The selected AI provider did not "
                "complete this analysis. # Try another AI"};
        // Only unreviewed providers; Gemini before OpenAI by title; no markers is the plural 0.
        QTest::newRow("three providers") << "providers" << QStringList{
            "verify|" + idText(1) + "|gemini # 1 # Check Gemini against the original # panel has 0 extracted values "
                "waiting for human review. # Review values",
            "verify|" + idText(1) + "|openai # 1 # Check OpenAI against the original # panel has 3 extracted values "
                "waiting for human review. # Review values"};
        // Case-insensitive title order across reports and sheets; reviewed sheets give nothing.
        QTest::newRow("verify order") << "verify-order" << QStringList{
            "verify|" + idText(1) + "|claude # 1 # Check Claude against the original # one has 2 extracted values "
                "waiting for human review. # Review values",
            "sheet|" + idText(5) + " # 1 # Check imported rows # labs has 1 detected row waiting for review. # Review rows",
            "sheet|" + idText(6) + " # 1 # Check imported rows # more labs has 12 detected rows waiting for review. "
                "# Review rows",
            "verify|" + idText(2) + "|llama_cpp # 1 # Check llama.cpp against the original # two has 1 extracted value "
                "waiting for human review. # Review values",
            "verify|" + idText(1) + "|lm_studio # 1 # Check LM Studio against the original # one has 1 extracted "
                "value waiting for human review. # Review values"};
        // Equal titles keep the order of the reports as given.
        QTest::newRow("equal titles") << "equal-titles" << QStringList{
            "verify|" + idText(2) + "|openai # 1 # Check OpenAI against the original # newer has 1 extracted value "
                "waiting for human review. # Review values",
            "verify|" + idText(1) + "|openai # 1 # Check OpenAI against the original # older has 1 extracted value "
                "waiting for human review. # Review values"};
        // Values the local extraction marked for review: one item per report, counted as its card
        // counts them (a repeat on another page once); a report without marks gives none.
        QTest::newRow("marked values") << "marked" << QStringList{
            "check|" + idText(1) + " # 1 # Check values marked for review # thyroid has 2 values marked for review. "
                "They stay out of trend lines until you confirm or correct them. # Check values",
            "check|" + idText(2) + " # 1 # Check values marked for review # urine has 1 value marked for review. "
                "It stays out of trend lines until you confirm or correct it. # Check values"};
        // No scan yet: the extraction item, worded by kind; a scan hides an old scan error.
        QTest::newRow("extraction") << "extraction" << QStringList{
            "scan|" + idText(1) + " # 2 # Extract blood.work locally # Create a source-linked preview before deciding "
                "whether AI analysis is useful. # Scan with OCR \u00B7 no AI",
            "scan|" + idText(2) + " # 2 # Extract diary locally # Create a source-linked preview before deciding "
                "whether AI analysis is useful. # Extract text \u00B7 no AI"};
    }

    void build()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, expected);
        // A ready vault and a real name by default, so the vault and profile items stay out of
        // rows that don't ask for them.
        bool vaultReady = true;
        QString name = QStringLiteral("Sam");
        QList<HealthReport> reports;
        QList<HealthDataSheet> sheets;

        if (setup == QLatin1String("locked")) {
            vaultReady = false;
            // White space only: the text is not empty, yet the profile item is still expected.
            name = QStringLiteral(" \n\t");
        } else if (setup == QLatin1String("failed")) {
            // The shown name drops the folder and only the last extension, which leaves
            // "lab.2024".
            HealthReport r = settled(1, QStringLiteral("inbox/lab.2024.pdf"));
            // Without this the stored scan would hide the error set next, and the scan-failed item
            // would not appear.
            r.localScan.reset();
            r.localScanError = QStringLiteral("No reliable report text could be extracted.");
            r.status = ReportStatus::failed;
            r.errorMessage = QStringLiteral("OpenAI: Key not accepted");
            // The failed report still holds an analysis to check, hence the third line at priority
            // 1. One marker gives the singular "value".
            r.setAnalysis(analysisWith(1), AIProvider::openAI);
            reports = {r};
        } else if (setup == QLatin1String("failed-texts")) {
            reports = {settled(1, QStringLiteral("a.pdf")), settled(2, QStringLiteral("b.pdf"))};
            reports[0].status = reports[1].status = ReportStatus::failed;
            // An assigned empty text differs from one never assigned: report a shows an empty
            // detail, while b gets the default sentence.
            reports[0].errorMessage = QString();
        } else if (setup == QLatin1String("providers")) {
            HealthReport r = settled(1, QStringLiteral("panel.pdf"));
            // Stored in another order than expected, so the result shows the sort by title.
            r.setAnalysis(analysisWith(3), AIProvider::openAI);
            r.setAnalysis(analysisWith(2), AIProvider::claude);
            r.setAnalysis(analysisWith(0), AIProvider::gemini);
            // Takes Claude's two values off the list; unverified, they would come first by title.
            r.verifiedProviders = {AIProvider::claude};
            reports = {r};
        } else if (setup == QLatin1String("verify-order")) {
            HealthReport one = settled(1, QStringLiteral("one.pdf"));
            // With upper case sorted before lower case, "Check LM Studio" would precede "Check
            // imported rows". Ignoring case, the order is Claude, imported, llama.cpp, LM Studio,
            // so report one gives both the first and the last line.
            one.setAnalysis(analysisWith(1), AIProvider::lmStudio);
            one.setAnalysis(analysisWith(2), AIProvider::claude);
            HealthReport two = settled(2, QStringLiteral("two.pdf"));
            two.setAnalysis(analysisWith(1), AIProvider::llamaCpp);
            reports = {one, two};
            // The reviewed sheet 7 stands between the two open ones. Sheets 5 and 6 share a title
            // and so keep this order; 1 and 12 rows cover singular and plural.
            sheets = {sheetOf(5, QStringLiteral("labs.csv"), 1), sheetOf(7, QStringLiteral("done.csv"), 4, true),
                      sheetOf(6, QStringLiteral("more labs.xlsx"), 12)};
        } else if (setup == QLatin1String("equal-titles")) {
            // The report with the higher id goes first, so ordering equal titles by id would show
            // up as a swap.
            HealthReport newer = settled(2, QStringLiteral("newer.pdf"));
            newer.setAnalysis(analysisWith(1), AIProvider::openAI);
            HealthReport older = settled(1, QStringLiteral("older.pdf"));
            older.setAnalysis(analysisWith(1), AIProvider::openAI);
            reports = {newer, older};
        } else if (setup == QLatin1String("marked")) {
            const auto value = [](const QString &name, double number, qint64 page, bool marked) {
                OCRMarkerCandidate c;
                c.name = name;
                c.numericValue = number;
                c.resultText = QString::number(number);
                c.unit = QStringLiteral("mIU/L");
                c.sourcePage = page;
                c.needsReview = marked;
                return c;
            };
            HealthReport thyroid = settled(1, QStringLiteral("thyroid.pdf"));
            // Four candidates count as 2: TSH 1200 on pages 1 and 2 is one value, T3 is the
            // second, and Free T4 is not marked.
            thyroid.localScan->markers = {value("TSH", 1200, 1, true), value("Free T4", 14, 1, false),
                                          value("TSH", 1200, 2, true), value("T3", 1.5, 2, true)};
            HealthReport urine = settled(2, QStringLiteral("urine.pdf"));
            urine.localScan->markers = {value("Specific gravity", 1020, 1, true)};
            reports = {thyroid, settled(3, QStringLiteral("clean.pdf")), urine};
        } else if (setup == QLatin1String("extraction")) {
            HealthReport scanned = settled(3, QStringLiteral("old.png"));
            scanned.sourceKind = HealthReportSourceKind::image;
            // The error stays stored, but the scan from settled() outranks it, so this report
            // gives no line.
            scanned.localScanError = QStringLiteral("An earlier failure");
            // The source kind stays at its default, which gets the OCR wording; the Markdown
            // report below gets "Extract text".
            HealthReport pdf = settled(1, QStringLiteral("blood.work.pdf"));
            pdf.localScan.reset();
            HealthReport text = settled(2, QStringLiteral("diary.md"));
            text.sourceKind = HealthReportSourceKind::markdown;
            text.localScan.reset();
            reports = {scanned, pdf, text};
        }
        QCOMPARE(describe(ReviewCenterBuilder::build(vaultReady, name, reports, sheets)), expected);
    }

    // The kinds carry the record and provider the button acts on.
    void kinds()
    {
        // This report gives three items: the failed analysis, the unverified Ollama analysis and
        // the absent scan. The vault, the unnamed profile and the sheet add one each, which makes
        // six.
        HealthReport r = settled(1, QStringLiteral("x.pdf"));
        r.localScan.reset();
        r.status = ReportStatus::failed;
        r.setAnalysis(analysisWith(1), AIProvider::ollama);
        const QList<ReviewItem> items = ReviewCenterBuilder::build(
            false, QString(), {r}, {sheetOf(4, QStringLiteral("s.csv"), 0)});
        QCOMPARE(items.size(), 6);
        // The positions follow priority, then title: "Repair" before "Unlock" at 0, two "Check"
        // items at 1, "Extract" before "Name" at 2.
        QCOMPARE(items.at(0).kind, ReviewItemKind::retryAnalysis(uuid(1)));
        QCOMPARE(items.at(1).kind, ReviewItemKind::restoreVault());
        QCOMPARE(items.at(2).kind, ReviewItemKind::reviewDataSheet(uuid(4)));
        QCOMPARE(items.at(3).kind, ReviewItemKind::verifyAnalysis(uuid(1), AIProvider::ollama));
        QCOMPARE(items.at(4).kind, ReviewItemKind::scanReport(uuid(1)));
        QCOMPARE(items.at(5).kind, ReviewItemKind::finishProfile());
        QCOMPARE(items.at(2).detail, QStringLiteral("s has 0 detected rows waiting for review."));
    }

    // A verify item counts the values it asks to check: an analysis's markers, a sheet's rows, a
    // report's marked values; the other items count none.
    void itemsCountTheirValues()
    {
        HealthReport r = settled(1, QStringLiteral("x.pdf"));
        r.setAnalysis(analysisWith(40), AIProvider::openAI);
        r.setAnalysis(analysisWith(38), AIProvider::claude);
        OCRMarkerCandidate marked;
        marked.name = QStringLiteral("TSH");
        marked.needsReview = true;
        r.localScan->markers = {marked};
        HealthReport unscanned = settled(2, QStringLiteral("y.pdf"));
        unscanned.localScan.reset();
        // The key joins the first and third parts of the id, so "verify|id|openai" becomes
        // "verifyopenai" and "profile" stays as it is. Without the record id, a second item with
        // the same key would replace the first, so the records here give one of each. The order of
        // the items plays no part.
        QHash<QString, qint64> values;
        for (const ReviewItem &item : ReviewCenterBuilder::build(true, QString(), {r, unscanned},
                                                                 {sheetOf(4, QStringLiteral("s.csv"), 90)}))
            values.insert(item.id.section(QLatin1Char('|'), 0, 0) + item.id.section(QLatin1Char('|'), 2, 2), item.values);
        QCOMPARE(values, (QHash<QString, qint64>{{"verifyopenai", 40}, {"verifyclaude", 38}, {"check", 1},
                                                  {"sheet", 90}, {"scan", 0}, {"profile", 0}}));
    }

    // The fixture library as saved: the unreviewed analyses, the unscanned report and the
    // unreviewed sheet.
    void fixtureLibrary()
    {
        // The vault is passed as ready and the library's profile name is accepted, so only records
        // give items.
        const OrvuState library = fixtures::insightsLibrary();
        QStringList ids;
        for (const ReviewItem &item : ReviewCenterBuilder::build(true, library.profileName, library.reports,
                                                                 library.dataSheets))
            ids.append(item.id);
        // The sheet comes first because "imported" sorts before "OpenAI" once case is ignored.
        QCOMPARE(ids, (QStringList{QStringLiteral("sheet|55555555-5555-4555-8555-555555555555"),
                                   QStringLiteral("verify|22222222-2222-4222-8222-222222222222|openai"),
                                   QStringLiteral("scan|33333333-3333-4333-8333-333333333333")}));
    }
};

// No expected text above branches on the locale, so numbers and wording must come out the same
// whichever one is set.
ORVU_TEST_MAIN_US_THEN_FOREIGN_LOCALE(ReviewCenterTest)
#include "tst_reviewcenter.moc"
