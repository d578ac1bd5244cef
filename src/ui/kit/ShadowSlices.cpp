#include "ShadowSlices.h"

#include "ShadowImageProvider.h"
#include "ViewRules.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <cmath>
#include <memory>

namespace orvu::ui {

namespace {

// One slice, made or being made. The job is shared by the table and the pool, so a table
// emptied meanwhile leaves the pool's job whole. Whoever takes it first makes it: the pool's
// thread, or a caller that cannot wait for a pool busy with other work.
class SliceJob
{
public:
    SliceJob(qreal radius, qreal blur, const QColor &colour, qreal dpr)
        : m_radius(radius), m_blur(blur), m_colour(colour), m_dpr(dpr)
    {
    }

    // Makes the slice unless another thread took the job first.
    void run()
    {
        if (m_taken.exchange(true))
            return;
        ShadowSlice slice = ShadowSlices::make(m_radius, m_blur, m_colour, m_dpr);
        QMutexLocker lock(&m_mutex);
        m_slice = std::move(slice);
        m_done = true;
        m_finished.wakeAll();
    }

    ShadowSlice wait()
    {
        QMutexLocker lock(&m_mutex);
        while (!m_done)
            m_finished.wait(&m_mutex);
        return m_slice;
    }

private:
    const qreal m_radius;
    const qreal m_blur;
    const QColor m_colour;
    const qreal m_dpr;
    QMutex m_mutex;
    QWaitCondition m_finished;
    ShadowSlice m_slice;
    bool m_done = false;
    std::atomic_bool m_taken{false};
};

// Each job lives as long as the last of the table, the pool's run and a waiting caller needs it.
struct Table
{
    QMutex mutex;
    QHash<ShadowSlices::Key, std::shared_ptr<SliceJob>> jobs;
};

Table &table()
{
    static Table instance;
    return instance;
}

// A bound for colours that keep changing (an animated shadow): the table starts over.
constexpr qsizetype mostSlices = 64;

} // namespace

namespace {

// `part` of `image` repeated to a tile of `size`.
QImage repeated(const QImage &image, const QRect &part, QSize size)
{
    QImage tile(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tile);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = 0; y < size.height(); y += part.height())
        for (int x = 0; x < size.width(); x += part.width())
            painter.drawImage(QPoint(x, y), image, part);
    return tile;
}

bool whole(qreal v)
{
    return std::abs(v - std::round(v)) < 1e-6;
}

} // namespace

ShadowSlice ShadowSlices::make(qreal radius, qreal blur, const QColor &colour, qreal dpr)
{
    ShadowSlice slice;
    const int radiusPx = int(std::ceil(radius * dpr));
    slice.margin = rules::shadowMargin(blur * dpr);
    slice.border = 2 * slice.margin + radiusPx;
    const qreal side = 2 * (radiusPx + slice.margin) + 1;
    slice.image = ShadowImageProvider::render(side, side, radiusPx, blur * dpr, colour);
    const int b = slice.border;
    if (slice.image.width() != 2 * b + 1 || slice.image.height() != 2 * b + 1 || b <= 0)
        return slice;
    constexpr int n = ShadowSlice::tileLength;
    slice.top = repeated(slice.image, QRect(b, 0, 1, b), QSize(n, b));
    slice.bottom = repeated(slice.image, QRect(b, b + 1, 1, b), QSize(n, b));
    slice.left = repeated(slice.image, QRect(0, b, b, 1), QSize(b, n));
    slice.right = repeated(slice.image, QRect(b + 1, b, b, 1), QSize(b, n));
    slice.middle = repeated(slice.image, QRect(b, b, 1, 1), QSize(n, n));
    return slice;
}

