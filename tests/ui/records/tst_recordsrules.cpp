/*
 * Pins the wording, ordering and visibility rules behind the records screen: file names, sizes,
 * status badges, card buttons, the search, the filters, the banner and the OCR menu. Many cases
 * run against both the free functions, which take enums, and the static RecordsRules methods,
 * which take raw strings, variants or indexes, so the two entry points cannot drift apart on those
 * rows. Each _data function fills a table and Qt Test runs the function of the same name once per
 * row, fetching cells by column name. Expected texts are written out literally, so a change of
 * wording has to be made here too.
 */
#include "model/Fmt.h"
#include "ui/records/RecordsRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvu;
using namespace orvu::ui;
using namespace orvu::ui::records;

// Table cells are stored by meta type, so the enums used as columns are declared to Qt. The macro
// has to stand at global scope, outside the test class.
Q_DECLARE_METATYPE(HealthReportSourceKind)
Q_DECLARE_METATYPE(ReportStatus)
Q_DECLARE_METATYPE(RecordLibraryFilter)
Q_DECLARE_METATYPE(OCRProcessingMode)

class RecordsRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the first data function. That order matters because
    // countedLines_data formats numbers while it builds its rows, and texts such as "1,200" or
    // "1.2 MB" depend on the default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The name is cut at the last dot of the last path component, unless that dot is the first or
    // the last character.
    void displayName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shown");
        // Qt Test turns a plain literal into a QString cell, so text columns need no conversion
        // here.
        QTest::newRow("extension") << "blood-panel.pdf" << "blood-panel";
        QTest::newRow("only the last extension") << "lipid-panel.2024.pdf" << "lipid-panel.2024";
        QTest::newRow("no dot") << "notes" << "notes";
        QTest::newRow("trailing dot is no extension") << "name." << "name.";
        // Cutting at this dot would leave an empty name, so the whole text stays.
        QTest::newRow("leading dot is no extension") << ".profile" << ".profile";
        // The folder goes first, then ".png"; the earlier dot in "lab.results" survives because
        // only the last one counts.
        QTest::newRow("last path component") << "scans/lab.results.png" << "lab.results";
        QTest::newRow("spaces kept") << "Lab 2024 (copy).PDF" << "Lab 2024 (copy)";
    }
    void displayName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        QCOMPARE(records::displayName(fileName), shown);
        // The class method has to give the same answer as the free function for the same row.
        QCOMPARE(RecordsRules::displayName(fileName), shown);
    }

    // Decimal units; each unit rounds to its own precision and moves up once it would read 1000.
    void byteCount_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The cast is required: a bare 0 is an int, and Qt Test insists that a cell has exactly
        // the type of its column. Zero also has a wording of its own instead of "0 bytes".
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("below a kilobyte") << qint64(999) << "999 bytes";
        QTest::newRow("one kilobyte") << qint64(1000) << "1 KB";
        // 12,746 bytes are 12.746 KB, and kilobytes carry no decimals, so this reads 13.
        QTest::newRow("kilobytes are whole") << qint64(12746) << "13 KB";
        QTest::newRow("just under a megabyte") << qint64(999'499) << "999 KB";
        // 999.5 KB would round to 1000 KB, so the value moves up and reads 1 MB. One byte less, in
        // the row before, is 999.499 KB and still rounds down to 999.
        QTest::newRow("rounds up into megabytes") << qint64(999'500) << "1 MB";
        // 1.249 MB rounds to one decimal, giving 1.2.
        QTest::newRow("megabytes with one digit") << qint64(1'249'000) << "1.2 MB";
        // 20.97 MB rounds to 21.0, and the trailing zero is dropped.
        QTest::newRow("grouped megabytes") << qint64(20'971'520) << "21 MB";
        // 999.96 MB would read 1000.0 at one decimal, so it becomes gigabytes: 0.99996 rounds to
        // 1.00 and is shown as 1.
        QTest::newRow("rounds up into gigabytes") << qint64(999'960'000) << "1 GB";
        QTest::newRow("gigabytes with two digits") << qint64(1'234'567'890) << "1.23 GB";
    }
    void byteCount()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(records::byteCount(bytes), text);
    }

    void metadataLine()
    {
        const QDateTime added(QDate(2026, 3, 2), QTime(9, 12), Qt::LocalTime);
        // The date part is built with the same Fmt call on both sides, so this checks how the line
        // is put together and not how dates are formatted. 66,298 bytes come out as 66 KB.
        QCOMPARE(records::metadataLine(HealthReportSourceKind::pdf, QStringLiteral("1 page"), 66298, added),
                 QStringLiteral("PDF \u00b7 1 page \u00b7 66 KB \u00b7 added ") + Fmt::abbreviatedDateTime(added));
        // The class method takes the kind as its raw string. Markdown is shortened to MD, and 300
        // bytes stay below the first kilobyte.
        QCOMPARE(RecordsRules::metadataLine(QStringLiteral("markdown"), QStringLiteral("Markdown report"), 300, added),
                 QStringLiteral("MD \u00b7 Markdown report \u00b7 300 bytes \u00b7 added ") + Fmt::abbreviatedDateTime(added));
        QCOMPARE(records::kindLabel(HealthReportSourceKind::image), QStringLiteral("IMAGE"));
        QCOMPARE(records::kindLabel(HealthReportSourceKind::text), QStringLiteral("TEXT"));
    }

    // The lines are computed here, while the table is built, so that functions with different
    // parameters can share one test that compares two strings. A failure is then told apart by its
    // row name.
    void countedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one result") << analysisLine(1, 12, 1) << "1 AI result \u00b7 12 values in selected result \u00b7 1 flagged";
        // Only the result count switches between singular and plural; the text after the value
        // count stays the same for 1 and for 12.
        QTest::newRow("two results") << analysisLine(2, 1, 0) << "2 AI results \u00b7 1 values in selected result \u00b7 0 flagged";
        // The thousands separators come from the locale set in initTestCase.
        QTest::newRow("grouped") << analysisLine(1, 1200, 1000) << "1 AI result \u00b7 1,200 values in selected result \u00b7 1,000 flagged";
        // Zero takes the plural. The kind picks the opening words: PDF and image rows say "OCR
        // scan", while the Markdown row says "text extraction".
        QTest::newRow("scan, nothing found")
            << localScanLine(HealthReportSourceKind::pdf, 0, 0) << "Private OCR scan \u00b7 0 numeric candidates \u00b7 0 image sources scanned";
        QTest::newRow("scan, one of each")
            << localScanLine(HealthReportSourceKind::image, 1, 1) << "Private OCR scan \u00b7 1 numeric candidate \u00b7 1 image source scanned";
        QTest::newRow("text extraction")
            << localScanLine(HealthReportSourceKind::markdown, 12, 0) << "Private text extraction \u00b7 12 numeric candidates \u00b7 0 image sources scanned";
        // The fourth argument adds the closing part about marked values; the rows that leave it
        // out end after the image sources.
        QTest::newRow("scan with marked values")
            << localScanLine(HealthReportSourceKind::pdf, 40, 2, 3)
            << "Private OCR scan \u00b7 40 numeric candidates \u00b7 2 image sources scanned \u00b7 3 marked for review";
        // The arguments are whether a scan exists, whether it has a date, and the number of
        // values. In these rows the sentence appears for a scanned report without a date that has
        // at least one value.
        QTest::newRow("no report date") << undatedLine(true, false, 62)
                                        << "No report date was found, so these 62 values stay out of History and trends.";
        // A single value changes the grammar of the whole phrase: "this value stays" and not
        // "these 1 values stay".
        QTest::newRow("no report date, one value")
            << undatedLine(true, false, 1) << "No report date was found, so this value stays out of History and trends.";
        // An empty text stands for having nothing to say; the next two rows expect it as well, for
        // a scan without values and for a report that was not scanned.
        QTest::newRow("dated") << undatedLine(true, true, 62) << "";
        QTest::newRow("nothing found") << undatedLine(true, false, 0) << "";
        QTest::newRow("not scanned") << undatedLine(false, false, 0) << "";
        // The second argument is the number of rows found. It is printed only when it exceeds the
        // number detected, so the 0 here leaves no trace.
        QTest::newRow("sheet, one row") << sheetDetailLine(1, 0, 248) << "1 detected row \u00b7 248 bytes \u00b7 encrypted";
        QTest::newRow("sheet, no rows") << sheetDetailLine(0, 0, 1000) << "0 detected rows \u00b7 1 KB \u00b7 encrypted";
        QTest::newRow("sheet, rows") << sheetDetailLine(19999, 19999, 1'200'000) << "19,999 detected rows \u00b7 1.2 MB \u00b7 encrypted";
        // 21,696 found against 20,000 detected adds "of 21,696 found". With equal counts, as in
        // the row above, that part is missing.
        QTest::newRow("sheet cut at the value cap")
            << sheetDetailLine(20000, 21696, 3'800'000) << "20,000 detected rows of 21,696 found \u00b7 3.8 MB \u00b7 encrypted";
        // The optional last argument is inserted unchanged between the row count and the size.
        QTest::newRow("sheet with rows not read")
            << sheetDetailLine(19999, 19999, 600'000, QStringLiteral("20,000 of 20,050 rows read"))
            << "19,999 detected rows \u00b7 20,000 of 20,050 rows read \u00b7 600 KB \u00b7 encrypted";
    }
    void countedLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    // The extraction error shows only while there is no scan.
    void localScanErrorLine()
    {
        const QString error = QStringLiteral("No reliable report text could be extracted.");
        QCOMPARE(records::localScanErrorLine(false, error), std::optional<QString>(QStringLiteral("Local extraction: ") + error));
        // An existing scan hides the error even though one is passed in.
        QCOMPARE(records::localScanErrorLine(true, error), std::nullopt);
        QCOMPARE(records::localScanErrorLine(false, std::nullopt), std::nullopt);
        // An invalid variant and a variant holding nullptr are the forms in which QML's undefined
        // and null can reach C++. Both have to act like a missing error and give an empty string,
        // where the free function gives nullopt.
        QCOMPARE(RecordsRules::localScanErrorLine(false, QVariant()), QString());
        QCOMPARE(RecordsRules::localScanErrorLine(false, QVariant::fromValue(nullptr)), QString());
        QCOMPARE(RecordsRules::localScanErrorLine(false, error), QStringLiteral("Local extraction: ") + error);
    }

    // Text and urgency follow different inputs: a review replaces the text of any status tried
    // here, while urgency is decided by the status alone.
    void pill_data()
    {
        QTest::addColumn<ReportStatus>("status");
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("ready") << ReportStatus::ready << false << "READY TO ANALYZE" << false;
        QTest::newRow("analyzing") << ReportStatus::analyzing << false << "ANALYZING" << false;
        QTest::newRow("analyzed") << ReportStatus::analyzed << false << "ANALYZED" << false;
        QTest::newRow("failed") << ReportStatus::failed << false << "NEEDS ATTENTION" << true;
        QTest::newRow("reviewed") << ReportStatus::analyzed << true << "USER REVIEWED" << false;
        // Both rules meet here: the review sets the text, yet the failed status keeps the pill
        // urgent.
        QTest::newRow("reviewed but failed stays urgent") << ReportStatus::failed << true << "USER REVIEWED" << true;
    }
    void pill()
    {
        QFETCH(ReportStatus, status);
        QFETCH(bool, reviewed);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        QCOMPARE(pillText(status, reviewed), text);
        QCOMPARE(pillUrgent(status), urgent);
        // The class methods take the status as its raw string, so this also covers the way back
        // from text to enum.
        QCOMPARE(RecordsRules::pillText(rawValue(status), reviewed), text);
        QCOMPARE(RecordsRules::pillUrgent(rawValue(status)), urgent);
    }

    // Local extraction outranks an analysis, which outranks the pill.
    void badgeOrder_data()
    {
        QTest::addColumn<bool>("extracting");
        QTest::addColumn<ReportStatus>("status");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("text");
        // Both conditions hold at once, which is the case that proves the order: with the two
        // checks swapped this row would read "ANALYZING".
        QTest::newRow("extracting while analysing") << true << ReportStatus::analyzing << "ocrScanning" << "OCR SCANNING";
        QTest::newRow("extracting a ready report") << true << ReportStatus::ready << "ocrScanning" << "OCR SCANNING";
        QTest::newRow("analysing") << false << ReportStatus::analyzing << "analyzing" << "ANALYZING";
        // The badge "pill" has no text of its own here; pillText supplies the wording, because it
        // also depends on the review.
        QTest::newRow("analysed") << false << ReportStatus::analyzed << "pill" << "";
        QTest::newRow("failed") << false << ReportStatus::failed << "pill" << "";
    }
    void badgeOrder()
    {
        QFETCH(bool, extracting);
        QFETCH(ReportStatus, status);
        QFETCH(QString, badge);
        QFETCH(QString, text);
        QCOMPARE(RecordsRules::badge(extracting, rawValue(status)), badge);
        QCOMPARE(RecordsRules::badgeText(badge), text);
    }

    // In these rows the list opens with "original" and "ocrEngine" and closes with "delete".
    // Between them comes one local step, chosen from the kind, the scan, its error and its values,
    // and then the AI step, chosen from the status.
    void cardActions_data()
    {
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<ReportStatus>("status");
        QTest::addColumn<bool>("hasScan");
        QTest::addColumn<bool>("hasScanError");
        QTest::addColumn<int>("values");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QStringList>("keys");
        using K = HealthReportSourceKind;
        using S = ReportStatus;
        QTest::newRow("ready PDF") << K::pdf << S::ready << false << false << 0 << false
                                   << QStringList{"original", "ocrEngine", "scan", "analyze", "delete"};
        QTest::newRow("ready image") << K::image << S::ready << false << false << 0 << false
                                     << QStringList{"original", "ocrEngine", "scan", "analyze", "delete"};
        // A failed analysis offers "analyze" just as a ready report does. Markdown and text files
        // have nothing to recognise, so their local step is "extractText" instead of "scan".
        QTest::newRow("Markdown") << K::markdown << S::failed << false << false << 0 << false
                                  << QStringList{"original", "ocrEngine", "extractText", "analyze", "delete"};
        QTest::newRow("text") << K::text << S::ready << false << false << 0 << false
                              << QStringList{"original", "ocrEngine", "extractText", "analyze", "delete"};
        // An error without a scan turns the local step into "retryScan", whatever label the kind
        // would have had.
        QTest::newRow("scan failed") << K::text << S::ready << false << true << 0 << false
                                     << QStringList{"original", "ocrEngine", "retryScan", "analyze", "delete"};
        // With a scan present the error no longer counts, and 4 dated values lead to "ocrTrend".
        QTest::newRow("scan wins over its error") << K::pdf << S::ready << true << true << 4 << true
                                                  << QStringList{"original", "ocrEngine", "ocrTrend", "analyze", "delete"};
        // While an analysis runs, "cancel" takes the place of "analyze"; the local step stays as
        // it was.
        QTest::newRow("analysing") << K::pdf << S::analyzing << true << false << 4 << true
                                   << QStringList{"original", "ocrEngine", "ocrTrend", "cancel", "delete"};
        QTest::newRow("analysed") << K::image << S::analyzed << false << false << 0 << false
                                  << QStringList{"original", "ocrEngine", "scan", "analyzeAgain", "insights", "delete"};
        // Values without a report date have no series of their own: the report's page lists them.
        QTest::newRow("no report date") << K::markdown << S::ready << true << false << 62 << false
                                        << QStringList{"original", "ocrEngine", "values", "analyze", "delete"};
        // A scan with 0 values has nothing to list or plot, so the local step goes back to
        // "retryScan" even though the report is dated.
        QTest::newRow("scan found nothing") << K::image << S::analyzed << true << false << 0 << true
                                            << QStringList{"original", "ocrEngine", "retryScan", "analyzeAgain",
                                                           "insights", "delete"};
    }
    void cardActions()
    {
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(ReportStatus, status);
        QFETCH(bool, hasScan);
        QFETCH(bool, hasScanError);
        QFETCH(int, values);
        QFETCH(bool, dated);
        QFETCH(QStringList, keys);
        QStringList shown;
        // Each action is a map, and only its key is collected. The list comparison covers order as
        // well as content, so moving a button fails the test.
        for (const QVariant &action :
             RecordsRules::cardActions(rawValue(kind), rawValue(status), hasScan, hasScanError, values, dated))
            shown.append(action.toMap().value(QStringLiteral("key")).toString());
        QCOMPARE(shown, keys);
    }

    // Titles and styles belong to the enum value. "Analyze again" and "insights" stand side by
    // side on an analysed report, and of those two only "insights" is primary.
    void actionLooks()
    {
        QCOMPARE(actionTitle(CardAction::scanOCR), QStringLiteral("Scan OCR"));
        QCOMPARE(actionTitle(CardAction::analyzeAgain), QStringLiteral("Analyze again"));
        QCOMPARE(actionStyle(CardAction::analyzeAI), QStringLiteral("primary"));
        QCOMPARE(actionStyle(CardAction::insights), QStringLiteral("primary"));
        QCOMPARE(actionStyle(CardAction::analyzeAgain), QStringLiteral("secondary"));
        QCOMPARE(actionStyle(CardAction::remove), QStringLiteral("plainDanger"));
    }

    // Only the local-extraction buttons wait for a running extraction.
    void actionEnabled_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("whileExtracting");
        // The key doubles as the row name, so a failure names the button directly.
        for (const char *key : {"scan", "extractText", "retryScan"})
            QTest::newRow(key) << key << false;
        for (const char *key : {"original", "ocrEngine", "ocrTrend", "analyze", "cancel", "analyzeAgain", "insights", "delete"})
            QTest::newRow(key) << key << true;
    }
    void actionEnabled()
    {
        QFETCH(QString, key);
        QFETCH(bool, whileExtracting);
        // Without a running extraction every key in the table has to be enabled; the column
        // describes only the other case.
        QVERIFY(RecordsRules::actionEnabled(key, false));
        QCOMPARE(RecordsRules::actionEnabled(key, true), whileExtracting);
    }

    // The third argument of matchesQuery tells a report from a data sheet. Reports are searched by
    // their whole file name, sheets only by the name without its extension.
    void matchesQuery_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("report");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("empty query") << "panel.pdf" << "" << true << true;
        // Trimming removes the no-break space too, which leaves an empty query, and an empty query
        // matches everything.
        QTest::newRow("blanks only") << "panel.pdf" << " \n\t\u00a0" << true << true;
        QTest::newRow("letter case") << "lipid-panel.pdf" << "LIPID" << true << true;
        QTest::newRow("trimmed") << "lipid-panel.pdf" << "  panel\n" << true << true;
        // "pdf" occurs only in the extension, so the report matches and the sheet, searched as
        // "panel", does not.
        QTest::newRow("extension: whole report name only") << "panel.pdf" << "pdf" << true << false;
        QTest::newRow("sheet extension never tested") << "labs.csv" << "csv" << true << false;
        // Here the stem "csv-export" contains the query itself, so the sheet matches as well.
        QTest::newRow("in the stem") << "csv-export.csv" << "csv" << true << true;
        // The query spans the end of the stem and the start of the extension, which exists only in
        // the whole name.
        QTest::newRow("across the dot") << "panel.pdf" << "l.p" << true << false;
        // Letter case is ignored but accents are not: an accented query does not find the plain
        // spelling.
        QTest::newRow("accents count") << "resume.pdf" << "r\u00e9sum\u00e9" << false << false;
        QTest::newRow("no match") << "panel.pdf" << "zzz" << false << false;
    }
    void matchesQuery()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, query);
        QFETCH(bool, report);
        QFETCH(bool, sheet);
        QCOMPARE(records::matchesQuery(fileName, query, true), report);
        QCOMPARE(records::matchesQuery(fileName, query, false), sheet);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<bool>("sheets");
        QTest::addColumn<bool>("measurements");
        QTest::newRow("All") << "All" << true << true << true;
        QTest::newRow("Reports") << "Reports" << true << false << false;
        QTest::newRow("Data sheets") << "Data sheets" << false << true << false;
        QTest::newRow("Measurements") << "Measurements" << false << false << true;
    }
    void filters()
    {
        QFETCH(QString, title);
        QFETCH(bool, reports);
        QFETCH(bool, sheets);
        QFETCH(bool, measurements);
        // The predicates below are called with the title itself, so a renamed filter fails here
        // first, before its lists are compared.
        QVERIFY(RecordsRules::filterTitles().contains(title));
        QCOMPARE(RecordsRules::listsReports(title), reports);
        QCOMPARE(RecordsRules::listsSheets(title), sheets);
        QCOMPARE(RecordsRules::showsMeasurements(title), measurements);
    }

    // The message appears when no report and no sheet is listed and no measurements card fills the
    // gap. That card needs measurements as well as a filter that shows them, which are "all" and
    // "measurements".
    void noMatch_data()
    {
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<RecordLibraryFilter>("filter");
        QTest::addColumn<bool>("hasMeasurements");
        QTest::addColumn<bool>("shown");
        using F = RecordLibraryFilter;
        QTest::newRow("something listed") << 1 << 0 << F::all << false << false;
        QTest::newRow("a sheet listed") << 0 << 2 << F::data << false << false;
        // Measurements exist, but the reports filter hides their card, so the page would be blank
        // without the message.
        QTest::newRow("nothing listed") << 0 << 0 << F::reports << true << true;
        QTest::newRow("measurements card instead") << 0 << 0 << F::all << true << false;
        QTest::newRow("measurements filter with measurements") << 0 << 0 << F::measurements << true << false;
        QTest::newRow("measurements filter without any") << 0 << 0 << F::measurements << false << true;
    }
    void noMatch()
    {
        QFETCH(int, reports);
        QFETCH(int, sheets);
        QFETCH(RecordLibraryFilter, filter);
        QFETCH(bool, hasMeasurements);
        QFETCH(bool, shown);
        QCOMPARE(showsNoMatch(reports, sheets, filter, hasMeasurements), shown);
    }

    // The banner may speak of a ready or failed report only.
    void awaitingAnalysis()
    {
        QVERIFY(awaitsAnalysis(ReportStatus::ready));
        // A failed analysis still counts as waiting, in line with cardActions, which offers
        // "analyze" for it again.
        QVERIFY(awaitsAnalysis(ReportStatus::failed));
        QVERIFY(!awaitsAnalysis(ReportStatus::analyzing));
        QVERIFY(!awaitsAnalysis(ReportStatus::analyzed));
    }

    // The banner has four states: not scanned, scanned with dated values, scanned with undated
    // values, and scanned without values. The kind affects only the label of the local button, and
    // only before a scan in these rows.
    void banner_data()
    {
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<bool>("hasScan");
        QTest::addColumn<int>("values");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("localAction");
        QTest::addColumn<QString>("step");
        const QString preview = QStringLiteral("Review the source-linked extraction candidates and trend preview. Connect an "
                                               "AI only when you want a deeper explanation.");
        QTest::newRow("PDF") << HealthReportSourceKind::pdf << false << 0 << false << "Extract privately before using AI."
                             << "panel \u00b7 1 page. Local extraction runs on this computer and requires no AI connection."
                             << "Scan with OCR \u00b7 no AI" << "scan";
        QTest::newRow("image") << HealthReportSourceKind::image << false << 0 << false << "Extract privately before using AI."
                               << "panel \u00b7 1 page. Local extraction runs on this computer and requires no AI connection."
                               << "Scan with OCR \u00b7 no AI" << "scan";
        // Only the label differs from the PDF row; the step behind the button remains "scan".
        QTest::newRow("Markdown") << HealthReportSourceKind::markdown << false << 0 << false << "Extract privately before using AI."
                                  << "panel \u00b7 1 page. Local extraction runs on this computer and requires no AI connection."
                                  << "Extract text \u00b7 no AI" << "scan";
        QTest::newRow("scanned") << HealthReportSourceKind::text << true << 7 << true << "Your local preview is ready." << preview
                                 << "View local trend" << "trend";
        // Undated values have no trend to open, so the button leads to the list of values instead.
        QTest::newRow("scanned, no report date")
            << HealthReportSourceKind::markdown << true << 62 << false << "Your local values are ready."
            << "No report date was found, so these 62 values stay out of History and trends. The report's page lists "
               "each with its page and source text."
            << "View values" << "values";
        // With 0 values the step returns to "scan", which lets the user try again with another
        // engine.
        QTest::newRow("scanned, nothing found")
            << HealthReportSourceKind::image << true << 0 << false << "Local extraction found no values."
            << "No reliable numeric rows were detected. Choose another OCR engine and scan again, or connect an AI for a "
               "deeper reading."
            << "Retry scan" << "scan";
    }
    void banner()
    {
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(bool, hasScan);
        QFETCH(int, values);
        QFETCH(bool, dated);
        QFETCH(QString, headline);
        QFETCH(QString, body);
        QFETCH(QString, localAction);
        QFETCH(QString, step);
        QCOMPARE(bannerHeadline(hasScan, values, dated), headline);
        // The file name goes in as "panel.pdf" and the expected body says "panel", so the
        // extension has to be removed on the way.
        QCOMPARE(bannerBody(QStringLiteral("panel.pdf"), QStringLiteral("1 page"), hasScan, values, dated), body);
        QCOMPARE(bannerLocalAction(kind, hasScan, values, dated), localAction);
        QCOMPARE(bannerLocalStep(hasScan, values, dated), step);
        // The AI button depends on the number passed in and not on the row: 0 offers to connect, 1
        // offers to choose.
        QCOMPARE(bannerAIAction(0), QStringLiteral("Connect AI later"));
        QCOMPARE(bannerAIAction(1), QStringLiteral("Choose AI & analyze"));
    }

    void sheetCard()
    {
        QCOMPARE(sheetKindBadge(DataSheetKind::xlsx), QStringLiteral("XLSX"));
        QCOMPARE(RecordsRules::sheetKindBadge(QStringLiteral("json")), QStringLiteral("JSON"));
        QCOMPARE(sheetReviewText(true), QStringLiteral("REVIEWED"));
        QCOMPARE(sheetReviewText(false), QStringLiteral("REVIEW NEEDED"));
    }

    void ocrLabels_data()
    {
        QTest::addColumn<OCRProcessingMode>("mode");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("compact");
        using M = OCRProcessingMode;
        QTest::newRow("automatic") << M::automatic << "OCR: Auto" << "AUTO";
        QTest::newRow("on-device") << M::onDevice << "OCR: On-device" << "ON-DEVICE";
        QTest::newRow("tesseract") << M::tesseract << "OCR: Tesseract" << "TESSERACT";
        QTest::newRow("python") << M::pythonTesseract << "OCR: Python + Tesseract" << "PY-TESS";
        QTest::newRow("paddle") << M::paddleOCR << "OCR: PaddleOCR" << "PADDLE";
    }
    void ocrLabels()
    {
        QFETCH(OCRProcessingMode, mode);
        QFETCH(QString, full);
        QFETCH(QString, compact);
        // The menu works with positions in allCases, so the mode is looked up there.
        const int index = int(allCases<OCRProcessingMode>().indexOf(mode));
        QCOMPARE(RecordsRules::ocrMenuLabel(index, false), full);
        QCOMPARE(RecordsRules::ocrMenuLabel(index, true), compact);
        QVERIFY(!RecordsRules::ocrHelp(index).isEmpty());
        // This casts the enumerator instead of looking it up, so it holds only while the enum's
        // numbers equal the positions in allCases.
        QCOMPARE(RecordsRules::ocrHelp(int(OCRProcessingMode::pythonTesseract)),
                 QStringLiteral("Use local Python with pytesseract and Pillow when installed."));
    }

    // The menu marks an engine whose program is not an executable file in the search folders;
    // the first folder holding one counts, and the marks follow the folders each time.
    void ocrMenuItems()
    {
        // Two folders are needed to show that the search goes on past an unusable entry in the
        // first one. Both are deleted when the test ends.
        QTemporaryDir first;
        QTemporaryDir second;
        // The QVERIFY calls return from this lambda only, so a failed write is reported while the
        // test itself carries on. It also means the lambda has to return void.
        const auto write = [](const QString &path, bool executable) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            // setPermissions replaces the whole set, so whether the file is executable does not
            // depend on the defaults of the machine.
            QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            if (executable)
                permissions |= QFileDevice::ExeOwner;
            QVERIFY(file.setPermissions(permissions));
        };
        write(first.filePath(QStringLiteral("python3")), false); // not executable
        // Folders normally carry the execute bit, so a check of permissions alone would take this
        // one for a program.
        QVERIFY(QDir(first.path()).mkdir(QStringLiteral("paddleocr"))); // a folder
        write(second.filePath(QStringLiteral("tesseract")), true);
        const QStringList folders{first.path() + QLatin1Char('/'), second.path() + QLatin1Char('/')};

        const auto titles = [](const QVariantList &items) {
            QStringList list;
            for (const QVariant &item : items)
                list.append(item.toMap().value(QStringLiteral("title")).toString());
            return list;
        };
        // Tesseract is found in the second folder. Python and PaddleOCR have only the unusable
        // entries from the first and are marked; the first two entries carry no mark.
        const QVariantList items = RecordsRules::ocrMenuItems(folders);
        QCOMPARE(titles(items), (QStringList{"Auto", "On-device", "Tesseract", "Python + Tesseract \u00b7 not installed",
                                             "PaddleOCR \u00b7 not installed"}));
        // The mode of each item is its position, the same index that ocrMenuLabel and ocrHelp
        // accept.
        for (qsizetype i = 0; i < items.size(); ++i)
            QCOMPARE(items[i].toMap().value(QStringLiteral("mode")).toInt(), int(i));

        // The unusable python3 stays in the first folder, so the search has to skip it. Calling
        // again with the same folder list shows that the earlier result was not kept.
        write(second.filePath(QStringLiteral("python3")), true);
        QCOMPARE(titles(RecordsRules::ocrMenuItems(folders)).at(3), QStringLiteral("Python + Tesseract"));
    }
};

// A QCoreApplication is enough because no window is opened. The moc output is included below since
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RecordsRulesTest)
#include "tst_recordsrules.moc"
