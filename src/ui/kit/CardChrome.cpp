#include "CardChrome.h"

#include "ShadowSlices.h"
#include "ViewRules.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTextureMaterial>
#include <QSGVertexColorMaterial>

#include <array>
#include <cmath>
#include <vector>

namespace orvu::ui {

namespace {

constexpr double pi = 3.14159265358979323846;

// Shadow textures shared by every card of a window, released with the window's scene graph.
class ShadowTextures
{
public:
    static QSGTexture *get(QQuickWindow *window, qreal radius, qreal blur, const QColor &colour, qreal dpr,
                           int *border, int *margin)
    {
        static QMutex mutex;
        static QHash<QQuickWindow *, QHash<ShadowSlices::Key, Entry>> cache;
        QMutexLocker lock(&mutex);
        auto windowEntry = cache.find(window);
        if (windowEntry == cache.end()) {
            windowEntry = cache.insert(window, {});
            QObject::connect(
                window, &QQuickWindow::sceneGraphInvalidated, window,
                [window] {
                    QMutexLocker relock(&mutex);
                    for (const Entry &entry : cache.value(window))
                        delete entry.texture;
                    cache.remove(window);
                },
                Qt::DirectConnection);
        }
        const ShadowSlices::Key key = ShadowSlices::key(radius, blur, colour, dpr);
        auto found = windowEntry->find(key);
        if (found == windowEntry->end()) {
            const ShadowSlice slice = ShadowSlices::get(radius, blur, colour, dpr);
            if (slice.image.isNull())
                return nullptr;
            Entry entry{window->createTextureFromImage(slice.image), slice.border, slice.margin};
            entry.texture->setFiltering(QSGTexture::Linear);
            found = windowEntry->insert(key, entry);
        }
        *border = found->border;
        *margin = found->margin;
        return found->texture;
    }

private:
    struct Entry
    {
        QSGTexture *texture = nullptr;
        int border = 0;
        int margin = 0;
    };
};

// Points of the outline of the w × h rounded rectangle of radius r moved outward by d (inward
// for a negative d), clockwise from the top-leading corner: n + 1 points per corner, and where
// `splits` gives a fraction for a straight side, one point there.
std::vector<QPointF> outlineRing(qreal w, qreal h, qreal r, qreal d, int n, const std::array<qreal, 4> &splits)
{
    const qreal rr = std::max<qreal>(r + d, 0);
    const qreal inset = rr - d; // distance of a corner's centre from the two sides it joins
    const QPointF centres[4] = {{inset, inset}, {w - inset, inset}, {w - inset, h - inset}, {inset, h - inset}};
    std::vector<QPointF> points;
    points.reserve(size_t(4 * (n + 2)));
    for (int corner = 0; corner < 4; ++corner) {
        const double start = pi + corner * pi / 2;
        for (int i = 0; i <= n; ++i) {
            const double angle = start + (pi / 2) * i / n;
            points.emplace_back(centres[corner].x() + rr * std::cos(angle), centres[corner].y() + rr * std::sin(angle));
        }
        const qreal split = splits[size_t(corner)];
        if (split > 0 && split < 1) {
            const QPointF from = points.back();
            const QPointF &nextCentre = centres[(corner + 1) % 4];
            const double nextAngle = pi + ((corner + 1) % 4) * pi / 2;
            const QPointF to(nextCentre.x() + rr * std::cos(nextAngle), nextCentre.y() + rr * std::sin(nextAngle));
            points.push_back(from + (to - from) * split);
        }
    }
    return points;
}

// Where along each straight side (as a fraction from its first end) the border gradient passes
// its middle stop; -1 where it does not.
std::array<qreal, 4> middleStopSplits(qreal w, qreal h, qreal r)
{
    const qreal lengthSquared = w * w + h * h;
    auto t = [&](QPointF p) { return (p.x() * w + p.y() * h) / lengthSquared; };
    const QPointF ends[4][2] = {{{r, 0}, {w - r, 0}}, {{w, r}, {w, h - r}}, {{w - r, h}, {r, h}}, {{0, h - r}, {0, r}}};
    std::array<qreal, 4> splits{};
    for (size_t side = 0; side < 4; ++side) {
        const qreal a = t(ends[side][0]);
        const qreal b = t(ends[side][1]);
        splits[side] = std::abs(b - a) < 1e-9 ? -1 : (0.5 - a) / (b - a);
    }
    return splits;
}

void setVertex(QSGGeometry::ColoredPoint2D &vertex, QPointF at, const QColor &colour, qreal coverage)
{
    const float alpha = float(colour.alphaF() * coverage);
    vertex.set(float(at.x()), float(at.y()), uchar(std::lround(colour.redF() * alpha * 255)),
               uchar(std::lround(colour.greenF() * alpha * 255)), uchar(std::lround(colour.blueF() * alpha * 255)),
               uchar(std::lround(alpha * 255)));
}

// The fill and the border as one vertex-coloured triangle list with a smoothing fringe of `aa`.
void buildChromeGeometry(QSGGeometry *geometry, const CardChrome::Look &look, qreal aa)
{
    const qreal w = look.width;
    const qreal h = look.height;
    const qreal r = std::min(look.radius, std::min(w, h) / 2);
    const int n = std::clamp(int(std::ceil(r / 2)), 2, 16);
    const std::array<qreal, 4> splits = middleStopSplits(w, h, r);

    std::vector<std::vector<QPointF>> rings;
    std::vector<QColor> ringColours;   // invalid: take the gradient
    std::vector<qreal> ringCoverage;
    const bool fill = look.hasFill();
    const bool border = look.hasBorder();
    if (fill) {
        rings.push_back(outlineRing(w, h, r, -aa / 2, n, splits));
        rings.push_back(outlineRing(w, h, r, aa / 2, n, splits));
        ringColours = {look.fill, look.fill};
        ringCoverage = {1, 0};
    }
    const size_t borderFirst = rings.size();
    if (border) {
        const qreal half = std::max(look.borderWidth, aa) / 2;
        const qreal coverage = std::min<qreal>(1, look.borderWidth / aa);
        for (qreal d : {-half - aa / 2, -half + aa / 2, half - aa / 2, half + aa / 2})
            rings.push_back(outlineRing(w, h, r, d, n, splits));
        for (qreal c : {qreal(0), coverage, coverage, qreal(0)}) {
            ringColours.emplace_back();
            ringCoverage.push_back(c);
        }
    }
    const int perRing = rings.empty() ? 0 : int(rings.front().size());
    const int vertexCount = (fill ? 1 : 0) + int(rings.size()) * perRing;
    const int strips = fill ? 1 : 0;
    const int borderStrips = border ? 3 : 0;
    const int indexCount = (fill ? perRing * 3 : 0) + (strips + borderStrips) * perRing * 6;
    geometry->allocate(vertexCount, indexCount);

    QSGGeometry::ColoredPoint2D *vertices = geometry->vertexDataAsColoredPoint2D();
    quint16 *indices = geometry->indexDataAsUShort();
    int v = 0;
    int centre = -1;
    if (fill) {
        centre = v;
        setVertex(vertices[v++], QPointF(w / 2, h / 2), look.fill, 1);
    }
    std::vector<int> ringStart;
    for (size_t ring = 0; ring < rings.size(); ++ring) {
        ringStart.push_back(v);
        for (const QPointF &point : rings[ring]) {
            const QColor colour = ringColours[ring].isValid() ? ringColours[ring] : look.borderColourAt(point.x(), point.y());
            setVertex(vertices[v++], point, colour, ringCoverage[ring]);
        }
    }
    int i = 0;
    auto strip = [&](int a, int b) {
        for (int k = 0; k < perRing; ++k) {
            const int k1 = (k + 1) % perRing;
            indices[i++] = quint16(a + k);
            indices[i++] = quint16(b + k);
            indices[i++] = quint16(a + k1);
            indices[i++] = quint16(a + k1);
            indices[i++] = quint16(b + k);
            indices[i++] = quint16(b + k1);
        }
    };
    if (fill) {
        for (int k = 0; k < perRing; ++k) {
            indices[i++] = quint16(centre);
            indices[i++] = quint16(ringStart[0] + k);
            indices[i++] = quint16(ringStart[0] + (k + 1) % perRing);
        }
        strip(ringStart[0], ringStart[1]);
    }
    if (border) {
        for (size_t ring = borderFirst; ring + 1 < rings.size(); ++ring)
            strip(ringStart[ring], ringStart[ring + 1]);
    }
    geometry->markVertexDataDirty();
    geometry->markIndexDataDirty();
}

// The shadow's nine slices as 16 vertices and 9 quads; the middle row and column of the texture
// stretch. The texture has one texel per device pixel, and neighbouring slices share their edge
// vertices, so no scale opens a seam between them.
void buildShadowGeometry(QSGGeometry *geometry, const CardChrome::Look &look, int borderPx, int marginPx, qreal dpr)
{
    const qreal margin = marginPx / dpr;
    const qreal border = borderPx / dpr;
    const qreal side = 2 * borderPx + 1;
    const QRectF bounds(look.offsetX - margin, look.offsetY - margin, look.width + 2 * margin, look.height + 2 * margin);
    // A shape too small for its corners: the middle slice shrinks to nothing at the centre.
    const qreal bx = std::min(border, bounds.width() / 2);
    const qreal by = std::min(border, bounds.height() / 2);
    const qreal xs[4] = {bounds.left(), bounds.left() + bx, bounds.right() - bx, bounds.right()};
    const qreal ys[4] = {bounds.top(), bounds.top() + by, bounds.bottom() - by, bounds.bottom()};
    const qreal txs[4] = {0, bx * dpr / side, 1 - bx * dpr / side, 1};
    const qreal tys[4] = {0, by * dpr / side, 1 - by * dpr / side, 1};
    geometry->allocate(16, 54);
    QSGGeometry::TexturedPoint2D *vertices = geometry->vertexDataAsTexturedPoint2D();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            vertices[y * 4 + x].set(float(xs[x]), float(ys[y]), float(txs[x]), float(tys[y]));
    quint16 *indices = geometry->indexDataAsUShort();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const quint16 a = quint16(y * 4 + x);
            const quint16 quad[6] = {a, quint16(a + 1), quint16(a + 4), quint16(a + 1), quint16(a + 5), quint16(a + 4)};
            std::copy(std::begin(quad), std::end(quad), indices);
            indices += 6;
        }
    }
    geometry->markVertexDataDirty();
    geometry->markIndexDataDirty();
}

