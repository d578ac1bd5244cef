// Cold start of the application window to its first frame, on libraries of 0, 200 and 1,000
// reports (200 give about 7.4 MB of JSON) in a real vault whose key sits in the real keyring, beside
// a yardstick: a minimal Qt Quick window (this program started again with --minimal-window) on the
// same scene graph as the application's. Each start of the development program (the application
// with its harness) is timed from the process start until it reports its first frame (said when
// the frame is swapped). The program also reports:
//   workspace_ready_ms      when the first frame without the vault-opening cover was shown
//                           (since the harness started)
//   gui_cpu_first_frame_ms  the GUI thread's own CPU time up to the first frame, and
//   gui_cpu_ready_ms        up to the workspace shown (the wall clock depends on how busy the
//                           machine is; these do less)
//   longest_stall_cpu_ms    the most CPU time the GUI thread spent between two turns of its event
//                           loop from the first frame until half a second after the workspace
//                           was shown (responsiveness: under 16 ms is within a frame)
//
// coldStartRounds is the one to compare with: each iteration is a round that starts the minimal
// window and the program on each library once, in an order that turns from round to round, so a
// machine whose load changes meets every case alike. Its counters are medians over the rounds
// (first_frame_N_ms, ready_N_ms, stall_N_ms, x_N the first frame as a multiple of the minimal
// window's in the same round) and stall_max_ms the longest stall of any start. The goals: x_0 and
// x_200 at most 2.5, x_1000 at most 3, ready_1000_ms at most 800, stall_0_ms, stall_200_ms and
// stall_1000_ms at most 20 ms. stall_max_ms is the worst single start of the run, shown beside them
// for the tail: on a shared machine one slow start in 21 moves it by several milliseconds.
// coldStartToFirstFrame runs one case at a time (-1 is the minimal window), for looking at one.
//
// Needs the keyring and a display:
//   scripts/with-test-services xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_cold_start
// Without a render node the program picks the software scene graph itself; QT_QUICK_BACKEND=software
// asks every window for it. The minimal window follows the program's choice in both cases.

#include "BenchLibrary.h"
#include "vault/LocalEncryptedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <pthread.h>

namespace {

constexpr const char *softwareOption = "--software";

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

// The development program timed: ORVU_COLD_START_PROGRAM names another build of it (an earlier
// one, to compare with), else it is the one built beside this benchmark.
QString program()
{
    const QString chosen = qEnvironmentVariable("ORVU_COLD_START_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(ORVU_DEV_PROGRAM) : chosen;
}

// The word after `name` on its line of the program's output.
QByteArray reportedWord(const QByteArray &output, const char *name)
{
    const QByteArray key = QByteArray(name) + ' ';
    const qsizetype at = output.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    return output.mid(from, output.indexOf('\n', from) - from).trimmed();
}

// The yardstick's own program: one empty Qt Quick window of the application's size, which says
// when its first frame was shown and quits. With --software it draws with the software scene
// graph, as the application does where it picks that one.
int runMinimalWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], softwareOption) == 0)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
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

// One start: the wall time to its first frame and what the program reported.
struct Start
{
    double firstFrameMs = -1;
    double readyMs = 0;
    double firstFrameCpuMs = 0;
    double readyCpuMs = 0;
    double stallCpuMs = 0;
    QByteArray sceneGraph;
    QString failure;
};

// A home with a vault of `reports` reports (none for the minimal window, -1), made once per run.
class Home
{
public:
    explicit Home(int reports)
        : m_reports(reports)
    {
        QDir().mkpath(path("data"));
        QDir().mkpath(path("runtime"));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (reports >= 0)
            orvu::LocalEncryptedStore(path("data")).saveState(orvu::bench::makeLibrary(reports));
    }

    static Home &of(int reports)
    {
        static std::map<int, std::unique_ptr<Home>> homes;
        auto &home = homes[reports];
        if (!home)
            home = std::make_unique<Home>(reports);
        return *home;
    }

