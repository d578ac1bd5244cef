// What a section switch and deleting one report or data sheet cost the GUI thread in the real
// window, on the sample libraries lib200 and lib1000 (orvu_seed_vault's: every report analysed by
// two providers, its original sealed in the vault) and sheet20k (one data sheet of 20,000 rows).
// Each iteration starts the development program on the seeded vault, waits for the workspace and
// lets it settle, then does one thing as a user would: opens a section (the case's name; from
// Coach, and Coach from Today), or on Records asks to delete the first report and answers "Delete"
// or "Cancel", or deletes the data sheet. The harness measures the GUI thread from the step on until the window has settled
// (2 s), and the counters give the worst iteration:
//   stall_cpu_ms   the most CPU time the GUI thread spent between two turns of its event loop
//                  (what the user feels as a frozen window; a busy machine does not lengthen it)
//   stall_wall_ms  the same in wall time (longer on a loaded machine)
//   load_stall_cpu_ms  the same measure over the opening of the workspace before the step
// Goals: at most 100 ms at lib1000 and 50 ms at lib200 for Timeline, Review and Progress; 50 ms
// for every other section at lib1000 (Trends and Records at lib200 too) and for deleting a report
// or the data sheet.
//
// Needs a display (the vault key is kept in a file keyring):
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_sections
// (--benchmark_filter=timeline picks cases; QT_QUICK_BACKEND=software measures the software
// renderer.)

#include "SampleLibraries.h"
#include "harness/FileKeychainBackend.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

// Every value after `name` on the program's output lines, in order.
QList<double> reported(const QByteArray &output, const QByteArray &name)
{
    QList<double> values;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(name + ' '))
            values.append(line.mid(name.size() + 1).toDouble());
    }
    return values;
}

// A home with a seeded vault, made once per sample and kept for the run.
struct Home
{
    QTemporaryDir folder;
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
};