// The nine slices of a shadow image drawn over `target`, corners at `border` points (less where
// the target is too small for them), the middle row and column stretched. Only the part within
// `shown` is drawn (all of it for a null rectangle): slices outside it are left out and the
// stretched ones cut to it, which draws the same pixels, as a stretched slice is one pixel of the
// image across.
void drawNineSlice(QPainter &painter, const QRectF &target, const ShadowSlice &slice, qreal border,
                   const QRectF &shown)
{
    if (border <= 0) {
        painter.drawImage(target, slice.image);
        return;
    }
    if (slice.drawAligned(painter, target, shown))
        return;
    const qreal side = slice.image.width();
    const qreal bx = std::min(border, target.width() / 2);
    const qreal by = std::min(border, target.height() / 2);
    const qreal sx = bx / border * slice.border;
    const qreal sy = by / border * slice.border;
    const qreal xs[4] = {target.left(), target.left() + bx, target.right() - bx, target.right()};
    const qreal ys[4] = {target.top(), target.top() + by, target.bottom() - by, target.bottom()};
    const qreal us[4] = {0, sx, side - sx, side};
    const qreal vs[4] = {0, sy, side - sy, side};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            QRectF to(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF from(QPointF(us[column], vs[row]), QPointF(us[column + 1], vs[row + 1]));
            if (!shown.isNull()) {
                if (!to.intersects(shown))
                    continue;
                if (column == 1) {
                    to.setLeft(std::max(to.left(), shown.left()));
                    to.setRight(std::min(to.right(), shown.right()));
                }
                if (row == 1) {
                    to.setTop(std::max(to.top(), shown.top()));
                    to.setBottom(std::min(to.bottom(), shown.bottom()));
                }
            }
            if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0)
                painter.drawImage(to, slice.image, from);
        }
    }
}

