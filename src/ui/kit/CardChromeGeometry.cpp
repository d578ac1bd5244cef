// The geometry of a card's chrome (see CardChromeGeometry.h).

#include "CardChromeGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvu::ui {

namespace {

constexpr double pi = 3.14159265358979323846;

} // namespace

// Callers must check this before borderColourAt(), which indexes three stops without testing the
// list's size.
bool ChromeLook::hasBorder() const
{
    if (!(borderWidth > 0) || stops.size() < 3)
        return false;
    for (const QColor &stop : stops)
        if (stop.alpha() > 0)
            return true;
    return false;
}

// Projects the point onto the diagonal from (0, 0) to (width, height). On a 200 by 100 card the
// top-right corner gives 40000 / 50000 = 0.8, so f is 0.6: 40% middle stop and 60% last. The clamp
// covers ring points lying just outside the card.
QColor ChromeLook::borderColourAt(qreal x, qreal y) const
{
    const qreal lengthSquared = width * width + height * height;
    const qreal t = lengthSquared > 0 ? std::clamp((x * width + y * height) / lengthSquared, qreal(0), qreal(1)) : 0;
    const QColor &a = t <= 0.5 ? stops[0] : stops[1];
    const QColor &b = t <= 0.5 ? stops[1] : stops[2];
    const qreal f = t <= 0.5 ? t * 2 : (t - 0.5) * 2;
    // Interpolated premultiplied, as the painter's gradients are.
    const qreal alpha = a.alphaF() * (1 - f) + b.alphaF() * f;
    // Returning here keeps the channel division below away from zero.
    if (alpha <= 0)
        return QColor::fromRgbF(0, 0, 0, 0);
    // Weighting by alpha keeps a transparent stop's hidden colour out of the mix: halfway from
    // opaque red to transparent black stays pure red at half alpha, not dark red.
    auto channel = [&](qreal ca, qreal cb) { return (ca * a.alphaF() * (1 - f) + cb * b.alphaF() * f) / alpha; };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())), float(alpha));
}

