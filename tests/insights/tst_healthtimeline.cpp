/*
 * Checks which events HealthTimelineBuilder::events() derives from reports, data sheets, completed
 * actions and measurements, and in which order it returns them. The table-driven test passes a
 * setup name to a branch that builds the matching records from small helpers, then compares the
 * result as one line of text per event. Because the helpers use fixed ids and UTC dates, whole
 * lines can be written out as expectations. A second test runs a complete library and checks order
 * by event id alone, and a third pins the text form of the event kinds.
 */
#include "InsightFixtures.h"

#include "insights/HealthTimelineBuilder.h"

#include "ForeignLocale.h"

#include <QTest>

using namespace orvu;

namespace {

// UTC throughout, so the expected lines do not depend on the time zone of the machine; leaving out
// the time gives midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// The ids differ in their last digit alone. They are written here in lower case with braces, while
// the expected event ids have upper case and no braces, so the rows also pin that conversion.
const QUuid reportID = QUuid::fromString(QStringLiteral("{0a0b0c0d-0000-4000-8000-00000000000a}"));
const QUuid sheetID = QUuid::fromString(QStringLiteral("{0a0b0c0d-0000-4000-8000-00000000000b}"));
const QUuid measurementID = QUuid::fromString(QStringLiteral("{0a0b0c0d-0000-4000-8000-00000000000c}"));

// Imported on 1 May 2024 at 09:00, the date expected for a check-up that has no report date. The
// page count is 3 for every kind, yet only the PDF row expects it in the detail text.
HealthReport report(const QString &fileName, HealthReportSourceKind kind)
{
    HealthReport r;
    r.id = reportID;
    r.fileName = fileName;
    r.importedAt = at(2024, 5, 1, 9);
    r.pageCount = 3;
    r.sourceKind = kind;
    return r;
}

// Scanned 30 minutes after the import in report(), so the scan event sorts ahead of the check-up
// even when that falls back to the import time. Pass std::nullopt for a scan that found no report
// date.
LocalOCRScan scan(std::optional<QDateTime> reportDate)
{
    LocalOCRScan s;
    s.scannedAt = at(2024, 5, 1, 9, 30);
    s.reportDate = reportDate;
    return s;
}

MedicalAnalysis analysisAt(const QDateTime &generatedAt)
{
    MedicalAnalysis a;
    a.generatedAt = generatedAt;
    return a;
}

// Every row has the same name, so the expected count of 3 for a sheet of three rows also shows
// that equal names are not merged.
SheetBiomarker row(std::optional<QDateTime> observedAt)
{
    SheetBiomarker b;
    b.name = QStringLiteral("Glucose");
    b.observedAt = observedAt;
    return b;
}

// The file name has a folder and two dots: the expected title "home.labs" drops the folder and the
// last suffix only. The suffix stays .csv for every kind, so a label such as "TSV data sheet" has
// to come from the kind.
HealthDataSheet sheet(DataSheetKind kind, QList<SheetBiomarker> rows)
{
    HealthDataSheet s;
    s.id = sheetID;
    s.fileName = QStringLiteral("exports/home.labs.csv");
    s.importedAt = at(2024, 5, 2, 8);
    s.kind = kind;
    s.biomarkers = rows;
    return s;
}

// The name is left unset, which makes the builder title the event by its kind unless a test sets
// one. The second value is for pairs such as 120/80.
ManualMeasurement measurement(MeasurementKind kind, double value, std::optional<double> second, const QString &unit)
{
    ManualMeasurement m;
    m.id = measurementID;
    m.kind = kind;
    m.value = value;
    m.secondaryValue = second;
    m.unit = unit;
    m.observedAt = at(2024, 4, 20, 7);
    return m;
}

// "id # date # kind # title # detail", the date in UTC.
QStringList describe(const QList<HealthTimelineEvent> &events)
{
    // Lines keep the order of the events, so comparing two lists checks sorting as well as
    // content.
    QStringList lines;
    for (const HealthTimelineEvent &e : events)
        lines.append(QStringList{e.id, e.date.toUTC().toString(Qt::ISODate), rawValue(e.kind), e.title, e.detail}
                         .join(QStringLiteral(" # ")));
    return lines;
}

} // namespace

// The expected words stay English in both locale passes; only number formats differ, and
// localised() picks the one for the current pass, such as "1,200" or "1.200" for 1200.
class HealthTimelineTest : public QObject
{
    Q_OBJECT