// The whole chrome painted by the software scene graph.
//
// A card can be far taller than the window (a long table in a scrolling page), and each frame of
// a scroll repaints all of it that shows. The painter's cost follows what it is given to draw
// rather than what the clip lets through, and every tall fill is split over worker threads, so:
// only the shown part of the shapes is given to the painter, and across the stretch of the card
// where shadow and fill do not change from one row of pixels to the next (all of it but the two
// ends), they are one row of pixels made once and repeated down the stretch, so one fill instead
// of four. The border, whose gradient runs the whole diagonal, is stroked over it as before.
class SoftwareChromeNode : public QSGRenderNode
{
public:
    CardChrome::Look look;
    qreal dpr = 1;

    void render(const RenderState *state) override
    {
        QQuickWindow *window = m_window;
        if (!window)
            return;
        auto *painter = static_cast<QPainter *>(
            window->rendererInterface()->getResource(window, QSGRendererInterface::PainterResource));
        if (!painter)
            return;
        // The region of the window this frame repaints of the card, its clipping ancestors' clips
        // applied. Empty when the card is clipped away (scrolled out of its area): then nothing
        // may be drawn, not the whole card unclipped.
        const QRegion *clip = state->clipRegion();
        if (clip && clip->isEmpty())
            return;
        if (clip)
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The part of the item this frame repaints, with a few points to spare for antialiased edges.
        const QRectF shown = painter->hasClipping() ? painter->clipBoundingRect().adjusted(-4, -4, 4, 4) : QRectF();
        if (!shown.isNull() && !shown.intersects(rect()))
            return;

        const Stretch stretch = uniformStretch(*painter);
        const QRectF band = stretch.isNull() || shown.isNull() ? QRectF() : stretch.intersected(shown);
        if (band.height() < 1) {
            paintShadowAndFill(*painter, shown);
            strokeBorder(*painter, shown);
            return;
        }
        const QRectF everything = shown.isNull() ? rect() : shown;
        const QRectF above(everything.left(), everything.top(), everything.width(), band.top() - everything.top());
        const QRectF below(everything.left(), band.bottom(), everything.width(), everything.bottom() - band.bottom());
        for (const QRectF &part : {above, below}) {
            if (part.height() <= 0)
                continue;
            painter->save();
            painter->setClipRect(part, Qt::IntersectClip);
            paintShadowAndFill(*painter, part);
            painter->restore();
        }
        // Faded, the shadow's row and the fill's are drawn one over the other, as the parts are.
        for (const QImage &row : {m_row, m_fillRow}) {
            if (row.isNull())
                continue;
            QBrush repeated(row);
            repeated.setTransform(QTransform::fromTranslate(stretch.left(), 0));
            painter->fillRect(QRectF(stretch.left(), band.top(), stretch.width(), band.height()), repeated);
        }
        // The border over all three. Where the frame repaints one rectangle, in slices of a few
        // rows: the painter splits a shape of more rows over worker threads, which costs far more
        // than stroking two short lines. (Narrowing a clip of many rectangles costs more again.)
        if (clip && clip->rectCount() > 1) {
            strokeBorder(*painter, shown);
            return;
        }
        for (const QRectF &part : {above, below}) {
            if (part.height() > 0) {
                painter->save();
                painter->setClipRect(part, Qt::IntersectClip);
                strokeBorder(*painter, part);
                painter->restore();
            }
        }
        constexpr qreal sliceRows = 24;
        for (qreal top = band.top(); top < band.bottom(); top += sliceRows) {
            const QRectF slice(everything.left(), top, everything.width(), std::min(sliceRows, band.bottom() - top));
            painter->save();
            painter->setClipRect(slice, Qt::IntersectClip);
            strokeBorder(*painter, slice.adjusted(0, -4, 0, 4));
            painter->restore();
        }
    }

