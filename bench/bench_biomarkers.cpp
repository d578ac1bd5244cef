// The Biomarkers page on a large workspace: 200 reports with verified Claude analyses of 40
// markers (8,000 provider values), 20 reviewed data sheets of 500 rows (10,000 sheet values) and
// 200 blood-pressure measurements. Three measures, each until the frame is on screen: building the
// page (what selecting the section costs), and switching the source between the reviewed sheets
// and Claude (its points, marker list and series rebuilt); goal: under 150 ms each. And, for
// the record, building the page until the parts it builds after its first frame (the data-sheet
// cards below the first screen and the chart) are built and on screen too.
//
// Needs a display (Mesa under Xvfb is enough):
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_biomarkers

#include "BenchLibrary.h"
#include "support/ScreenBench.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <memory>

using namespace orvu;

namespace {

OrvuState library()
{
    OrvuState state = bench::makeLibrary(200);
    for (qsizetype i = 0; i < state.reports.size(); ++i) {
        HealthReport &report = state.reports[i];
        for (ProviderAnalysis &entry : report.analyses)
            entry.analysis.reportDate = QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate);
        report.verifiedProviders.insert(AIProvider::claude);
    }
    for (int s = 0; s < 20; ++s) {
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.fileName = QStringLiteral("labs-%1.csv").arg(s);
        sheet.importedAt = QDateTime(QDate(2026, 1, 1 + s), QTime(9, 0), Qt::UTC);
        sheet.kind = DataSheetKind::csv;
        sheet.isReviewed = true;
        sheet.reviewedAt = sheet.importedAt;
        for (int r = 0; r < 500; ++r) {
            SheetBiomarker row;
            row.name = QStringLiteral("Analyte %1").arg(r % 50);
            row.numericValue = 3.5 + r % 7;
            row.hasNumericValue = true;
            row.resultText = QString::number(row.numericValue);
            row.unit = QStringLiteral("mmol/L");
            row.observedAt = QDateTime(QDate(2021, 1, 1).addDays(s * 10 + r / 50), QTime(8, 0), Qt::UTC);
            row.sourceSheet = QStringLiteral("Labs");
            row.sourceRow = r + 2;
            row.sourceColumn = 2;
            sheet.biomarkers.append(row);
        }
        state.dataSheets.append(sheet);
    }
    return state;
}

struct Page
{
    bench::Workspace workspace{library()};
    bench::ScreenWindow window{QSize(1320, 860), "import QtQuick\nimport Orvu\nBiomarkersScreen { width: 1100 }\n",
                               QStringLiteral("Biomarkers.qml")};
};

void sectionBuild(benchmark::State &state)
{
    Page page;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QQuickItem> screen(page.window.build());
        if (!screen) {
            state.SkipWithError("the page did not load");
            return;
        }
        page.window.waitForFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

void sectionComplete(benchmark::State &state)
{
    Page page;
    const QQmlIncubationController *incubation = page.window.view.engine()->incubationController();
    if (!incubation) {
        state.SkipWithError("the window builds nothing asynchronously");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QQuickItem> screen(page.window.build());
        if (!screen) {
            state.SkipWithError("the page did not load");
            return;
        }
        page.window.waitForFrame();
        // The page starts on its remaining parts once its first frame is shown.
        QCoreApplication::processEvents();
        while (incubation->incubatingObjectCount() > 0)
            page.window.waitForFrame();
        page.window.waitForFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

void sourceSwitch(benchmark::State &state)
{
    Page page;
    std::unique_ptr<QQuickItem> screen(page.window.build());
    if (!screen) {
        state.SkipWithError("the page did not load");
        return;
    }
    page.window.waitForFrame();
    QObject *values = screen->findChild<QObject *>(QStringLiteral("biomarkers.values"));
    if (!values) {
        state.SkipWithError("no source object");
        return;
    }
    qint64 i = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        values->setProperty("source", ++i % 2 ? QStringLiteral("claude") : QStringLiteral("sheet"));
        page.window.waitForFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["values"] = benchmark::Counter(values->property("totalCount").toDouble());
    state.counters["reports"] = benchmark::Counter(double(page.workspace.model->reportList().size()));
    state.counters["sheets"] = benchmark::Counter(double(page.workspace.model->dataSheetList().size()));
}

} // namespace

BENCHMARK(sectionBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(sectionComplete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(sourceSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    bench::useWindowSystem();
    QApplication app(argc, argv);
    orvu::ui::prepareApplication();
    orvu::ui::Theme::instance()->setAppearance(QStringLiteral("light"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
