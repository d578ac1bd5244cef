/*
 * Draws a history series as a picture on a worker thread and shows it as a textured node in the Qt
 * Quick scene. A new series, size, style or pixel ratio leads to redraw, which queues one drawing;
 * the GUI thread copies what is needed into a Scene, a pool thread paints it, and the picture
 * comes back through accept. A generation number drops outdated pictures, and a mutex-guarded link
 * shared with the workers tells them whether the item still exists. Axis labels are not painted
 * but handed out as texts with positions.
 */
#include "HistoryPlot.h"

#include "HistoryObjects.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>

#include <cmath>

namespace orvu::ui {

HistoryPlot::HistoryPlot(QQuickItem *parent)
    : QQuickItem(parent)
    , m_link(std::make_shared<Link>())
{
    m_link->item = this;
    // Without this flag Qt Quick does not call updatePaintNode.
    setFlag(ItemHasContents, true);
}

HistoryPlot::~HistoryPlot()
{
    // A drawing that ends from now on keeps its picture to itself.
    QMutexLocker lock(&m_link->mutex);
    // The lock waits for a worker that is just posting its picture. Calls already queued for this
    // item are discarded by QObject's destructor.
    m_link->item = nullptr;
}

HistorySeries *HistoryPlot::history() const
{
    return m_history;
}

void HistoryPlot::setHistory(HistorySeries *history)
{
    if (m_history == history)
        return;
    // The old history must stop driving this plot. takeSeries below runs without waiting for a
    // signal, and with null it empties the chart.
    disconnect(m_connection);
    m_history = history;
    if (history)
        m_connection = connect(history, &HistorySeries::seriesChanged, this, &HistoryPlot::takeSeries);
    Q_EMIT historyChanged();
    takeSeries();
}

void HistoryPlot::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT styleChanged();
    redraw();
}

void HistoryPlot::setGridColor(const QColor &color)
{
    if (m_gridColor == color)
        return;
    m_gridColor = color;
    Q_EMIT styleChanged();
    redraw();
}

void HistoryPlot::setMarkColor(const QColor &color)
{
    if (m_markColor == color)
        return;
    m_markColor = color;
    Q_EMIT styleChanged();
    redraw();
}

void HistoryPlot::setDotArea(qreal area)
{
    if (qFuzzyCompare(m_dotArea, area))
        return;
    m_dotArea = area;
    Q_EMIT styleChanged();
    redraw();
}

void HistoryPlot::setLineWidth(qreal width)
{
    if (qFuzzyCompare(m_lineWidth, width))
        return;
    m_lineWidth = width;
    Q_EMIT styleChanged();
    redraw();
}

// In data terms, milliseconds and value, not pixels. Marked values are not included, and an index
// out of range gives the point (0, 0).
QPointF HistoryPlot::pointAt(int index) const
{
    return m_points.value(index);
}

void HistoryPlot::takeSeries()
{
    const QList<HistoryPoint> &series = m_history ? m_history->series()->records() : QList<HistoryPoint>();
    m_points.clear();
    m_marked.clear();
    m_points.reserve(series.size());
    for (const HistoryPoint &point : series)
        (point.needsReview ? m_marked : m_points).append(QPointF(double(point.date.toMSecsSinceEpoch()), point.value));
    const longitudinal::ChartAxis dates = m_history ? m_history->dateAxis() : longitudinal::ChartAxis();
    const longitudinal::ChartAxis values = m_history ? m_history->valueAxis() : longitudinal::ChartAxis();
    m_xMin = dates.min;
    m_xMax = dates.max;
    m_xTicks = dates.ticks;
    m_xLabels = dates.labels;
    m_yMin = values.min;
    m_yMax = values.max;
    m_yTicks = values.ticks;
    m_yLabels = values.labels;
    Q_EMIT pointsChanged();
    Q_EMIT labelsChanged();
    redraw();
}

// With dates from 0 to 100 over a width of 200, date 25 lands at 50. A zero span gives the middle
// instead of a division by zero.
qreal HistoryPlot::xOf(double date) const
{
    const double span = m_xMax - m_xMin;
    return span > 0 ? (date - m_xMin) / span * width() : width() / 2;
}

// Screen y grows downwards, so the scaled value is taken off the height: 2 on an axis from 0 to 10
// lands at 80 of 100.
qreal HistoryPlot::yOf(double value) const
{
    const double span = m_yMax - m_yMin;
    return span > 0 ? height() - (value - m_yMin) / span * height() : height() / 2;
}

QVariantList HistoryPlot::dateLabels() const
{
    // Positions are worked out for the current size, which is why a resize also signals
    // labelsChanged. A tick without a label gets an empty text.
    QVariantList labels;
    for (qsizetype i = 0; i < m_xTicks.size(); ++i)
        labels.append(QVariantMap{{QStringLiteral("text"), m_xLabels.value(i)}, {QStringLiteral("x"), xOf(m_xTicks[i])}});
    return labels;
}

QVariantList HistoryPlot::valueLabels() const
{
    QVariantList labels;
    for (qsizetype i = 0; i < m_yTicks.size(); ++i)
        labels.append(QVariantMap{{QStringLiteral("text"), m_yLabels.value(i)}, {QStringLiteral("y"), yOf(m_yTicks[i])}});
    return labels;
}

void HistoryPlot::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    Q_EMIT labelsChanged();
    redraw();
}

void HistoryPlot::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || (change == ItemSceneChange && value.window))
        redraw();
}