    RenderingFlags flags() const override { return BoundedRectRendering; }

    QRectF rect() const override
    {
        const qreal reach = rules::shadowMargin(look.blur) + look.borderWidth + 2;
        QRectF bounds(0, 0, look.width, look.height);
        return bounds.united(bounds.translated(look.offsetX, look.offsetY)).adjusted(-reach, -reach, reach, reach);
    }

    QPointer<QQuickWindow> m_window;

private:
    using Stretch = QRectF;

    qreal cornerRadius() const { return std::min(look.radius, std::min(look.width, look.height) / 2); }

    // The shadow's slices for the node's look (made ahead, most often, by the card).
    ShadowSlice shadowSlice() const { return ShadowSlices::get(look.radius, look.blur, look.shadow, dpr); }

    // Where the shadow's image lies, and the size of its corners, in the item's coordinates.
    QRectF shadowTarget(const ShadowSlice &slice, qreal *border) const
    {
        const qreal margin = slice.margin / dpr;
        *border = slice.border / dpr;
        return QRectF(look.offsetX - margin, look.offsetY - margin, look.width + 2 * margin, look.height + 2 * margin);
    }

    // The rectangle whose rounded outline is filled and stroked: the item's, with each side that
    // lies beyond the shown part by more than a corner moved in to just beyond it (never closer
    // to the opposite side than two corners, so no corner shrinks). Within the shown part the
    // outline runs where the item's does, so the same pixels are drawn from a shape no larger
    // than the window.
    QRectF shownShape(qreal r, const QRectF &shown) const
    {
        qreal left = 0, top = 0, right = look.width, bottom = look.height;
        if (shown.isNull())
            return QRectF(left, top, right - left, bottom - top);
        const qreal spare = r + look.borderWidth + 4;
        left = std::max(left, std::min(shown.left() - spare, right - 2 * spare));
        right = std::min(right, std::max(shown.right() + spare, left + 2 * spare));
        top = std::max(top, std::min(shown.top() - spare, bottom - 2 * spare));
        bottom = std::min(bottom, std::max(shown.bottom() + spare, top + 2 * spare));
        return QRectF(left, top, right - left, bottom - top);
    }

