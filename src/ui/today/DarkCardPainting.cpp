/*
 * Describes the card as two parts in the item's own coordinates, the gradient-filled rounded
 * rectangle first and then the ring in white at 8 % opacity; an empty shape size gives no parts.
 */
#include "DarkCardPainting.h"

#include "TodayRules.h"
#include "ui/kit/ViewRules.h"

namespace orvu::ui {

QList<PathPainting::Part> DarkCardPainting::parts() const
{
    const QSizeF box = shapeSize();
    if (box.isEmpty())
        return {};
    Part card;
    card.path = rules::roundedRect(QRectF(QPointF(0, 0), box), m_radius);
    card.fill = evenGradient(QPointF(0, 0), QPointF(box.width(), 0), m_stops);
    Part ring;
    ring.path = today::ringShape(box.width(), box.height(), m_radius, m_ringDiameter, m_ringLine, m_ringOffsetX,
                                 m_ringOffsetY);
    ring.fill = QColor::fromRgbF(1, 1, 1, 0.08f);
    return {card, ring};
}

} // namespace orvu::ui
