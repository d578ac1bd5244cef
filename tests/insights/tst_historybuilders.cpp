/*
 * Checks how stored records become dated history points and how those points are then grouped into
 * series and compared. Builders turn the library's analyses, local scans, data sheets and manual
 * measurements into HistoryPoint lists; other tests pass such lists, or hand-made ones from
 * point(), to the series, unit-count and latest-comparison functions. Where whole points matter,
 * describe() flattens each one into a line of text, so one string comparison covers its printed
 * fields. The tests share one library, which init() refills before each run, and a test that needs
 * other records changes it in place before it calls a builder.
 */
#include "InsightFixtures.h"

#include "insights/DashboardBuilder.h"
#include "insights/HistoryBuilders.h"
#include "model/TextForms.h"

#include "ForeignLocale.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace orvu;
using fixtures::describe;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so the tests that use it look at which points remain, not
// at this value.
constexpr double notNumber = std::numeric_limits<double>::quiet_NaN();

// Midnight in UTC, so the instant, and the order of points by date, does not depend on the time
// zone of the machine that runs the tests.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// Report, source and page are fixed, so two points made here differ just in what the caller
// passes. Without a result text the value is printed with QString::number, which ignores the
// locale: 5.1 gives "5.1" in either pass.
HistoryPoint point(const QString &name, double value, const QString &unit, const QDateTime &date,
                   const QString &result = QString())
{
    HistoryPoint p;
    p.reportID = QUuid::fromString(QStringLiteral("{0F0F0F0F-0000-4000-8000-000000000001}"));
    p.reportName = QStringLiteral("r");
    p.date = date;
    p.markerName = name;
    p.value = value;
    p.resultText = result.isEmpty() ? QString::number(value) : result;
    p.unit = unit;
    p.sourceID = QStringLiteral("openai");
    p.sourcePage = 1;
    return p;
}

} // namespace

// Qt Test runs the private slots as tests and pairs each X_data slot with X by name, so the two
// need not stand together: comparableSeries() comes well after its data.
class HistoryBuildersTest : public QObject
{
    Q_OBJECT

    OrvuState library;

    // Picks the expected text for the locale of the current pass. Measurement texts need it
    // because their result is formatted for display: 72.456 reads "72.46" in one pass and "72,46"
    // in the other.
    static QString localised(const QString &us, const QString &german)
    {
        return orvuGermanPass() ? german : us;
    }

private Q_SLOTS:
    // Qt Test calls this before each test and again before each data row, so changes made to the
    // library by one row do not reach the next. The _data slots run before it, which is why their
    // rows are built without reading the library.
    void init() { library = fixtures::insightsLibrary(); }

    // Each builder over the fixture library: which records qualify, how each field is filled,
    // and the order (by date, then records and markers in stored order).
    void builders_data()
    {
        // An expected line reads name, value, unit, date, source, page, column, result text and
        // report name. A "-" stands for no column. Value and result text are separate fields: a
        // scan's "5.0" has the value 5.
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QStringList>("expected");
        // Reviewed: report 1 (undated "2024-03-02") and report 3 (unreadable date: nothing).
        // Not numeric and blank-unit markers are skipped; names and units are cleaned.
        QTest::newRow("openai analyses") << "openai" << QStringList{
            "HbA1c|5.4|%|2024-03-02|openai|2|-|5.4|lab.results",
            "Total Cholesterol|5.2|mmol/L|2024-03-02|openai|1|-|5.2|lab.results"};
        // Report 1's Claude analysis has an empty report date; report 2's is read from 2024/03/15.
        QTest::newRow("claude analyses") << "claude" << QStringList{
            "Glucose|5.3|mmol/L|2024-03-15|claude|1|-|5.3|followup",
            "HbA1c|5.1|%|2024-03-15|claude|2|-|5.1|followup"};
        // The key must still be a valid provider raw value, since builders() turns it into an
        // AIProvider; the library simply holds no analysis for it.
        QTest::newRow("provider without analyses") << "gemini" << QStringList{};
        // Report 2's scan has no report date. An empty unit still makes a point; texts as stored.
        QTest::newRow("local scans") << "ocr" << QStringList{
            "Glucose|5||2024-03-01|ocr|1|-|5.0|lab.results", "HbA1c|5.5|%|2024-03-01|ocr|2|-|5.5 %|lab.results"};
        // The two rows show both forms of the column field: HbA1c comes from column 3, while
        // Glucose has none.
        QTest::newRow("reviewed sheets") << "sheet" << QStringList{
            "HbA1c|5.3|%|2024-03-10|sheet|2|3|5.3|home-labs", "Glucose|90|mg/dL|2024-03-10|sheet|3|-|90|home-labs"};
        // Without the demand for reviewed sheets, the draft sheet's value of 2024-03-12 joins the
        // two others and comes last by date.
        QTest::newRow("all sheets") << "sheet-all" << QStringList{
            "HbA1c|5.3|%|2024-03-10|sheet|2|3|5.3|home-labs", "Glucose|90|mg/dL|2024-03-10|sheet|3|-|90|home-labs",
            "Glucose|99|mg/dL|2024-03-12|sheet|2|-|99|draft"};
        // A blood pressure with a second value gives two points of the same instant, systolic
        // first; one without it stays a single "Blood pressure" point. Names and units are kept as
        // entered here, as "my Score" and the leading space of " pts" show. A time other than
        // midnight is printed in full.
        QTest::newRow("measurements") << "manual" << QStringList{
            "Blood pressure|120|mmHg|2024-02-01|manual|0|-|120|Manual entry",
            "Weight|72.456|kg|2024-03-01|manual|0|-|" + localised("72.46", "72,46") + "|Manual entry",
            "Blood Pressure \u00B7 Systolic|128|mmHg|2024-03-05T07:00:00.000Z|manual|0|-|128|Manual entry",
            "Blood Pressure \u00B7 Diastolic|82|mmHg|2024-03-05T07:00:00.000Z|manual|0|-|82|Manual entry",
            "my Score|10000| pts|2024-03-05T07:00:00.000Z|manual|0|-|" + localised("10,000", "10.000")
                + "|Manual entry"};
    }

