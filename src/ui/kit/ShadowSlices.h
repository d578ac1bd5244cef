#pragma once

#include <QColor>
#include <QImage>
#include <QHashFunctions>

class QPainter;

namespace orvu::ui {

// The nine-slice shadow of one radius, blur and colour at one device pixel ratio: an image of
// 2 × border + 1 device pixels square whose middle row and column stretch.
struct ShadowSlice
{
    QImage image;
    int border = 0; // device pixels
    int margin = 0; // device pixels the blur reaches beyond the shape
    // The stretching row and column laid out as tiles (`tileLength` device pixels along the
    // stretch) for drawing without scaling: the top and bottom edges, the left and right ones,
    // and the middle.
    QImage top, bottom, left, right, middle;

    static constexpr int tileLength = 128;

    // Draws the slices over `target` in whole device pixels, one to one, when the painter maps
    // the item so (a whole-pixel move and nothing else) and the corners fit: the same pixels as
    // stretching the middle row and column, from unscaled copies of the tiles (stretching a
    // one-pixel column across a card is the painter's slowest way to draw it). Only tiles meeting
    // `shown` (anything for a null rectangle) are drawn. False, drawing nothing, where it cannot.
    bool drawAligned(QPainter &painter, const QRectF &target, const QRectF &shown) const;
};

// The slices of every card of the process, made once per radius, blur, colour and scale. A card
// asks for its slice to be made (`prepare`) as soon as its look and its window's scale are known,
// long before a frame draws it: the blur is made on a pool thread while the card is still
// hidden (behind the opening cover, say), not on the thread that draws. `get` may be called on
// any thread: it returns the slice, waiting for one being made, or makes it there itself when
// none was asked for or its making has not started yet.
class ShadowSlices
{
public:
    static void prepare(qreal radius, qreal blur, const QColor &colour, qreal dpr);
    static ShadowSlice get(qreal radius, qreal blur, const QColor &colour, qreal dpr);

    // The slice made where it is asked for (what both of the above make).
    static ShadowSlice make(qreal radius, qreal blur, const QColor &colour, qreal dpr);
    // A slice's look, for caches: compared and hashed without building a name on each paint.
    struct Key
    {
        qreal radius = 0;
        qreal blur = 0;
        QRgb colour = 0;
        qreal dpr = 0;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.radius, key.blur, key.colour, key.dpr);
        }
    };
    static Key key(qreal radius, qreal blur, const QColor &colour, qreal dpr);
};

} // namespace orvu::ui
