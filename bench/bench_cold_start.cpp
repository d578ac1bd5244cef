// Cold start of the application window to its first frame, on a 200-report library (about 7.4 MB of
// JSON) in a real vault whose key sits in the real keyring. Each iteration starts the development
// program (the application with its harness) afresh and stops the clock when it reports its first
// frame (said when the frame is swapped); the counter workspace_ready_ms is when the first frame
// without the vault-opening cover was shown. As the wall clock depends on how busy the machine is,
// the GUI thread's own CPU time is reported too: gui_cpu_first_frame_ms and gui_cpu_ready_ms (up to
// the first frame, and up to the workspace shown), and longest_stall_cpu_ms, the most CPU time the
// GUI thread spent between two turns of its event loop from the first frame until half a second
// after the workspace was shown (responsiveness: under 16 ms is within a frame). An empty vault (0)
// is the baseline; 1000 is the lib1000 case.
// The case -1 is the yardstick: a minimal Qt Quick window (this program started again with
// --minimal-window) measured the same way. Goals: at 200 reports at most twice the minimal
// window, at 1000 the first frame under 1 s.
//
// Needs the keyring and a display:
//   scripts/with-test-services xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_cold_start
// (QT_QUICK_BACKEND=software measures the software renderer instead of Mesa's OpenGL.)

#include "BenchLibrary.h"
#include "vault/LocalEncryptedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <pthread.h>

namespace {

// The number after `name` on its line of the program's output (0 when it did not say).
double reported(const QByteArray &output, const char *name)
{
    const QByteArray key = QByteArray(name) + ' ';
    const qsizetype at = output.indexOf(key);
    if (at < 0)
        return 0;
    const qsizetype from = at + key.size();
    return output.mid(from, output.indexOf('\n', from) - from).toDouble();
}

// The yardstick's own program: one empty Qt Quick window of the application's size, which says
// when its first frame was shown and quits.
int runMinimalWindow(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1320; height: 860; visible: true; color: \"white\" }");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // Said on the render thread when the frame is swapped, as the application's harness does.
    clockid_t guiClock{};
    pthread_getcpuclockid(pthread_self(), &guiClock);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [guiClock] {
        timespec cpu{};
        clock_gettime(guiClock, &cpu);
        std::printf("first-frame-ms 0\nfirst-frame-cpu-ms %.1f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        std::fflush(stdout);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }, Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    return QGuiApplication::exec();
}

void coldStartToFirstFrame(benchmark::State &state)
{
    const bool minimal = state.range(0) < 0;
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(data);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!minimal)
        orvu::LocalEncryptedStore(data).saveState(orvu::bench::makeLibrary(int(state.range(0))));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    double readySum = 0;
    double firstFrameCpuSum = 0;
    double readyCpuSum = 0;
    double stallMax = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        if (minimal)
            process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--minimal-window")});
        else
            process.start(QStringLiteral(ORVU_DEV_PROGRAM),
                          {QStringLiteral("--report-frames"), QStringLiteral("--wait-workspace"),
                           QStringLiteral("--settle-ms"), QStringLiteral("500"), QStringLiteral("--wait-workspace"),
                           QStringLiteral("--quit-after"), QStringLiteral("0")});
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
        readySum += reported(output, "workspace-ready-ms");
        firstFrameCpuSum += reported(output, "first-frame-cpu-ms");
        readyCpuSum += reported(output, "workspace-ready-cpu-ms");
        stallMax = std::max(stallMax, reported(output, "longest-gui-stall-cpu-ms"));
    }
    state.counters["workspace_ready_ms"] = benchmark::Counter(readySum, benchmark::Counter::kAvgIterations);
    state.counters["gui_cpu_first_frame_ms"] = benchmark::Counter(firstFrameCpuSum, benchmark::Counter::kAvgIterations);
    state.counters["gui_cpu_ready_ms"] = benchmark::Counter(readyCpuSum, benchmark::Counter::kAvgIterations);
    state.counters["longest_stall_cpu_ms"] = stallMax;
}

} // namespace

BENCHMARK(coldStartToFirstFrame)->Arg(-1)->Arg(0)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--minimal-window") == 0)
        return runMinimalWindow(argc, argv);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