    static QString localised(const QString &us, const QString &german) { return orvuGermanPass() ? german : us; }

private Q_SLOTS:
    // One row per rule: which events a record gives, where each is dated and how it reads.
    void events_data()
    {
        // Column names and types must match the QFETCH calls in events(), and each setup value
        // must match a branch there.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("expected");
        const QString r = QStringLiteral("0A0B0C0D-0000-4000-8000-00000000000A");
        const QString s = QStringLiteral("0A0B0C0D-0000-4000-8000-00000000000B");
        const QString m = QStringLiteral("0A0B0C0D-0000-4000-8000-00000000000C");

        // No branch handles "empty", so all four inputs stay empty and no event may appear.
        QTest::newRow("nothing") << "empty" << QStringList{};
        // Dated by the scan's report date; the kind label is capitalised word by word.
        QTest::newRow("pdf with dated scan") << "pdf-dated" << QStringList{
            "scan|" + r + " # 2024-05-01T09:30:00Z # Milestone # Private OCR scan completed # lab.results",
            "report|" + r + " # 2024-03-02T00:00:00Z # Check-up # lab.results # Pdf \u00B7 dated in source \u00B7 3 pages"};
        // Without a report date the check-up moves to the import time, 09:00, and its detail names
        // the source kind.
        QTest::newRow("image with undated scan") << "image-undated" << QStringList{
            "scan|" + r + " # 2024-05-01T09:30:00Z # Milestone # Private OCR scan completed # photo",
            "report|" + r + " # 2024-05-01T09:00:00Z # Check-up # photo # Medical-Report Image added to Orvu \u00B7 "
                "source date not detected \u00B7 medical-report image"};
        // The scan title speaks of text extraction here, not of OCR as for the PDF and the image.
        QTest::newRow("markdown with dated scan") << "markdown" << QStringList{
            "scan|" + r + " # 2024-05-01T09:30:00Z # Milestone # Private text extraction completed # notes",
            "report|" + r + " # 2024-03-02T00:00:00Z # Check-up # notes # Markdown Report \u00B7 dated in source \u00B7 "
                "Markdown report"};
        // The latest analysis of a verified provider; an unverified provider's newer one does not count.
        QTest::newRow("reviewed analyses") << "verified" << QStringList{
            "report|" + r + " # 2024-05-01T09:00:00Z # Check-up # memo # Text Report added to Orvu \u00B7 "
                "source date not detected \u00B7 text report",
            "verified|" + r + " # 2024-04-12T00:00:00Z # Milestone # AI extraction reviewed # memo"};
        // A verified provider without a stored analysis: dated at import, after the check-up.
        QTest::newRow("reviewed without analysis") << "verified-missing" << QStringList{
            "report|" + r + " # 2024-05-01T09:00:00Z # Check-up # memo # Text Report added to Orvu \u00B7 "
                "source date not detected \u00B7 text report",
            "verified|" + r + " # 2024-05-01T09:00:00Z # Milestone # AI extraction reviewed # memo"};
        // The latest row date, although it lies before the import; undated rows are counted.
        QTest::newRow("sheet with dated rows") << "sheet-dated" << QStringList{
            "sheet|" + s + " # 2024-03-09T00:00:00Z # Check-up # home.labs # TSV data sheet \u00B7 3 detected rows "
                "\u00B7 latest source date"};
        // A single row takes the singular "row", while 0 and 3 take "rows". With no dated row the
        // event falls back to the sheet's import time.
        QTest::newRow("sheet with one undated row") << "sheet-one" << QStringList{
            "sheet|" + s + " # 2024-05-02T08:00:00Z # Check-up # home.labs # JSON data sheet \u00B7 1 detected row "
                "\u00B7 source date not stated"};
        // Reviewed without a review date and without rows: both at import, the check-up first.
        QTest::newRow("reviewed empty sheet") << "sheet-reviewed-empty" << QStringList{
            "sheet|" + s + " # 2024-05-02T08:00:00Z # Check-up # home.labs # XLSX data sheet \u00B7 0 detected rows "
                "\u00B7 source date not stated",
            "sheet-reviewed|" + s + " # 2024-05-02T08:00:00Z # Milestone # Data sheet reviewed # home.labs"};
        // The review on 1 June is later than the import on 2 May, so the milestone comes first,
        // the reverse of the row above.
        QTest::newRow("reviewed sheet with date") << "sheet-reviewed-at" << QStringList{
            "sheet-reviewed|" + s + " # 2024-06-01T12:00:00Z # Milestone # Data sheet reviewed # home.labs",
            "sheet|" + s + " # 2024-05-02T08:00:00Z # Check-up # home.labs # CSV data sheet \u00B7 0 detected rows "
                "\u00B7 source date not stated"};
        // A count of a thousand or more is grouped in the user's locale.
        QTest::newRow("large sheet") << "sheet-large" << QStringList{
            "sheet|" + s + " # 2024-05-02T08:00:00Z # Check-up # home.labs # CSV data sheet \u00B7 "
                + localised("1,200", "1.200") + " detected rows \u00B7 source date not stated"};
        QTest::newRow("blood pressure") << "blood-pressure" << QStringList{
            "measurement|" + m + " # 2024-04-20T07:00:00Z # Measurement # Blood pressure # 120/80 mmHg \u00B7 entered by the user"};
        // Locale-formatted value; an empty unit leaves two blanks.
        QTest::newRow("named weight without unit") << "weight" << QStringList{
            "measurement|" + m + " # 2024-04-20T07:00:00Z # Measurement # Morning weight # "
                + localised("1,072.5", "1.072,5") + "  \u00B7 entered by the user"};
        // Any key gives one intervention, kept as it is.
        QTest::newRow("completed actions") << "actions" << QStringList{
            "action|odd key|| # 2024-04-30T00:00:00Z # Intervention # Plan action completed # Recorded in Orvu",
            "action|claude|1|Nutrition|Add fibre # 2024-04-01T00:00:00Z # Intervention # Plan action completed # "
                "Recorded in Orvu"};
    }