namespace chrome {

// Limits the radius to half the shorter side so that opposite corners cannot overlap: a radius of
// 30 on a 200 by 40 card becomes 20.
qreal cornerRadius(const ChromeLook &look)
{
    return std::min(look.radius, std::min(look.width, look.height) / 2);
}

// Traces the rounded outline clockwise on screen from the left end of the top-left corner, moved
// outwards by d (inwards if negative). Each corner gives n + 1 points, and a side gives one more
// if its split lies strictly between 0 and 1. The count therefore depends only on n and splits,
// which lets chromeMesh() join rings point by point.
std::vector<QPointF> outlineRing(qreal w, qreal h, qreal r, qreal d, int n, const std::array<qreal, 4> &splits)
{
    // Where d eats up the radius, the corner's points collapse onto one spot but keep their
    // number. With r = 0 and d = -0.5, rr is 0 and inset 0.5, a sharp corner at (0.5, 0.5).
    const qreal rr = std::max<qreal>(r + d, 0);
    const qreal inset = rr - d; // distance of a corner's centre from the two sides it joins
    const QPointF centres[4] = {{inset, inset}, {w - inset, inset}, {w - inset, h - inset}, {inset, h - inset}};
    std::vector<QPointF> points;
    points.reserve(size_t(4 * (n + 2)));
    for (int corner = 0; corner < 4; ++corner) {
        // The y axis points down, so growing angles run clockwise; pi is the leftmost point of the
        // first corner.
        const double start = pi + corner * pi / 2;
        for (int i = 0; i <= n; ++i) {
            const double angle = start + (pi / 2) * i / n;
            points.emplace_back(centres[corner].x() + rr * std::cos(angle), centres[corner].y() + rr * std::sin(angle));
        }
        const qreal split = splits[size_t(corner)];
        if (split > 0 && split < 1) {
            const QPointF from = points.back();
            const QPointF &nextCentre = centres[(corner + 1) % 4];
            // The start angle of the next corner, so the split lies on the straight line between
            // this corner's last point and the next one's first.
            const double nextAngle = pi + ((corner + 1) % 4) * pi / 2;
            const QPointF to(nextCentre.x() + rr * std::cos(nextAngle), nextCentre.y() + rr * std::sin(nextAngle));
            points.push_back(from + (to - from) * split);
        }
    }
    return points;
}

// Finds how far along each straight side the gradient reaches its middle stop. Vertex colours are
// interpolated linearly, so without a vertex there a long side would skip the middle colour. For
// 200 by 100 with r = 10, the top side runs from 0.04 to 0.76 and splits at 0.46 / 0.72 = 0.64,
// about x = 125. The right side gives -2, so no point is added. Width and height must not both be
// zero.
std::array<qreal, 4> middleStopSplits(qreal w, qreal h, qreal r)
{
    const qreal lengthSquared = w * w + h * h;
    auto t = [&](QPointF p) { return (p.x() * w + p.y() * h) / lengthSquared; };
    // Each side's ends follow outlineRing()'s clockwise order; swapping them would mirror the
    // split.
    const QPointF ends[4][2] = {{{r, 0}, {w - r, 0}}, {{w, r}, {w, h - r}}, {{w - r, h}, {r, h}}, {{0, h - r}, {0, r}}};
    std::array<qreal, 4> splits{};
    for (size_t side = 0; side < 4; ++side) {
        const qreal a = t(ends[side][0]);
        const qreal b = t(ends[side][1]);
        // A side without length, as at the end of a pill shape, would divide by zero; -1 tells
        // outlineRing() to add no point.
        splits[side] = std::abs(b - a) < 1e-9 ? -1 : (0.5 - a) / (b - a);
    }
    return splits;
}

ColouredVertex colouredVertex(QPointF at, const QColor &colour, qreal coverage)
{
    const float alpha = float(colour.alphaF() * coverage);
    return {float(at.x()), float(at.y()), uchar(std::lround(colour.redF() * alpha * 255)),
            uchar(std::lround(colour.greenF() * alpha * 255)), uchar(std::lround(colour.blueF() * alpha * 255)),
            uchar(std::lround(alpha * 255))};
}

// Builds fill and border as concentric rings joined by triangle strips, in one vertex and index
// list. The aa argument is the fringe's width in the look's units and must be above zero, as the
// border's coverage is divided by it.
ChromeMesh chromeMesh(const ChromeLook &look, qreal aa)
{
    const qreal w = look.width;
    const qreal h = look.height;
    const qreal r = cornerRadius(look);
    // Corner segments grow with the radius: 10 gives 5, while the limits keep tiny corners at 2
    // and large ones at 16.
    const int n = std::clamp(int(std::ceil(r / 2)), 2, 16);
    const std::array<qreal, 4> splits = middleStopSplits(w, h, r);

    std::vector<std::vector<QPointF>> rings;
    std::vector<QColor> ringColours;   // invalid: take the gradient
    std::vector<qreal> ringCoverage;
    const bool fill = look.hasFill();
    const bool border = look.hasBorder();
    if (fill) {
        // The two fill rings straddle the true edge by half a fringe each, fading from full colour
        // to nothing.
        rings.push_back(outlineRing(w, h, r, -aa / 2, n, splits));
        rings.push_back(outlineRing(w, h, r, aa / 2, n, splits));
        ringColours = {look.fill, look.fill};
        ringCoverage = {1, 0};
    }
    const size_t borderFirst = rings.size();
    if (border) {
        // A line thinner than the fringe is drawn one fringe wide but fainter. With width 0.5 and
        // aa 1 the rings sit at -1, 0, 0 and 1 with coverage 0.5; with width 2 they sit at -1.5,
        // -0.5, 0.5 and 1.5 with coverage 1.
        const qreal half = std::max(look.borderWidth, aa) / 2;
        const qreal coverage = std::min<qreal>(1, look.borderWidth / aa);
        for (qreal d : {-half - aa / 2, -half + aa / 2, half - aa / 2, half + aa / 2})
            rings.push_back(outlineRing(w, h, r, d, n, splits));
        for (qreal c : {qreal(0), coverage, coverage, qreal(0)}) {
            ringColours.emplace_back();
            ringCoverage.push_back(c);
        }
    }
    const int perRing = rings.empty() ? 0 : int(rings.front().size());
    // At most 72 points in each of six rings plus the centre make 433 vertices, well within the
    // 16-bit indices. Raising the segment limit must keep this so.
    const int vertexCount = (fill ? 1 : 0) + int(rings.size()) * perRing;
    const int strips = fill ? 1 : 0;
    const int borderStrips = border ? 3 : 0;
    // These totals size the arrays that v and i then fill without bounds checks, so a change to
    // the strips or the fan below must be matched here.
    const int indexCount = (fill ? perRing * 3 : 0) + (strips + borderStrips) * perRing * 6;

    ChromeMesh mesh;
    mesh.vertices.resize(size_t(vertexCount));
    mesh.indices.resize(size_t(indexCount));
    ColouredVertex *vertices = mesh.vertices.data();
    quint16 *indices = mesh.indices.data();
    int v = 0;
    int centre = -1;
    if (fill) {
        centre = v;
        vertices[v++] = colouredVertex(QPointF(w / 2, h / 2), look.fill, 1);
    }
    std::vector<int> ringStart;
    for (size_t ring = 0; ring < rings.size(); ++ring) {
        ringStart.push_back(v);
        for (const QPointF &point : rings[ring]) {
            const QColor colour =
                ringColours[ring].isValid() ? ringColours[ring] : look.borderColourAt(point.x(), point.y());
            vertices[v++] = colouredVertex(point, colour, ringCoverage[ring]);
        }
    }
    int i = 0;
    // Joins two rings with two triangles per step; the modulo closes the loop from the last point
    // to the first.
    auto strip = [&](int a, int b) {
        for (int k = 0; k < perRing; ++k) {
            const int k1 = (k + 1) % perRing;
            indices[i++] = quint16(a + k);
            indices[i++] = quint16(b + k);
            indices[i++] = quint16(a + k1);
            indices[i++] = quint16(a + k1);
            indices[i++] = quint16(b + k);
            indices[i++] = quint16(b + k1);
        }
    };
    if (fill) {
        // A fan from the centre covers the rounded rectangle because it is convex. Its indices
        // come before the border's, so the border blends over the fill.
        for (int k = 0; k < perRing; ++k) {
            indices[i++] = quint16(centre);
            indices[i++] = quint16(ringStart[0] + k);
            indices[i++] = quint16(ringStart[0] + (k + 1) % perRing);
        }
        strip(ringStart[0], ringStart[1]);
    }
    if (border) {
        // Starts at the border's first ring, so the fill's outer ring is not joined to it.
        for (size_t ring = borderFirst; ring + 1 < rings.size(); ++ring)
            strip(ringStart[ring], ringStart[ring + 1]);
    }
    return mesh;
}

// Converts the margin from device pixels to item units: 24 pixels at a ratio of 1.5 add 16 on each
// side, so a 200-wide card gets a 232-wide target.
QRectF shadowTarget(const ChromeLook &look, int marginPx, qreal dpr)
{
    const qreal margin = marginPx / dpr;
    return QRectF(look.offsetX - margin, look.offsetY - margin, look.width + 2 * margin, look.height + 2 * margin);
}

// Caps the corners at half the target so the inner edges never cross. A border of 30 on a 40-wide
// target gives corners of 20 and an empty middle column.
NineSliceEdges nineSliceEdges(const QRectF &target, qreal border)
{
    NineSliceEdges edges;
    edges.cornerX = std::min(border, target.width() / 2);
    edges.cornerY = std::min(border, target.height() / 2);
    edges.xs = {target.left(), target.left() + edges.cornerX, target.right() - edges.cornerX, target.right()};
    edges.ys = {target.top(), target.top() + edges.cornerY, target.bottom() - edges.cornerY, target.bottom()};
    return edges;
}

// Texture coordinates assume a square of 2 * borderPx + 1 pixels, whose single middle pixel is
// stretched. With borderPx 20 and a ratio of 2, a full corner ends at 20 / 41. A corner capped to
// 5 units ends at 10 / 41: it is cropped, not squeezed.
std::array<TexturedVertex, 16> shadowVertices(const ChromeLook &look, int borderPx, int marginPx, qreal dpr)
{
    const qreal side = 2 * borderPx + 1;
    const NineSliceEdges edges = nineSliceEdges(shadowTarget(look, marginPx, dpr), borderPx / dpr);
    const qreal bx = edges.cornerX;
    const qreal by = edges.cornerY;
    const qreal txs[4] = {0, bx * dpr / side, 1 - bx * dpr / side, 1};
    const qreal tys[4] = {0, by * dpr / side, 1 - by * dpr / side, 1};
    std::array<TexturedVertex, 16> vertices;
    for (size_t y = 0; y < 4; ++y)
        for (size_t x = 0; x < 4; ++x)
            vertices[y * 4 + x] = {float(edges.xs[x]), float(edges.ys[y]), float(txs[x]), float(tys[y])};
    return vertices;
}

// Two triangles for each of the nine cells, 54 indices. They rely on shadowVertices() storing rows
// of four, so a + 4 is the point directly below a.
std::array<quint16, 54> shadowIndices()
{
    std::array<quint16, 54> indices{};
    quint16 *at = indices.data();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const quint16 a = quint16(y * 4 + x);
            const quint16 quad[6] = {a, quint16(a + 1), quint16(a + 4), quint16(a + 1), quint16(a + 5), quint16(a + 4)};
            std::copy(std::begin(quad), std::end(quad), at);
            at += 6;
        }
    }
    return indices;
}