    // The border of the part `shown` (all of it for a null rectangle).
    void strokeBorder(QPainter &painter, const QRectF &shown) const
    {
        if (!look.hasBorder())
            return;
        const qreal r = cornerRadius();
        QPainterPath shape;
        shape.addRoundedRect(shownShape(r, shown), r, r);
        QLinearGradient gradient(0, 0, look.width, look.height);
        gradient.setColorAt(0, look.stops[0]);
        gradient.setColorAt(0.5, look.stops[1]);
        gradient.setColorAt(1, look.stops[2]);
        QPen pen(QBrush(gradient), look.borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(shape, pen);
    }

    // The shadow and the fill of the part `shown` (all for a null rectangle), each drawn on its own.
    void paintShadowAndFill(QPainter &painter, const QRectF &shown) const
    {
        paintShadow(painter, shown);
        paintFill(painter, shown);
    }

    void paintShadow(QPainter &painter, const QRectF &shown) const
    {
        if (look.hasShadow()) {
            const ShadowSlice slice = shadowSlice();
            if (!slice.image.isNull()) {
                qreal border = 0;
                const QRectF target = shadowTarget(slice, &border);
                drawNineSlice(painter, target, slice, border, shown);
            }
        }
    }

    void paintFill(QPainter &painter, const QRectF &shown) const
    {
        if (look.hasFill()) {
            const qreal r = cornerRadius();
            QPainterPath shape;
            shape.addRoundedRect(shownShape(r, shown), r, r);
            painter.fillPath(shape, look.fill);
        }
    }

    // The rows of the item, whole pixels on the device, over which shadow and fill are the same
    // from one row to the next: below the top corners and the shadow's top slices, above the
    // bottom ones, and as wide as the shadow and the fill reach. Their one row of pixels is made
    // into m_row; where the card is faded and has both, the shadow's row is m_row and the fill's
    // m_fillRow (one row of both would blend with what lies beneath differently from the two
    // drawn one over the other). Null where the painter does not map the item onto whole device
    // pixels one to one (a scale, a fraction of a pixel, a rotation) or where nothing stretches.
    Stretch uniformStretch(const QPainter &painter)
    {
        const QTransform device = painter.deviceTransform();
        const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
        if (device.type() > QTransform::TxTranslate || !whole(device.dx()) || !whole(device.dy())
            || !(look.hasShadow() || look.hasFill()))
            return {};
        const bool apart = painter.opacity() < 1 && look.hasShadow() && look.hasFill();
        const qreal r = cornerRadius();
        qreal top = r, bottom = look.height - r;
        qreal left = 0, right = look.width;
        ShadowSlice slice;
        if (look.hasShadow()) {
            slice = shadowSlice();
            if (slice.image.isNull())
                return {};
            qreal border = 0;
            const QRectF target = shadowTarget(slice, &border);
            if (border <= 0 || target.height() < 2 * border)
                return {};
            top = std::max(top, target.top() + border);
            bottom = std::min(bottom, target.bottom() - border);
            left = std::min(left, target.left());
            right = std::max(right, target.right());
        }
        // One pixel kept clear of each end, for the antialiased edges.
        top = std::ceil(top) + 1;
        bottom = std::floor(bottom) - 1;
        left = std::floor(left) - 1;
        right = std::ceil(right) + 1;
        if (bottom - top < 1)
            return {};

        const RowKey key{ShadowSlices::key(look.radius, look.blur, look.shadow, dpr), look.width, look.height,
                         look.fill.rgba(), look.offsetX, look.offsetY, top, apart};
        if (key != m_rowKey || m_row.isNull()) {
            const auto row = [&](void (SoftwareChromeNode::*paint)(QPainter &, const QRectF &) const) {
                QImage image(int(right - left), 1, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter rowPainter(&image);
                rowPainter.setRenderHint(QPainter::Antialiasing);
                rowPainter.setRenderHint(QPainter::SmoothPixmapTransform);
                rowPainter.translate(-left, -top);
                (this->*paint)(rowPainter, QRectF(left, top - 4, right - left, 9));
                return image;
            };
            m_row = row(apart ? &SoftwareChromeNode::paintShadow : &SoftwareChromeNode::paintShadowAndFill);
            m_fillRow = apart ? row(&SoftwareChromeNode::paintFill) : QImage();
            m_rowKey = key;
        }
        return QRectF(left, top, right - left, bottom - top);
    }

    QImage m_row;
    QImage m_fillRow;
    // What the rows were made for.
    struct RowKey
    {
        ShadowSlices::Key shadow;
        qreal width = 0;
        qreal height = 0;
        QRgb fill = 0;
        qreal offsetX = 0;
        qreal offsetY = 0;
        qreal top = 0;
        bool apart = false;
        friend bool operator==(const RowKey &, const RowKey &) = default;
    };
    RowKey m_rowKey;
};

// The hardware scene graph's tree: a transform-less parent holding the shadow and the chrome.
class HardwareChromeNode : public QSGNode
{
public:
    QSGGeometryNode *shadow = nullptr;
    QSGGeometryNode *chrome = nullptr;
};

} // namespace

bool CardChrome::Look::hasBorder() const
{
    if (!(borderWidth > 0) || stops.size() < 3)
        return false;
    for (const QColor &stop : stops)
        if (stop.alpha() > 0)
            return true;
    return false;
}

QColor CardChrome::Look::borderColourAt(qreal x, qreal y) const
{
    const qreal lengthSquared = width * width + height * height;
    const qreal t = lengthSquared > 0 ? std::clamp((x * width + y * height) / lengthSquared, qreal(0), qreal(1)) : 0;
    const QColor &a = t <= 0.5 ? stops[0] : stops[1];
    const QColor &b = t <= 0.5 ? stops[1] : stops[2];
    const qreal f = t <= 0.5 ? t * 2 : (t - 0.5) * 2;
    // Interpolated premultiplied, as the painter's gradients are.
    const qreal alpha = a.alphaF() * (1 - f) + b.alphaF() * f;
    if (alpha <= 0)
        return QColor::fromRgbF(0, 0, 0, 0);
    auto channel = [&](qreal ca, qreal cb) { return (ca * a.alphaF() * (1 - f) + cb * b.alphaF() * f) / alpha; };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())), float(alpha));
}

