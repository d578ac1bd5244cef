#include "PathPainting.h"

#include "Symbols.h"
#include "ViewRules.h"

#include <QLinearGradient>
#include <QPainter>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvu::ui {

namespace {

// Whether `path` is one axis-aligned rectangle (as QPainterPath::addRect makes it).
bool isRectangle(const QPainterPath &path)
{
    if (path.elementCount() != 5 || !path.elementAt(0).isMoveTo())
        return false;
    const QRectF box = path.controlPointRect();
    for (int i = 0; i < 5; ++i) {
        const QPainterPath::Element corner = path.elementAt(i);
        if ((i > 0 && !corner.isLineTo()) || (corner.x != box.left() && corner.x != box.right())
            || (corner.y != box.top() && corner.y != box.bottom()))
            return false;
    }
    return true;
}

void paintParts(QPainter &painter, const QList<PathPainting::Part> &parts)
{
    for (const PathPainting::Part &part : parts) {
        // A rectangle is filled as one: the same pixels without tracing its outline.
        if (part.fill.style() != Qt::NoBrush && isRectangle(part.path))
            painter.fillRect(part.path.controlPointRect(), part.fill);
        else if (part.fill.style() != Qt::NoBrush)
            painter.fillPath(part.path, part.fill);
        if (part.stroke.style() != Qt::NoPen)
            painter.strokePath(part.path, part.stroke);
    }
}

// Whether a part reaches beyond the box of `size` (an image of the item would cut it there).
bool overflows(const QList<PathPainting::Part> &parts, QSizeF size, qreal margin)
{
    const QRectF bounds(QPointF(0, 0), size);
    for (const PathPainting::Part &part : parts) {
        const qreal reach = part.stroke.style() != Qt::NoPen ? part.stroke.widthF() : 0;
        const QRectF shape = part.path.controlPointRect().translated(margin, margin).adjusted(-reach, -reach, reach, reach);
        if (!bounds.contains(shape))
            return true;
    }
    return false;
}

// A copy of the parts whose paths share nothing with the originals. A path keeps caches of its own
// (its bounds, the form the paint engine strokes), made on first use and written into the data
// every copy of it shares: the pool thread painting the parts and a frame painting them straight
// into the window would make them at once, and a stroke of a path torn that way may never end.
QList<PathPainting::Part> unshared(const QList<PathPainting::Part> &parts)
{
    QList<PathPainting::Part> copies;
    copies.reserve(parts.size());
    for (const PathPainting::Part &part : parts) {
        PathPainting::Part copy = part;
        copy.path = QPainterPath();
        copy.path.setFillRule(part.path.fillRule());
        copy.path.addPath(part.path);
        copies.append(std::move(copy));
    }
    return copies;
}

// An image of the parts, painted on a pool thread; the slot is shared with the node that asked.
struct PaintedSlot
{
    QMutex mutex;
    QImage image;
    bool done = false;
};

// The parts painted by the software scene graph. Each time they change, a pool thread paints them
// into an image of the item, which every later frame draws; until it is there, a frame paints them
// straight into the window. Either way only within the part of the window the frame repaints, and
// never on this thread ahead of a frame: a background that is covered on the first frame and shown
// by a fade later costs that first frame nothing, and the fade's frames draw an image. The parts
// are taken at the item's sync, so painting needs nothing of the item (the frame may be rendered
// on a thread of its own).
class SoftwarePathNode : public QSGRenderNode
{
public:
    QPointer<QQuickWindow> window;

    void setParts(QList<PathPainting::Part> parts, QSizeF size, qreal margin, qreal dpr)
    {
        m_parts = std::move(parts);
        m_size = size;
        m_margin = margin;
        m_overflows = overflows(m_parts, size, margin);
        m_image = QImage();
        m_slot = std::make_shared<PaintedSlot>();
        const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
        if (m_parts.isEmpty() || pixels.isEmpty())
            return;
        QThreadPool::globalInstance()->start([slot = m_slot, parts = unshared(m_parts), pixels, margin, dpr] {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(margin, margin);
                paintParts(painter, parts);
            }
            QMutexLocker lock(&slot->mutex);
            slot->image = std::move(image);
            slot->done = true;
        });
    }

    void render(const RenderState *state) override
    {
        QQuickWindow *target = window;
        if (!target || m_parts.isEmpty())
            return;
        auto *painter = static_cast<QPainter *>(
            target->rendererInterface()->getResource(target, QSGRendererInterface::PainterResource));
        if (!painter)
            return;
        // The region this frame repaints of the item, its clipping ancestors' clips applied;
        // empty when it is clipped away (then nothing may be drawn).
        const QRegion *clip = state->clipRegion();
        if (clip && clip->isEmpty())
            return;
        if (m_image.isNull() && m_slot) {
            bool done = false;
            {
                QMutexLocker lock(&m_slot->mutex);
                done = m_slot->done;
                if (done)
                    m_image = m_slot->image;
            }
            // Released only once unlocked: the slot (and its mutex) may go with this reference.
            if (done)
                m_slot.reset();
        }
        if (clip)
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        if (!m_image.isNull()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(rect(), m_image);
            return;
        }
        painter->setRenderHint(QPainter::Antialiasing);
        if (m_overflows)
            painter->setClipRect(rect(), Qt::IntersectClip);
        painter->translate(m_margin, m_margin);
        paintParts(*painter, m_parts);
    }

    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(QPointF(0, 0), m_size); }