// The home of `sample`, seeded on first use; `afresh` seeds a new one in place of the kept one.
const Home &seeded(const QString &sample, bool afresh = false)
{
    static std::map<QString, std::unique_ptr<Home>> homes;
    auto &home = homes[sample];
    if (!home || afresh) {
        home = std::make_unique<Home>();
        QDir().mkpath(home->path("data"));
        QDir().mkpath(home->path("runtime"));
        QFile::setPermissions(home->path("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        orvu::KeychainStore::setBackend(std::make_shared<orvu::harness::FileKeychainBackend>(home->path("secrets.json")));
        orvu::test::samples::seed(sample, home->path("data"));
    }
    return *home;
}

// Runs the program on `sample`: `before` once the workspace has opened, then `steps`, measured on
// their own after the window has settled. With `afresh`, every run starts from a newly seeded vault
// (for steps that remove what the sample holds only one of).
void measure(benchmark::State &state, const QString &sample, const QStringList &before,
             const std::function<QStringList(const Home &)> &steps, bool afresh = false)
{
    const auto arguments = [&](const Home &home) {
        return QStringList{QStringLiteral("--report-frames"), QStringLiteral("--secrets-file"),
                           home.path("secrets.json"), QStringLiteral("--wait-workspace")}
            + before
            + QStringList{QStringLiteral("--settle-ms"), QStringLiteral("1500"), QStringLiteral("--report-stall")}
            + steps(home)
            + QStringList{QStringLiteral("--settle-ms"), QStringLiteral("2000"), QStringLiteral("--report-stall"),
                          QStringLiteral("--quit-after"), QStringLiteral("0")};
    };

    double stallCpu = 0;
    double stallWall = 0;
    double loadStallCpu = 0;
    for (auto _ : state) {
        const Home &home = seeded(sample, afresh);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path("data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path("config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path("runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const QStringList programArguments = arguments(home);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ORVU_DEV_PROGRAM), programArguments);
        const bool finished = process.waitForFinished(120000);
        const QByteArray output = process.readAllStandardOutput();
        const QList<double> cpu = reported(output, "gui-stall-cpu-ms");
        const QList<double> wall = reported(output, "gui-stall-wall-ms");
        if (!finished || process.exitCode() != 0 || cpu.size() != 2 || wall.size() != 2) {
            std::fprintf(stderr, "%s\n%s\n", output.constData(), process.readAllStandardError().constData());
            if (!finished)
                process.kill();
            state.SkipWithError("the program did not run its steps");
            break;
        }
        loadStallCpu = std::max(loadStallCpu, cpu[0]);
        stallCpu = std::max(stallCpu, cpu[1]);
        stallWall = std::max(stallWall, wall[1]);
        state.SetIterationTime(wall[1] / 1e3);
    }
    state.counters["stall_cpu_ms"] = stallCpu;
    state.counters["stall_wall_ms"] = stallWall;
    state.counters["load_stall_cpu_ms"] = loadStallCpu;
}

// Opens `section` from Coach (Coach itself from Today, where the window starts).
void openSection(benchmark::State &state, const char *section, const char *sample)
{
    const QString name = QString::fromLatin1(section);
    const QString from = name == QLatin1String("Coach") ? QStringLiteral("Today") : QStringLiteral("Coach");
    measure(state, QString::fromLatin1(sample), {QStringLiteral("--section"), from},
            [&](const Home &) { return QStringList{QStringLiteral("--section"), name}; });
}

// The name of the card on Records of the library's first report (or first data sheet).
QString firstCardName(const Home &home, bool sheet)
{
    orvu::KeychainStore::setBackend(std::make_shared<orvu::harness::FileKeychainBackend>(home.path("secrets.json")));
    const orvu::OrvuState library = orvu::LocalEncryptedStore(home.path("data")).loadStateWithRecovery().state;
    if (sheet)
        return library.dataSheets.isEmpty()
            ? QString()
            : QStringLiteral("sheetCard.") + QFileInfo(library.dataSheets.constFirst().fileName).completeBaseName();
    return library.reports.isEmpty() ? QString()
                                     : QStringLiteral("reportCard.") + QFileInfo(library.reports.constFirst().fileName).completeBaseName();
}

// On Records, presses Delete on the first report of `sample` and answers the question with
// `answer`; without an answer, presses Delete on the first data sheet (deleted at once, unasked).
void deleteRecord(benchmark::State &state, const char *sample, const char *answer)
{
    const bool sheet = !answer;
    measure(
        state, QString::fromLatin1(sample), {QStringLiteral("--section"), QStringLiteral("Records")},
        [&](const Home &home) {
            QStringList steps{QStringLiteral("--click"), firstCardName(home, sheet) + QStringLiteral(".delete")};
            if (answer)
                steps << QStringLiteral("--click") << QStringLiteral("alert.") + QString::fromLatin1(answer);
            return steps;
        },
        /*afresh=*/sheet);
}

// A few runs each (every one starts the program afresh), timed by the measured stretch.
void runs(benchmark::internal::Benchmark *bench)
{
    bench->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(openSection, timeline_lib1000, "Timeline", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, timeline_lib200, "Timeline", "lib200")->Apply(runs);
BENCHMARK_CAPTURE(openSection, review_lib1000, "Review", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, review_lib200, "Review", "lib200")->Apply(runs);
BENCHMARK_CAPTURE(openSection, progress_lib1000, "Progress", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, progress_lib200, "Progress", "lib200")->Apply(runs);
BENCHMARK_CAPTURE(openSection, today_lib1000, "Today", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, history_lib1000, "History", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, biomarkers_lib1000, "Biomarkers", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, trends_lib1000, "Trends", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, trends_lib200, "Trends", "lib200")->Apply(runs);
BENCHMARK_CAPTURE(openSection, records_lib1000, "Records", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, records_lib200, "Records", "lib200")->Apply(runs);
BENCHMARK_CAPTURE(openSection, plan_lib1000, "Plan", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(openSection, coach_lib1000, "Coach", "lib1000")->Apply(runs);
BENCHMARK_CAPTURE(deleteRecord, delete_lib1000, "lib1000", "delete")->Apply(runs);
BENCHMARK_CAPTURE(deleteRecord, cancel_lib1000, "lib1000", "cancel")->Apply(runs);
BENCHMARK_CAPTURE(deleteRecord, delete_sheet_sheet20k, "sheet20k", nullptr)->Apply(runs);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
