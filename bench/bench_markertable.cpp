// The analysis page's marker table at 300 markers, in a page that scrolls as the window's does:
// building the table until its frame is on screen, and a frame after the page scrolls by 40
// points (vertically) or the table by 40 points (sideways). Goal: scrolling frames under 16 ms.
//
// Needs the keyring for the vault key and a display with OpenGL (Mesa under Xvfb is enough):
//   scripts/with-test-services xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_markertable
// (QT_QUICK_BACKEND=software measures the software renderer instead.) It prints the renderer it
// measured: under a display it takes the window system even where the offscreen platform is set.

#include "BenchLibrary.h"
#include "support/ScreenBench.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <memory>

using namespace orvu;

namespace {

constexpr int markerCount = 300;

const char *const pageSource = R"(
    import QtQuick
    import Orvu
    Flickable {
        id: page
        objectName: "page"
        width: 1040; height: 860
        contentWidth: width
        contentHeight: table.height + 68
        ReportDetail { id: detail }
        MarkerTable {
            id: table
            x: 20; y: 34
            width: 1000
            detail: detail
        }
    }
)";

OrvuState library()
{
    OrvuState state = bench::makeLibrary(1);
    state.reports[0].setAnalysis(bench::makeAnalysis(markerCount), AIProvider::claude);
    return state;
}

struct Fixture
{
    bench::Workspace workspace{library()};
    bench::ScreenWindow window{QSize(1040, 860), pageSource, QStringLiteral("MarkerTablePage.qml")};
};

Fixture *fixture = nullptr;

void buildToFrame(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QQuickItem> page(fixture->window.build());
        if (!page) {
            state.SkipWithError("the table did not load");
            return;
        }
        fixture->window.waitForFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

// Arg 0: the page scrolls vertically; 1: the table scrolls sideways.
void scrollToFrame(benchmark::State &state)
{
    std::unique_ptr<QQuickItem> page(fixture->window.build());
    if (!page) {
        state.SkipWithError("the table did not load");
        return;
    }
    fixture->window.waitForFrame();
    QQuickItem *target = page.get();
    const char *property = "contentY";
    qreal limit = page->property("contentHeight").toReal() - page->height();
    if (state.range(0) == 1) {
        target = page->findChild<QQuickItem *>(QStringLiteral("markerTable.scroller"));
        property = "contentX";
        limit = target->property("contentWidth").toReal() - target->width();
    }
    if (limit <= 0) {
        state.SkipWithError("nothing to scroll");
        return;
    }
    qreal position = 0;
    qreal step = 40;
    double worst = 0;
    bench::CpuCounter cpu;
    for (auto _ : state) {
        if (position + step > limit || position + step < 0)
            step = -step;
        position += step;
        QElapsedTimer clock;
        clock.start();
        cpu.start();
        target->setProperty(property, position);
        fixture->window.waitForFrame();
        cpu.stop();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["cpu_ms"] = cpu.mean();
    state.counters["cpu_worst_ms"] = cpu.worst();
}

} // namespace

BENCHMARK(buildToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(scrollToFrame)->ArgName("sideways")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char **argv)
{
    bench::useWindowSystem();
    QApplication app(argc, argv);
    ui::prepareApplication();
    ui::Theme::instance()->setAppearance(QStringLiteral("light"));
    benchmark::Initialize(&argc, argv);
    Fixture shared;
    fixture = &shared;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