CardChrome::CardChrome(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void CardChrome::changed()
{
    update();
    prepareShadow();
    Q_EMIT chromeChanged();
}

void CardChrome::prepareShadow()
{
    // Not for a card that is being set up: its look is complete once its component is.
    if (!isComponentComplete() || !window() || !(m_shadow.isValid() && m_shadow.alpha() > 0))
        return;
    ShadowSlices::prepare(std::max<qreal>(0, m_radius), std::max<qreal>(0, m_blur), m_shadow,
                          window()->effectiveDevicePixelRatio());
}

void CardChrome::componentComplete()
{
    QQuickItem::componentComplete();
    prepareShadow();
}

void CardChrome::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        prepareShadow();
}

void CardChrome::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    changed();
}

void CardChrome::setFillColor(const QColor &colour)
{
    if (colour == m_fill)
        return;
    m_fill = colour;
    changed();
}

void CardChrome::setBorderWidth(qreal width)
{
    if (qFuzzyCompare(width, m_borderWidth))
        return;
    m_borderWidth = width;
    changed();
}

QVariantList CardChrome::borderStops() const
{
    QVariantList stops;
    for (const QColor &stop : m_stops)
        stops.append(stop);
    return stops;
}

void CardChrome::setBorderStops(const QVariantList &stops)
{
    QList<QColor> colours;
    for (const QVariant &stop : stops)
        colours.append(stop.value<QColor>());
    if (colours == m_stops)
        return;
    m_stops = colours;
    changed();
}