// Pairs each target cell with its source rectangle in image pixels. A null shown rectangle means
// no culling; otherwise cells out of view are dropped.
std::vector<SlicePart> nineSliceParts(const QRectF &target, qreal border, int borderPx, qreal side,
                                      const QRectF &shown)
{
    if (border <= 0)
        return {{target, QRectF(0, 0, side, side)}};
    const NineSliceEdges edges = nineSliceEdges(target, border);
    const qreal sx = edges.cornerX / border * borderPx;
    const qreal sy = edges.cornerY / border * borderPx;
    const qreal us[4] = {0, sx, side - sx, side};
    const qreal vs[4] = {0, sy, side - sy, side};
    std::vector<SlicePart> parts;
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 3; ++column) {
            QRectF to(QPointF(edges.xs[column], edges.ys[row]), QPointF(edges.xs[column + 1], edges.ys[row + 1]));
            const QRectF from(QPointF(us[column], vs[row]), QPointF(us[column + 1], vs[row + 1]));
            if (!shown.isNull()) {
                if (!to.intersects(shown))
                    continue;
                // Only the stretched middle is trimmed, since its source does not vary along that
                // axis. Trimming a corner while keeping its source would squash the blur.
                if (column == 1) {
                    to.setLeft(std::max(to.left(), shown.left()));
                    to.setRight(std::min(to.right(), shown.right()));
                }
                if (row == 1) {
                    to.setTop(std::max(to.top(), shown.top()));
                    to.setBottom(std::min(to.bottom(), shown.bottom()));
                }
            }
            if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0)
                parts.push_back({to, from});
        }
    }
    return parts;
}

