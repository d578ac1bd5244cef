// The coordinator's save after every change and the library load, on a 200-report library
// (two analyses of 40 markers per report, about 7.4 MB of JSON): encode, seal, keep the previous
// copy, write atomically; and read, open, decode, publish. Both run on the GUI thread, so the
// figure to watch is CPU time per iteration (goal: under 100 ms each). Each also runs on 1000
// reports (lib1000).
//
// Needs the keyring for the vault key: scripts/with-test-services build/default/bench/bench_app_persist

#include "BenchLibrary.h"
#include "app/AppModel.h"
#include "app/RealPorts.h"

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
    static void load(AppModel &model, const OrvuState &state)
    {
        model.applyState(state);
        model.m_persistedState = state;
        model.m_workspaceLoaded = true;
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

void persistLibrary(benchmark::State &bench)
{
    Workspace workspace(int(bench.range(0)));
    for (auto _ : bench) {
        if (!AppModelTestAccess::persist(*workspace.model))
            bench.SkipWithError("the save failed");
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