void CardChrome::setShadowColor(const QColor &colour)
{
    if (colour == m_shadow)
        return;
    m_shadow = colour;
    changed();
}

void CardChrome::setShadowBlur(qreal blur)
{
    if (qFuzzyCompare(blur, m_blur))
        return;
    m_blur = blur;
    changed();
}

void CardChrome::setShadowOffsetX(qreal offset)
{
    if (qFuzzyCompare(offset, m_offsetX))
        return;
    m_offsetX = offset;
    changed();
}

void CardChrome::setShadowOffsetY(qreal offset)
{
    if (qFuzzyCompare(offset, m_offsetY))
        return;
    m_offsetY = offset;
    changed();
}

void CardChrome::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

CardChrome::Look CardChrome::look() const
{
    Look look;
    look.width = width();
    look.height = height();
    look.radius = std::max<qreal>(0, m_radius);
    look.fill = m_fill;
    look.borderWidth = m_borderWidth;
    look.stops = m_stops;
    look.shadow = m_shadow;
    look.blur = std::max<qreal>(0, m_blur);
    look.offsetX = m_offsetX;
    look.offsetY = m_offsetY;
    return look;
}

QSGNode *CardChrome::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *win = window();
    const Look look = this->look();
    if (!win || !(look.width > 0 && look.height > 0) || (!look.hasFill() && !look.hasBorder() && !look.hasShadow())) {
        delete old;
        return nullptr;
    }
    const qreal dpr = win->effectiveDevicePixelRatio();

    if (win->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *node = static_cast<SoftwareChromeNode *>(old);
        if (!node) {
            node = new SoftwareChromeNode;
            node->m_window = win;
        }
        node->look = look;
        node->dpr = dpr;
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }

    auto *node = static_cast<HardwareChromeNode *>(old);
    if (!node)
        node = new HardwareChromeNode;

    // The shadow first, so the chrome draws over it.
    int borderPx = 0, marginPx = 0;
    QSGTexture *texture = look.hasShadow()
        ? ShadowTextures::get(win, look.radius, look.blur, look.shadow, dpr, &borderPx, &marginPx)
        : nullptr;
    if (texture) {
        if (!node->shadow) {
            node->shadow = new QSGGeometryNode;
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 16, 54);
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            node->shadow->setGeometry(geometry);
            node->shadow->setFlag(QSGNode::OwnsGeometry);
            auto *material = new QSGTextureMaterial;
            material->setFiltering(QSGTexture::Linear);
            material->setHorizontalWrapMode(QSGTexture::ClampToEdge);
            material->setVerticalWrapMode(QSGTexture::ClampToEdge);
            node->shadow->setMaterial(material);
            node->shadow->setFlag(QSGNode::OwnsMaterial);
            node->prependChildNode(node->shadow);
        }
        static_cast<QSGTextureMaterial *>(node->shadow->material())->setTexture(texture);
        buildShadowGeometry(node->shadow->geometry(), look, borderPx, marginPx, dpr);
        node->shadow->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    } else if (node->shadow) {
        node->removeChildNode(node->shadow);
        delete node->shadow;
        node->shadow = nullptr;
    }

    if (look.hasFill() || look.hasBorder()) {
        if (!node->chrome) {
            node->chrome = new QSGGeometryNode;
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                             QSGGeometry::UnsignedShortType);
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            node->chrome->setGeometry(geometry);
            node->chrome->setFlag(QSGNode::OwnsGeometry);
            node->chrome->setMaterial(new QSGVertexColorMaterial);
            node->chrome->setFlag(QSGNode::OwnsMaterial);
            node->appendChildNode(node->chrome);
        }
        buildChromeGeometry(node->chrome->geometry(), look, 1.0 / dpr);
        node->chrome->markDirty(QSGNode::DirtyGeometry);
    } else if (node->chrome) {
        node->removeChildNode(node->chrome);
        delete node->chrome;
        node->chrome = nullptr;
    }
    return node;
}

} // namespace orvu::ui
