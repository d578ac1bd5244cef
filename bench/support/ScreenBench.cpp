/*
 * Gives the screen benchmarks a coordinator filled with a library, a shown window to build QML in,
 * and a reading of CPU time. A Workspace saves and loads its state in a temporary folder and
 * registers its model for QML; a ScreenWindow then compiles one component, and build() makes a new
 * item from it under the window's content item. CpuCounter subtracts two readings of the calling
 * thread's own clock, so start() and stop() must run on the same thread.
 */
#include "ScreenBench.h"

#include "app/AppModelQml.h"
#include "ui/kit/Kit.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSGRendererInterface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace orvu::bench {

double threadCpuMs()
{
    // Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000,000 ns give 2000 + 500
    // = 2500.
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

void useWindowSystem()
{
    // ORVU_BENCH_PLATFORM counts even when set to an empty value, while an empty DISPLAY counts as
    // no display.
    if (qEnvironmentVariableIsSet("ORVU_BENCH_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

namespace {

// Prints once, on the first shown window's first frame, which renderer draws the frames being
// measured.
void reportRenderer(QQuickWindow &window)
{
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    // The direct connection runs the lambda on the thread that renders, where the OpenGL context
    // is current. A queued one could run on the GUI thread and find no context to ask for the
    // renderer's name.
    QObject::connect(
        &window, &QQuickWindow::beforeRendering, &window,
        [&window] {
            static bool printed = false;
            if (printed)
                return;
            printed = true;
            const QString platform = QGuiApplication::platformName();
            QOpenGLContext *context = QOpenGLContext::currentContext();
            if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL && context) {
                const auto *name = reinterpret_cast<const char *>(
                    context->functions()->glGetString(GL_RENDERER));
                std::fprintf(stderr, "renderer: OpenGL (%s) on %s\n", name ? name : "unknown",
                             qPrintable(platform));
            } else {
                std::fprintf(stderr, "renderer: %s on %s\n",
                             window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                                 ? "software" : "another graphics API",
                             qPrintable(platform));
            }
        },
        Qt::DirectConnection);
}

} // namespace

double CpuCounter::stop()
{
    const double spent = threadCpuMs() - m_start;
    m_sum += spent;
    m_worst = std::max(m_worst, spent);
    ++m_count;
    return spent;
}

Workspace::Workspace(const OrvuState &state)
{
    app::RealPortsOptions options;
    options.dataFolder = folder.path();
    options.settingsPath = folder.filePath(QStringLiteral("Orvu.conf"));
    ports = app::makeRealPorts(options);
    model = std::make_unique<app::AppModel>(ports);
    ports.vault->saveState(state);
    app::AppModelTestAccess::load(*model, state);
    app::registerAppModelSingleton(model.get());
}

Workspace::~Workspace()
{
    // A Workspace made later may have registered its own model by now; that registration must
    // stay.
    if (app::registeredAppModel() == model.get())
        app::registerAppModelSingleton(nullptr);
}

ScreenWindow::ScreenWindow(QSize size, const QByteArray &source, const QString &name)
{
    ui::prepareEngine(*view.engine());
    view.resize(size);
    view.setColor(Qt::white);
    reportRenderer(view);
    view.show();
    component = std::make_unique<QQmlComponent>(view.engine());
    component->setData(source, QUrl(QStringLiteral("qrc:/bench/") + name));
    waitForFrame();
}

ScreenWindow::~ScreenWindow() = default;

void ScreenWindow::waitForFrame()
{
    QEventLoop loop;
    // The signal may come from the render thread, so quitting is queued to the thread that runs
    // the loop. The timer ends the wait when no frame comes, and the caller is not told which of
    // the two happened.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    view.update();
    loop.exec();
}

QQuickItem *ScreenWindow::build()
{
    return build(*component, view.contentItem());
}

QQuickItem *ScreenWindow::build(QQmlComponent &component, QQuickItem *parent)
{
    QObject *created = component.create();
    auto *item = qobject_cast<QQuickItem *>(created);
    // Covers both a failed creation (null) and a root object that is not an item, which is deleted
    // here because nobody else holds it.
    if (!item) {
        delete created;
        for (const QQmlError &error : component.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return nullptr;
    }
    // This sets the visual parent only; the parent item does not delete the new one.
    item->setParentItem(parent);
    return item;
}

} // namespace orvu::bench