    // Chooses the builder by the row's key. Keys other than the four compared below are read as
    // provider raw values and dereferenced at once, so a new row must use one of those four or an
    // existing provider.
    void builders()
    {
        QFETCH(QString, builder);
        QFETCH(QStringList, expected);
        QList<HistoryPoint> points;
        if (builder == QLatin1String("ocr"))
            points = OCRHistoryBuilder::points(library.reports);
        else if (builder == QLatin1String("sheet"))
            points = DataSheetHistoryBuilder::points(library.dataSheets, true);
        else if (builder == QLatin1String("sheet-all"))
            points = DataSheetHistoryBuilder::points(library.dataSheets, false);
        else if (builder == QLatin1String("manual"))
            points = ManualMeasurementHistoryBuilder::points(library.measurements);
        else
            points = HealthHistoryBuilder::points(library.reports, *fromRawValue<AIProvider>(builder));
        // Compares whole lists, so a missing point, an extra one or a changed order fails as
        // surely as a wrong field.
        QCOMPARE(describe(points), expected);
    }

    // verifiedProviders decides whether a report's analysis by that provider counts. The added
    // point belongs at the end because its date, 2024-03-15, is later than the 2024-03-02 of the
    // points already there.
    void reviewingAnAnalysisAddsItsPoints()
    {
        const QStringList before = describe(HealthHistoryBuilder::points(library.reports, AIProvider::openAI));
        library.reports[1].verifiedProviders.insert(AIProvider::openAI);
        const QStringList after = describe(HealthHistoryBuilder::points(library.reports, AIProvider::openAI));
        QCOMPARE(after, before + QStringList{"HbA1c|5.2|%|2024-03-15|openai|1|-|5.2|followup"});
    }

    // Values that are infinite or not a number never become points, whatever the source.
    void nonFiniteValuesAreSkipped()
    {
        // Each assignment below spoils one value that its builder would otherwise use, with
        // positive and negative infinity and NaN spread over the sources. The neighbouring values
        // stay valid, so the checks also show that one bad value does not discard its whole
        // record.
        library.reports[0].analyses[0].analysis.markers[0].numericValue = infinity;
        library.reports[0].localScan->markers[1].numericValue = notNumber;
        library.dataSheets[0].biomarkers[0].numericValue = -infinity;
        library.measurements[1].value = notNumber;
        library.measurements[0].secondaryValue = infinity; // blood pressure without a usable second value
        // HbA1c is gone and Total Cholesterol of the same analysis remains.
        QCOMPARE(describe(HealthHistoryBuilder::points(library.reports, AIProvider::openAI)),
                 QStringList{"Total Cholesterol|5.2|mmol/L|2024-03-02|openai|1|-|5.2|lab.results"});
        QCOMPARE(OCRHistoryBuilder::points(library.reports).size(), 1);
        QCOMPARE(DataSheetHistoryBuilder::points(library.dataSheets, true).size(), 1);
        const QList<HistoryPoint> manual = ManualMeasurementHistoryBuilder::points(library.measurements);
        // The untouched measurements give five points. One drops out with its NaN value, and the
        // blood pressure gives one point in place of two, which leaves three.
        QCOMPARE(manual.size(), 3);
        // With an unusable second value the measurement falls back to the plain name and its first
        // value, 128, instead of a systolic point without its partner.
        QCOMPARE(manual.at(1).markerName, QStringLiteral("Blood pressure"));
        QCOMPARE(manual.at(1).value, 128.0);
    }

    // A value a report prints twice (a summary page repeating a result) is one point: the same
    // marker (after normalisation), unit and value in one report's analysis or local scan. The
    // first is kept; another value, unit or report stays a point of its own.
    void repeatedValuesOfOneReport_data()
    {
        // "added" is how many points the report gains from the appended marker: 0 when it repeats
        // a value already there, 1 when it counts as a new one.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("added");
        // Report 0's scan holds Glucose 5 (no unit, page 1) and Hba1C 5.5 % (page 2); its OpenAI
        // analysis Total Cholesterol 5.2 mmol/L (page 1).
        QTest::newRow("scan: same value on page 2") << "ocr" << "Glucose" << 5.0 << "" << 0;
        // The repeat is recognised on the cleaned name, so case and outer spaces do not make a
        // second point.
        QTest::newRow("scan: name in other case and spacing") << "ocr" << " glucose " << 5.0 << "" << 0;
        QTest::newRow("scan: another value") << "ocr" << "Glucose" << 5.2 << "" << 1;
        QTest::newRow("scan: another unit") << "ocr" << "Glucose" << 5.0 << "mmol/L" << 1;
        // -0.0 and 0.0 compare equal but differ in their bits and their printed sign. The test
        // body adds -0.0 once and 0.0 twice, and the three together must make one point.
        QTest::newRow("scan: negative zero is zero") << "ocr" << "Crp" << -0.0 << "mg/L" << 1;
        // The spaces around the unit are dropped before the comparison, so " mmol/L " repeats the
        // stored "mmol/L".
        QTest::newRow("analysis: same value on page 2") << "openai" << "Total Cholesterol" << 5.2 << " mmol/L " << 0;
        QTest::newRow("analysis: another value") << "openai" << "Total Cholesterol" << 5.3 << "mmol/L" << 1;
    }

