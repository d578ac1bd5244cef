#pragma once

// The geometry of a card's chrome as plain numbers: the rounded outline and its rings, the
// border gradient's colour at a point, the fill and border as one triangle list of premultiplied
// vertex colours, the shadow's nine slices (as vertices for a texture, and as the parts of an
// image a painter draws), and the rectangles the software painting narrows itself to. Nothing
// here needs a window, a scene graph or a painter; the card's item and its two scene-graph nodes
// (CardChrome, CardChromeHardwareNode, CardChromeSoftwareNode) draw what these give.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <array>
#include <vector>

namespace orvu::ui {

// What the chrome draws: the item's size, its corner radius, fill, border (width and the three
// gradient stops: first, middle, last) and shadow (colour, blur, offset). A transparent fill, a
// zero border width or a transparent shadow colour draws nothing for that part.
struct ChromeLook
{
    qreal width = 0;
    qreal height = 0;
    qreal radius = 0;
    QColor fill;
    qreal borderWidth = 0;
    QList<QColor> stops;
    QColor shadow;
    qreal blur = 0;
    qreal offsetX = 0;
    qreal offsetY = 0;
    bool hasFill() const { return fill.isValid() && fill.alpha() > 0; }
    // A positive width, three stops, and at least one of them not transparent.
    bool hasBorder() const;
    bool hasShadow() const { return shadow.isValid() && shadow.alpha() > 0; }
    // The colour of the border gradient at a point of the item: the gradient runs from the
    // top-leading corner to the bottom-trailing one, its stops evenly spaced, and is interpolated
    // premultiplied, as the painter's gradients are. Needs three stops.
    QColor borderColourAt(qreal x, qreal y) const;
};

namespace chrome {

// The radius the corners are drawn with: the look's, at most half the shorter side.
qreal cornerRadius(const ChromeLook &look);

// Points of the outline of the w × h rounded rectangle of radius r moved outward by d (inward
// for a negative d), clockwise from the top-leading corner: n + 1 points per corner, and where
// `splits` gives a fraction for a straight side, one point there.
std::vector<QPointF> outlineRing(qreal w, qreal h, qreal r, qreal d, int n, const std::array<qreal, 4> &splits);

// Where along each straight side (top, trailing, bottom, leading, each from its first end
// clockwise) the border gradient passes its middle stop, as a fraction; -1 where it does not.
std::array<qreal, 4> middleStopSplits(qreal w, qreal h, qreal r);

// A vertex with its colour premultiplied in eight bits, laid out as the scene graph's
// coloured point.
struct ColouredVertex
{
    float x = 0, y = 0;
    uchar r = 0, g = 0, b = 0, a = 0;
};
// `colour` at `at`, its alpha multiplied by `coverage`.
ColouredVertex colouredVertex(QPointF at, const QColor &colour, qreal coverage);

// The fill and the border as one triangle list (16-bit indices) with a smoothing fringe of `aa`
// (one device pixel in item units): the fill a fan from the centre to an inner ring with a fringe
// out to transparent; the border three strips between four rings across its width, the outer
// two fading to transparent, the gradient's colour at each point. Empty where neither is drawn.
struct ChromeMesh
{
    std::vector<ColouredVertex> vertices;
    std::vector<quint16> indices;
};
ChromeMesh chromeMesh(const ChromeLook &look, qreal aa);

// Where the shadow's image lies in the item's coordinates: the item's rectangle moved by the
// shadow's offset and grown by the blur's margin (`marginPx` device pixels) on every side.
QRectF shadowTarget(const ChromeLook &look, int marginPx, qreal dpr);

// The edges of a nine-slice drawing over `target` with corners of `border`: left, two inner
// edges, right (and top … bottom). A target too small for its corners shrinks them to half its
// side, so the middle slice shrinks to nothing at the centre.
struct NineSliceEdges
{
    std::array<qreal, 4> xs{};
    std::array<qreal, 4> ys{};
    qreal cornerX = 0; // the corners' width and height as drawn
    qreal cornerY = 0;
};
NineSliceEdges nineSliceEdges(const QRectF &target, qreal border);

// The shadow as 16 textured vertices (four rows of four, left to right, top to bottom) over a
// texture of one texel per device pixel, 2 × `borderPx` + 1 square, whose middle row and column
// stretch; neighbouring slices share their edge vertices, so no scale opens a seam.
struct TexturedVertex
{
    float x = 0, y = 0; // in the item
    float u = 0, v = 0; // in the texture, 0 to 1
};
std::array<TexturedVertex, 16> shadowVertices(const ChromeLook &look, int borderPx, int marginPx, qreal dpr);
// The nine quads of those vertices as 54 indices, two triangles each.
std::array<quint16, 54> shadowIndices();

// One slice of a nine-slice image: where it is drawn, and the part of the image drawn there.
struct SlicePart
{
    QRectF to;
    QRectF from;
};
// The slices of an image of `side` pixels square with corners of `borderPx` drawn over `target`
// with corners of `border`, the middle row and column stretched. Only the part within `shown`
// is given (all of it for a null rectangle): slices outside it are left out and the stretched
// ones cut to it, which draws the same pixels, as a stretched slice is one pixel of the image
// across. Empty slices are left out. Corners of no size (a sharp shadow with square corners, one
// pixel of image): the whole image over the whole target, one part.
std::vector<SlicePart> nineSliceParts(const QRectF &target, qreal border, int borderPx, qreal side,
                                      const QRectF &shown);

// The rectangle whose rounded outline (corners of `r`) is filled and stroked: the item's, with
// each side that lies beyond the shown part by more than a corner moved in to just beyond it
// (never closer to the opposite side than two corners, so no corner shrinks). Within the shown
// part the outline runs where the item's does, so the same pixels are drawn from a shape no
// larger than the window. The item's whole rectangle for a null `shown`.
QRectF shownShape(const ChromeLook &look, qreal r, const QRectF &shown);

// All the chrome may draw on, in the item's coordinates: the item and its shadow's offset copy,
// grown by the shadow's margin (`shadowMargin`), the border and two points for smoothed edges.
QRectF chromeBounds(const ChromeLook &look, qreal shadowMargin);

// The rows, in whole device pixels at a scale of one, over which shadow and fill are the same
// from one row to the next: below the top corners and the shadow's top slices, above the bottom
// ones, and as wide as the shadow and the fill reach, with one pixel kept clear at each end for
// the smoothed edges. With a shadow, `shadow` is where its image lies, with corners of
// `shadowBorder` (both unused without one). Null where no row stretches: a look with neither
// shadow nor fill, a shadow whose corners have no size or take its whole height, or a card all
// corners.
QRectF stretchBand(const ChromeLook &look, const QRectF &shadow, qreal shadowBorder);

} // namespace chrome

} // namespace orvu::ui
