// The software scene graph's painting of a card's chrome (see CardChromeSoftwareNode.h).

#include "CardChromeSoftwareNode.h"

#include "ViewRules.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cmath>

namespace orvu::ui {

namespace {

// The nine slices of a shadow image drawn over `target`, corners at `border` points (less where
// the target is too small for them), the middle row and column stretched, only the part within
// `shown` (all of it for a null rectangle).
void drawNineSlice(QPainter &painter, const QRectF &target, const ShadowSlice &slice, qreal border,
                   const QRectF &shown)
{
    if (slice.drawAligned(painter, target, shown))
        return;
    const qreal side = slice.image.width();
    for (const chrome::SlicePart &part : chrome::nineSliceParts(target, border, slice.border, side, shown))
        painter.drawImage(part.to, slice.image, part.from);
}

} // namespace

void CardChromeSoftwareNode::render(const RenderState *state)
{
    QQuickWindow *win = window;
    if (!win)
        return;
    auto *painter =
        static_cast<QPainter *>(win->rendererInterface()->getResource(win, QSGRendererInterface::PainterResource));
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

    const QRectF stretch = uniformStretch(*painter);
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

QRectF CardChromeSoftwareNode::rect() const
{
    return chrome::chromeBounds(look, rules::shadowMargin(look.blur));
}

ShadowSlice CardChromeSoftwareNode::shadowSlice() const
{
    return ShadowSlices::get(look.radius, look.blur, look.shadow, dpr);
}

QRectF CardChromeSoftwareNode::shadowTarget(const ShadowSlice &slice, qreal *border) const
{
    *border = slice.border / dpr;
    return chrome::shadowTarget(look, slice.margin, dpr);
}

void CardChromeSoftwareNode::strokeBorder(QPainter &painter, const QRectF &shown) const
{
    if (!look.hasBorder())
        return;
    const qreal r = chrome::cornerRadius(look);
    QPainterPath shape;
    shape.addRoundedRect(chrome::shownShape(look, r, shown), r, r);
    QLinearGradient gradient(0, 0, look.width, look.height);
    gradient.setColorAt(0, look.stops[0]);
    gradient.setColorAt(0.5, look.stops[1]);
    gradient.setColorAt(1, look.stops[2]);
    QPen pen(QBrush(gradient), look.borderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.strokePath(shape, pen);
}

void CardChromeSoftwareNode::paintShadowAndFill(QPainter &painter, const QRectF &shown) const
{
    paintShadow(painter, shown);
    paintFill(painter, shown);
}

void CardChromeSoftwareNode::paintShadow(QPainter &painter, const QRectF &shown) const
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

void CardChromeSoftwareNode::paintFill(QPainter &painter, const QRectF &shown) const
{
    if (look.hasFill()) {
        const qreal r = chrome::cornerRadius(look);
        QPainterPath shape;
        shape.addRoundedRect(chrome::shownShape(look, r, shown), r, r);
        painter.fillPath(shape, look.fill);
    }
}

QRectF CardChromeSoftwareNode::uniformStretch(const QPainter &painter)
{
    const QTransform device = painter.deviceTransform();
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (device.type() > QTransform::TxTranslate || !whole(device.dx()) || !whole(device.dy()))
        return {};
    const bool apart = painter.opacity() < 1 && look.hasShadow() && look.hasFill();
    QRectF shadow;
    qreal border = 0;
    if (look.hasShadow()) {
        const ShadowSlice slice = shadowSlice();
        if (slice.image.isNull())
            return {};
        shadow = shadowTarget(slice, &border);
    }
    const QRectF stretch = chrome::stretchBand(look, shadow, border);
    if (stretch.isNull())
        return {};

    const RowKey key{ShadowSlices::key(look.radius, look.blur, look.shadow, dpr), look.width, look.height,
                     look.fill.rgba(), look.offsetX, look.offsetY, stretch.top(), apart};
    if (key != m_rowKey || m_row.isNull()) {
        const auto row = [&](void (CardChromeSoftwareNode::*paint)(QPainter &, const QRectF &) const) {
            QImage image(int(stretch.width()), 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter rowPainter(&image);
            rowPainter.setRenderHint(QPainter::Antialiasing);
            rowPainter.setRenderHint(QPainter::SmoothPixmapTransform);
            rowPainter.translate(-stretch.left(), -stretch.top());
            (this->*paint)(rowPainter, QRectF(stretch.left(), stretch.top() - 4, stretch.width(), 9));
            return image;
        };
        m_row = row(apart ? &CardChromeSoftwareNode::paintShadow : &CardChromeSoftwareNode::paintShadowAndFill);
        m_fillRow = apart ? row(&CardChromeSoftwareNode::paintFill) : QImage();
        m_rowKey = key;
    }
    return stretch;
}

} // namespace orvu::ui
