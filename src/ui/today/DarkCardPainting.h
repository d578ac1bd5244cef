#pragma once

#include "ui/kit/PathPainting.h"

namespace orvu::ui {

// The face of a dark call-to-action card: a rounded rectangle of `radius` filled from the leading
// to the trailing edge through `stops` (first, middle, last), and over it the faint white ring of
// `ringDiameter` and `ringLine`, moved `ringOffsetX` from the leading edge and `ringOffsetY` from
// the vertical centre, cut to the card's outline.
class DarkCardPainting : public orvu::ui::PathPainting
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY inputsChanged)
    Q_PROPERTY(qreal ringDiameter READ ringDiameter WRITE setRingDiameter NOTIFY inputsChanged)
    Q_PROPERTY(qreal ringLine READ ringLine WRITE setRingLine NOTIFY inputsChanged)
    Q_PROPERTY(qreal ringOffsetX READ ringOffsetX WRITE setRingOffsetX NOTIFY inputsChanged)
    Q_PROPERTY(qreal ringOffsetY READ ringOffsetY WRITE setRingOffsetY NOTIFY inputsChanged)

public:
    using PathPainting::PathPainting;

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius) { setInput(m_radius, radius); }
    QVariantList stops() const { return variants(m_stops); }
    void setStops(const QVariantList &stops) { setInput(m_stops, colours(stops)); }
    qreal ringDiameter() const { return m_ringDiameter; }
    void setRingDiameter(qreal diameter) { setInput(m_ringDiameter, diameter); }
    qreal ringLine() const { return m_ringLine; }
    void setRingLine(qreal line) { setInput(m_ringLine, line); }
    qreal ringOffsetX() const { return m_ringOffsetX; }
    void setRingOffsetX(qreal offset) { setInput(m_ringOffsetX, offset); }
    qreal ringOffsetY() const { return m_ringOffsetY; }
    void setRingOffsetY(qreal offset) { setInput(m_ringOffsetY, offset); }

    QList<Part> parts() const override;

private:
    qreal m_radius = 0;
    QList<QColor> m_stops;
    qreal m_ringDiameter = 0;
    qreal m_ringLine = 0;
    qreal m_ringOffsetX = 0;
    qreal m_ringOffsetY = 0;
};

} // namespace orvu::ui