    // Starts the program (or the minimal window) once and waits until it has quit.
    Start start() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        if (m_reports < 0) {
            QStringList arguments{QStringLiteral("--minimal-window")};
            if (programSceneGraph() == "software")
                arguments.append(QString::fromLatin1(softwareOption));
            process.start(QCoreApplication::applicationFilePath(), arguments);
        } else {
            process.start(program(), {QStringLiteral("--report-frames"), QStringLiteral("--wait-workspace"),
                                      QStringLiteral("--settle-ms"), QStringLiteral("500"),
                                      QStringLiteral("--wait-workspace"), QStringLiteral("--quit-after"), QStringLiteral("0")});
        }
        Start start;
        QByteArray output;
        while (start.firstFrameMs < 0 && process.waitForReadyRead(30000)) {
            output += process.readAllStandardOutput();
            if (output.contains("first-frame-ms"))
                start.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
        }
        if (start.firstFrameMs < 0) {
            start.failure = process.errorString() + QLatin1Char('\n') + QString::fromUtf8(output)
                            + QString::fromUtf8(process.readAllStandardError());
            process.kill();
            process.waitForFinished();
            return start;
        }
        process.waitForFinished(60000);
        output += process.readAllStandardOutput();
        start.readyMs = reported(output, "workspace-ready-ms");
        start.firstFrameCpuMs = reported(output, "first-frame-cpu-ms");
        start.readyCpuMs = reported(output, "workspace-ready-cpu-ms");
        start.stallCpuMs = reported(output, "longest-gui-stall-cpu-ms");
        start.sceneGraph = reportedWord(output, "scene-graph");
        return start;
    }

    // The scene graph the program picks on this display, learned from one start of it on an
    // empty vault (which also brings its files into the page cache before anything is timed).
    static QByteArray programSceneGraph()
    {
        static const QByteArray chosen = [] {
            const Start start = of(0).start();
            return start.sceneGraph;
        }();
        return chosen;
    }

private:
    QString path(const char *name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    int m_reports;
    QTemporaryDir m_folder;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void coldStartToFirstFrame(benchmark::State &state)
{
    const Home &home = Home::of(int(state.range(0)));
    Home::programSceneGraph();
    double readySum = 0;
    double firstFrameCpuSum = 0;
    double readyCpuSum = 0;
    double stallMax = 0;
    for (auto _ : state) {
        const Start start = home.start();
        if (!start.failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(start.failure));
            state.SkipWithError("the program showed no frame");
            break;
        }
        state.SetIterationTime(start.firstFrameMs / 1e3);
        readySum += start.readyMs;
        firstFrameCpuSum += start.firstFrameCpuMs;
        readyCpuSum += start.readyCpuMs;
        stallMax = std::max(stallMax, start.stallCpuMs);
    }
    state.counters["workspace_ready_ms"] = benchmark::Counter(readySum, benchmark::Counter::kAvgIterations);
    state.counters["gui_cpu_first_frame_ms"] = benchmark::Counter(firstFrameCpuSum, benchmark::Counter::kAvgIterations);
    state.counters["gui_cpu_ready_ms"] = benchmark::Counter(readyCpuSum, benchmark::Counter::kAvgIterations);
    state.counters["longest_stall_cpu_ms"] = stallMax;
    state.SetLabel(Home::programSceneGraph().toStdString());
}

void coldStartRounds(benchmark::State &state)
{
    constexpr std::array<int, 4> cases{-1, 0, 200, 1000};
    for (int reports : cases)
        Home::of(reports);
    Home::programSceneGraph();
    std::map<int, std::vector<Start>> starts;
    std::map<int, std::vector<double>> ratios;
    size_t round = 0;
    for (auto _ : state) {
        // Each round starts with another case: the first of a round meets the machine as the
        // previous round left it.
        std::map<int, Start> thisRound;
        for (size_t i = 0; i < cases.size(); ++i) {
            const int reports = cases[(round + i) % cases.size()];
            Start start = Home::of(reports).start();
            if (!start.failure.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(start.failure));
                state.SkipWithError("a program showed no frame");
                return;
            }
            thisRound[reports] = start;
        }
        double roundMs = 0;
        for (const auto &[reports, start] : thisRound) {
            roundMs += start.firstFrameMs;
            starts[reports].push_back(start);
            if (reports >= 0)
                ratios[reports].push_back(start.firstFrameMs / thisRound[-1].firstFrameMs);
        }
        state.SetIterationTime(roundMs / 1e3);
        ++round;
    }
    const auto medianOf = [&](int reports, double Start::*field) {
        std::vector<double> values;
        for (const Start &start : starts[reports])
            values.push_back(start.*field);
        return median(values);
    };
    double stallMax = 0;
    state.counters["first_frame_min_window_ms"] = medianOf(-1, &Start::firstFrameMs);
    for (int reports : cases) {
        if (reports < 0)
            continue;
        const std::string n = std::to_string(reports);
        state.counters["first_frame_" + n + "_ms"] = medianOf(reports, &Start::firstFrameMs);
        state.counters["x_" + n] = median(ratios[reports]);
        state.counters["ready_" + n + "_ms"] = medianOf(reports, &Start::readyMs);
        state.counters["cpu_first_frame_" + n + "_ms"] = medianOf(reports, &Start::firstFrameCpuMs);
        state.counters["stall_" + n + "_ms"] = medianOf(reports, &Start::stallCpuMs);
        for (const Start &start : starts[reports])
            stallMax = std::max(stallMax, start.stallCpuMs);
    }
    state.counters["stall_max_ms"] = stallMax;
    state.SetLabel(Home::programSceneGraph().toStdString());
}

} // namespace

BENCHMARK(coldStartRounds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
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
