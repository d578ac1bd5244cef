#pragma once

// The screen benchmarks' common fixture: a coordinator on the real ports holding a library, and a
// window that builds one QML component and waits for its frames.

#include "BenchAccess.h"
#include "app/RealPorts.h"

#include <QByteArray>
#include <QQuickView>
#include <QSize>
#include <QTemporaryDir>

#include <memory>

class QQmlComponent;
class QQuickItem;

namespace orvu::bench {

// The CPU time the calling thread (the GUI thread, in the screen benchmarks) has used so far, in
// ms. The machine's load does not change it, so it is reported beside the wall time.
double threadCpuMs();

// Call before the application is made: the window benchmarks measure the window system and
// renderer a person's window uses, so under a display they take the xcb platform even where the
// test services chose the offscreen one (which draws with the software renderer). Setting
// ORVU_BENCH_PLATFORM keeps the platform given; QT_QUICK_BACKEND=software still picks the
// software renderer.
void useWindowSystem();

// Adds a benchmark's GUI-thread CPU counters: `cpu_ms` (mean per iteration) and `cpu_worst_ms`.
class CpuCounter
{
public:
    void start() { m_start = threadCpuMs(); }
    // Ends the iteration started last and returns its CPU time.
    double stop();
    double mean() const { return m_count ? m_sum / double(m_count) : 0; }
    double worst() const { return m_worst; }

private:
    double m_start = 0;
    double m_sum = 0;
    double m_worst = 0;
    qint64 m_count = 0;
};

// A coordinator on the real ports in a throw-away data folder, holding `state` as a finished load
// would. The library is saved to the vault first, so the start-up's opening of the vault finds
// the same one. The coordinator is the views' "AppModel" singleton until it goes.
struct Workspace
{
    explicit Workspace(const OrvuState &state);
    ~Workspace();
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    QTemporaryDir folder;
    app::Ports ports;
    std::unique_ptr<app::AppModel> model;
};

// A shown window with an engine prepared for the module "Orvu", and one component made from
// `source` (named qrc:/bench/`name` in its messages).
struct ScreenWindow
{
    ScreenWindow(QSize size, const QByteArray &source, const QString &name);
    ~ScreenWindow();
    ScreenWindow(const ScreenWindow &) = delete;
    ScreenWindow &operator=(const ScreenWindow &) = delete;

    // Runs the event loop until the next frame is on screen (at most 10 s).
    void waitForFrame();

    // A new instance of the window's component in its content item; null, with the errors
    // printed, when it does not load. The caller owns it.
    QQuickItem *build();
    // The same for `component`, placed in `parent`.
    static QQuickItem *build(QQmlComponent &component, QQuickItem *parent);

    QQuickView view;
    std::unique_ptr<QQmlComponent> component;
};

} // namespace orvu::bench
