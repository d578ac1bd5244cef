// The History screen with a marker of 3,000 points (3,000 weight measurements, and a reviewed
// data sheet of 3,000 glucose rows), each measure until the frame is on screen:
//   historyBuild: the whole screen built (the state, the chart with its points and axes, the
//     lazy rows) on the measurements;
//   sourceSwitch: the source picked alternately, measurements and data sheet (points, markers,
//     series, comparison, chart and rows follow);
//   pageState: the screen's state alone (HistoryPage) built and shown, without drawing.
// Goal: building and a source switch under 150 ms each.
//
// Needs the keyring for the vault key and a display (Mesa under Xvfb is enough):
//   scripts/with-test-services xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_history
// (QT_QUICK_BACKEND=software measures the software renderer instead.) It prints the renderer it
// measured: under a display it takes the window system even where the offscreen platform is set.

#include "support/ScreenBench.h"
#include "ui/history/HistoryPage.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace orvu;

namespace {

constexpr int pointCount = 3000;

OrvuState library()
{
    OrvuState state;
    state.profileName = QStringLiteral("Ana");
    const QDateTime first(QDate(2018, 1, 1), QTime(7, 30), Qt::UTC);
    HealthDataSheet sheet;
    sheet.id = QUuid::createUuid();
    sheet.fileName = QStringLiteral("glucose-diary.csv");
    sheet.importedAt = first.addDays(pointCount);
    sheet.isReviewed = true;
    sheet.reviewedAt = sheet.importedAt;
    for (int i = 0; i < pointCount; ++i) {
        ManualMeasurement measurement;
        measurement.id = QUuid::createUuid();
        measurement.kind = MeasurementKind::weight;
        measurement.value = 72.0 + 3.0 * std::sin(i / 90.0);
        measurement.unit = QStringLiteral("kg");
        measurement.observedAt = first.addDays(i);
        measurement.createdAt = measurement.observedAt;
        state.measurements.prepend(measurement);

        SheetBiomarker row;
        row.name = QStringLiteral("Glucose");
        row.numericValue = 90 + (i * 37 % 200) / 10.0;
        row.hasNumericValue = true;
        row.resultText = QString::number(row.numericValue);
        row.unit = QStringLiteral("mg/dL");
        row.observedAt = first.addDays(i);
        row.sourceSheet = QStringLiteral("Diary");
        row.sourceRow = i + 2;
        sheet.biomarkers.append(row);
    }
    state.dataSheets = {sheet};
    return state;
}

const char *const screenSource = R"(
    import QtQuick
    import Orvu
    HistoryScreen { x: 20; y: 20; width: 1100 }
)";

struct Fixture
{
    bench::Workspace workspace{library()};
    bench::ScreenWindow window{QSize(1320, 1400), screenSource, QStringLiteral("History.qml")};

    Fixture() { ui::Theme::instance()->followWorkspace(workspace.model.get()); }

    // Lets the window run until the page shows a series (its points may be built off the GUI
    // thread and arrive a few frames later).
    void waitForSeries(ui::HistoryPage *page)
    {
        for (int frames = 0; page->series()->rowCount() == 0 && frames < 500; ++frames)
            window.waitForFrame();
    }
};

ui::HistoryPage *pageOf(QQuickItem *screen)
{
    return screen->findChild<ui::HistoryPage *>();
}

void historyBuild(benchmark::State &state)
{
    Fixture fixture;
    qint64 points = 0;
    bench::CpuCounter cpu;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        cpu.start();
        std::unique_ptr<QQuickItem> screen(fixture.window.build());
        if (!screen) {
            state.SkipWithError("the screen did not load");
            return;
        }
        fixture.window.waitForFrame();
        fixture.waitForSeries(pageOf(screen.get()));
        cpu.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        points = pageOf(screen.get())->series()->rowCount();
    }
    state.counters["seriesPoints"] = benchmark::Counter(double(points));
    state.counters["cpu_ms"] = cpu.mean();
    state.counters["cpu_worst_ms"] = cpu.worst();
}

void sourceSwitch(benchmark::State &state)
{
    Fixture fixture;
    std::unique_ptr<QQuickItem> screen(fixture.window.build());
    if (!screen) {
        state.SkipWithError("the screen did not load");
        return;
    }
    fixture.window.waitForFrame();
    ui::HistoryPage *page = pageOf(screen.get());
    qint64 i = 0;
    bench::CpuCounter cpu;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        cpu.start();
        page->chooseSource(++i % 2 ? QStringLiteral("data-sheets") : QStringLiteral("manual"));
        fixture.window.waitForFrame();
        fixture.waitForSeries(page);
        cpu.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["seriesPoints"] = benchmark::Counter(double(page->series()->rowCount()));
    state.counters["cpu_ms"] = cpu.mean();
    state.counters["cpu_worst_ms"] = cpu.worst();
}

void pageState(benchmark::State &state)
{
    Fixture fixture;
    for (auto _ : state) {
        ui::HistoryPage page;
        page.appear();
        benchmark::DoNotOptimize(page.series()->rowCount());
    }
}

} // namespace

BENCHMARK(historyBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(sourceSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(pageState)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    bench::useWindowSystem();
    QApplication app(argc, argv);
    orvu::ui::prepareApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
