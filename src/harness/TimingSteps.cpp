#include "TimingSteps.h"

#include "WindowItems.h"
#include "app/AppModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include <pthread.h>

namespace orvu::harness {

namespace {

const char *graphicsApiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    case QSGRendererInterface::Vulkan:
        return "vulkan";
    case QSGRendererInterface::OpenVG:
        return "openvg";
    default:
        return "other";
    }
}

// The CPU time a thread has used, in milliseconds: by default the calling thread's, or that of
// the thread whose CPU clock is given.
double threadCpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

double wallMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

bool acceptsMilliseconds(const QStringList &values)
{
    bool ok = false;
    (void)values[0].toInt(&ok);
    return ok;
}

bool settle(StepContext &context, const QStringList &values)
{
    context.pause = values[0].toInt();
    return true;
}

bool waitVisible(StepContext &context, const QStringList &values)
{
    if (findVisible(context.window, values[0]))
        return true;
    complain(QStringLiteral("nothing visible is named ") + values[0]);
    return false;
}

bool fileExists(StepContext &, const QStringList &values)
{
    return QFileInfo::exists(values[0]);
}

bool workspaceReady(StepContext &context, const QStringList &)
{
    return workspaceShows(context);
}

bool reportStall(StepContext &context, const QStringList &)
{
    if (!context.frames) {
        complain(QStringLiteral("--report-stall needs --report-frames"));
        return false;
    }
    context.frames->reportStall();
    return true;
}

bool workspaceShows(const StepContext &context)
{
    if (context.model->isLoadingWorkspace())
        return false;
    // The window keeps its opening cover a little longer, until the first screen is built.
    const QObject *root = context.window ? context.window->findChild<QObject *>(QStringLiteral("root")) : nullptr;
    return !root || root->property("cover").toString() != QLatin1String("vaultOpening");
}

FrameReport::FrameReport(QQuickWindow *window, const QElapsedTimer &clock, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_clock(clock)
{
    // The first frame is on the screen when it is swapped, on the render thread; the GUI thread
    // may be busy a while longer before it hears of it.
    clockid_t guiClock{};
    pthread_getcpuclockid(pthread_self(), &guiClock);
    auto swapped = std::make_shared<std::atomic_flag>();
    connect(window, &QQuickWindow::frameSwapped, this, [this, swapped, guiClock] {
        if (swapped->test_and_set())
            return;
        // Read here, before this thread posts the signal's event to the GUI thread.
        m_swap = {threadCpuMs(guiClock), wallMs(m_clock)};
        std::printf("first-frame-ms %lld\nfirst-frame-cpu-ms %.1f\n", static_cast<long long>(m_clock.elapsed()),
                    m_swap.cpuMs);
        // What draws the window: the scene graph's graphics API, and whether frames are rendered
        // on a thread of their own or on the GUI thread.
        std::printf("scene-graph %s\nrender-thread %s\n", graphicsApiName(m_window->rendererInterface()->graphicsApi()),
                    QThread::currentThread() == m_window->thread() ? "gui" : "own");
        std::fflush(stdout);
    }, Qt::DirectConnection);
}

void FrameReport::watchStalls()
{
    // A timer that fires as often as it can: the CPU time between two of its turns is what the
    // thread spent on everything else in between.
    auto *turns = new QTimer(this);
    turns->setTimerType(Qt::PreciseTimer);
    turns->setInterval(2);
    m_lastTurnCpuMs = m_swap.cpuMs;
    m_lastTurnWallMs = m_swap.wallMs;
    connect(turns, &QTimer::timeout, this, [this] {
        const double now = threadCpuMs();
        m_longestStallCpuMs = std::max(m_longestStallCpuMs, now - m_lastTurnCpuMs);
        m_lastTurnCpuMs = now;
        const double wallNow = wallMs(m_clock);
        m_longestStallWallMs = std::max(m_longestStallWallMs, wallNow - m_lastTurnWallMs);
        m_lastTurnWallMs = wallNow;
    });
    turns->start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        std::printf("longest-gui-stall-cpu-ms %.1f\n", std::max(m_longestStallCpuMs, threadCpuMs() - m_lastTurnCpuMs));
        std::fflush(stdout);
    });
}

void FrameReport::reportWorkspaceReady()
{
    std::printf("workspace-ready-ms %lld\n", static_cast<long long>(m_clock.elapsed()));
    std::printf("workspace-ready-cpu-ms %.1f\n", threadCpuMs());
}

void FrameReport::reportStall()
{
    std::printf("gui-stall-cpu-ms %.1f\ngui-stall-wall-ms %.1f\n", m_longestStallCpuMs, m_longestStallWallMs);
    std::fflush(stdout);
    m_longestStallCpuMs = 0;
    m_longestStallWallMs = 0;
}

} // namespace orvu::harness
