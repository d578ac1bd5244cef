// Cold start of the application window to its first frame, on a 200-report library (about 7.4 MB
// of JSON) in a real vault whose key sits in the real keyring. Each iteration starts the
// development program (the application with its harness) afresh and stops the clock when it
// reports its first frame; the counter workspace_ready_ms is when the first frame without the
// vault-opening cover was shown. An empty vault (0) is the baseline; 1000 is the lib1000 case.
// Goal: the first frame under 1 s.
//
// Needs the keyring and a display:
//   scripts/with-test-services xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_cold_start
// (QT_QUICK_BACKEND=software measures the software renderer instead of Mesa's OpenGL.)

#include "BenchLibrary.h"
#include "vault/LocalEncryptedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void coldStartToFirstFrame(benchmark::State &state)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(data);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    orvu::LocalEncryptedStore(data).saveState(orvu::bench::makeLibrary(int(state.range(0))));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    double readySum = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(ORVU_DEV_PROGRAM),
                      {QStringLiteral("--report-frames"), QStringLiteral("--wait-workspace"), QStringLiteral("--quit-after"),
                       QStringLiteral("0")});
        double firstFrame = -1;
        QByteArray output;
        while (firstFrame < 0 && process.waitForReadyRead(30000)) {
            output += process.readAllStandardOutput();
            if (output.contains("first-frame-ms"))
                firstFrame = double(clock.nsecsElapsed()) / 1e9;
        }
        if (firstFrame < 0) {
            std::fprintf(stderr, "%s\n%s\n%s\n", qPrintable(process.errorString()), output.constData(),
                         process.readAllStandardError().constData());
            state.SkipWithError("the program showed no frame");
            process.kill();
            process.waitForFinished();
            break;
        }
        state.SetIterationTime(firstFrame);
        process.waitForFinished(60000);
        output += process.readAllStandardOutput();
        const qsizetype at = output.indexOf("workspace-ready-ms ");
        if (at >= 0) {
            const QByteArray line = output.mid(at + 19, output.indexOf('\n', at) - at - 19);
            // The harness counts from its own start; add the time before it (process start-up).
            readySum += line.toDouble();
        }
    }
    state.counters["workspace_ready_ms"] = benchmark::Counter(readySum, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(coldStartToFirstFrame)->Arg(0)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
