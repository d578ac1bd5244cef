#pragma once

#include "ui/kit/PathPainting.h"

namespace orvu::ui {

// A dashed outline of a rounded rectangle: a line `lineWidth` wide in `color`, drawn just inside
// the item's bounds (its outer edge on them), corner radius `radius` at the line's centre, dashes
// and gaps in `dashes` (drawn, blank, … in line widths, as QPen takes them), with flat ends and
// mitred joins. Nothing is filled.
class DashedOutlinePainting : public orvu::ui::ColouredPathPainting
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DashedOutline)

    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY inputsChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList dashes READ dashes WRITE setDashes NOTIFY inputsChanged)

public:
    using ColouredPathPainting::ColouredPathPainting;

    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width) { setInput(m_lineWidth, width); }
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius) { setInput(m_radius, radius); }
    QVariantList dashes() const;
    void setDashes(const QVariantList &dashes);

    QList<Part> parts() const override;

private:
    qreal m_lineWidth = 1;
    qreal m_radius = 0;
    QList<qreal> m_dashes;
};

} // namespace orvu::ui