// Cuts a large card down to a smaller shape around the visible part, with the replacement corners
// out of view. For height 5000, r = 16 and border 1, spare is 21, and a view from 2000 to 2600
// gives 1979 to 2621. The 2 * spare terms keep room for both corners when the view is near or past
// an end, and the card's own bounds still limit the result.
QRectF shownShape(const ChromeLook &look, qreal r, const QRectF &shown)
{
    qreal left = 0, top = 0, right = look.width, bottom = look.height;
    if (shown.isNull())
        return QRectF(left, top, right - left, bottom - top);
    const qreal spare = r + look.borderWidth + 4;
    left = std::max(left, std::min(shown.left() - spare, right - 2 * spare));
    right = std::min(right, std::max(shown.right() + spare, left + 2 * spare));
    top = std::max(top, std::min(shown.top() - spare, bottom - 2 * spare));
    bottom = std::min(bottom, std::max(shown.bottom() + spare, top + 2 * spare));
    return QRectF(left, top, right - left, bottom - top);
}

// Unites the card with its offset copy, so an offset extends the area without uncovering the card
// itself. A 200 by 100 card with offsetY 8, margin 16 and border 1 has a reach of 19 and spans
// (-19, -19) to (219, 127).
QRectF chromeBounds(const ChromeLook &look, qreal shadowMargin)
{
    const qreal reach = shadowMargin + look.borderWidth + 2;
    QRectF bounds(0, 0, look.width, look.height);
    return bounds.united(bounds.translated(look.offsetX, look.offsetY)).adjusted(-reach, -reach, reach, reach);
}

// Finds the horizontal band where the fill and shadow look the same in every row, clear of the
// rounded corners and the shadow's end slices. The border's gradient is not considered. An empty
// result means there is no such band.
QRectF stretchBand(const ChromeLook &look, const QRectF &shadow, qreal shadowBorder)
{
    if (!(look.hasShadow() || look.hasFill()))
        return {};
    const qreal r = cornerRadius(look);
    qreal top = r, bottom = look.height - r;
    qreal left = 0, right = look.width;
    if (look.hasShadow()) {
        // A shadow shorter than its two end slices has no stretched middle row.
        if (shadowBorder <= 0 || shadow.height() < 2 * shadowBorder)
            return {};
        top = std::max(top, shadow.top() + shadowBorder);
        bottom = std::min(bottom, shadow.bottom() - shadowBorder);
        left = std::min(left, shadow.left());
        right = std::max(right, shadow.right());
    }
    // One pixel kept clear of each end, for the antialiased edges.
    top = std::ceil(top) + 1;
    // Rounding goes inwards vertically and outwards horizontally. With height 100, r = 12 and no
    // shadow, the band runs from 13 to 87.
    bottom = std::floor(bottom) - 1;
    left = std::floor(left) - 1;
    right = std::ceil(right) + 1;
    if (bottom - top < 1)
        return {};
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace chrome

} // namespace orvu::ui
