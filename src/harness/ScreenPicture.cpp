#include "ScreenPicture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

namespace orvu::harness {

namespace {

// Whether the window's frames are on the screen once swapped, read back through the same
// connection that put them there.
bool drawsOnScreenAtOnce(QQuickWindow *window)
{
    return window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
        && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Whether `area` of the window lies on the window's screen, so the screen shows all of it.
bool onScreen(QQuickWindow *window, const QRect &area)
{
    const QScreen *screen = window->screen();
    return screen && !area.isEmpty()
        && screen->geometry().contains(QRect(window->mapToGlobal(area.topLeft()), area.size()));
}

} // namespace

bool drawNow(QQuickWindow *window)
{
    bool swapped = false;
    const QMetaObject::Connection connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; }, Qt::DirectConnection);
    window->update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &request);
    QObject::disconnect(connection);
    return swapped;
}

QImage windowPicture(QQuickWindow *window, const QRect &area)
{
    if (drawsOnScreenAtOnce(window) && onScreen(window, area) && drawNow(window)) {
        const QImage shown = window->screen()
                                 ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        if (!shown.isNull())
            return shown;
    }
    const QImage whole = window->grabWindow();
    const qreal scale = whole.width() / std::max<qreal>(1, window->width());
    return whole.copy(QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale).toAlignedRect())
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace orvu::harness
