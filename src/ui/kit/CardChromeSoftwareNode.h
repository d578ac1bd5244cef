#pragma once

// The whole chrome of a card painted by the software scene graph (one node per card).
//
// A card can be far taller than the window (a long table in a scrolling page), and each frame of
// a scroll repaints all of it that shows. The painter's cost follows what it is given to draw
// rather than what the clip lets through, and every tall fill is split over worker threads, so:
// only the shown part of the shapes is given to the painter, and across the stretch of the card
// where shadow and fill do not change from one row of pixels to the next (all of it but the two
// ends), they are one row of pixels made once and repeated down the stretch, so one fill instead
// of four. The border, whose gradient runs the whole diagonal, is stroked over it as before.

#include "CardChromeGeometry.h"
#include "ShadowSlices.h"

#include <QImage>
#include <QPointer>
#include <QSGRenderNode>

class QPainter;
class QQuickWindow;

namespace orvu::ui {

class CardChromeSoftwareNode : public QSGRenderNode
{
public:
    // What to paint, set by the card before each frame that changed it.
    ChromeLook look;
    qreal dpr = 1;
    // The window whose painter the node paints with.
    QPointer<QQuickWindow> window;

    void render(const RenderState *state) override;
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override;

private:
    // The shadow's slices for the node's look (made ahead, most often, by the card).
    ShadowSlice shadowSlice() const;
    // Where the shadow's image lies, and the size of its corners, in the item's coordinates.
    QRectF shadowTarget(const ShadowSlice &slice, qreal *border) const;

    // The border of the part `shown` (all of it for a null rectangle).
    void strokeBorder(QPainter &painter, const QRectF &shown) const;
    // The shadow and the fill of the part `shown` (all for a null rectangle), each drawn on its own.
    void paintShadowAndFill(QPainter &painter, const QRectF &shown) const;
    void paintShadow(QPainter &painter, const QRectF &shown) const;
    void paintFill(QPainter &painter, const QRectF &shown) const;

    // The rows of the item, whole pixels on the device, over which shadow and fill are the same
    // from one row to the next (chrome::stretchBand). Their one row of pixels is made into m_row;
    // where the card is faded and has both, the shadow's row is m_row and the fill's m_fillRow
    // (one row of both would blend with what lies beneath differently from the two drawn one
    // over the other). Null where the painter does not map the item onto whole device pixels one
    // to one (a scale, a fraction of a pixel, a rotation) or where nothing stretches.
    QRectF uniformStretch(const QPainter &painter);

    QImage m_row;
    QImage m_fillRow;
    // What the rows were made for.
    struct RowKey
    {
        ShadowSlices::Key shadow;
        qreal width = 0, height = 0;
        QRgb fill = 0;
        qreal offsetX = 0, offsetY = 0;
        qreal top = 0; // of the stretch
        bool apart = false;
        friend bool operator==(const RowKey &, const RowKey &) = default;
    };
    RowKey m_rowKey;
};

} // namespace orvu::ui
