#include "AmbientPainting.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>

namespace orvu::ui {

QList<PathPainting::Part> DiagonalGradientPainting::parts() const
{
    const QSizeF box = shapeSize();
    if (box.isEmpty())
        return {};
    Part fill;
    fill.path.addRect(QRectF(QPointF(0, 0), box));
    QLinearGradient gradient(QPointF(0, 0), QPointF(box.width(), box.height()));
    gradient.setColorAt(0, m_first);
    gradient.setColorAt(1, m_last);
    fill.fill = gradient;
    return {fill};
}

void GlowPainting::setDiameter(qreal diameter)
{
    if (changeInput(m_diameter, diameter)) {
        setImplicitSize(2 * reach(), 2 * reach());
        Q_EMIT inputsChanged();
    }
}

void GlowPainting::setBlurRadius(qreal radius)
{
    if (changeInput(m_blurRadius, radius)) {
        setImplicitSize(2 * reach(), 2 * reach());
        Q_EMIT inputsChanged();
    }
}

QList<PathPainting::Part> GlowPainting::parts() const
{
    const QSizeF box = shapeSize();
    const qreal radius = std::min(box.width(), box.height()) / 2;
    if (radius <= 0)
        return {};
    const QPointF centre(box.width() / 2, box.height() / 2);
    // Full colour out to `blurRadius` inside the disc's edge, then fading to nothing at the reach.
    QRadialGradient gradient(centre, radius);
    QColor clear = m_colour;
    clear.setAlphaF(0);
    gradient.setColorAt(0, m_colour);
    gradient.setColorAt(std::clamp((m_diameter / 2 - m_blurRadius) / radius, qreal(0), qreal(1)), m_colour);
    gradient.setColorAt(1, clear);
    // The gradient is clear from the disc's edge outwards, so its square is filled: the same
    // pixels as the disc, without tracing a round outline.
    Part disc;
    disc.path.addRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
    disc.fill = gradient;
    return {disc};
}

} // namespace orvu::ui
