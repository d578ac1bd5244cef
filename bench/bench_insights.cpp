// The insight work the Today page and the biomarker screens redo on every redraw: all reviewed
// history points, every comparable series with its latest comparison, and the dashboard snapshot,
// for a large library (200 reports with two reviewed analyses of 40 markers each, and 20 reviewed
// data sheets of 500 rows); each case also runs on 1000 such reports (lib1000).
#include "insights/DashboardBuilder.h"
#include "insights/HistoryBuilders.h"
#include "model/OrvuState.h"

#include <QLocale>
#include <QSet>

#include <benchmark/benchmark.h>

using namespace orvu;

namespace {

const char *const markerNames[] = {
    "HbA1c", "LDL cholesterol", "HDL cholesterol", "total cholesterol", "Triglycerides", "Glucose",
    "Creatinine", "eGFR", "ALT", "AST", "GGT", "Bilirubin", "Albumin", "Sodium", "Potassium",
    "Chloride", "Calcium", "Magnesium", "Phosphate", "Urea", "Uric acid", "CRP", "Ferritin", "Iron",
    "Transferrin", "Vitamin B12", "Folate", "25-OH vitamin D", "TSH", "free T4", "free T3",
    "Hemoglobin", "Hematocrit", "RBC", "WBC", "Platelets", "MCV", "MCH", "Neutrophils", "Lymphocytes"};
// Taken from the array, so a new name also makes every analysis longer. The data sheets index the
// same array with row % 25 and need at least 25 names in it.
constexpr int markerCount = int(std::size(markerNames));

// reportIndex sets the date, one week apart per report, and a small weekly variation in the
// values; shift keeps two analyses of the same report apart. Names, units, flags and pages depend
// on the marker's index alone, so a marker keeps its unit from report to report.
MedicalAnalysis makeAnalysis(int reportIndex, double shift)
{
    MedicalAnalysis a;
    a.provider = QStringLiteral("OpenAI API");
    a.reportDate = QDate(2020, 1, 1).addDays(reportIndex * 7).toString(Qt::ISODate);
    for (int i = 0; i < markerCount; ++i) {
        LabMarker m;
        m.name = QString::fromLatin1(markerNames[i]);
        // The variation repeats every seven reports. Marker 2 of report 8 with shift 0.05 gets 4.2
        // + 2 + 0.05 + 1 * 0.1 = 6.35.
        m.numericValue = 4.2 + i + shift + (reportIndex % 7) * 0.1;
        m.resultText = QString::number(m.numericValue);
        m.hasNumericValue = true;
        m.unit = i % 3 == 0 ? QStringLiteral("mmol/L") : QStringLiteral("mg/dL");
        m.interpretedFlag = i % 5 == 0 ? MarkerFlag::high : MarkerFlag::inRange;
        // Ten markers to a page: indexes 0 to 9 are on page 1, index 39 on page 4.
        m.sourcePage = 1 + i / 10;
        a.markers.append(m);
    }
    a.actions = {HealthAction{1, QStringLiteral("Nutrition"), QStringLiteral("Add fibre to breakfast"), {}, {}},
                 HealthAction{2, QStringLiteral("Training"), QStringLiteral("Walk 20 minutes daily"), {}, {}},
                 HealthAction{3, QStringLiteral("Follow-up"), QStringLiteral("Repeat the test"), {}, {}}};
    return a;
}

// Only the reports grow with reportCount: 200 give 16,000 markers and 1000 give 80,000, while the
// 10,000 sheet values and 50 measurements stay the same. Times for the two sizes therefore don't
// have to differ by a factor of five.
OrvuState makeLibrary(int reportCount)
{
    OrvuState state;
    state.profileName = QStringLiteral("Sam");
    for (int r = 0; r < reportCount; ++r) {
        HealthReport report;
        report.id = QUuid::createUuid();
        report.fileName = QStringLiteral("report-%1.pdf").arg(r);
        report.setAnalysis(makeAnalysis(r, 0.0), AIProvider::claude);
        report.setAnalysis(makeAnalysis(r, 0.05), AIProvider::openAI);
        report.verifiedProviders = {AIProvider::claude, AIProvider::openAI};
        state.reports.append(report);
    }
    for (int s = 0; s < 20; ++s) {
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.fileName = QStringLiteral("sheet-%1.csv").arg(s);
        sheet.isReviewed = true;
        for (int row = 0; row < 500; ++row) {
            SheetBiomarker b;
            // Upper case here, and blanks around the unit below, make the sheets spell names and
            // units differently from the reports, so the input isn't already uniform.
            b.name = QString::fromLatin1(markerNames[row % 25]).toUpper();
            b.numericValue = 50 + (row % 13) + s * 0.5;
            b.resultText = QString::number(b.numericValue);
            b.hasNumericValue = true;
            b.unit = QStringLiteral(" mg/dL ");
            // Each block of 25 rows holds 25 different markers on one day, and a sheet covers 20
            // days. Sheet 1 starts on day 20, right after sheet 0 ends on day 19, so no marker has
            // two sheet values on the same day.
            b.observedAt = QDateTime(QDate(2021, 1, 1).addDays(row / 25 + s * 20), QTime(0, 0), Qt::UTC);
            b.sourceSheet = QStringLiteral("Labs");
            b.sourceRow = row + 2;
            b.sourceColumn = 3;
            sheet.biomarkers.append(b);
        }
        state.dataSheets.append(sheet);
    }
    // Even numbers are blood pressure and odd ones weight, 25 of each. For m = 10 the pair is 121
    // and 80 mmHg; a weight leaves secondaryValue unset.
    for (int m = 0; m < 50; ++m) {
        ManualMeasurement measurement;
        measurement.id = QUuid::createUuid();
        measurement.kind = m % 2 ? MeasurementKind::weight : MeasurementKind::bloodPressure;
        measurement.value = m % 2 ? 72.4 + m * 0.01 : 120 + m % 9;
        if (!(m % 2))
            measurement.secondaryValue = 80 + m % 5;
        measurement.unit = m % 2 ? QStringLiteral("kg") : QStringLiteral("mmHg");
        measurement.observedAt = QDateTime(QDate(2023, 1, 1).addDays(m * 3), QTime(8, 0), Qt::UTC);
        state.measurements.append(measurement);
    }
    // The number, category and title repeat the first action in makeAnalysis; a change to that
    // action has to be made here too.
    state.completedActionIDs.insert(QStringLiteral("claude|1|Nutrition|Add fibre to breakfast"));
    return state;
}

// The library of 200 reports, or of 1000.
const OrvuState &library(int reportCount)
{
    // Function-local statics are built once, on the first call that reaches them, and then shared
    // by reference, so the cases must not modify them. Any count other than 200 gets the library
    // of 1000.
    static const OrvuState state200 = makeLibrary(200);
    if (reportCount == 200)
        return state200;
    static const OrvuState state1000 = makeLibrary(1000);
    return state1000;
}

QList<HistoryPoint> reviewedPoints(int reportCount)
{
    const OrvuState &s = library(reportCount);
    return DashboardBuilder::allReviewedPoints(s.reports, s.dataSheets, s.measurements);
}

// Every marker's comparable series of the reviewed points and its latest comparison, as the
// biomarker list shows them.
int allSeries(const QList<HistoryPoint> &points)
{
    // The count gives the caller a result that depends on every series, which it passes to
    // DoNotOptimize.
    int comparisons = 0;
    for (const QList<HistoryPoint> &series : HealthHistoryBuilder::allComparableSeries(points)) {
        if (HistoryComparison::latestIn(series))
            ++comparisons;
    }
    return comparisons;
}

DashboardSnapshot dashboard(int reportCount)
{
    const OrvuState &s = library(reportCount);
    // Needs at least one report, and the analysis dereferenced below must exist; makeLibrary gives
    // every report two.
    const HealthReport &selected = s.reports.first();
    return DashboardBuilder::build(true, s.reports, s.dataSheets, s.completedActionIDs,
                                   selected.selectedAnalysis()->actions, s.measurements,
                                   ActionScope::prefix(selected.id, selected.shownProvider()));
}

void BM_ReviewedPoints(benchmark::State &state)
{
    const int reports = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(reviewedPoints(reports));
    // Computed once more after the loop, so the counter adds nothing to the measured time.
    state.counters["points"] = double(reviewedPoints(reports).size());
}
BENCHMARK(BM_ReviewedPoints)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AllSeries(benchmark::State &state)
{
    // The points are collected before the loop, so only the grouping and comparing are timed.
    const QList<HistoryPoint> points = reviewedPoints(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(allSeries(points));
}
BENCHMARK(BM_AllSeries)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// The Biomarkers badge: the page's source values counted without making them.
void BM_SourceValueCount(benchmark::State &state)
{
    const OrvuState &s = library(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(history::sourceLinkedValueCount(s.reports, s.dataSheets, s.measurements));
    state.counters["values"] = double(history::sourceLinkedValueCount(s.reports, s.dataSheets, s.measurements));
}
BENCHMARK(BM_SourceValueCount)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Dashboard(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(dashboard(int(state.range(0))));
}
BENCHMARK(BM_Dashboard)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// The whole set one redraw needs: points, every series and the snapshot.
void BM_WholeSet(benchmark::State &state)
{
    const int reports = int(state.range(0));
    for (auto _ : state) {
        const QList<HistoryPoint> points = reviewedPoints(reports);
        benchmark::DoNotOptimize(allSeries(points));
        // The snapshot is built from the library's records, not from the points collected above,
        // so its full cost is added to theirs.
        benchmark::DoNotOptimize(dashboard(reports));
    }
}
BENCHMARK(BM_WholeSet)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the libraries are built and the cases run, so that code using the default locale
    // doesn't vary with the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Building both libraries here keeps that cost out of the timed loops, some of which call
    // library() themselves.
    library(200);
    library(1000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
