// The coordinator's save after every change and the library load, on a 200-report library
// (two analyses of 40 markers per report, about 7.4 MB of JSON): encode, seal, keep the previous
// copy, write atomically; and read, open, decode, publish. The save's write runs on the executor:
// persistLibrary is its whole CPU time, persistGuiThread what it costs the GUI thread (the
// figure to watch, goal: under 16 ms). Each also runs on 1000 reports (lib1000).
//
// Needs the keyring for the vault key: scripts/with-test-services build/default/bench/bench_app_persist

#include "BenchLibrary.h"
#include "app/AppModel.h"
#include "app/RealPorts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace orvu;
using namespace orvu::app;

namespace orvu::app {
// The benchmark's way to the coordinator's save and load steps.
struct AppModelTestAccess
{
    static bool persist(AppModel &model) { return model.persist(); }
    // A write is on its way on the executor.
    static bool writing(const AppModel &model) { return model.m_vault->isWriting(); }
    static void setClientName(AppModel &model, const QString &name) { model.setClientName(name); }
    static void load(AppModel &model, const OrvuState &state)
    {
        model.applyState(state);
        model.m_vault->setSavedState(state);
        model.m_vault->setLoaded(true);
    }
    static void applyState(AppModel &model, const OrvuState &state) { model.applyState(state); }
};
} // namespace orvu::app

namespace {

struct Workspace
{
    QTemporaryDir folder;
    std::unique_ptr<AppModel> model;
    Ports ports;

    explicit Workspace(int reports)
    {
        RealPortsOptions options;
        options.dataFolder = folder.path();
        options.settingsPath = folder.filePath(QStringLiteral("Orvu.conf"));
        ports = makeRealPorts(options);
        model = std::make_unique<AppModel>(ports);
        const OrvuState library = orvu::bench::makeLibrary(reports);
        ports.vault->saveState(library);
        AppModelTestAccess::load(*model, library);
    }
};

// Runs the event loop until the save handed over has been written.
void waitForWrite(AppModel &model)
{
    while (AppModelTestAccess::writing(model))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The whole save: hand-over, encoding, sealing and the atomic write (on the executor).
void persistLibrary(benchmark::State &bench)
{
    Workspace workspace(int(bench.range(0)));
    for (auto _ : bench) {
        if (!AppModelTestAccess::persist(*workspace.model))
            bench.SkipWithError("the save failed");
        waitForWrite(*workspace.model);
    }
}

// What a save costs the GUI thread: the copy of the typed state handed to the writer (a change
// each time, so nothing is skipped). The write itself runs on the executor, outside the timing.
void persistGuiThread(benchmark::State &bench)
{
    Workspace workspace(int(bench.range(0)));
    int change = 0;
    for (auto _ : bench) {
        AppModelTestAccess::setClientName(*workspace.model, QStringLiteral("Client %1").arg(++change));
        QElapsedTimer timer;
        timer.start();
        const bool handedOver = AppModelTestAccess::persist(*workspace.model);
        bench.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!handedOver)
            bench.SkipWithError("the save failed");
        waitForWrite(*workspace.model);
    }
}

void loadLibrary(benchmark::State &bench)
{
    Workspace workspace(int(bench.range(0)));
    for (auto _ : bench) {
        const auto loaded = workspace.ports.vault->loadStateWithRecovery();
        AppModelTestAccess::applyState(*workspace.model, loaded.state);
        benchmark::DoNotOptimize(workspace.model->reportList().size());
    }
}

} // namespace

BENCHMARK(persistLibrary)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(persistGuiThread)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(loadLibrary)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
