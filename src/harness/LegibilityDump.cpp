#include "LegibilityDump.h"

#include "WindowItems.h"
#include "ui/kit/ViewRules.h"

#include <QImage>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace orvu::harness {

namespace {

// The box a text's glyphs take, in window coordinates, cut to what shows of the item: the
// laid-out lines, not the item, which is often wider or taller than what it writes (a label
// filling a round button, initials centred in a circle) and would reach past the shape the text
// sits on.
QRectF glyphBox(QQuickItem *item, const QRectF &visible)
{
    QRectF lines = item->boundingRect();
    if (item->clip())
        lines &= QRectF(0, 0, item->width(), item->height());
    return item->mapRectToScene(lines) & visible;
}

// How well a text stands out from what is drawn behind it, as a person sees the window: the WCAG
// contrast of the text's colour, at the opacity of the item and its ancestors, laid over the
// ground around it: the median, channel by channel, of the window's picture along the edge of the
// box of its lines (above the capitals and below the descenders the glyphs seldom reach it; a
// gradient ground gives its middle), kept inside what shows of the item.
double legibility(QQuickItem *item, const QImage &picture, const QRectF &glyphs, const QRectF &visible)
{
    const QRect bounds = visible.toAlignedRect() & picture.rect();
    const QRect box = glyphs.adjusted(0.5, 0.5, -0.5, -0.5).toAlignedRect() & bounds;
    QList<int> reds;
    QList<int> greens;
    QList<int> blues;
    const auto take = [&](int x, int y) {
        const QRgb pixel = picture.pixel(x, y);
        reds.append(qRed(pixel));
        greens.append(qGreen(pixel));
        blues.append(qBlue(pixel));
    };
    for (int x = box.left(); x <= box.right(); ++x) {
        take(x, box.top());
        take(x, box.bottom());
    }
    for (int y = box.top() + 1; y < box.bottom(); ++y) {
        take(box.left(), y);
        take(box.right(), y);
    }
    const auto median = [](QList<int> &values) {
        if (values.isEmpty())
            return 255;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    const QColor groundColour(median(reds), median(greens), median(blues));
    QColor colour = item->property("color").value<QColor>();
    qreal opacity = 1;
    for (QQuickItem *at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return ui::rules::contrastRatio(ui::rules::composite(colour, groundColour), groundColour);
}

// What lies over a text, drawn after it: a see-through fill (a fade, a shadow, a tint) that
// covers part of the text's lines, and the item the measure lays its stand-in under (the child of
// a common ancestor that holds the fill, inside that ancestor).
struct Cover
{
    QQuickItem *holder = nullptr; // the common ancestor
    QQuickItem *above = nullptr;  // its child that holds the fill
};

// Whether `item` draws a see-through fill: a rectangle with a gradient, or a colour neither clear
// nor opaque.
bool drawsSeeThroughFill(QQuickItem *item)
{
    if (!item->inherits("QQuickRectangle"))
        return false;
    const QVariant gradient = item->property("gradient");
    if (gradient.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue value = gradient.value<QJSValue>();
        if (!value.isUndefined() && !value.isNull())
            return true;
    } else if (gradient.value<QObject *>()) {
        return true;
    }
    const qreal alpha = item->property("color").value<QColor>().alphaF();
    return alpha > 0.01 && alpha < 0.99;
}

// The items drawn after `item` that cover part of `glyphs` (window coordinates) with a see-through
// fill: a later sibling of the item or of one of its ancestors in painting order (by z, then in
// order), or an item inside one; pop-ups (the window's overlay) are not counted. The first found.
Cover seeThroughCover(QQuickItem *item, const QRectF &glyphs, const QRectF &windowRect)
{
    for (QQuickItem *child = item; child->parentItem(); child = child->parentItem()) {
        QQuickItem *parent = child->parentItem();
        QList<QQuickItem *> order = parent->childItems();
        std::stable_sort(order.begin(), order.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
        for (qsizetype i = order.indexOf(child) + 1; i > 0 && i < order.size(); ++i) {
            QQuickItem *later = order[i];
            if (later->inherits("QQuickOverlay"))
                continue;
            // Shown items only: a hidden item hides all inside it.
            QList<QQuickItem *> pending{later};
            while (!pending.isEmpty()) {
                QQuickItem *candidate = pending.takeLast();
                if (!candidate->isVisible() || candidate->opacity() <= 0.01)
                    continue;
                if (drawsSeeThroughFill(candidate)) {
                    const QRectF shown = visibleRect(candidate, windowRect);
                    if (!shown.isEmpty() && shown.intersects(glyphs))
                        return {parent, later};
                }
                pending.append(candidate->childItems());
            }
        }
    }
    return {};
}

// The pixel size a text is drawn at (a size set in points taken at the screen's resolution).
qreal textPixelSize(QQuickItem *item)
{
    const QFont font = item->property("font").value<QFont>();
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const qreal dpi = item->window() && item->window()->screen() ? item->window()->screen()->logicalDotsPerInchY() : 96;
    return font.pointSizeF() * dpi / 72;
}

// The contrast of a text that a see-through fill drawn after it covers in part (an edge fade),
// read from the window's picture: nothing where no such fill covers it.
std::optional<double> legibilityUnderCover(QQuickWindow *window, QQmlEngine *engine, QQuickItem *item,
                                           const QRectF &glyphs, const QRectF &visible)
{
    const QRectF windowRect(QPointF(0, 0), window->size());
    const Cover cover = seeThroughCover(item, glyphs, windowRect);
    // A stand-in laid in a layout or a positioner would be placed by it.
    if (!cover.holder || !engine || cover.holder->inherits("QQuickLayout") || cover.holder->inherits("QQuickBasePositioner"))
        return std::nullopt;
    // The ground: the picture with the text hidden (its opacity only, so nothing moves).
    const qreal opacity = item->opacity();
    item->setOpacity(0);
    waitForFrame(window);
    const QImage ground = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    item->setOpacity(opacity);
    // The ink: a stand-in of the text's colour over its lines, laid above the text and under the
    // cover, drawn as the text's full strokes would be.
    QQmlComponent component(engine);
    component.setData("import QtQuick\nRectangle {}", QUrl());
    std::unique_ptr<QObject> created(component.create());
    auto *standIn = qobject_cast<QQuickItem *>(created.get());
    if (!standIn)
        return std::nullopt;
    QColor colour = item->property("color").value<QColor>();
    qreal chain = 1;
    for (QQuickItem *at = item; at && at != cover.holder; at = at->parentItem())
        chain *= at->opacity();
    colour.setAlphaF(float(colour.alphaF() * chain));
    standIn->setProperty("color", colour);
    standIn->setParentItem(cover.holder);
    standIn->setZ(cover.above->z());
    standIn->stackBefore(cover.above);
    const QRectF box = cover.holder->mapRectFromScene(glyphs);
    standIn->setPosition(box.topLeft());
    standIn->setSize(box.size());
    waitForFrame(window);
    const QImage ink = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    created.reset();
    waitForFrame(window);

    // Column by column across the lines: the ink's contrast on the ground, the median down the
    // column; the text reads as well as its worst column.
    const qreal scale = ground.width() / qMax<qreal>(1, window->width());
    const QRect pixels = QRectF((glyphs & visible).topLeft() * scale, (glyphs & visible).size() * scale)
                             .adjusted(0.5, 0.5, -0.5, -0.5)
                             .toAlignedRect()
                         & ground.rect() & ink.rect();
    if (pixels.isEmpty())
        return std::nullopt;
    double worst = 21;
    QList<double> column;
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
        column.clear();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            column.append(ui::rules::contrastRatio(QColor(ink.pixel(x, y)), QColor(ground.pixel(x, y))));
        std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
        worst = std::min(worst, column[column.size() / 2]);
    }
    return worst;
}

} // namespace

QString legibilityDump(QQuickWindow *window, QQmlEngine *engine)
{
    const QRectF windowRect(QPointF(0, 0), window->size());
    const PopupLayers layers = popupLayers(window);
    // The page a person would scroll to read the rest: the largest scrolling list in front that
    // has more to show than fits.
    QQuickItem *page = nullptr;
    qreal pageArea = 0;
    for (QQuickItem *item : allItems(window->contentItem())) {
        if (!item->inherits("QQuickFlickable") || !item->property("interactive").toBool()
            || item->property("contentHeight").toReal() <= item->height() + 1)
            continue;
        const QRectF visible = visibleRect(item, windowRect);
        if (visible.isEmpty() || !inFront(item, visible, layers))
            continue;
        if (visible.width() * visible.height() > pageArea) {
            page = item;
            pageArea = visible.width() * visible.height();
        }
    }
    const qreal startY = page ? page->property("contentY").toReal() : 0;
    const qreal originY = page ? page->property("originY").toReal() : 0;
    const qreal endY = page ? originY + page->property("contentHeight").toReal() - page->height() : 0;
    QString dump;
    QSet<QQuickItem *> measured;
    for (qreal y = page ? originY : 0;; y += page->height() * 0.8) {
        if (page) {
            page->setProperty("contentY", std::min(y, endY));
            // Rows made for the new position are laid out over the next frames.
            waitForFrame(window);
            const QQmlIncubationController *incubation = engine ? engine->incubationController() : nullptr;
            for (int i = 0; i < 50 && incubation && incubation->incubatingObjectCount() > 0; ++i)
                waitForFrame(window);
            waitForFrame(window);
        }
        const QImage picture = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal scale = picture.width() / qMax<qreal>(1, window->width());
        const auto scaled = [scale](const QRectF &rect) { return QRectF(rect.topLeft() * scale, rect.size() * scale); };
        const QRectF pageRect = page ? visibleRect(page, windowRect) : QRectF();
        for (QQuickItem *item : allItems(window->contentItem())) {
            if (measured.contains(item))
                continue;
            const QString text = shownText(item);
            const QRectF visible = text.isEmpty() ? QRectF() : visibleRect(item, windowRect);
            const QRectF glyphs = visible.isEmpty() ? QRectF() : glyphBox(item, visible);
            if (glyphs.isEmpty() || !inFront(item, glyphs, layers))
                continue;
            // On the page, a text is measured once it shows whole (or at the page's end).
            bool onPage = false;
            for (QQuickItem *at = item->parentItem(); at && page && !onPage; at = at->parentItem())
                onPage = at == page;
            if (onPage && y < endY && !pageRect.contains(item->mapRectToScene(item->boundingRect())))
                continue;
            measured.insert(item);
            const QFont font = item->property("font").value<QFont>();
            // Under a see-through fill the text is read from the picture; else from its colour.
            const std::optional<double> covered = legibilityUnderCover(window, engine, item, glyphs, visible);
            const double ratio = covered ? *covered : legibility(item, picture, scaled(glyphs), scaled(visible));
            dump += item->objectName() + QLatin1Char('\t') + text + QLatin1Char('\t')
                + QString::number(ratio, 'f', 2) + QLatin1Char('\t')
                + (item->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")) + QLatin1Char('\t')
                + QString::number(textPixelSize(item), 'g', 4) + QLatin1Char('\t') + QString::number(font.weight())
                + QLatin1Char('\n');
        }
        if (!page || y >= endY)
            break;
    }
    if (page) {
        page->setProperty("contentY", startY);
        waitForFrame(window);
    }
    return dump;
}
} // namespace orvu::harness