    // Appends one marker to report 0, in its scan or its analysis, and compares the points before
    // and after. It then copies the markers to report 1 to show that repeats are merged within a
    // report but not between two reports.
    void repeatedValuesOfOneReport()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(int, added);
        // Captures by reference, so each call builds from the library as it stands at that moment:
        // before the append, after it, and once report 1 has been filled.
        const auto build = [&] {
            return source == QLatin1String("ocr") ? OCRHistoryBuilder::points(library.reports)
                                                  : HealthHistoryBuilder::points(library.reports, AIProvider::openAI);
        };
        const QStringList before = describe(build());
        if (source == QLatin1String("ocr")) {
            OCRMarkerCandidate candidate;
            candidate.name = name;
            candidate.numericValue = value;
            candidate.resultText = QString::number(value);
            candidate.unit = unit;
            // Page 2 differs from the page of the first value, so the page must not take part in
            // deciding what a repeat is.
            candidate.sourcePage = 2;
            library.reports[0].localScan->markers.append(candidate);
            // Crp's first value: twice more on later pages, one point in all.
            if (name == QLatin1String("Crp")) {
                candidate.numericValue = 0.0;
                library.reports[0].localScan->markers.append(candidate);
                candidate.sourcePage = 3;
                library.reports[0].localScan->markers.append(candidate);
            }
        } else {
            // Starting from a copy of the analysis's last marker keeps its other fields valid. It
            // has to be a copy, not a reference, because the append below may move the list's
            // storage.
            LabMarker marker = library.reports[0].analyses[0].analysis.markers.constLast();
            marker.name = name;
            marker.numericValue = value;
            marker.resultText = QString::number(value);
            marker.unit = unit;
            marker.sourcePage = 2;
            library.reports[0].analyses[0].analysis.markers.append(marker);
        }
        const QStringList after = describe(build());
        // Uses the count for most of the proof; the loop below then makes sure the new marker did
        // not push out or replace an earlier point.
        QCOMPARE(after.size(), before.size() + added);
        // What was there stays, the first of a repeated value included.
        for (const QString &line : before)
            QVERIFY2(after.contains(line), qPrintable(line));
        // The same value in another report is a point of that report.
        library.reports[1].localScan->reportDate = library.reports[0].localScan->reportDate;
        // Both the scan and the analysis are copied whichever source the row names; build() reads
        // just the one it needs.
        library.reports[1].localScan->markers = library.reports[0].localScan->markers;
        // Report 1's OpenAI analysis gives no points until that provider is marked as verified, so
        // without this the analysis rows would not double.
        library.reports[1].verifiedProviders.insert(AIProvider::openAI);
        library.reports[1].analyses[0].analysis.reportDate = library.reports[0].analyses[0].analysis.reportDate;
        library.reports[1].analyses[0].analysis.markers = library.reports[0].analyses[0].analysis.markers;
        // Report 1 now has the same date and markers as report 0. Its repeats merge in the same
        // way, and nothing merges across the two, so the total is exactly twice that of report 0.
        QCOMPARE(build().size(), 2 * after.size());
    }

    // The biomarkers page's count is the number of points it shows, made or counted.
    void sourceLinkedValueCount()
    {
        // The reference figure: the number of points actually built from the scans plus the
        // reviewed points of the other sources. It reads the library anew on each call, so it
        // follows the changes made below.
        const auto shown = [this] {
            return OCRHistoryBuilder::points(library.reports).size()
                + history::reviewedPoints(library.reports, library.dataSheets, library.measurements).size();
        };
        QCOMPARE(history::sourceLinkedValueCount(library.reports, library.dataSheets, library.measurements), shown());
        // Guards against a hollow match in which both sides are zero.
        QVERIFY(shown() > 0);
        // A repeated value, an undated scan, an unreviewed sheet and a blood pressure's two values.
        library.reports[0].localScan->markers.append(library.reports[0].localScan->markers.constFirst());
        // Moves the copied marker to another page, so it is a value printed twice, which the count
        // must take as one just as the builder does.
        library.reports[0].localScan->markers.last().sourcePage = 3;
        library.reports[1].localScan->reportDate.reset();
        // The first sheet starts out reviewed, so flipping the flag takes its values out of both
        // the count and the points.
        library.dataSheets[0].isReviewed = !library.dataSheets[0].isReviewed;
        QCOMPARE(history::sourceLinkedValueCount(library.reports, library.dataSheets, library.measurements), shown());
        QCOMPARE(history::sourceLinkedValueCount({}, {}, {}), 0);
    }

    // The local candidates counted, dated or not, are the points the scans give once dated.
    void candidateCountCountsUndatedScansToo()
    {
        // Repeats the first marker on page 2, so that candidateCount has to merge repeats as
        // points() does, besides including undated scans.
        library.reports[0].localScan->markers.append(library.reports[0].localScan->markers.constFirst());
        library.reports[0].localScan->markers.last().sourcePage = 2;
        // Taken before the dates are filled in below; the final check compares this figure with
        // the points built afterwards.
        const qsizetype counted = OCRHistoryBuilder::candidateCount(library.reports);
        // A strict inequality, since it holds only if some scan has no date and is counted all the
        // same. With equality the rest of the test would show nothing about undated scans.
        QVERIFY(counted > OCRHistoryBuilder::points(library.reports).size());
        // Gives every scan a date, which removes the one reason points() had to leave out a
        // candidate that was counted.
        for (HealthReport &report : library.reports) {
            if (report.localScan)
                report.localScan->reportDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
        }
        QCOMPARE(counted, OCRHistoryBuilder::points(library.reports).size());
    }

    void normalizedName_data()
    {
        // Rows fall into two groups. A name the table knows becomes its display name, whatever the
        // spelling; an unknown name is tidied word by word, with spaces, capitals and acronyms
        // handled by rule.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // A laboratory analyte's names meet under its display name, acronym capitals kept.
        QTest::newRow("mixed case with digit") << "HbA1c" << "HbA1c";
        QTest::newRow("capitals") << "HBA1C" << "HbA1c";
        QTest::newRow("trailing space") << "hba1c " << "HbA1c";
        QTest::newRow("title-cased acronym") << "Tsh" << "TSH";
        QTest::newRow("another acronym") << "Wbc" << "WBC";
        QTest::newRow("inner capitals") << "eGFR" << "eGFR";
        QTest::newRow("an abbreviation") << "LDL" << "LDL Cholesterol";
        QTest::newRow("the name in full") << "Thyroid Stimulating Hormone" << "TSH";
        QTest::newRow("another language") << "Emoglobina" << "Hemoglobin";
        // The bracketed code is dropped before the name is looked up, and the British spelling
        // leads to the same display name.
        QTest::newRow("a code annotation") << "Haemoglobin (LOINC: 718-7)" << "Hemoglobin";
        QTest::newRow("hyphen, another name") << "25-OH vitamin D" << "Vitamin D";
        // The whole name is unknown, yet "hdl" is still raised to capitals as a known acronym
        // while the other words get a capital first letter.
        QTest::newRow("acronym in a name the table does not know") << "hdl particle size" << "HDL Particle Size";
        // A hyphen starts a new word for capitals, so "xa" becomes "Xa".
        QTest::newRow("hyphen") << "anti-xa activity" << "Anti-Xa Activity";
        QTest::newRow("spaces around and doubled") << "  total   cholesterol  " << "Total Cholesterol";
        // Tabs, line breaks and the no-break space U+00A0 count as spaces, and a run of them
        // shrinks to one.
        QTest::newRow("tab line break no-break space") << "total\t\n\u00A0cholesterol" << "Total Cholesterol";
        // Brackets, slash and plus also start a new word but are kept in the name. "rt3" becomes
        // "Rt3", so a digit alone does not make a word an acronym.
        QTest::newRow("brackets slash plus") << "t3 (free)/t4+rt3" << "T3 (Free)/T4+Rt3";
        // An acronym the table does not know keeps the capitals it was printed in.
        QTest::newRow("acronym printed in capitals") << "Glucose PP" << "Glucose PP";
        // In a name written wholly in capitals, GLUCOSE is lowered while the short PP stays, so
        // both spellings end up in one series.
        QTest::newRow("acronym in a name all in capitals") << "GLUCOSE PP" << "Glucose PP";
        // Shortness is not enough to keep capitals: AND has three letters and still becomes "And".
        QTest::newRow("a joining word in capitals") << "IRON AND FOLATE PANEL" << "Iron And Folate Panel";
        QTest::newRow("a long word in capitals") << "Glucose FASTING SAMPLE" << "Glucose Fasting Sample";
        // Synonyms and specimens meet under the display name; urine tests stay apart from blood.
        QTest::newRow("synonyms and a specimen") << "Vitamin B12; Cyanocobalamin, Serum" << "Vitamin B12";
        QTest::newRow("a blood specimen prefix") << "S-Creatinine" << "Creatinine";
        QTest::newRow("a urine specimen prefix") << "U-Creatinine" << "Urine Creatinine";
        // The prefix stays when no urine name is known. Dropping it would mix the value with blood
        // glucose.
        QTest::newRow("a urine test the table does not know") << "U-Glucose" << "U-Glucose";
        QTest::newRow("blank") << " \t " << "";
    }

    // Checks both entry points against the same text. comparableSeries matches names with regard
    // to case, so if sheets and reports cleaned names differently, one marker would split into two
    // series.
    void normalizedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(HealthHistoryBuilder::normalizedName(name), expected);
        QCOMPARE(DataSheetHistoryBuilder::normalize(name), expected);
    }

    // A differential's name is told by its unit; a name of one word in capitals keeps them when
    // its record writes other names in lower case.
    void normalizedNameInItsRecord_data()
    {
        // capitalsAreAcronyms tells the function that the record writes other names in lower case,
        // so that capitals mean something there. The DALY rows differ just in this flag and give
        // "DALY" or "Daly".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("capitalsAreAcronyms");
        QTest::addColumn<QString>("expected");
        // The same printed name leads to two markers by its unit: a count per volume gives
        // "Neutrophils #", a percentage "Neutrophils %". Without that, counts and shares would
        // compete for one series.
        QTest::newRow("a differential's count") << "NEUTROFILI" << "x10^3/\u00b5l" << false << "Neutrophils #";
        QTest::newRow("a differential's share") << "NEUTROFILI" << "%" << false << "Neutrophils %";
        // A "#" already in the name is not doubled.
        QTest::newRow("marked as a count") << "NEUTROFILI #" << "x10^3/\u00b5l" << false << "Neutrophils #";
        QTest::newRow("an index in capitals among other names") << "DALY" << "years" << true << "DALY";
        QTest::newRow("... in a record all in capitals") << "DALY" << "years" << false << "Daly";
        // A name the table knows takes its display form even when capitals are to be kept.
        QTest::newRow("a known name in capitals") << "UREA" << "mmol/L" << true << "Urea";
        QTest::newRow("two words in capitals") << "BODY SCORE" << "" << true << "Body Score";
        QTest::newRow("a long word in capitals") << "GLUCOSE" << "mg/dL" << true << "Glucose";
        // Length matters too: the four letters of DALY are kept above, the six of ENERGY are not.
        QTest::newRow("one in capitals of six letters") << "ENERGY" << "kcal" << true << "Energy";
    }

    void normalizedNameInItsRecord()
    {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(bool, capitalsAreAcronyms);
        QFETCH(QString, expected);
        QCOMPARE(HealthHistoryBuilder::normalizedName(name, unit, capitalsAreAcronyms), expected);
    }

    void identity_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        // The id joins report, source, name, page, column, time, result text and unit. The time is
        // in seconds since 2001-01-01 UTC: 2024-03-10 is 8469 days later, and 8469 x 86400 =
        // 731721600.
        QTest::newRow("with column") << 0 << "44444444-4444-4444-8444-444444444444|sheet|HbA1c|2|3|731721600.0|5.3|%";
        // A missing column is written as 0 in the id, where describe() prints "-".
        QTest::newRow("without column") << 1 << "44444444-4444-4444-8444-444444444444|sheet|Glucose|3|0|731721600.0|90|mg/dL";
    }

    void identity()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QCOMPARE(DataSheetHistoryBuilder::points(library.dataSheets, true).at(index).id(), id);
    }

    // Pins the exact text of the id: the UUID in capitals without braces, and the time with its
    // fraction or, for a whole number, with ".0".
    void identityOfFractionalSecondsAndLowerCaseIds()
    {
        // 1250 ms after the start of 2001 must read 1.25, so milliseconds are kept and no zeros
        // are added.
        HistoryPoint p = point(QStringLiteral("Glucose"), 5, QStringLiteral("mmol/L"),
                               QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 250), Qt::UTC), QStringLiteral("5"));
        p.reportID = QUuid::fromString(QStringLiteral("abcdef01-2345-4678-9abc-def012345678"));
        QCOMPARE(p.id(), QStringLiteral("ABCDEF01-2345-4678-9ABC-DEF012345678|openai|Glucose|1|0|1.25|5|mmol/L"));
        // One second before the start of 2001, so the time turns negative instead of wrapping or
        // stopping at zero.
        p.date = QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59), Qt::UTC);
        QVERIFY(p.id().contains(QStringLiteral("|-1.0|")));
        // The value is not part of the identity.
        HistoryPoint q = p;
        // Changing the number alone, with the result text left as it was, keeps the id but breaks
        // equality. Two points with one id are therefore not necessarily equal.
        q.value = 6;
        QCOMPARE(q.id(), p.id());
        QVERIFY(!(q == p));
    }

    // Equality follows Unicode canonical equivalence: a precomposed U+00E9 equals "e" with U+0301.
    // The micro sign and Greek mu are related by compatibility alone, so they stay different here,
    // although the series tests below take units written with either one as the same unit.
    void equalityIsCanonical()
    {
        const HistoryPoint a = point(QStringLiteral("Caf\u00E9ine"), 1, QStringLiteral("\u00B5g"), day(2024, 1, 1));
        HistoryPoint b = a;
        b.markerName = QStringLiteral("Cafe\u0301ine");
        QVERIFY(a == b);
        b.unit = QStringLiteral("\u03BCg"); // Greek mu is a different character from the micro sign
        QVERIFY(!(a == b));
    }

    void comparableSeries_data()
    {
        QTest::addColumn<QList<HistoryPoint>>("points");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("otherUnits"); // the marker's points the series leaves out
        // "Glucose" has two values in each unit here. The "glucose" of 6 January is another
        // marker, so it neither breaks the tie nor counts as left out.
        const QList<HistoryPoint> mixed{
            point("Glucose", 5.1, "mmol/L", day(2024, 1, 1)), point("Glucose", 92, "mg/dL", day(2024, 1, 2)),
            point("Hdl", 1.4, "mmol/L", day(2024, 1, 3)), point("Glucose", 95, "mg/dL", day(2024, 1, 4)),
            point("Glucose", 5.4, "MMOL/L", day(2024, 1, 5)), point("glucose", 5.6, "mmol/L", day(2024, 1, 6))};
        // Three newer reports in one unit and an older one in another: the three form the series.
        QTest::newRow("the unit most values share wins over the oldest")
            << QList<HistoryPoint>{point("Glucose", 92, "mg/dL", day(2023, 5, 1)), point("Glucose", 5.1, "mmol/L", day(2024, 1, 1)),
                                   point("Glucose", 5.4, "mmol/L", day(2024, 6, 1)), point("Glucose", 5.2, "mmol/l", day(2025, 1, 1))}
            << "Glucose" << QList<double>{5.1, 5.4, 5.2} << 1;
        // Spellings of one unit, and units that are one unit (µIU/mL is mIU/L; 10^3/µL is 10^9/L).
        QTest::newRow("spellings of one unit are one unit")
            << QList<HistoryPoint>{point("TSH", 1.9, "uIU/mL", day(2023, 5, 1)), point("TSH", 2.1, "mIU/L", day(2024, 1, 1)),
                                   point("TSH", 2.4, "\u00b5IU/mL", day(2024, 6, 1)), point("TSH", 2.2, "mcIU/mL", day(2025, 1, 1))}
            << "TSH" << QList<double>{1.9, 2.1, 2.4, 2.2} << 0;
        // Five of the spellings mean thousands per microlitre, which equals 10^9 (giga) per litre.
        // "/mm³" measures the same thing on another scale; values are not converted, so 6200 is
        // left out instead of being drawn beside 6.3.
        QTest::newRow("counts per volume written every way")
            << QList<HistoryPoint>{point("WBC", 6.1, "x10^3/uL", day(2023, 5, 1)), point("WBC", 6.4, "10^9/L", day(2024, 1, 1)),
                                   point("WBC", 5.9, "K/\u00b5L", day(2024, 6, 1)), point("WBC", 6.0, "G/L", day(2024, 9, 1)),
                                   point("WBC", 6.3, "Tsd/\u00b5l", day(2024, 11, 1)), point("WBC", 6200, "/mm\u00b3", day(2025, 1, 1))}
            << "WBC" << QList<double>{6.1, 6.4, 5.9, 6.0, 6.3} << 1;
        // Case decides here, unlike in "MMOL/L": "G/L" is read as giga per litre and "g/L" as
        // grams, so 41 is left out although the marker is a mass.
        QTest::newRow("a mass per volume is no count")
            << QList<HistoryPoint>{point("Albumin", 42, "g/L", day(2024, 1, 1)), point("Albumin", 41, "G/L", day(2024, 6, 1)),
                                   point("Albumin", 43, "g/l", day(2025, 1, 1))}
            << "Albumin" << QList<double>{42, 43} << 1;
        // Two values in mmol/L stand against two in mg/dL. The newest, 5.4 of 5 January, is in
        // "MMOL/L", so that unit wins, giving 5.1 and 5.4 with 92 and 95 left out.
        QTest::newRow("a tie goes to the newest value's unit, case ignored")
            << mixed << "Glucose" << QList<double>{5.1, 5.4} << 2;
        // One value in each unit, so the newer 3.9 mmol/L forms the series by itself and 162 mg/dL
        // is left out.
        QTest::newRow("a tie of two single values")
            << QList<HistoryPoint>{point("Ldl", 162, "mg/dL", day(2024, 11, 4)), point("Ldl", 3.9, "mmol/L", day(2025, 2, 14))}
            << "Ldl" << QList<double>{3.9} << 1;
        QTest::newRow("other marker") << mixed << "Hdl" << QList<double>{1.4} << 0;
        QTest::newRow("case-sensitive name") << mixed << "glucose" << QList<double>{5.6} << 0;
        // A name that matches no marker gives an empty series and also no left-out points, since
        // those are counted for the matching name alone.
        QTest::newRow("no trimming") << mixed << "Glucose " << QList<double>{} << 0;
        // Name and unit are both matched by canonical equivalence: the two spellings of "Å" are
        // one unit, while plain "g" is another and is left out.
        QTest::newRow("canonically equal name and unit")
            << QList<HistoryPoint>{point("Caf\u00E9ine", 1, "\u00C5g", day(2024, 1, 1)),
                                   point("Cafe\u0301ine", 2, "A\u030Ag", day(2024, 1, 2)),
                                   point("Caf\u00E9ine", 3, "g", day(2024, 1, 3))}
            << "Caf\u00E9ine" << QList<double>{1, 2} << 1;
        QTest::newRow("empty") << QList<HistoryPoint>{} << "Glucose" << QList<double>{} << 0;
    }

    // A vault's reports that write one unit three ways: History's series of each marker holds all
    // three dates, and nothing is left out for its unit. Each unit text stays as its report wrote it.
    void threeSpellingsOfOneUnitAreOneSeries_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QStringList>("units");
        QTest::newRow("red cells") << "RBC" << QStringList{"million/uL", "million/\u00b5L", "10^6/\u00b5L"};
        // Millions per microlitre are 10^12 per litre, which is what "T/L" (tera) says. The second
        // unit uses Greek mu, not the micro sign.
        QTest::newRow("red cells, another writing") << "RBC" << QStringList{"x10E6/uL", "M/\u03bcL", "T/L"};
        QTest::newRow("micrograms") << "Iron" << QStringList{"ug/dL", "mcg/dL", "\u00b5g/dL"};
        QTest::newRow("microlitres") << "Platelets" << QStringList{"K/uL", "K/\u03bcL", "K/mcL"};
        // A decimal comma, a space before the "m", a superscript two and a lower-case "l" must all
        // be seen as the same unit.
        QTest::newRow("square metres") << "eGFR" << QStringList{"mL/min/1.73m2", "mL/min/1.73m\u00b2", "ml/min/1,73 m\u00b2"};
        QTest::newRow("powers of ten in superscripts and carets") << "WBC"
                                                                  << QStringList{"\u00d710\u00b3/\u03bcL", "x10^3/\u00b5l", "10\u2079/L"};
        QTest::newRow("powers of ten with an asterisk and an E") << "WBC" << QStringList{"10*3/uL", "x10E3/uL", "10e9/L"};
    }

    // Builds one report for each spelling, each with a single scanned marker, and follows them
    // through the builder into one series.
    void threeSpellingsOfOneUnitAreOneSeries()
    {
        QFETCH(QString, marker);
        QFETCH(QStringList, units);
        QList<HealthReport> reports;
        for (qsizetype i = 0; i < units.size(); ++i) {
            HealthReport report = library.reports.constFirst();
            // The copies need ids of their own; they all start from the same library report.
            report.id = QUuid::createUuid();
            report.fileName = QStringLiteral("report-%1.pdf").arg(i);
            LocalOCRScan scan = *report.localScan;
            // Months 1, 4 and 7 for the three units. Rising dates keep the series in the order of
            // the unit list, which the last comparison relies on. A fifth unit would ask for month
            // 13, which is no valid date.
            scan.reportDate = day(2024, 1 + 3 * int(i), 10);
            OCRMarkerCandidate candidate;
            candidate.name = marker;
            candidate.numericValue = 4.5 + 0.1 * double(i);
            candidate.resultText = QString::number(candidate.numericValue);
            candidate.unit = units.at(i);
            candidate.rawLine = marker + QLatin1Char(' ') + candidate.resultText + QLatin1Char(' ') + candidate.unit;
            candidate.confidence = 0.9;
            // Replaces the markers copied with the library's scan, so the points made are just the
            // three under test.
            scan.markers = {candidate};
            report.localScan = scan;
            reports.append(report);
        }
        const QList<HistoryPoint> points = OCRHistoryBuilder::points(reports);
        // Points carry the cleaned name and the series lookup matches it exactly, so the raw
        // marker text has to be cleaned in the same way first.
        const QString name = HealthHistoryBuilder::normalizedName(marker);
        const QList<HistoryPoint> series = HealthHistoryBuilder::comparableSeries(points, name);
        QCOMPARE(series.size(), 3);
        QCOMPARE(HealthHistoryBuilder::otherUnitCount(points), 0);
        QCOMPARE(HealthHistoryBuilder::allComparableSeries(points).size(), 1);
        QStringList shown;
        for (const HistoryPoint &p : series)
            shown.append(p.unit);
        // Units are matched for grouping but not rewritten, so each point still shows the text of
        // its own report.
        QCOMPARE(shown, units);
    }

    // A differential's count and share, from one report or one sheet, are two series, each in one
    // unit; a sheet that writes its other names in lower case keeps an index's capitals.
    void namesOfOneRecordInHistory_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("markers");
        // "NEUTROFILI" with "%" stands beside "NEUTROFILI #" with a count; they must part into two
        // markers. "LINFOCITI" has no mark at all and gets its "#" from the unit.
        QTest::newRow("a report's count and share") << "ocr" << QStringList{"NEUTROFILI #", "NEUTROFILI", "LINFOCITI"}
                                                   << QStringList{"x10^3/\u00b5l", "%", "x10^3/\u00b5l"}
                                                   << QStringList{"Neutrophils #", "Neutrophils %", "Lymphocytes #"};
        QTest::newRow("a sheet's count and share") << "sheet" << QStringList{"NEUT#", "Neutrophils", "Monocytes"}
                                                  << QStringList{"10^3/uL", "%", "x10E9/L"}
                                                  << QStringList{"Neutrophils #", "Neutrophils %", "Monocytes #"};
        // "Steps" contains lower-case letters, so this sheet's capitals carry meaning and DALY and
        // QALY keep theirs.
        QTest::newRow("a sheet's index in capitals") << "sheet" << QStringList{"DALY", "Steps", "QALY"}
                                                    << QStringList{"years", "steps/day", "years"}
                                                    << QStringList{"DALY", "Steps", "QALY"};
        // With no lower-case name in the sheet, capitals are just its style, so DALY becomes
        // "Daly".
        QTest::newRow("a sheet all in capitals") << "sheet" << QStringList{"DALY", "STEPS"}
                                                << QStringList{"years", "steps/day"} << QStringList{"Daly", "Steps"};
    }

    // Puts all names into one record, a scan or a sheet, because the meaning of capitals is judged
    // from the record's other names. Separate records would lose that context.
    void namesOfOneRecordInHistory()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, names);
        QFETCH(QStringList, units);
        QFETCH(QStringList, markers);
        QList<HistoryPoint> points;
        if (source == QLatin1String("ocr")) {
            HealthReport report = library.reports.constFirst();
            LocalOCRScan scan = *report.localScan;
            // The library's own markers must go: they would add names to the result and influence
            // how capitals are read.
            scan.markers.clear();
            for (qsizetype i = 0; i < names.size(); ++i) {
                OCRMarkerCandidate candidate;
                candidate.name = names.at(i);
                candidate.numericValue = 2.5 + double(i);
                candidate.resultText = QString::number(candidate.numericValue);
                candidate.unit = units.at(i);
                candidate.rawLine = names.at(i) + QLatin1Char(' ') + candidate.resultText + QLatin1Char(' ') + units.at(i);
                candidate.confidence = 0.9;
                scan.markers.append(candidate);
            }
            report.localScan = scan;
            points = OCRHistoryBuilder::points({report});
        } else {
            HealthDataSheet sheet;
            sheet.id = QUuid::createUuid();
            sheet.fileName = QStringLiteral("figures.csv");
            // Needed because the points are requested from reviewed sheets alone.
            sheet.isReviewed = true;
            for (qsizetype i = 0; i < names.size(); ++i) {
                SheetBiomarker row;
                row.name = names.at(i);
                row.numericValue = 2.5 + double(i);
                // A flag apart from the number itself, so a row made by hand has to set both.
                row.hasNumericValue = true;
                row.unit = units.at(i);
                row.observedAt = day(2025, 1, 6);
                sheet.biomarkers.append(row);
            }
            points = DataSheetHistoryBuilder::points({sheet}, true);
        }
        // markerNames returns the names sorted, whereas the row lists them in record order, so the
        // expected list is sorted before the comparison.
        QStringList sorted = markers;
        sorted.sort();
        QCOMPARE(HealthHistoryBuilder::markerNames(points), sorted);
        // One point in each series shows that a count and a share were not merged; as_const keeps
        // the loop from detaching the shared list.
        for (const QString &marker : std::as_const(markers))
            QCOMPARE(HealthHistoryBuilder::comparableSeries(points, marker).size(), 1);
        QCOMPARE(HealthHistoryBuilder::otherUnitCount(points), 0);
    }

    void comparableSeries()
    {
        QFETCH(QList<HistoryPoint>, points);
        QFETCH(QString, name);
        QFETCH(QList<double>, values);
        QFETCH(int, otherUnits);
        QList<double> got;
        for (const HistoryPoint &p : HealthHistoryBuilder::comparableSeries(points, name))
            got.append(p.value);
        QCOMPARE(got, values);
        // A series that silently dropped points would pass the comparison above if the row
        // expected it; this also pins how many were dropped for their unit.
        QCOMPARE(HealthHistoryBuilder::otherUnitCount(points, name), otherUnits);
        // Over every marker: what no series holds.
        qsizetype leftOut = 0;
        // The call without a name must equal the sum over the markers. For the mixed list that is
        // 2 for "Glucose" and 0 each for "Hdl" and "glucose".
        for (const QString &marker : HealthHistoryBuilder::markerNames(points))
            leftOut += HealthHistoryBuilder::otherUnitCount(points, marker);
        QCOMPARE(HealthHistoryBuilder::otherUnitCount(points), leftOut);
    }

    // The one-pass form gives, for each distinct name in order of first appearance, exactly what
    // comparableSeries gives for that name.
    void allComparableSeries()
    {
        // Reviewed points first and scan points after them, so the list as a whole is not in date
        // order and the same marker can appear in both parts.
        QList<HistoryPoint> points = DashboardBuilder::allReviewedPoints(library.reports, library.dataSheets,
                                                                         library.measurements);
        points += OCRHistoryBuilder::points(library.reports);
        // One name in two Unicode spellings, with "mg" and "MG" as one unit and "g" as another, to
        // see that the one-pass form groups as loosely as the single lookup does.
        points.append(point("Caf\u00E9ine", 1, "mg", day(2024, 1, 1)));
        points.append(point("Cafe\u0301ine", 2, "MG", day(2024, 1, 2)));
        points.append(point("Caf\u00E9ine", 3, "g", day(2024, 1, 3)));
        QStringList names;
        // Collects the expected names in order of first appearance. Comparing by canonical
        // equivalence matters: plain string comparison would list the two spellings of "Caféine"
        // separately and expect one series too many.
        for (const HistoryPoint &p : points) {
            bool seen = false;
            for (const QString &n : names)
                seen = seen || text::canonicallyEqual(n, p.markerName);
            if (!seen)
                names.append(p.markerName);
        }
        const QList<QList<HistoryPoint>> all = HealthHistoryBuilder::allComparableSeries(points);
        QCOMPARE(all.size(), names.size());
        // Compares by position, so the order of the series is checked along with their content.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(describe(all.at(i)), describe(HealthHistoryBuilder::comparableSeries(points, names.at(i))));
        // "Caféine" appears last, so its series is the last one. It holds the "mg" and "MG"
        // values; the single "g" value is outvoted.
        QCOMPARE(all.last().size(), 2);
    }

    void latestComparison_data()
    {
        QTest::addColumn<QList<HistoryPoint>>("points");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("latest");
        QTest::addColumn<double>("change");
        // The percentage is optional because a change from zero has none.
        QTest::addColumn<std::optional<double>>("percent");
        // From 4 to 5 the change is 1, and 1 / 4 gives 25 percent.
        QTest::newRow("rise") << QList<HistoryPoint>{point("G", 4, "u", day(2024, 1, 1)), point("G", 5, "u", day(2024, 2, 1))}
                              << true << 4.0 << 5.0 << 1.0 << std::optional<double>(25);
        // By date the values run 4, 6, 9, so the last two are compared: 3 / 6 gives 50 percent.
        // Taking the last two as listed would compare 4 with 6.
        QTest::newRow("sorted by date first")
            << QList<HistoryPoint>{point("G", 9, "u", day(2024, 3, 1)), point("G", 4, "u", day(2024, 1, 1)),
                                   point("G", 6, "u", day(2024, 2, 1))}
            << true << 6.0 << 9.0 << 3.0 << std::optional<double>(50);
        // The change is divided by the size of the previous value: -1 / 2 gives -50. Dividing by
        // -2 itself would report this fall as a rise of 50 percent.
        QTest::newRow("fall from negative")
            << QList<HistoryPoint>{point("G", -2, "u", day(2024, 1, 1)), point("G", -3, "u", day(2024, 2, 1))}
            << true << -2.0 << -3.0 << -1.0 << std::optional<double>(-50);
        QTest::newRow("previous zero has no percentage")
            << QList<HistoryPoint>{point("G", 0, "u", day(2024, 1, 1)), point("G", 2, "u", day(2024, 2, 1))}
            << true << 0.0 << 2.0 << 2.0 << std::optional<double>();
        // The sort by date has to be stable. If equal dates could swap, the change would come out
        // as -2 instead of 2.
        QTest::newRow("equal dates keep input order")
            << QList<HistoryPoint>{point("G", 8, "u", day(2024, 1, 1)), point("G", 10, "u", day(2024, 1, 1))}
            << true << 8.0 << 10.0 << 2.0 << std::optional<double>(25);
        // The NaN of February is removed before the last two are chosen, so 3 is compared with 1:
        // 2 / 1 gives 200 percent.
        QTest::newRow("non-finite dropped")
            << QList<HistoryPoint>{point("G", 1, "u", day(2024, 1, 1)), point("G", notNumber, "u", day(2024, 2, 1)),
                                   point("G", 3, "u", day(2024, 3, 1))}
            << true << 1.0 << 3.0 << 2.0 << std::optional<double>(200);
        // A comparison needs two finite values. The zeros in this row merely fill the columns,
        // since the test returns before reading them.
        QTest::newRow("one finite point")
            << QList<HistoryPoint>{point("G", 1, "u", day(2024, 1, 1)), point("G", infinity, "u", day(2024, 2, 1))}
            << false << 0.0 << 0.0 << 0.0 << std::optional<double>();
        QTest::newRow("empty") << QList<HistoryPoint>{} << false << 0.0 << 0.0 << 0.0 << std::optional<double>();
    }

    void latestComparison()
    {
        QFETCH(QList<HistoryPoint>, points);
        QFETCH(bool, exists);
        QFETCH(double, previous);
        QFETCH(double, latest);
        QFETCH(double, change);
        QFETCH(std::optional<double>, percent);
        const std::optional<HistoryComparison> comparison = HistoryComparison::latestIn(points);
        QCOMPARE(comparison.has_value(), exists);
        // Without a comparison there is nothing to dereference; its absence has just been checked
        // against the row.
        if (!comparison)
            return;
        QCOMPARE(comparison->previous.value, previous);
        QCOMPARE(comparison->latest.value, latest);
        QCOMPARE(comparison->absoluteChange, change);
        // Compares the optionals themselves, so a percentage that should be missing has to be
        // missing here as well.
        QCOMPARE(comparison->percentageChange, percent);
    }

    // The two rows share one date and normally come out as HbA1c, then Glucose. After the swap the
    // points must swap too, which shows that the order comes from the stored rows and not from the
    // names.
    void equalDatesKeepBuilderOrder()
    {
        // Sheet rows of one date keep their row order; measurements their stored order.
        library.dataSheets[0].biomarkers.swapItemsAt(0, 1);
        const QList<HistoryPoint> sheet = DataSheetHistoryBuilder::points(library.dataSheets, true);
        QCOMPARE(sheet.at(0).markerName, QStringLiteral("Glucose"));
        QCOMPARE(sheet.at(1).markerName, QStringLiteral("HbA1c"));
    }
};

// Stands in for a main() of its own. The .moc include after it is needed because a Q_OBJECT class
// defined in a .cpp file must be visible where its generated code is compiled.
ORVU_TEST_MAIN_US_THEN_FOREIGN_LOCALE(HistoryBuildersTest)
#include "tst_historybuilders.moc"
