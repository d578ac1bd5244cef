/*
 * Keeps the encoded profile photo and turns it into a round picture whenever an image is
 * requested. The bytes are the only shared state, and a mutex guards them between setPhoto() and
 * requestImage().
 */
#include "ProfilePhotoProvider.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace orvu::ui {

ProfilePhotoProvider::ProfilePhotoProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void ProfilePhotoProvider::setPhoto(const QByteArray &photo)
{
    const QMutexLocker lock(&m_mutex);
    m_photo = photo;
}

QImage ProfilePhotoProvider::requestImage(const QString &, QSize *size, const QSize &requestedSize)
{
    QByteArray photo;
    {
        // The lock covers only the copy, which shares the bytes, so a slow decode never holds up
        // setPhoto().
        const QMutexLocker lock(&m_mutex);
        photo = m_photo;
    }
    const int side = requestedSize.isValid() ? qMax(requestedSize.width(), requestedSize.height()) : 128;
    QImage image = roundPicture(photo, side);
    if (size)
        *size = image.size();
    return image;
}

QImage ProfilePhotoProvider::roundPicture(const QByteArray &data, int side)
{
    if (data.isEmpty() || side <= 0)
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the photo. A quarter turn swaps width and height but not
    // the shorter side, so the factor below still holds.
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    // Decode no more pixels than the square needs: scale so the shorter side fills it.
    if (original.isValid() && !original.isEmpty()) {
        // A 4000 x 3000 photo for side 128 gives 128 / 3000, so it is decoded at 171 x 128.
        // Smaller photos are decoded as they are and enlarged afterwards.
        const qreal factor = qreal(side) / qMin(original.width(), original.height());
        if (factor < 1)
            reader.setScaledSize((QSizeF(original) * factor).toSize().expandedTo(QSize(side, side)));
    }
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return QImage();
    const QImage filled = decoded.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    // Centres the picture: at 171 x 128 the x offset is -21.5, cutting both sides equally.
    painter.drawImage(QPointF((side - filled.width()) / 2.0, (side - filled.height()) / 2.0), filled);
    return round;
}

} // namespace orvu::ui
