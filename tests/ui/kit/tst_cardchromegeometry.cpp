// The card chrome's geometry without a window: corner radii, the outline rings and where the
// border gradient passes its middle stop, the fill and border triangles with their smoothing
// fringe at whole and fractional device pixel ratios, the shadow's nine slices and their
// texture coordinates, and the rectangles the software painting narrows itself to.

#include "ui/kit/CardChromeGeometry.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace orvu::ui;

Q_DECLARE_METATYPE(orvu::ui::ChromeLook)

namespace {

ChromeLook card(qreal width, qreal height, qreal radius)
{
    ChromeLook look;
    look.width = width;
    look.height = height;
    look.radius = radius;
    return look;
}

// Signed distance of `p` from the outline of the rounded rectangle [left, right] × [top, bottom]
// with corners of radius `radius`: negative inside.
qreal roundedBoxDistance(QPointF p, const QRectF &box, qreal radius)
{
    const QPointF centre = box.center();
    const qreal qx = std::abs(p.x() - centre.x()) - box.width() / 2 + radius;
    const qreal qy = std::abs(p.y() - centre.y()) - box.height() / 2 + radius;
    const qreal outside = std::hypot(std::max<qreal>(qx, 0), std::max<qreal>(qy, 0));
    return outside + std::min<qreal>(std::max(qx, qy), 0) - radius;
}

// Twice the signed area of a polygon in the item's coordinates (y down): positive clockwise on
// the screen.
qreal shoelace(const std::vector<QPointF> &points)
{
    qreal sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF &a = points[i];
        const QPointF &b = points[(i + 1) % points.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

qreal triangleArea(QPointF a, QPointF b, QPointF c)
{
    return std::abs((b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y())) / 2;
}

QPointF at(const chrome::ColouredVertex &vertex)
{
    return QPointF(vertex.x, vertex.y);
}

bool sameColour(const chrome::ColouredVertex &a, const chrome::ColouredVertex &b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Points around the w × h rounded rectangle of corner radius r, each moved along the outline's
// outward normal by every one of `offsets`: 64 per corner, one each half point along the sides.
std::vector<QPointF> outlineSamples(qreal w, qreal h, qreal r, const std::vector<qreal> &offsets)
{
    std::vector<std::pair<QPointF, QPointF>> around; // point, outward normal
    const QPointF centres[4] = {{r, r}, {w - r, r}, {w - r, h - r}, {r, h - r}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= 64; ++i) {
            const qreal angle = std::numbers::pi * (1 + corner / 2.0 + i / 128.0);
            const QPointF normal(std::cos(angle), std::sin(angle));
            around.emplace_back(centres[corner] + r * normal, normal);
        }
    }
    for (qreal x = r; x <= w - r; x += 0.5) {
        around.push_back({{x, 0}, {0, -1}});
        around.push_back({{x, h}, {0, 1}});
    }
    for (qreal y = r; y <= h - r; y += 0.5) {
        around.push_back({{0, y}, {-1, 0}});
        around.push_back({{w, y}, {1, 0}});
    }
    std::vector<QPointF> samples;
    for (const auto &[point, normal] : around)
        for (qreal offset : offsets)
            samples.push_back(point + offset * normal);
    return samples;
}

// Whether `p` lies in one of the mesh's triangles (its edges included).
bool covered(const chrome::ChromeMesh &mesh, QPointF p)
{
    const auto side = [](QPointF a, QPointF b, QPointF q) {
        return (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
    };
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const QPointF a = at(mesh.vertices[mesh.indices[i]]);
        const QPointF b = at(mesh.vertices[mesh.indices[i + 1]]);
        const QPointF c = at(mesh.vertices[mesh.indices[i + 2]]);
        const qreal ab = side(a, b, p), bc = side(b, c, p), ca = side(c, a, p);
        const qreal slack = 1e-6;
        if ((ab >= -slack && bc >= -slack && ca >= -slack) || (ab <= slack && bc <= slack && ca <= slack)) {
            if (triangleArea(a, b, c) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class CardChromeGeometryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Corners are at most half the shorter side; an item of no size has none.
    void cornerRadius_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("drawn");
        QTest::newRow("card") << qreal(300) << qreal(120) << qreal(18) << qreal(18);
        QTest::newRow("radius over half the height") << qreal(300) << qreal(24) << qreal(18) << qreal(12);
        QTest::newRow("radius over half the width") << qreal(10) << qreal(300) << qreal(18) << qreal(5);
        QTest::newRow("pill") << qreal(80) << qreal(28) << qreal(999) << qreal(14);
        QTest::newRow("fractional side") << qreal(41) << qreal(25.5) << qreal(30) << qreal(12.75);
        QTest::newRow("no height") << qreal(300) << qreal(0) << qreal(18) << qreal(0);
        QTest::newRow("no size") << qreal(0) << qreal(0) << qreal(18) << qreal(0);
        QTest::newRow("square corners") << qreal(300) << qreal(120) << qreal(0) << qreal(0);
    }
    void cornerRadius()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(qreal, radius);
        QTEST(chrome::cornerRadius(card(width, height, radius)), "drawn");
    }

    // Every point of a ring lies on the outline of the rounded rectangle grown by d (its corners
    // grown with it, never below square), clockwise from the top-leading corner, with n + 1
    // points per corner and one more on each side that is split.
    void outlineRing_data()
    {
        QTest::addColumn<qreal>("w");
        QTest::addColumn<qreal>("h");
        QTest::addColumn<qreal>("r");
        QTest::addColumn<qreal>("d");
        QTest::addColumn<int>("n");
        QTest::addColumn<qreal>("split");
        QTest::newRow("card's own outline") << qreal(300) << qreal(120) << qreal(18) << qreal(0) << 9 << qreal(-1);
        QTest::newRow("half a pixel out, sides split")
            << qreal(300) << qreal(120) << qreal(18) << qreal(0.5) << 9 << qreal(0.4);
        QTest::newRow("two thirds of a pixel in") << qreal(200) << qreal(90) << qreal(12) << qreal(-1.0 / 3) << 6
                                                  << qreal(-1);
        QTest::newRow("inset past the corner: square") << qreal(100) << qreal(60) << qreal(2) << qreal(-3) << 2
                                                       << qreal(0.5);
        QTest::newRow("square corners grown round") << qreal(100) << qreal(60) << qreal(0) << qreal(1.5) << 2
                                                    << qreal(-1);
        QTest::newRow("circle") << qreal(40) << qreal(40) << qreal(20) << qreal(0.5) << 10 << qreal(-1);
    }
    void outlineRing()
    {
        QFETCH(qreal, w);
        QFETCH(qreal, h);
        QFETCH(qreal, r);
        QFETCH(qreal, d);
        QFETCH(int, n);
        QFETCH(qreal, split);
        const std::array<qreal, 4> splits{split, split, split, split};
        const std::vector<QPointF> ring = chrome::outlineRing(w, h, r, d, n, splits);
        const bool splitSides = split > 0 && split < 1;
        QCOMPARE(ring.size(), size_t(4 * (n + 1) + (splitSides ? 4 : 0)));
        const QRectF grown(-d, -d, w + 2 * d, h + 2 * d);
        const qreal corner = std::max<qreal>(r + d, 0);
        for (const QPointF &point : ring)
            QVERIFY2(std::abs(roundedBoxDistance(point, grown, corner)) < 1e-9,
                     qPrintable(QStringLiteral("(%1, %2) is off the outline").arg(point.x()).arg(point.y())));
        // Starts on the leading side at the top corner's end, and turns clockwise.
        QCOMPARE(ring.front(), QPointF(-d, -d + corner));
        QVERIFY(shoelace(ring) > 0);
    }

    // The border's middle stop crosses a straight side where the diagonal through the item's
    // centre meets it: on the long sides of a wide or tall card, on no side of a square one
    // (it crosses there at the corners). At the point a side is split, the gradient gives the
    // middle stop; a side not split lies on one half of the gradient.
    void middleStopSplits_data()
    {
        QTest::addColumn<qreal>("w");
        QTest::addColumn<qreal>("h");
        QTest::addColumn<qreal>("r");
        QTest::addColumn<int>("splitSides");
        QTest::newRow("wide card") << qreal(300) << qreal(100) << qreal(10) << 2;
        QTest::newRow("tall card") << qreal(100) << qreal(300) << qreal(18) << 2;
        QTest::newRow("square card") << qreal(100) << qreal(100) << qreal(10) << 0;
        QTest::newRow("nearly square card") << qreal(110) << qreal(100) << qreal(10) << 0;
        QTest::newRow("pill") << qreal(200) << qreal(28) << qreal(14) << 2;
    }
    void middleStopSplits()
    {
        QFETCH(qreal, w);
        QFETCH(qreal, h);
        QFETCH(qreal, r);
        QFETCH(int, splitSides);
        ChromeLook look = card(w, h, r);
        look.stops = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
        const QPointF ends[4][2] = {
            {{r, 0}, {w - r, 0}}, {{w, r}, {w, h - r}}, {{w - r, h}, {r, h}}, {{0, h - r}, {0, r}}};
        const std::array<qreal, 4> splits = chrome::middleStopSplits(w, h, r);
        int split = 0;
        for (size_t side = 0; side < 4; ++side) {
            const QPointF from = ends[side][0];
            const QPointF to = ends[side][1];
            const bool firstHalfAtStart = look.borderColourAt(from.x(), from.y()).blue() == 0;
            const bool firstHalfAtEnd = look.borderColourAt(to.x(), to.y()).blue() == 0;
            if (splits[side] > 0 && splits[side] < 1) {
                ++split;
                QVERIFY(firstHalfAtStart != firstHalfAtEnd);
                const QPointF middle = from + (to - from) * splits[side];
                const QColor colour = look.borderColourAt(middle.x(), middle.y());
                QVERIFY2(colour.red() <= 1 && colour.green() >= 254 && colour.blue() <= 1,
                         qPrintable(colour.name()));
            } else {
                QCOMPARE(firstHalfAtStart, firstHalfAtEnd);
            }
        }
        QCOMPARE(split, splitSides);
    }

    // The gradient runs from the top-leading corner (first stop) through the centre (middle) to
    // the bottom-trailing corner (last), clamped beyond them, interpolated premultiplied: towards
    // a transparent stop a colour fades rather than turning into the transparent stop's hue.
    void borderColourAt_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("y");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("top-leading corner") << qreal(0) << qreal(0) << QColor(255, 0, 0);
        QTest::newRow("centre") << qreal(100) << qreal(50) << QColor(0, 0, 255, 0);
        QTest::newRow("bottom-trailing corner") << qreal(200) << qreal(100) << QColor(255, 255, 255, 255);
        QTest::newRow("before the start") << qreal(-40) << qreal(-40) << QColor(255, 0, 0);
        QTest::newRow("past the end") << qreal(260) << qreal(130) << QColor(255, 255, 255, 255);
        QTest::newRow("a quarter: red half faded") << qreal(50) << qreal(25) << QColor(255, 0, 0, 128);
        QTest::newRow("three quarters: white half faded") << qreal(150) << qreal(75) << QColor(255, 255, 255, 128);
    }
    void borderColourAt()
    {
        QFETCH(qreal, x);
        QFETCH(qreal, y);
        QFETCH(QColor, expected);
        ChromeLook look = card(200, 100, 12);
        look.stops = {QColor(255, 0, 0), QColor(0, 0, 255, 0), QColor(255, 255, 255)};
        const QColor colour = look.borderColourAt(x, y);
        QVERIFY2(std::abs(colour.alpha() - expected.alpha()) <= 1, qPrintable(QString::number(colour.alpha())));
        if (expected.alpha() > 0) {
            QVERIFY2(std::abs(colour.red() - expected.red()) <= 1 && std::abs(colour.green() - expected.green()) <= 1
                         && std::abs(colour.blue() - expected.blue()) <= 1,
                     qPrintable(colour.name()));
        }
    }

    // A part with nothing to show is left out.
    void partsDrawn_data()
    {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<QList<QColor>>("stops");
        QTest::addColumn<QColor>("shadow");
        QTest::addColumn<bool>("hasFill");
        QTest::addColumn<bool>("hasBorder");
        QTest::addColumn<bool>("hasShadow");
        const QList<QColor> stops{QColor(255, 255, 255, 200), QColor(0, 0, 0, 0), QColor(255, 255, 255, 80)};
        const QList<QColor> clear{QColor(0, 0, 0, 0), QColor(255, 255, 255, 0), QColor(0, 0, 0, 0)};
        QTest::newRow("everything") << QColor(250, 250, 250, 180) << qreal(1) << stops << QColor(0, 0, 40, 60) << true
                                    << true << true;
        QTest::newRow("transparent fill and shadow") << QColor(Qt::transparent) << qreal(1) << stops
                                                     << QColor(0, 0, 40, 0) << false << true << false;
        QTest::newRow("no colours given") << QColor() << qreal(1) << stops << QColor() << false << true << false;
        QTest::newRow("zero border width") << QColor(Qt::white) << qreal(0) << stops << QColor(Qt::black) << true
                                           << false << true;
        QTest::newRow("two stops") << QColor(Qt::white) << qreal(1) << stops.mid(0, 2) << QColor(Qt::black) << true
                                   << false << true;
        QTest::newRow("all stops transparent") << QColor(Qt::white) << qreal(2) << clear << QColor(Qt::black) << true
                                               << false << true;
    }
    void partsDrawn()
    {
        QFETCH(QColor, fill);
        QFETCH(qreal, borderWidth);
        QFETCH(QList<QColor>, stops);
        QFETCH(QColor, shadow);
        ChromeLook look = card(200, 100, 12);
        look.fill = fill;
        look.borderWidth = borderWidth;
        look.stops = stops;
        look.shadow = shadow;
        QTEST(look.hasFill(), "hasFill");
        QTEST(look.hasBorder(), "hasBorder");
        QTEST(look.hasShadow(), "hasShadow");
        if (!look.hasFill() && !look.hasBorder()) {
            const chrome::ChromeMesh mesh = chrome::chromeMesh(look, 1);
            QVERIFY(mesh.vertices.empty());
            QVERIFY(mesh.indices.empty());
        }
    }

    // Vertex colours are premultiplied in eight bits, the alpha times the coverage.
    void colouredVertex_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<qreal>("coverage");
        QTest::addColumn<QList<int>>("rgba");
        QTest::newRow("opaque") << QColor(200, 100, 50) << qreal(1) << QList<int>{200, 100, 50, 255};
        QTest::newRow("half transparent white")
            << QColor(255, 255, 255, 128) << qreal(1) << QList<int>{128, 128, 128, 128};
        QTest::newRow("half covered") << QColor(255, 0, 0) << qreal(0.5) << QList<int>{128, 0, 0, 128};
        QTest::newRow("fringe's outer edge") << QColor(255, 255, 255) << qreal(0) << QList<int>{0, 0, 0, 0};
    }
    void colouredVertex()
    {
        QFETCH(QColor, colour);
        QFETCH(qreal, coverage);
        QFETCH(QList<int>, rgba);
        const chrome::ColouredVertex vertex = chrome::colouredVertex(QPointF(3.25, -7.5), colour, coverage);
        QCOMPARE(vertex.x, 3.25f);
        QCOMPARE(vertex.y, -7.5f);
        QCOMPARE((QList<int>{vertex.r, vertex.g, vertex.b, vertex.a}), rgba);
    }

    // The fill and the border as triangles: the fill's solid part covers the rounded rectangle
    // inset by half a device pixel, its fringe and the border reach half a device pixel beyond
    // their edges and fade to nothing there, a border thinner than a device pixel is drawn one
    // pixel wide and fainter, and corners too large for the card make it round.
    void chromeMesh_data()
    {
        QTest::addColumn<qreal>("w");
        QTest::addColumn<qreal>("h");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<qreal>("reach");       // how far the outermost vertices lie beyond the item
        QTest::addColumn<int>("borderAlpha");   // the most opaque border vertex (stops opaque); -1 without
        QTest::newRow("card, scale 1") << qreal(300) << qreal(120) << qreal(18) << true << qreal(1) << qreal(1)
                                       << qreal(1) << 255;
        QTest::newRow("card, scale 2") << qreal(300) << qreal(120) << qreal(18) << true << qreal(1) << qreal(2)
                                       << qreal(0.75) << 255;
        QTest::newRow("card, scale 1.5") << qreal(300) << qreal(120) << qreal(18) << true << qreal(1) << qreal(1.5)
                                         << qreal(0.5 + 1.0 / 3) << 255;
        QTest::newRow("card, scale 1.25") << qreal(257) << qreal(93.5) << qreal(14) << true << qreal(1)
                                          << qreal(1.25) << qreal(0.5 + 0.4) << 255;
        QTest::newRow("fill only, scale 1.5") << qreal(300) << qreal(120) << qreal(18) << true << qreal(0)
                                              << qreal(1.5) << qreal(1.0 / 3) << -1;
        QTest::newRow("border only") << qreal(300) << qreal(120) << qreal(18) << false << qreal(2) << qreal(1)
                                     << qreal(1.5) << 255;
        QTest::newRow("hairline border fades") << qreal(300) << qreal(120) << qreal(18) << true << qreal(0.5)
                                               << qreal(1) << qreal(1) << 128;
        QTest::newRow("radius over half the side: round") << qreal(40) << qreal(40) << qreal(100) << true << qreal(1)
                                                          << qreal(1) << qreal(1) << 255;
        QTest::newRow("square corners") << qreal(120) << qreal(80) << qreal(0) << true << qreal(1) << qreal(1)
                                        << qreal(1) << 255;
    }
    void chromeMesh()
    {
        QFETCH(qreal, w);
        QFETCH(qreal, h);
        QFETCH(qreal, radius);
        QFETCH(bool, fill);
        QFETCH(qreal, borderWidth);
        QFETCH(qreal, dpr);
        QFETCH(qreal, reach);
        QFETCH(int, borderAlpha);
        ChromeLook look = card(w, h, radius);
        look.fill = fill ? QColor(240, 244, 250, 200) : QColor(Qt::transparent);
        look.borderWidth = borderWidth;
        look.stops = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
        const qreal aa = 1 / dpr;
        const chrome::ChromeMesh mesh = chrome::chromeMesh(look, aa);
        QVERIFY(!mesh.vertices.empty());
        QCOMPARE(mesh.indices.size() % 3, size_t(0));
        for (quint16 index : mesh.indices)
            QVERIFY(index < mesh.vertices.size());

        // The outermost vertices, and that nothing is drawn there.
        const qreal r = chrome::cornerRadius(look);
        qreal farthest = -1e9;
        for (const chrome::ColouredVertex &vertex : mesh.vertices) {
            const qreal distance = roundedBoxDistance(at(vertex), QRectF(0, 0, w, h), r);
            QVERIFY2(distance <= reach + 1e-4, qPrintable(QString::number(distance)));
            if (distance > reach - 1e-4)
                QCOMPARE(vertex.a, uchar(0));
            farthest = std::max(farthest, distance);
        }
        QVERIFY2(std::abs(farthest - reach) < 1e-4, qPrintable(QString::number(farthest)));

        // The fill's solid triangles cover the rounded rectangle half a device pixel in.
        const chrome::ColouredVertex solid = chrome::colouredVertex({}, look.fill, 1);
        qreal solidArea = 0;
        int borderMost = -1;
        for (size_t i = 0; i < mesh.indices.size(); i += 3) {
            const chrome::ColouredVertex &a = mesh.vertices[mesh.indices[i]];
            const chrome::ColouredVertex &b = mesh.vertices[mesh.indices[i + 1]];
            const chrome::ColouredVertex &c = mesh.vertices[mesh.indices[i + 2]];
            if (fill && sameColour(a, solid) && sameColour(b, solid) && sameColour(c, solid))
                solidArea += triangleArea(at(a), at(b), at(c));
        }
        for (const chrome::ColouredVertex &vertex : mesh.vertices) {
            if (!(fill && sameColour(vertex, solid)))
                borderMost = std::max(borderMost, int(vertex.a));
        }
        if (fill) {
            const qreal inW = w - aa, inH = h - aa, inR = std::max<qreal>(r - aa / 2, 0);
            const qreal expected = inW * inH - (4 - std::numbers::pi) * inR * inR;
            // The corners are polygons inside their arcs: a little less, never more.
            QVERIFY2(solidArea <= expected + 1e-6 && (expected - solidArea) / expected < 0.005,
                     qPrintable(QStringLiteral("%1 against %2").arg(solidArea).arg(expected)));
        }
        // No gap anywhere from inside the card (inside the border, without a fill) out to the
        // fringe's outer edge (less the most a corner's chords fall inside their arcs).
        const qreal inner = fill ? -std::min(w, h) / 2 + 1 : -(std::max(borderWidth, aa) / 2 + aa / 2) + 0.15;
        std::vector<qreal> offsets;
        for (int k = 0; k <= 12; ++k)
            offsets.push_back(inner + (reach - 0.15 - inner) * k / 12);
        for (const QPointF &point : outlineSamples(w, h, r, offsets))
            QVERIFY2(covered(mesh, point), qPrintable(QStringLiteral("a gap at %1, %2").arg(point.x()).arg(point.y())));
        // Without a border, the fill's fringe is all that is not solid, and it fades to nothing.
        if (borderAlpha < 0)
            QCOMPARE(borderMost, 0);
        else
            QVERIFY2(std::abs(borderMost - borderAlpha) <= 1, qPrintable(QString::number(borderMost)));
    }

    // The shadow's nine slices: the item moved by the offset and grown by the margin, corners
    // of one texel per device pixel (so fewer points at a larger scale), shrunk to half the side
    // where the shadow is smaller than two corners; the nine quads tile the whole image.
    void shadowVertices_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<int>("borderPx");
        QTest::addColumn<int>("marginPx");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QList<qreal>>("xs");
        QTest::addColumn<QList<qreal>>("ys");
        QTest::addColumn<qreal>("u1"); // the texture coordinate of the inner left edge
        QTest::addColumn<qreal>("v1"); // and of the inner top edge
        QTest::newRow("scale 1") << QSizeF(300, 120) << QPointF(0, 9) << 40 << 32 << qreal(1)
                                 << QList<qreal>{-32, 8, 292, 332} << QList<qreal>{-23, 17, 121, 161}
                                 << qreal(40.0 / 81) << qreal(40.0 / 81);
        QTest::newRow("scale 1.5") << QSizeF(300, 120) << QPointF(0, 9) << 60 << 48 << qreal(1.5)
                                   << QList<qreal>{-32, 8, 292, 332} << QList<qreal>{-23, 17, 121, 161}
                                   << qreal(60.0 / 121) << qreal(60.0 / 121);
        QTest::newRow("scale 1.25, odd pixels") << QSizeF(200, 100) << QPointF(2, 4) << 25 << 15 << qreal(1.25)
                                                << QList<qreal>{-10, 10, 194, 214} << QList<qreal>{-8, 12, 96, 116}
                                                << qreal(25.0 / 51) << qreal(25.0 / 51);
        QTest::newRow("smaller than its corners") << QSizeF(10, 40) << QPointF(0, 0) << 30 << 10 << qreal(1)
                                                  << QList<qreal>{-10, 5, 5, 20} << QList<qreal>{-10, 20, 20, 50}
                                                  << qreal(15.0 / 61) << qreal(30.0 / 61);
        QTest::newRow("no size") << QSizeF(0, 0) << QPointF(0, 6) << 30 << 20 << qreal(2)
                                 << QList<qreal>{-10, 0, 0, 10} << QList<qreal>{-4, 6, 6, 16}
                                 << qreal(20.0 / 61) << qreal(20.0 / 61);
    }
    void shadowVertices()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, offset);
        QFETCH(int, borderPx);
        QFETCH(int, marginPx);
        QFETCH(qreal, dpr);
        QFETCH(QList<qreal>, xs);
        QFETCH(QList<qreal>, ys);
        QFETCH(qreal, u1);
        QFETCH(qreal, v1);
        ChromeLook look = card(size.width(), size.height(), 18);
        look.offsetX = offset.x();
        look.offsetY = offset.y();
        const auto vertices = chrome::shadowVertices(look, borderPx, marginPx, dpr);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const chrome::TexturedVertex &vertex = vertices[size_t(row * 4 + column)];
                const bool there = qFuzzyCompare(float(xs[column]) + 1, vertex.x + 1)
                                   && qFuzzyCompare(float(ys[row]) + 1, vertex.y + 1);
                QVERIFY2(there, qPrintable(QStringLiteral("vertex %1,%2 at %3,%4")
                                               .arg(column)
                                               .arg(row)
                                               .arg(vertex.x)
                                               .arg(vertex.y)));
            }
        }
        QVERIFY(qFuzzyCompare(vertices[1].u, float(u1)));
        QVERIFY(qFuzzyCompare(vertices[2].u, float(1 - u1)));
        QVERIFY(qFuzzyCompare(vertices[4].v, float(v1)));
        QVERIFY(qFuzzyCompare(vertices[8].v, float(1 - v1)));
        QCOMPARE(vertices[0].u, 0.0f);
        QCOMPARE(vertices[15].u, 1.0f);
        QCOMPARE(vertices[15].v, 1.0f);

        // The quads cover the shadow once, and the texture once.
        const std::array<quint16, 54> indices = chrome::shadowIndices();
        qreal area = 0, texels = 0;
        for (size_t i = 0; i < indices.size(); i += 3) {
            const auto &a = vertices[indices[i]], &b = vertices[indices[i + 1]], &c = vertices[indices[i + 2]];
            QVERIFY(indices[i] < 16 && indices[i + 1] < 16 && indices[i + 2] < 16);
            area += triangleArea({a.x, a.y}, {b.x, b.y}, {c.x, c.y});
            texels += triangleArea({a.u, a.v}, {b.u, b.v}, {c.u, c.v});
        }
        const qreal width = xs.last() - xs.first(), height = ys.last() - ys.first();
        QVERIFY2(std::abs(area - width * height) < 1e-3, qPrintable(QString::number(area)));
        QVERIFY2(std::abs(texels - 1) < 1e-5, qPrintable(QString::number(texels)));
    }

    // The slices a painter draws: all nine tiling the target and the image when nothing is cut;
    // a target smaller than its corners keeps only its four shrunk corners; corners of no size
    // draw the image's one pixel over the whole target; a shown part keeps only the slices
    // meeting it, the stretched ones cut to it.
    void nineSliceParts_data()
    {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<int>("borderPx");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QRectF>("shown");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QRectF>("covered");     // the union of the slices drawn
        QTest::addColumn<qreal>("imageArea");    // the image's pixels drawn, counted once per slice
        const qreal whole = 81 * 81;
        QTest::newRow("whole shadow") << QRectF(-32, -23, 364, 184) << 40 << qreal(1) << QRectF() << 9
                                      << QRectF(-32, -23, 364, 184) << whole;
        QTest::newRow("scale 1.5: corners in device pixels") << QRectF(-32, -23, 364, 184) << 60 << qreal(1.5)
                                                             << QRectF() << 9 << QRectF(-32, -23, 364, 184)
                                                             << qreal(121 * 121);
        QTest::newRow("smaller than its corners") << QRectF(-10, -10, 30, 50) << 30 << qreal(1) << QRectF() << 4
                                                  << QRectF(-10, -10, 30, 50) << qreal(2 * 15 * 2 * 25);
        QTest::newRow("middle of a tall shadow shown") << QRectF(-32, -23, 364, 1664) << 40 << qreal(1)
                                                       << QRectF(-4, 600, 308, 400) << 3
                                                       << QRectF(-32, 600, 364, 400) << qreal(40 * 1 * 2 + 1);
        QTest::newRow("top end shown") << QRectF(-32, -23, 364, 1664) << 40 << qreal(1) << QRectF(-4, -4, 308, 300)
                                       << 6 << QRectF(-32, -23, 364, 319) << qreal(81 * 40 + 81 * 1);
        QTest::newRow("corners of no size: one pixel over all") << QRectF(-4, 5, 300, 120) << 0 << qreal(1)
                                                                << QRectF() << 1 << QRectF(-4, 5, 300, 120)
                                                                << qreal(1);
        QTest::newRow("nothing of it shown") << QRectF(-32, -23, 364, 184) << 40 << qreal(1)
                                             << QRectF(500, 500, 50, 50) << 0 << QRectF() << qreal(0);
    }
    void nineSliceParts()
    {
        QFETCH(QRectF, target);
        QFETCH(int, borderPx);
        QFETCH(qreal, dpr);
        QFETCH(QRectF, shown);
        QFETCH(int, parts);
        QFETCH(QRectF, covered);
        QFETCH(qreal, imageArea);
        const qreal side = 2 * borderPx + 1;
        const std::vector<chrome::SlicePart> drawn =
            chrome::nineSliceParts(target, borderPx / dpr, borderPx, side, shown);
        QCOMPARE(int(drawn.size()), parts);
        QRectF united;
        qreal area = 0, pixels = 0;
        for (const chrome::SlicePart &part : drawn) {
            united = united.united(part.to);
            area += part.to.width() * part.to.height();
            pixels += part.from.width() * part.from.height();
            QVERIFY(QRectF(0, 0, side, side).contains(part.from));
        }
        QCOMPARE(united, covered);
        // The slices do not overlap.
        QVERIFY2(std::abs(area - covered.width() * covered.height()) < 1e-6, qPrintable(QString::number(area)));
        QVERIFY2(std::abs(pixels - imageArea) < 1e-6, qPrintable(QString::number(pixels)));
    }

    // The shape the software painting fills and strokes: the whole item unless a part of it is
    // shown, else cut to just beyond the shown part, never shorter than two corners.
    void shownShape_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("shown");
        QTest::addColumn<QRectF>("shape");
        // Corners of 18 and a border of 1: 23 points to spare beyond the shown part.
        QTest::newRow("all shown") << QSizeF(300, 3000) << QRectF() << QRectF(0, 0, 300, 3000);
        QTest::newRow("short card in view") << QSizeF(300, 120) << QRectF(-4, -4, 400, 300) << QRectF(0, 0, 300, 120);
        QTest::newRow("middle of a tall card") << QSizeF(300, 3000) << QRectF(-4, 1000, 308, 400)
                                               << QRectF(0, 977, 300, 446);
        QTest::newRow("near its bottom end") << QSizeF(300, 3000) << QRectF(-4, 2900, 308, 400)
                                             << QRectF(0, 2877, 300, 123);
        QTest::newRow("a sliver at its bottom") << QSizeF(300, 3000) << QRectF(-4, 2990, 308, 5)
                                                << QRectF(0, 2954, 300, 46);
        QTest::newRow("a sliver at its top") << QSizeF(300, 3000) << QRectF(-4, -8, 308, 4) << QRectF(0, 0, 300, 46);
        QTest::newRow("a column of a wide card") << QSizeF(3000, 200) << QRectF(1200, -4, 100, 208)
                                                 << QRectF(1177, 0, 146, 200);
    }
    void shownShape()
    {
        QFETCH(QSizeF, size);
        QFETCH(QRectF, shown);
        ChromeLook look = card(size.width(), size.height(), 18);
        look.borderWidth = 1;
        QTEST(chrome::shownShape(look, chrome::cornerRadius(look), shown), "shape");
    }

    // All the chrome may draw on: the item and its shadow's moved copy, grown by the blur's
    // margin, the border and two points.
    void chromeBounds_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<qreal>("margin");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("shadow below") << QSizeF(300, 120) << QPointF(0, 9) << qreal(1) << qreal(32)
                                      << QRectF(-35, -35, 370, 199);
        QTest::newRow("shadow up and left") << QSizeF(300, 120) << QPointF(-6, -4) << qreal(1.5) << qreal(20)
                                            << QRectF(-29.5, -27.5, 353, 171);
        QTest::newRow("no shadow, no border") << QSizeF(80, 28) << QPointF() << qreal(0) << qreal(0)
                                              << QRectF(-2, -2, 84, 32);
    }
    void chromeBounds()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, offset);
        QFETCH(qreal, borderWidth);
        QFETCH(qreal, margin);
        ChromeLook look = card(size.width(), size.height(), 18);
        look.offsetX = offset.x();
        look.offsetY = offset.y();
        look.borderWidth = borderWidth;
        QTEST(chrome::chromeBounds(look, margin), "bounds");
    }

    // The rows repeated down a card: between the corners and the shadow's corner slices, one
    // pixel clear of each, as wide as fill and shadow reach; none for a card all corners, a
    // shadow taller in corners than in all, or a card with nothing but a border.
    void stretchBand_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<qreal>("border");
        QTest::addColumn<QRectF>("band");
        QTest::newRow("fill only") << QSizeF(300, 1600) << qreal(18) << true << false << QRectF() << qreal(0)
                                   << QRectF(-1, 19, 302, 1562);
        QTest::newRow("fractional corners") << QSizeF(300, 1600) << qreal(12.5) << true << false << QRectF()
                                            << qreal(0) << QRectF(-1, 14, 302, 1572);
        QTest::newRow("fill and shadow below") << QSizeF(300, 1600) << qreal(18) << true << true
                                               << QRectF(-32, -23, 364, 1664) << qreal(40)
                                               << QRectF(-33, 19, 366, 1562);
        QTest::newRow("shadow's corners reach further") << QSizeF(300, 1600) << qreal(8) << false << true
                                                        << QRectF(-32, -23, 364, 1664) << qreal(40)
                                                        << QRectF(-33, 18, 366, 1573);
        // Corners of 61 device pixels at a scale of 1.5, the shadow part of a point out.
        QTest::newRow("fractional shadow") << QSizeF(300, 1600) << qreal(8) << false << true
                                           << QRectF(-32.5, -23, 365, 1664) << qreal(61 / 1.5)
                                           << QRectF(-34, 19, 368, 1572);
        QTest::newRow("shadow all corners") << QSizeF(300, 60) << qreal(18) << true << true
                                            << QRectF(-32, -23, 364, 124) << qreal(64) << QRectF();
        QTest::newRow("shadow without corners") << QSizeF(300, 1600) << qreal(18) << true << true
                                                << QRectF(0, 0, 300, 1600) << qreal(0) << QRectF();
        QTest::newRow("card all corners") << QSizeF(300, 30) << qreal(18) << true << false << QRectF() << qreal(0)
                                          << QRectF();
        QTest::newRow("border only") << QSizeF(300, 1600) << qreal(18) << false << false << QRectF() << qreal(0)
                                     << QRectF();
        QTest::newRow("no size") << QSizeF(0, 0) << qreal(18) << true << false << QRectF() << qreal(0) << QRectF();
    }
    void stretchBand()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, radius);
        QFETCH(bool, fill);
        QFETCH(bool, shadow);
        QFETCH(QRectF, target);
        QFETCH(qreal, border);
        ChromeLook look = card(size.width(), size.height(), radius);
        look.fill = fill ? QColor(Qt::white) : QColor(Qt::transparent);
        look.shadow = shadow ? QColor(0, 0, 0, 90) : QColor(Qt::transparent);
        look.borderWidth = 1;
        look.stops = {QColor(Qt::white), QColor(Qt::white), QColor(Qt::white)};
        QTEST(chrome::stretchBand(look, target, border), "band");
    }
};

QTEST_APPLESS_MAIN(CardChromeGeometryTest)
#include "tst_cardchromegeometry.moc"
