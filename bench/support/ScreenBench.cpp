#include "ScreenBench.h"

#include "app/AppModelQml.h"
#include "ui/kit/Kit.h"

#include <QEventLoop>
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
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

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
    if (app::registeredAppModel() == model.get())
        app::registerAppModelSingleton(nullptr);
}

ScreenWindow::ScreenWindow(QSize size, const QByteArray &source, const QString &name)
{
    ui::prepareEngine(*view.engine());
    view.resize(size);
    view.setColor(Qt::white);
    view.show();
    component = std::make_unique<QQmlComponent>(view.engine());
    component->setData(source, QUrl(QStringLiteral("qrc:/bench/") + name));
    waitForFrame();
}

ScreenWindow::~ScreenWindow() = default;

void ScreenWindow::waitForFrame()
{
    QEventLoop loop;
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
    if (!item) {
        delete created;
        for (const QQmlError &error : component.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return nullptr;
    }
    item->setParentItem(parent);
    return item;
}

} // namespace orvu::bench
