#pragma once

#include "CardChromeGeometry.h"

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QVariantList>

namespace orvu::ui {

// The chrome of a card as an item: a soft shadow, a fill and a rounded outline stroked with a
// diagonal gradient (top-leading to bottom-trailing through three evenly spaced stops, the line
// centred on the item's bounds). Edges are smoothed by a one-pixel fringe in the geometry, so no
// multisampled layer is needed.
//
// The item holds the look and picks the node that draws it: with OpenGL (or any hardware scene
// graph) CardChromeHardwareNode, whose fill and border batch with every other card's; with the
// software scene graph CardChromeSoftwareNode, which paints the whole chrome. The shapes both
// draw are worked out in CardChromeGeometry. Shadows are rendered at the device pixel ratio, so
// fractional scales show no seam; their blur is made on a pool thread as soon as the card's look
// and window are known (ShadowSlices), so the frame that first draws a card does not make it.
//
// Transparent parts are left out: a transparent fill, a zero border width or a transparent
// shadow colour draws nothing for that part.
class CardChrome : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY chromeChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY chromeChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY chromeChanged)
    // Three colours: first, middle, last. Fewer draw no border.
    Q_PROPERTY(QVariantList borderStops READ borderStops WRITE setBorderStops NOTIFY chromeChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY chromeChanged)
    Q_PROPERTY(qreal shadowBlur READ shadowBlur WRITE setShadowBlur NOTIFY chromeChanged)
    Q_PROPERTY(qreal shadowOffsetX READ shadowOffsetX WRITE setShadowOffsetX NOTIFY chromeChanged)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY NOTIFY chromeChanged)

public:
    explicit CardChrome(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &colour);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    QVariantList borderStops() const;
    void setBorderStops(const QVariantList &stops);
    QColor shadowColor() const { return m_shadow; }
    void setShadowColor(const QColor &colour);
    qreal shadowBlur() const { return m_blur; }
    void setShadowBlur(qreal blur);
    qreal shadowOffsetX() const { return m_offsetX; }
    void setShadowOffsetX(qreal offset);
    qreal shadowOffsetY() const { return m_offsetY; }
    void setShadowOffsetY(qreal offset);

Q_SIGNALS:
    void chromeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void changed();
    // Has the shadow's slices made off the drawing thread ahead of the first frame that draws it.
    void prepareShadow();
    ChromeLook look() const;

    qreal m_radius = 0;
    QColor m_fill = Qt::transparent;
    qreal m_borderWidth = 1;
    QList<QColor> m_stops;
    QColor m_shadow = Qt::transparent;
    qreal m_blur = 0;
    qreal m_offsetX = 0;
    qreal m_offsetY = 0;
};

} // namespace orvu::ui
