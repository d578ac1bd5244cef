#pragma once

// Timing steps: the pause between steps, waits for the workspace, a file or an item, and the
// frame and stall figures of --report-frames and --report-stall.

#include "HarnessSteps.h"

#include <QElapsedTimer>
#include <QObject>

class QQuickWindow;

namespace orvu::harness {

bool acceptsMilliseconds(const QStringList &values);
bool settle(StepContext &context, const QStringList &values);
bool waitVisible(StepContext &context, const QStringList &values);
bool fileExists(StepContext &context, const QStringList &values);
bool workspaceReady(StepContext &context, const QStringList &values);
bool reportStall(StepContext &context, const QStringList &values);

// Whether the workspace is open and the window's opening cover has gone.
bool workspaceShows(const StepContext &context);

// The figures of --report-frames, on standard output: when the first frame was swapped and what
// drew it, when the workspace first showed, and the GUI thread's longest stall.
class FrameReport : public QObject
{
public:
    // Times from `clock` on; prints the first frame's lines as soon as it is swapped, on the
    // thread that swapped it.
    FrameReport(QQuickWindow *window, const QElapsedTimer &clock, QObject *parent);

    // Watches the GUI thread's turns from the first frame's swap on; prints the longest stall
    // when the program quits.
    void watchStalls();
    void reportWorkspaceReady();
    // The longest stall since the first frame or the previous call, which starts the next stretch.
    void reportStall();

private:
    // The GUI thread's CPU time and the wall clock at one moment, in ms.
    struct Moment
    {
        double cpuMs = 0;
        double wallMs = 0;
    };

    QQuickWindow *m_window;
    QElapsedTimer m_clock;
    // When the first frame was swapped: the stall watch starts there, so what the GUI thread does
    // before it hears of the frame counts too.
    Moment m_swap;
    double m_lastTurnCpuMs = 0;
    double m_longestStallCpuMs = 0;
    double m_lastTurnWallMs = 0;
    double m_longestStallWallMs = 0;
};

} // namespace orvu::harness
