// The insight lists the workspace recomputes while the user types or the workspace changes:
// one command-palette search per keystroke, and the timeline together with the review inbox,
// over a large library (200 reports, each with a local scan of 60 candidates and two analyses
// of 40 markers, half of them reviewed; 20 data sheets of 500 rows; 50 measurements; 60
// completed plan actions); the lib1000 cases use 1000 such reports.
#include "insights/HealthTimelineBuilder.h"
#include "insights/ReviewCenterBuilder.h"
#include "insights/WorkspaceSearchIndex.h"
#include "model/OrvuState.h"

#include <QLocale>

#include <benchmark/benchmark.h>

using namespace orvu;

namespace {

const char *const markerNames[] = {
    "HbA1c", "LDL cholesterol", "HDL cholesterol", "total cholesterol", "Triglycerides", "Glucose",
    "Creatinine", "eGFR", "ALT", "AST", "GGT", "Bilirubin", "Albumin", "Sodium", "Potassium",
    "Chloride", "Calcium", "Magnesium", "Phosphate", "Urea", "Uric acid", "CRP", "Ferritin", "Iron",
    "Transferrin", "Vitamin B12", "Folate", "25-OH vitamin D", "TSH", "free T4", "free T3",
    "Hemoglobin", "Hematocrit", "RBC", "WBC", "Platelets", "MCV", "MCH", "Neutrophils", "Lymphocytes"};
constexpr int markerCount = int(std::size(markerNames));

QDateTime day(int offset)
{
    return QDateTime(QDate(2020, 1, 1).addDays(offset), QTime(8, 0), Qt::UTC);
}

MedicalAnalysis makeAnalysis(int reportIndex, double shift)
{
    MedicalAnalysis a;
    a.generatedAt = day(reportIndex * 7 + 1);
    a.provider = QStringLiteral("OpenAI API");
    a.reportDate = QDate(2020, 1, 1).addDays(reportIndex * 7).toString(Qt::ISODate);
    for (int i = 0; i < markerCount; ++i) {
        LabMarker m;
        m.name = QString::fromLatin1(markerNames[i]);
        m.numericValue = 4.2 + i + shift;
        m.resultText = QString::number(m.numericValue);
        m.hasNumericValue = true;
        m.unit = i % 3 == 0 ? QStringLiteral("mmol/L") : QStringLiteral("mg/dL");
        m.sourcePage = 1 + i / 10;
        a.markers.append(m);
    }
    return a;
}

OrvuState makeLibrary(int reportCount)
{
    OrvuState state;
    state.profileName = QStringLiteral("Sam");
    for (int r = 0; r < reportCount; ++r) {
        HealthReport report;
        report.id = QUuid::createUuid();
        report.fileName = QStringLiteral("lab-report-%1.pdf").arg(r);
        report.importedAt = day(r * 7 + 2);
        report.pageCount = 4;
        report.status = ReportStatus::analyzed;
        report.setAnalysis(makeAnalysis(r, 0.0), AIProvider::claude);
        report.setAnalysis(makeAnalysis(r, 0.05), AIProvider::openAI);
        report.verifiedProviders = r % 2 ? QSet<AIProvider>{AIProvider::claude, AIProvider::openAI}
                                         : QSet<AIProvider>{AIProvider::claude};
        LocalOCRScan scan;
        scan.scannedAt = day(r * 7 + 2);
        if (r % 3)
            scan.reportDate = day(r * 7);
        for (int c = 0; c < 60; ++c) {
            OCRMarkerCandidate candidate;
            candidate.name = QString::fromLatin1(markerNames[c % markerCount]).toUpper();
            candidate.resultText = QString::number(c);
            candidate.numericValue = c;
            scan.markers.append(candidate);
        }
        report.localScan = scan;
        state.reports.append(report);
    }
    for (int s = 0; s < 20; ++s) {
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.fileName = QStringLiteral("home-sheet-%1.csv").arg(s);
        sheet.importedAt = day(s * 30);
        sheet.isReviewed = s % 2;
        for (int row = 0; row < 500; ++row) {
            SheetBiomarker b;
            b.name = QString::fromLatin1(markerNames[row % 25]);
            b.numericValue = 50 + row % 13;
            b.resultText = QString::number(b.numericValue);
            b.hasNumericValue = true;
            b.unit = QStringLiteral("mg/dL");
            b.observedAt = day(row / 25 + s * 20);
            b.sourceSheet = QStringLiteral("Labs");
            b.sourceRow = row + 2;
            sheet.biomarkers.append(b);
        }
        state.dataSheets.append(sheet);
    }
    for (int m = 0; m < 50; ++m) {
        ManualMeasurement measurement;
        measurement.id = QUuid::createUuid();
        measurement.kind = m % 2 ? MeasurementKind::weight : MeasurementKind::bloodPressure;
        measurement.value = m % 2 ? 72.4 + m * 0.01 : 120 + m % 9;
        if (!(m % 2))
            measurement.secondaryValue = 80 + m % 5;
        measurement.unit = m % 2 ? QStringLiteral("kg") : QStringLiteral("mmHg");
        measurement.note = QStringLiteral("morning");
        measurement.observedAt = day(1000 + m * 3);
        state.measurements.append(measurement);
    }
    for (int a = 0; a < 60; ++a)
        state.completedActionDates.insert(QStringLiteral("openai|%1|Nutrition|Add fibre to breakfast").arg(a),
                                          day(900 + a));
    return state;
}

// The library of 200 reports, or of 1000 (lib1000).
const OrvuState &library(int reportCount = 200)
{
    static const bool localeSet = [] {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return true;
    }();
    Q_UNUSED(localeSet);
    static const OrvuState state200 = makeLibrary(200);
    if (reportCount == 200)
        return state200;
    static const OrvuState state1000 = makeLibrary(1000);
    return state1000;
}

const char *const queries[] = {
    "gl",             // many hits: stops at 30
    "ferritin",       // every report through its analyses, then the sheets
    "lab-report-199", // the last report only: every report's text is read
    "zzz",            // nothing: every record is read
    "kg",             // measurements only, each formatted for the locale
    "\u00e4rzte",     // non-ASCII query, no hit
    "total zz",       // a blank in the query: each record's joined text, no hit
};

// Arguments: the query, and the library's report count.
void searchPerKeystroke(benchmark::State &state)
{
    const OrvuState &s = library(int(state.range(1)));
    const QString query = QString::fromUtf8(queries[state.range(0)]);
    state.SetLabel(std::string(queries[state.range(0)]) + (state.range(1) == 1000 ? " lib1000" : ""));
    qsizetype hits = 0;
    for (auto _ : state) {
        const QList<WorkspaceSearchResult> results =
            WorkspaceSearchIndex::search(query, s.reports, s.dataSheets, s.measurements);
        hits = results.size();
        benchmark::DoNotOptimize(results.constData());
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(searchPerKeystroke)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(queries)) - 1, 1), {200, 1000}})
    ->Unit(benchmark::kMillisecond);

