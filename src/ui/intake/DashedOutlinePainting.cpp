/*
 * Turns the line width, radius and dash inputs into one stroked path; dash lists are stored
 * unchecked and judged only when the path is built.
 */
#include "DashedOutlinePainting.h"

#include "ui/kit/ViewRules.h"

#include <algorithm>

namespace orvu::ui {

QVariantList DashedOutlinePainting::dashes() const
{
    QVariantList list;
    for (const qreal length : m_dashes)
        list.append(length);
    return list;
}

void DashedOutlinePainting::setDashes(const QVariantList &dashes)
{
    QList<qreal> lengths;
    // An entry that is not a number becomes 0, which later makes parts() draw the whole line
    // solid.
    for (const QVariant &length : dashes)
        lengths.append(length.toReal());
    setInput(m_dashes, lengths);
}

QList<PathPainting::Part> DashedOutlinePainting::parts() const
{
    const qreal half = m_lineWidth / 2;
    const QSizeF box = shapeSize();
    Part outline;
    // Inset by half the line, since a pen straddles its path: width 2 in a 100 by 40 box gives a
    // 98 by 38 rectangle at (1, 1).
    outline.path = rules::roundedRect(QRectF(half, half, box.width() - m_lineWidth, box.height() - m_lineWidth), m_radius);
    if (outline.path.isEmpty() || m_lineWidth <= 0)
        return {};
    // Flat caps keep the gaps at full length; square or round ones would reach half a line width
    // into them at each end.
    outline.stroke = QPen(color(), m_lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // A pattern needs an even count of positive lengths; anything else draws the line whole.
    const bool usable = !m_dashes.isEmpty() && m_dashes.size() % 2 == 0
                        && std::all_of(m_dashes.cbegin(), m_dashes.cend(), [](qreal length) { return length > 0; });
    if (usable)
        outline.stroke.setDashPattern(m_dashes);
    return {outline};
}

} // namespace orvu::ui
