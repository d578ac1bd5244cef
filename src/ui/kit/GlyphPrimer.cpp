/*
 * Walks an item tree depth first and, for shown plain text, rebuilds the layout from the item's
 * properties and draws its glyph runs with a painter. Both public functions share this walk:
 * drawText() draws with the caller's painter, while prime() opens a painter on a throwaway image
 * and passes it to drawText(). Nothing is kept between calls here; what prime() leaves behind is
 * in the painter's glyph cache.
 */
#include "GlyphPrimer.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextLayout>

#include <cfloat>

namespace orvu::ui {

namespace {

// Qt Quick Text's enumerations, by their values.
constexpr int plainText = 0;
constexpr int autoText = 2;
constexpr int nativeRendering = 1;

// Automatic format counts as plain only when Qt would not guess markup: "<b>Iron</b>" is refused
// under autoText but accepted under plainText, where the tags are literal characters.
bool plain(const QQuickItem &text, const QString &content)
{
    const int format = text.property("textFormat").toInt();
    return format == plainText || (format == autoText && !Qt::mightBeRichText(content));
}

// Lays out one text item's text as the item does (its font, wrapping, horizontal alignment and
// width) and draws it at the item's place.
void drawOne(QQuickItem &text, QPainter &painter)
{
    const QString content = text.property("text").toString();
    const qreal left = text.property("leftPadding").toReal();
    const qreal right = text.property("rightPadding").toReal();
    const qreal top = text.property("topPadding").toReal();
    const qreal bottom = text.property("bottomPadding").toReal();
    const qreal available = text.width() - left - right;

    // QTextLayout breaks lines at the Unicode line separator, not at a newline character, so
    // newlines are swapped first.
    QTextLayout layout(QString(content).replace(QLatin1Char('\n'), QChar::LineSeparator),
                       text.property("font").value<QFont>());
    QTextOption option;
    option.setAlignment(Qt::Alignment(text.property("effectiveHorizontalAlignment").toInt()));
    option.setWrapMode(QTextOption::WrapMode(text.property("wrapMode").toInt()));
    option.setUseDesignMetrics(text.property("renderType").toInt() != nativeRendering);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal height = 0;
    const int maximumLines = text.property("maximumLineCount").toInt();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // With no width left after the padding, the line gets a practically unlimited width, so
        // only separators break it.
        line.setLineWidth(available > 0 ? available : FLT_MAX);
        line.setPosition(QPointF(line.position().x(), height));
        height += line.height();
        // The count includes the line just placed, so the last permitted line is kept.
        if (layout.lineCount() >= maximumLines)
            break;
    }
    layout.endLayout();

    qreal dy = top;
    const int vertical = text.property("verticalAlignment").toInt();
    // Height left over inside the padding. For an item 50 high with padding 5 and 5 and text 20
    // high it is 20: centred text starts at 5 + 10 = 15, bottom-aligned text at 25. It is negative
    // for text taller than its room, which moves the start up.
    const qreal room = text.height() - top - bottom - height;
    if (vertical == Qt::AlignBottom)
        dy += room;
    else if (vertical == Qt::AlignVCenter)
        dy += room / 2;

    painter.save();
    painter.setPen(text.property("color").value<QColor>());
    // Combined with the painter's transform rather than replacing it, so the caller's own scale or
    // offset still applies.
    painter.setTransform(text.itemTransform(nullptr, nullptr), true);
    const QPointF origin(left, dy);
    for (const QGlyphRun &run : layout.glyphRuns())
        painter.drawGlyphRun(origin, run);
    painter.restore();
}

bool shown(const QQuickItem &item, const QRectF &window)
{
    return item.isVisible() && item.opacity() > 0
           && item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).intersects(window);
}

// A child that is not shown is skipped with its whole subtree. The starting item itself is not
// tested or drawn, so a panel still at opacity 0 can be primed through its children.
int drawUnder(QQuickItem &item, QPainter &painter, const QRectF &window)
{
    int drawn = 0;
    const auto children = item.childItems();
    for (QQuickItem *child : children) {
        if (!shown(*child, window))
            continue;
        if (child->inherits("QQuickText")) {
            const QString content = child->property("text").toString();
            if (!content.isEmpty() && plain(*child, content)) {
                drawOne(*child, painter);
                ++drawn;
            }
        }
        drawn += drawUnder(*child, painter, window);
    }
    return drawn;
}

} // namespace

int GlyphPrimer::drawText(QQuickItem *root, QPainter &painter)
{
    if (!root || !root->window())
        return 0;
    const QRectF window(QPointF(0, 0), root->window()->size());
    return drawUnder(*root, painter, window);
}

int GlyphPrimer::prime(QQuickItem *root) const
{
    QQuickWindow *window = root ? root->window() : nullptr;
    if (!window || !window->rendererInterface()
        || window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return 0;
    // The window's own pixel format and scale, so the glyphs are rasterised as its frames draw
    // them. The glyphs are made before they are placed, so one pixel is room enough: placing
    // them would cost as much again.
    const qreal dpr = window->effectiveDevicePixelRatio();
    QImage scratch(1, 1, QImage::Format_RGB32);
    // Set before the painter opens, because the scale decides the glyph size: at a ratio of 2, a
    // 13-pixel font is rasterised at 26.
    scratch.setDevicePixelRatio(dpr);
    QPainter painter(&scratch);
    return drawText(root, painter);
}

} // namespace orvu::ui