    void events()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, expected);
        // Each branch fills just one of these inputs, so an event from any other group would show
        // up as an extra line.
        QList<HealthReport> reports;
        QList<HealthDataSheet> sheets;
        QMap<QString, QDateTime> done;
        QList<ManualMeasurement> measurements;

        if (setup == QLatin1String("pdf-dated")) {
            reports = {report(QStringLiteral("inbox/lab.results.pdf"), HealthReportSourceKind::pdf)};
            reports[0].localScan = scan(at(2024, 3, 2));
        } else if (setup == QLatin1String("image-undated")) {
            reports = {report(QStringLiteral("photo.heic"), HealthReportSourceKind::image)};
            reports[0].localScan = scan(std::nullopt);
        } else if (setup == QLatin1String("markdown")) {
            reports = {report(QStringLiteral("notes.md"), HealthReportSourceKind::markdown)};
            reports[0].localScan = scan(at(2024, 3, 2));
        } else if (setup == QLatin1String("verified") || setup == QLatin1String("verified-missing")) {
            reports = {report(QStringLiteral("memo.txt"), HealthReportSourceKind::text)};
            // Claude is dated 12 April, OpenAI 10 April and Gemini 30 April. With Claude and
            // OpenAI verified the expected date is 12 April: neither the newest overall nor the
            // last one stored for a verified provider.
            reports[0].setAnalysis(analysisAt(at(2024, 4, 12)), AIProvider::claude);
            reports[0].setAnalysis(analysisAt(at(2024, 4, 10)), AIProvider::openAI);
            reports[0].setAnalysis(analysisAt(at(2024, 4, 30)), AIProvider::gemini);
            // In the second case the only verified provider has no analysis, so all three stored
            // dates must be ignored in favour of the import time.
            reports[0].verifiedProviders = setup == QLatin1String("verified")
                                               ? QSet<AIProvider>{AIProvider::openAI, AIProvider::claude}
                                               : QSet<AIProvider>{AIProvider::ollama};
        } else if (setup == QLatin1String("sheet-dated")) {
            // The undated row sits between 1 March and 9 March: it must not disturb the search for
            // the latest date, but still counts towards the 3 rows.
            sheets = {sheet(DataSheetKind::tsv, {row(at(2024, 3, 1)), row(std::nullopt), row(at(2024, 3, 9))})};
        } else if (setup == QLatin1String("sheet-one")) {
            sheets = {sheet(DataSheetKind::json, {row(std::nullopt)})};
        } else if (setup == QLatin1String("sheet-large")) {
            sheets = {sheet(DataSheetKind::csv, QList<SheetBiomarker>(1200, row(std::nullopt)))};
        } else if (setup == QLatin1String("sheet-reviewed-empty")) {
            sheets = {sheet(DataSheetKind::xlsx, {})};
            sheets[0].isReviewed = true;
        } else if (setup == QLatin1String("sheet-reviewed-at")) {
            sheets = {sheet(DataSheetKind::csv, {})};
            sheets[0].isReviewed = true;
            sheets[0].reviewedAt = at(2024, 6, 1, 12);
        } else if (setup == QLatin1String("blood-pressure")) {
            measurements = {measurement(MeasurementKind::bloodPressure, 120, 80, QStringLiteral("mmHg"))};
        } else if (setup == QLatin1String("weight")) {
            // 1072.5 needs both a group and a decimal separator, so a mix-up of the two locales
            // shows in the text.
            measurements = {measurement(MeasurementKind::weight, 1072.5, std::nullopt, QString())};
            // The blanks around the name must be gone from the expected title, which also replaces
            // the title by kind.
            measurements[0].name = QStringLiteral("  Morning weight ");
        } else if (setup == QLatin1String("actions")) {
            // QMap iterates by key, which puts "claude" before "odd key". The expected order is
            // the reverse, since 30 April is newer than 1 April, so it has to come from the dates.
            done.insert(QStringLiteral("claude|1|Nutrition|Add fibre"), at(2024, 4, 1));
            done.insert(QStringLiteral("odd key||"), at(2024, 4, 30));
        }
        QCOMPARE(describe(HealthTimelineBuilder::events(reports, sheets, done, measurements)), expected);
    }

    // The whole fixture library, read as the vault reads it: newest first, and events of one
    // instant in group order, then input order.
    void fixtureLibrary()
    {
        // The added action falls on the instant at which reports 2 and 3 were imported, which
        // creates a tie between groups for the order check.
        OrvuState library = fixtures::insightsLibrary();
        library.completedActionDates.insert(QStringLiteral("openai|2|Training|Walk 20 minutes daily"),
                                            at(2024, 4, 2, 8));
        const QList<HealthTimelineEvent> events = HealthTimelineBuilder::events(
            library.reports, library.dataSheets, library.completedActionDates, library.measurements);
        // Ids are enough here, as the wording and dates are covered by events().
        QStringList ids;
        for (const HealthTimelineEvent &e : events)
            ids.append(e.id);
        // Builds a fixture id from one repeated digit, keeping 4 and 8 at the start of the third
        // and fourth groups: id("scan|", '1') gives "scan|11111111-1111-4111-8111-111111111111".
        const auto id = [](const char *prefix, char digit) {
            const QString d{QLatin1Char(digit)};
            return QLatin1String(prefix) + d.repeated(8) + '-' + d.repeated(4) + "-4" + d.repeated(3) + "-8"
                   + d.repeated(3) + '-' + d.repeated(12);
        };
        // The extra parentheses keep the commas inside the braces from being read as separators
        // between macro arguments.
        QCOMPARE(ids, (QStringList{
                          id("sheet-reviewed|", '4'),                 // at import: no review date
                          id("scan|", '1'), id("scan|", '2'),         // scanned at 08:05
                          id("report|", '2'), id("report|", '3'),     // undated, imported at 08:00
                          QStringLiteral("action|openai|2|Training|Walk 20 minutes daily"), // same instant, last group
                          id("verified|", '1'), id("verified|", '2'), id("verified|", '3'),
                          id("sheet|", '5'), id("sheet|", '4'),       // latest row dates 03-12 and 03-11
                          id("measurement|", '6'), id("measurement|", '8'),
                          id("report|", '1'), id("measurement|", '7'), // scan's report date and weight, 03-01
                          id("measurement|", '9'), id("measurement|", 'A')}));
    }

    void kindRawValues()
    {
        // Each kind must survive the trip to text and back, so no two kinds may share a raw value.
        for (HealthTimelineEventKind kind : allCases<HealthTimelineEventKind>())
            QCOMPARE(fromRawValue<HealthTimelineEventKind>(rawValue(kind)), kind);
        // A new kind makes this fail until the count is updated.
        QCOMPARE(allCases<HealthTimelineEventKind>().size(), 4);
        // Matching is exact: the timeline writes "Check-up", so a different case or a missing
        // hyphen must give no kind.
        QVERIFY(!fromRawValue<HealthTimelineEventKind>(QStringLiteral("check-up")));
        QVERIFY(!fromRawValue<HealthTimelineEventKind>(QStringLiteral("Checkup")));
    }
};

// Supplies the entry point, so there is no main() here. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
ORVU_TEST_MAIN_US_THEN_FOREIGN_LOCALE(HealthTimelineTest)
#include "tst_healthtimeline.moc"