private:
    QList<PathPainting::Part> m_parts;
    QSizeF m_size;
    qreal m_margin = 0;
    bool m_overflows = false;
    QImage m_image;
    std::shared_ptr<PaintedSlot> m_slot;
};

} // namespace

PathPainting::PathPainting(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Smooth painting: QPainter antialiases every edge in the texture.
    setAntialiasing(true);
}

void PathPainting::setMargin(qreal margin)
{
    if (changeInput(m_margin, margin))
        Q_EMIT marginChanged();
}

QSizeF PathPainting::shapeSize() const
{
    return QSizeF(std::max(width() - 2 * m_margin, qreal(0)), std::max(height() - 2 * m_margin, qreal(0)));
}

void PathPainting::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(m_margin, m_margin);
    paintParts(*painter, parts());
}

QSGNode *PathPainting::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    QQuickWindow *win = window();
    if (!win || win->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return QQuickPaintedItem::updatePaintNode(old, data);
    if (!(width() > 0 && height() > 0)) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<SoftwarePathNode *>(old);
    if (!node) {
        node = new SoftwarePathNode;
        node->window = win;
    }
    node->setParts(parts(), size(), m_margin, win->effectiveDevicePixelRatio());
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

QBrush PathPainting::evenGradient(QPointF from, QPointF to, const QList<QColor> &stops)
{
    if (stops.isEmpty())
        return Qt::NoBrush;
    if (stops.size() == 1)
        return stops.first();
    QLinearGradient gradient(from, to);
    for (qsizetype i = 0; i < stops.size(); ++i)
        gradient.setColorAt(qreal(i) / qreal(stops.size() - 1), stops[i]);
    return gradient;
}

QList<QColor> PathPainting::colours(const QVariantList &list)
{
    QList<QColor> result;
    for (const QVariant &value : list)
        result.append(value.value<QColor>());
    return result;
}

QVariantList PathPainting::variants(const QList<QColor> &colours)
{
    QVariantList result;
    for (const QColor &colour : colours)
        result.append(colour);
    return result;
}

void PathPainting::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// --- the logo -----------------------------------------------------------------------------------

namespace {
qreal squareSide(QSizeF box)
{
    return std::min(box.width(), box.height());
}
} // namespace

void LogoTilePainting::setStops(const QVariantList &stops)
{
    setInput(m_stops, colours(stops));
}

QList<PathPainting::Part> LogoTilePainting::parts() const
{
    const qreal side = squareSide(shapeSize());
    if (side <= 0)
        return {};
    Part tile;
    tile.path = rules::roundedRect(QRectF(0, 0, side, side), 0.29 * side);
    tile.fill = evenGradient(QPointF(0, 0), QPointF(side, side), m_stops);
    tile.stroke = QPen(QColor::fromRgbF(1, 1, 1, 0.34f), rules::logoOutlineWidth(side));
    return {tile};
}

void ColouredPathPainting::setColor(const QColor &colour)
{
    setInput(m_color, colour);
}

QList<PathPainting::Part> LogoMarkPainting::parts() const
{
    const qreal s = squareSide(shapeSize());
    if (s <= 0)
        return {};
    Part mark;
    mark.path.moveTo(0.29 * s, 0.28 * s);
    mark.path.lineTo(0.29 * s, 0.57 * s);
    mark.path.cubicTo(0.29 * s, 0.79 * s, 0.71 * s, 0.79 * s, 0.71 * s, 0.57 * s);
    mark.path.lineTo(0.71 * s, 0.34 * s);
    mark.stroke = QPen(color(), 0.095 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return {mark};
}

// --- the spinner --------------------------------------------------------------------------------

QList<PathPainting::Part> SpinnerPainting::parts() const
{
    const QSizeF box = shapeSize();
    const QRectF ring(1.5, 1.5, box.width() - 3, box.height() - 3);
    if (ring.width() <= 0 || ring.height() <= 0)
        return {};
    Part track;
    track.path.addEllipse(ring);
    track.stroke = QPen(ViewRules::withAlpha(color(), 0.22), 2);
    // Painter angles turn counter-clockwise from three o'clock: twelve o'clock is 90, and the head
    // runs clockwise from there.
    Part head;
    head.path.arcMoveTo(ring, 90);
    head.path.arcTo(ring, 90, -100);
    head.stroke = QPen(color(), 2, Qt::SolidLine, Qt::RoundCap);
    return {track, head};
}

// --- drawn symbols ------------------------------------------------------------------------------

void SymbolPainting::setName(const QString &name)
{
    setInput(m_name, name);
}

QList<PathPainting::Part> SymbolPainting::parts() const
{
    const qreal side = squareSide(shapeSize());
    if (side <= 0 || !Symbols::drawn(m_name))
        return {};
    // The icon font's grid: 24 units a side, shapes kept about 2 units off its edges, lines 2 wide.
    const qreal u = side / 24;
    const QPen line(color(), 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // A point at the top leading corner, a point at the bottom trailing corner, and a curve
    // leaving the first downwards and arriving at the second from above.
    Part points;
    points.path.addEllipse(QPointF(6 * u, 6 * u), 3 * u, 3 * u);
    points.path.addEllipse(QPointF(18 * u, 18 * u), 3 * u, 3 * u);
    points.fill = color();
    Part curve;
    curve.path.moveTo(6 * u, 8 * u);
    curve.path.cubicTo(6 * u, 17 * u, 18 * u, 7 * u, 18 * u, 16 * u);
    curve.stroke = line;
    return {curve, points};
}

} // namespace orvu::ui