// Each call raises the generation, even with a drawing already queued, so a picture still being
// painted is outdated at once: three calls in one turn take it from 4 to 7 and yield one drawing
// numbered 7.
void HistoryPlot::redraw()
{
    // Several changes in one turn of the event loop (the series with its axes, a new size) make
    // one drawing.
    ++m_generation;
    if (m_redrawQueued)
        return;
    m_redrawQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the size check, so an item without a size can queue again once it
            // gets one.
            m_redrawQueued = false;
            if (width() <= 0 || height() <= 0)
                return;
            Scene scene;
            scene.size = size();
            scene.pixelRatio = window() ? window()->effectiveDevicePixelRatio() : 1;
            scene.color = m_color;
            scene.gridColor = m_gridColor;
            scene.markColor = m_markColor;
            // The area is the square of the diameter, so 36 gives 6; a negative area becomes 0
            // rather than a NaN.
            scene.dotDiameter = std::sqrt(std::max<qreal>(0, m_dotArea));
            scene.lineWidth = m_lineWidth;
            for (double tick : std::as_const(m_xTicks))
                scene.verticalLines.append(xOf(tick));
            for (double tick : std::as_const(m_yTicks))
                scene.horizontalLines.append(yOf(tick));
            scene.points.reserve(m_points.size());
            for (const QPointF &point : std::as_const(m_points))
                scene.points.append(QPointF(xOf(point.x()), yOf(point.y())));
            for (const QPointF &point : std::as_const(m_marked))
                scene.marked.append(QPointF(xOf(point.x()), yOf(point.y())));
            const quint64 generation = m_generation;
            // The copied shared pointer keeps the mutex alive even if the item is destroyed during
            // the painting.
            QThreadPool::globalInstance()->start([link = m_link, scene = std::move(scene), generation] {
                QImage picture = draw(scene);
                // Locked only after the painting, then held until the call is posted, so the
                // item's destructor cannot finish in between.
                QMutexLocker lock(&link->mutex);
                if (HistoryPlot *item = link->item) {
                    QMetaObject::invokeMethod(
                        item, [item, generation, picture = std::move(picture)]() mutable {
                            item->accept(generation, std::move(picture));
                        },
                        Qt::QueuedConnection);
                }
            });
        },
        Qt::QueuedConnection);
}

void HistoryPlot::accept(quint64 generation, QImage picture)
{
    // Only the newest drawing is shown; an older one finishing late is dropped.
    if (generation != m_generation)
        return;
    m_picture = std::move(picture);
    m_pictureChanged = true;
    ++m_drawnPictures;
    update();
    Q_EMIT pictureChanged();
}

QImage HistoryPlot::draw(const Scene &scene)
{
    // A 300 by 100 item at ratio 1.5 makes 450 by 150 pixels. Sides that round to zero are raised
    // to 1, because a null image cannot be painted on.
    const QSize pixels = (scene.size * scene.pixelRatio).toSize();
    QImage picture(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // From here on the painter takes item coordinates and scales them to pixels itself.
    picture.setDevicePixelRatio(scene.pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // Grid lines: one device pixel wide, on pixel centres so they stay crisp.
    QPen grid(scene.gridColor);
    grid.setWidthF(1 / scene.pixelRatio);
    grid.setCosmetic(false);
    painter.setPen(grid);
    const qreal half = 0.5 / scene.pixelRatio;
    // At ratio 2, position 10.3 is 20.6 device pixels, rounds to 21 and returns 10.75, the middle
    // of device pixel 21.
    const auto snap = [&](qreal at) { return std::round(at * scene.pixelRatio) / scene.pixelRatio + half; };
    for (qreal x : scene.verticalLines)
        painter.drawLine(QPointF(snap(x), 0), QPointF(snap(x), scene.size.height()));
    for (qreal y : scene.horizontalLines)
        painter.drawLine(QPointF(0, snap(y)), QPointF(scene.size.width(), snap(y)));

    // A single point has no line and shows as a dot only.
    if (scene.points.size() > 1) {
        QPen line(scene.color);
        line.setWidthF(scene.lineWidth);
        line.setCapStyle(Qt::RoundCap);
        line.setJoinStyle(Qt::RoundJoin);
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(scene.points.constData(), int(scene.points.size()));
    }
    if (scene.dotDiameter > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scene.color);
        const qreal radius = scene.dotDiameter / 2;
        for (const QPointF &point : scene.points)
            painter.drawEllipse(point, radius, radius);
        // A value marked for review: a ring, off the line.
        QPen ring(scene.markColor);
        ring.setWidthF(2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide, so a radius smaller by 1 makes the outer edge match a dot's: with
        // radius 4 the ring covers 2 to 4.
        for (const QPointF &point : scene.marked)
            painter.drawEllipse(point, radius - 1, radius - 1);
    }
    return picture;
}

// Under the threaded render loop this runs on the render thread while the GUI thread is blocked,
// which is why it can read the picture and reset the flag without a lock.
QSGNode *HistoryPlot::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    auto *image = static_cast<QSGImageNode *>(node);
    if (m_picture.isNull()) {
        delete image;
        return nullptr;
    }
    if (image && m_pictureChanged) {
        // A new picture gets a new node, which deletes the old one's texture with it.
        delete image;
        image = nullptr;
    }
    if (!image) {
        image = window()->createImageNode();
        image->setOwnsTexture(true);
        image->setFiltering(QSGTexture::Linear);
        image->setTexture(window()->createTextureFromImage(m_picture));
        m_pictureChanged = false;
    }
    // The picture's own logical size, not the item's: after a resize the old picture stays
    // unstretched until the new one arrives.
    image->setRect(QRectF(QPointF(0, 0), m_picture.deviceIndependentSize()));
    return image;
}

} // namespace orvu::ui
