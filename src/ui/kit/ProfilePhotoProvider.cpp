/*
 * Keeps the encoded photo behind a mutex and turns it into a round picture for each image request,
 * so setPhoto() may run while another thread loads an image.
 */
#include "ProfilePhotoProvider.h"

#include "RoundPicture.h"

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
        // Held only while the implicitly shared bytes are copied, so a slow decode does not block
        // setPhoto().
        const QMutexLocker lock(&m_mutex);
        photo = m_photo;
    }
    // The longer side counts: 40 × 64 asks for 64.
    const int side = requestedSize.isValid() ? qMax(requestedSize.width(), requestedSize.height()) : 128;
    QImage image = roundPicture(photo, side);
    if (size)
        *size = image.size();
    return image;
}

QImage ProfilePhotoProvider::roundPicture(const QByteArray &data, int side)
{
    return ui::roundPicture(data, side);
}

} // namespace orvu::ui
