#pragma once

#include "ui/kit/PathPainting.h"

namespace orvu::ui {

// A rectangle filling the item with a linear gradient from `first` at its top-leading corner to
// `last` at its bottom-trailing corner.
class DiagonalGradientPainting : public orvu::ui::PathPainting
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DiagonalGradient)

    Q_PROPERTY(QColor first READ first WRITE setFirst NOTIFY inputsChanged)
    Q_PROPERTY(QColor last READ last WRITE setLast NOTIFY inputsChanged)

public:
    using PathPainting::PathPainting;

    QColor first() const { return m_first; }
    void setFirst(const QColor &colour) { setInput(m_first, colour); }
    QColor last() const { return m_last; }
    void setLast(const QColor &colour) { setInput(m_last, colour); }

    QList<Part> parts() const override;

private:
    QColor m_first;
    QColor m_last;
};

// A soft round glow: a disc `diameter` across in `colour`, fading out over `blurRadius` beyond
// and within its edge. The item is the glow's full reach square (its implicit size, `reach` from
// the centre to each side); place it by its centre.
class GlowPainting : public orvu::ui::PathPainting
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Glow)

    Q_PROPERTY(qreal diameter READ diameter WRITE setDiameter NOTIFY inputsChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY inputsChanged)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY inputsChanged)
    Q_PROPERTY(qreal reach READ reach NOTIFY inputsChanged)

public:
    using PathPainting::PathPainting;

    qreal diameter() const { return m_diameter; }
    void setDiameter(qreal diameter);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour) { setInput(m_colour, colour); }
    qreal reach() const { return m_diameter / 2 + m_blurRadius; }

    QList<Part> parts() const override;

private:
    qreal m_diameter = 0;
    qreal m_blurRadius = 0;
    QColor m_colour;
};

} // namespace orvu::ui
