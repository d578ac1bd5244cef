/*
 * Draws the blurred shadow of a rounded rectangle from numbers in the image id. requestImage()
 * parses radius/blur/colour, optionally followed by width/height, and render() checks the ranges,
 * paints the shape as a mask, blurs it and tints it. Without a width and height the shape is a
 * small one meant to be stretched.
 */
#include "ShadowImageProvider.h"

#include "ViewRules.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace orvu::ui {

namespace {

// Upper bounds that keep a hostile or mistaken id from allocating without limit.
constexpr qreal maxRadius = 512;
constexpr qreal maxBlur = 256;
constexpr qreal maxSide = 4096;

// One box-blur pass of width 2 × r + 1 along rows (horizontal) or columns of an 8-bit mask.
void boxBlur(std::vector<float> &mask, int width, int height, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    // The mask is overwritten in place, so the sums read from a copy of the line; otherwise they
    // would take in values already blurred.
    auto line = std::vector<float>(size_t(length));
    const float scale = 1.0f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & {
            return horizontal ? mask[size_t(l) * size_t(width) + size_t(i)]
                              : mask[size_t(i) * size_t(width) + size_t(l)];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[size_t(i)] : 0.0f;
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int out = i - r;
            const int in = i + r + 1;
            if (out >= 0)
                sum -= line[size_t(out)];
            if (in < length)
                sum += line[size_t(in)];
        }
    }
}

} // namespace

ShadowImageProvider::ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ShadowImageProvider::render(qreal w, qreal h, qreal r, qreal blur, const QColor &colour)
{
    // Checked before anything is allocated. The condition is written as a negation so that NaN,
    // which fails every comparison, is refused too.
    if (!(w > 0 && h > 0 && w <= maxSide && h <= maxSide && r >= 0 && r <= maxRadius && blur >= 0
          && blur <= maxBlur && colour.isValid()))
        return QImage();
    const int margin = rules::shadowMargin(blur);
    // The blur spreads outwards, so the margin is added on both sides: a width of 10.5 with a
    // margin of 8 gives 11 + 16 = 27.
    const int width = int(std::ceil(w)) + 2 * margin;
    const int height = int(std::ceil(h)) + 2 * margin;

    QImage shape(width, height, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, w, h), r, r);
        painter.fillPath(path, QColor(0, 0, 0, 255));
    }

    // Floats keep the fractions between passes that 8-bit values would round away each time.
    std::vector<float> mask(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar *row = shape.constScanLine(y);
        for (int x = 0; x < width; ++x)
            mask[size_t(y) * size_t(width) + size_t(x)] = float(row[x]) / 255.0f;
    }
    // Three box passes approximate a Gaussian of standard deviation blur / 2.
    const double sigma = blur / 2.0;
    // Three boxes of width n have a variance of (n² - 1) / 4, which equals sigma² at n = sqrt(4 ×
    // sigma² + 1); the reach is half of that, rounded. A blur of 8 gives sigma 4, n about 8.06 and
    // a reach of 4.
    const int box = int(std::floor(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 + 0.5));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, width, height, box, true);
        boxBlur(mask, width, height, box, false);
    }

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const float alpha = float(colour.alphaF());
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The running sums can drift slightly out of range by rounding, hence the clamp.
            const float a = std::clamp(mask[size_t(y) * size_t(width) + size_t(x)] * alpha, 0.0f, 1.0f);
            // The format is premultiplied, so each channel is scaled by the coverage: full red at
            // a = 0.25 stores 64 for both red and alpha.
            row[x] = qRgba(int(std::lround(colour.redF() * a * 255)), int(std::lround(colour.greenF() * a * 255)),
                           int(std::lround(colour.blueF() * a * 255)), int(std::lround(a * 255)));
        }
    }
    return image;
}

QImage ShadowImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    QImage image;
    if (parts.size() == 3 || parts.size() == 5) {
        bool okRadius = false, okBlur = false, okColour = false;
        const qreal radius = parts[0].toDouble(&okRadius);
        const qreal blur = parts[1].toDouble(&okBlur);
        const QRgb argb = parts[2].toUInt(&okColour, 16);
        // All eight digits are required, alpha first: six would parse as a colour with alpha 0 and
        // give an invisible shadow.
        if (okRadius && okBlur && okColour && parts[2].size() == 8) {
            const QColor colour = QColor::fromRgba(argb);
            if (parts.size() == 3) {
                // The smallest shape whose corners and blurred edges do not meet, plus one
                // stretchable row and column.
                const int margin = rules::shadowMargin(blur);
                // A radius of 12 with a margin of 8 gives 2 × 20 + 1 = 41; render() adds the
                // margin outside again, so the image is 57 wide.
                const qreal side = 2 * (std::ceil(radius) + margin) + 1;
                image = render(side, side, radius, blur, colour);
            } else {
                bool okWidth = false, okHeight = false;
                const qreal w = parts[3].toDouble(&okWidth);
                const qreal h = parts[4].toDouble(&okHeight);
                if (okWidth && okHeight)
                    image = render(w, h, radius, blur, colour);
            }
        }
    }
    // A malformed id and a shape refused by render() both end here. Qt Quick treats a null image
    // as a failed load, so a transparent pixel is returned instead.
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace orvu::ui