bool ShadowSlice::drawAligned(QPainter &painter, const QRectF &target, const QRectF &shown) const
{
    const QTransform device = painter.deviceTransform();
    if (middle.isNull() || device.type() > QTransform::TxTranslate || !whole(device.dx()) || !whole(device.dy())
        || !whole(target.left()) || !whole(target.top()) || !whole(target.right()) || !whole(target.bottom()))
        return false;
    const int l = int(std::round(target.left())), t = int(std::round(target.top()));
    const int r = int(std::round(target.right())), b = int(std::round(target.bottom()));
    // Corners as large as the slices' (a smaller target shrinks them: drawn scaled instead).
    if (r - l < 2 * border || b - t < 2 * border)
        return false;
    const int xs[4] = {l, l + border, r - border, r};
    const int ys[4] = {t, t + border, b - border, b};
    const int side = image.width();
    const int us[4] = {0, border, side - border, side};
    // Rows and columns of the item that the frame repaints (all for a null rectangle).
    const QRect within = shown.isNull() ? QRect(l, t, r - l, b - t) : shown.toAlignedRect();
    const auto tiles = [&](const QImage &tile, int x0, int x1, int y0, int y1) {
        const int stepX = tile.width(), stepY = tile.height();
        // Start at the first tile reaching into what shows.
        const int fromX = x0 + std::max(0, (within.left() - x0) / stepX * stepX);
        const int fromY = y0 + std::max(0, (within.top() - y0) / stepY * stepY);
        for (int y = fromY; y < y1 && y <= within.bottom(); y += stepY)
            for (int x = fromX; x < x1 && x <= within.right(); x += stepX)
                painter.drawImage(QPoint(x, y), tile, QRect(0, 0, std::min(stepX, x1 - x), std::min(stepY, y1 - y)));
    };
    for (int row : {0, 2})
        for (int column : {0, 2}) {
            const QRect to(QPoint(xs[column], ys[row]), QPoint(xs[column + 1] - 1, ys[row + 1] - 1));
            if (to.intersects(within))
                painter.drawImage(to.topLeft(), image, QRect(QPoint(us[column], us[row]), to.size()));
        }
    tiles(top, xs[1], xs[2], ys[0], ys[1]);
    tiles(bottom, xs[1], xs[2], ys[2], ys[3]);
    tiles(left, xs[0], xs[1], ys[1], ys[2]);
    tiles(right, xs[2], xs[3], ys[1], ys[2]);
    tiles(middle, xs[1], xs[2], ys[1], ys[2]);
    return true;
}

ShadowSlices::Key ShadowSlices::key(qreal radius, qreal blur, const QColor &colour, qreal dpr)
{
    return {radius, blur, colour.rgba(), dpr};
}

void ShadowSlices::prepare(qreal radius, qreal blur, const QColor &colour, qreal dpr)
{
    if (!colour.isValid() || colour.alpha() == 0 || !(dpr > 0))
        return;
    const Key name = key(radius, blur, colour, dpr);
    Table &slices = table();
    std::shared_ptr<SliceJob> job;
    {
        QMutexLocker lock(&slices.mutex);
        if (slices.jobs.contains(name))
            return;
        if (slices.jobs.size() >= mostSlices)
            slices.jobs.clear();
        job = std::make_shared<SliceJob>(radius, blur, colour, dpr);
        slices.jobs.insert(name, job);
    }
    // The pool holds its own reference until the job has run.
    QThreadPool::globalInstance()->start([job] { job->run(); });
}

ShadowSlice ShadowSlices::get(qreal radius, qreal blur, const QColor &colour, qreal dpr)
{
    const Key name = key(radius, blur, colour, dpr);
    Table &slices = table();
    std::shared_ptr<SliceJob> job;
    {
        QMutexLocker lock(&slices.mutex);
        job = slices.jobs.value(name);
        if (!job) {
            if (slices.jobs.size() >= mostSlices)
                slices.jobs.clear();
            job = std::make_shared<SliceJob>(radius, blur, colour, dpr);
            slices.jobs.insert(name, job);
        }
    }
    // Made here when no thread has started on it; otherwise it is being made or done.
    job->run();
    return job->wait();
}

} // namespace orvu::ui
