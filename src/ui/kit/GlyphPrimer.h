#pragma once

#include <QObject>
#include <QQmlEngine>

class QPainter;
class QQuickItem;

namespace orvu::ui {

// Rasterises ahead the glyphs that a part of the window is about to show for the first time.
//
// The software scene graph draws text through the painter's glyph cache, which rasterises each
// glyph (of a font, at a fraction of a pixel) the first time it is drawn. A frame that shows a
// whole panel of new text at once, as the first frame of the panel fading in, pays for all of it
// in that frame. prime() draws the text of the shown text items under an item once, at the
// places and in the fonts the frame will draw them, into an image of its own, so the frame finds
// the glyphs made. It does nothing for a hardware scene graph, which keeps its own glyph textures.
//
// Text items are Qt Quick's Text (and what derives from it) with plain text; rich or styled text
// is left to the frame. Items that are hidden, fully transparent or outside the window are
// passed over.
class GlyphPrimer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Primes the glyphs of the shown text under `root` in its window; the number of text items
    // drawn.
    Q_INVOKABLE int prime(QQuickItem *root) const;

    // Draws the shown text under `root`, each item's in its colour, at its place in the window
    // (the painter in the window's logical coordinates); the number of text items drawn.
    static int drawText(QQuickItem *root, QPainter &painter);
};

} // namespace orvu::ui
