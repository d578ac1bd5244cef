#include "ImageDifference.h"
#include "ui/kit/ShadowSlices.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <vector>

using namespace orvu::ui;

namespace {

// A window's worth of a backdrop with detail in every pixel, so a slice drawn one pixel off or
// blended wrongly shows.
QImage backdrop(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256);
    }
    return image;
}

// The slices stretched the way a nine-slice image is drawn anywhere: each of the nine parts of
// the image scaled onto its part of the target.
void drawStretched(QPainter &painter, const QRectF &target, const ShadowSlice &slice)
{
    const qreal b = slice.border;
    const qreal side = slice.image.width();
    const qreal xs[4] = {target.left(), target.left() + b, target.right() - b, target.right()};
    const qreal ys[4] = {target.top(), target.top() + b, target.bottom() - b, target.bottom()};
    const qreal us[4] = {0, b, side - b, side};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawImage(QRectF(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1])), slice.image,
                              QRectF(QPointF(us[column], us[row]), QPointF(us[column + 1], us[row + 1])));
}

} // namespace

class ShadowSlicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tiles drawn one to one give the picture the stretched slices give: over a card of any
    // size, faded or not, moved by whole pixels, and where the frame repaints only a part.
    void tilesDrawWhatStretchingDraws_data()
    {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<QRectF>("shown");
        QTest::newRow("card") << QRectF(20, 30, 420, 260) << qreal(1) << QPoint() << QRectF();
        QTest::newRow("faded card") << QRectF(20, 30, 420, 260) << qreal(0.37) << QPoint() << QRectF();
        QTest::newRow("moved card") << QRectF(0, 0, 300, 500) << qreal(1) << QPoint(17, -40) << QRectF();
        // Longer than several tiles each way, ends cut part way into a tile.
        QTest::newRow("long card") << QRectF(5, 5, 590, 555) << qreal(0.8) << QPoint(3, 2) << QRectF();
        QTest::newRow("part shown") << QRectF(10, 10, 560, 540) << qreal(1) << QPoint() << QRectF(100, 150, 200, 90);
        QTest::newRow("corners only") << QRectF(40, 40, 0, 0) << qreal(1) << QPoint() << QRectF();
    }

    void tilesDrawWhatStretchingDraws()
    {
        QFETCH(QRectF, target);
        QFETCH(qreal, opacity);
        QFETCH(QPoint, move);
        QFETCH(QRectF, shown);
        const ShadowSlice slice = ShadowSlices::make(18, 16, QColor::fromRgbF(0.05f, 0.2f, 0.6f, 0.3f), 1);
        QVERIFY(!slice.image.isNull());
        // A target exactly two corners large where the row asks for none.
        if (target.isEmpty())
            target.setSize(QSizeF(2 * slice.border, 2 * slice.border));

        QImage expected = backdrop(QSize(600, 600));
        QImage drawn = expected;
        for (QImage *image : {&expected, &drawn}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(move);
            painter.setOpacity(opacity);
            if (!shown.isNull())
                painter.setClipRect(shown);
            if (image == &expected)
                drawStretched(painter, target, slice);
            else
                QVERIFY(slice.drawAligned(painter, target, shown));
        }
        QVERIFY2(largestDifference(expected, drawn) <= 1,
                 qPrintable(QStringLiteral("differs by %1").arg(largestDifference(expected, drawn))));
    }

    // Where one to one copies cannot give the same picture, nothing is drawn and the caller
    // stretches the slices.
    void refusedWhereNotOneToOne_data()
    {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("moveX");
        QTest::newRow("part of a pixel wide") << QRectF(10, 10, 300.5, 200) << qreal(1) << qreal(0);
        QTest::newRow("moved part of a pixel") << QRectF(10, 10, 300, 200) << qreal(1) << qreal(0.25);
        QTest::newRow("scaled") << QRectF(10, 10, 300, 200) << qreal(2) << qreal(0);
        QTest::newRow("smaller than its corners") << QRectF(10, 10, 40, 200) << qreal(1) << qreal(0);
    }

    void refusedWhereNotOneToOne()
    {
        QFETCH(QRectF, target);
        QFETCH(qreal, scale);
        QFETCH(qreal, moveX);
        const ShadowSlice slice = ShadowSlices::make(12, 24, QColor::fromRgbF(0, 0, 0, 0.5f), 1);
        const QImage before = backdrop(QSize(700, 500));
        QImage image = before;
        QPainter painter(&image);
        painter.translate(moveX, 0);
        painter.scale(scale, scale);
        QVERIFY(!slice.drawAligned(painter, target, QRectF()));
        painter.end();
        QCOMPARE(image, before);
    }

    // A slice asked for ahead is the one made where it is needed, whichever thread asks first
    // and however many ask at once.
    void preparedSliceIsTheOneMade_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("scale 1") << qreal(1);
        QTest::newRow("scale 1.5") << qreal(1.5);
    }

    void preparedSliceIsTheOneMade()
    {
        QFETCH(qreal, dpr);
        // A colour no other test uses, so the slice is new to the process.
        const QColor colour = QColor::fromRgbF(0.31f, 0.27f, 0.11f, 0.42f + float(dpr) / 100);
        const ShadowSlice reference = ShadowSlices::make(9, 20, colour, dpr);
        ShadowSlices::prepare(9, 20, colour, dpr);
        std::vector<ShadowSlice> got(8);
        QThreadPool callers;
        callers.setMaxThreadCount(8);
        for (ShadowSlice &slice : got)
            callers.start([&slice, colour, dpr] { slice = ShadowSlices::get(9, 20, colour, dpr); });
        callers.waitForDone();
        for (const ShadowSlice &slice : got) {
            QCOMPARE(slice.border, reference.border);
            QCOMPARE(slice.margin, reference.margin);
            QCOMPARE(slice.image, reference.image);
            QCOMPARE(slice.middle, reference.middle);
        }
        // Never asked for ahead: made by the caller.
        const QColor other = QColor::fromRgbF(0.61f, 0.17f, 0.41f, 0.33f + float(dpr) / 100);
        QCOMPARE(ShadowSlices::get(9, 20, other, dpr).image, ShadowSlices::make(9, 20, other, dpr).image);
    }
};

QTEST_MAIN(ShadowSlicesTest)
#include "tst_shadowslices.moc"