// The keystroke after the workspace changed: one report of the 1000 has a renamed marker, so
// its text is folded again (argument 1), or every record is new to the search (argument 0: the
// first search of a session, or after the library was replaced).
void searchAfterChange(benchmark::State &state)
{
    OrvuState s = library(1000);
    const QString query = QStringLiteral("total zz");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0) == 1) {
            s.reports[500].analyses.first().analysis.markers.first().name = QStringLiteral("Marker %1").arg(++round);
        } else {
            for (HealthReport &report : s.reports)
                report.id = QUuid::createUuid();
        }
        state.ResumeTiming();
        const QList<WorkspaceSearchResult> results =
            WorkspaceSearchIndex::search(query, s.reports, s.dataSheets, s.measurements);
        benchmark::DoNotOptimize(results.constData());
    }
    state.SetLabel(state.range(0) == 1 ? "one report changed lib1000" : "every record new lib1000");
}
BENCHMARK(searchAfterChange)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Typing one word letter by letter: one search per keystroke, the short prefixes included.
void searchTypingAWord(benchmark::State &state)
{
    const OrvuState &s = library();
    const QString word = QStringLiteral("transferrin");
    for (auto _ : state) {
        for (qsizetype n = 1; n <= word.size(); ++n) {
            const QList<WorkspaceSearchResult> results =
                WorkspaceSearchIndex::search(word.left(n), s.reports, s.dataSheets, s.measurements);
            benchmark::DoNotOptimize(results.constData());
        }
    }
    state.counters["keystrokes"] = double(word.size());
}
BENCHMARK(searchTypingAWord)->Unit(benchmark::kMillisecond);

void timelineAndReviewItems(benchmark::State &state)
{
    const OrvuState &s = library();
    for (auto _ : state) {
        const QList<HealthTimelineEvent> events =
            HealthTimelineBuilder::events(s.reports, s.dataSheets, s.completedActionDates, s.measurements);
        const QList<ReviewItem> items = ReviewCenterBuilder::build(true, s.profileName, s.reports, s.dataSheets);
        benchmark::DoNotOptimize(events.constData());
        benchmark::DoNotOptimize(items.constData());
    }
}
BENCHMARK(timelineAndReviewItems)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
