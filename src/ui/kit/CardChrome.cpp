// The card chrome item: its look as properties, and the node that draws it (see CardChrome.h).

#include "CardChrome.h"

#include "CardChromeHardwareNode.h"
#include "CardChromeSoftwareNode.h"
#include "ShadowSlices.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>

namespace orvu::ui {

// Without this flag the scene graph does not call updatePaintNode() and the card stays invisible.
CardChrome::CardChrome(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

// Each setter ends here after storing its value, because prepareShadow() and the next look() read
// the members.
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
    // Negative radius and blur become zero just as in look(), so the shadow prepared is the one
    // the node will ask for. Offsets and size are not part of the request.
    ShadowSlices::prepare(std::max<qreal>(0, m_radius), std::max<qreal>(0, m_blur), m_shadow,
                          window()->effectiveDevicePixelRatio());
}

// The base call comes first because it makes isComponentComplete() true; before that,
// prepareShadow() returns without doing anything.
void CardChrome::componentComplete()
{
    QQuickItem::componentComplete();
    prepareShadow();
}

// A new window or pixel ratio calls for a shadow at another resolution. Leaving a scene also
// arrives here, with a null window, and prepareShadow() then returns early.
void CardChrome::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        prepareShadow();
}

// qFuzzyCompare is relative, so zero equals only zero here: a change from 0 to a tiny value still
// counts as a change.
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

// Compares after conversion, so a new list from QML holding equal colours causes neither a redraw
// nor a signal.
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

// Only a new size needs a redraw: the chrome is laid out in the item's own coordinates, so a move
// leaves the node's contents valid.
void CardChrome::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// Copies the whole look by value, so the nodes work on a snapshot and need not reach back into the
// item.
ChromeLook CardChrome::look() const
{
    ChromeLook look;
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

// Runs on the scene graph's render thread, while the main thread is blocked, when rendering is
// threaded. With nothing to draw, the old node is deleted here and null returned; the negated size
// test also catches NaN.
QSGNode *CardChrome::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *win = window();
    const ChromeLook look = this->look();
    if (!win || !(look.width > 0 && look.height > 0) || (!look.hasFill() && !look.hasBorder() && !look.hasShadow())) {
        delete old;
        return nullptr;
    }
    const qreal dpr = win->effectiveDevicePixelRatio();

    if (win->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        // The cast relies on the old node having been created by this same branch, as the node
        // type follows the window's graphics API.
        auto *node = static_cast<CardChromeSoftwareNode *>(old);
        if (!node) {
            node = new CardChromeSoftwareNode;
            node->window = win;
        }
        node->look = look;
        node->dpr = dpr;
        // Assigning the look tells the scene graph nothing; marking the node dirty gets it painted
        // again.
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }

    auto *node = static_cast<CardChromeHardwareNode *>(old);
    if (!node)
        node = new CardChromeHardwareNode;
    node->update(win, look, dpr);
    return node;
}

} // namespace orvu::ui
