#pragma once

#include <QByteArray>
#include <QMutex>
#include <QQuickImageProvider>

namespace orvu::ui {

// Serves the profile photo to the avatars ("image://orvu-profile/<revision>"): the bytes last
// given to setPhoto(), decoded on every request, scaled to fill the requested square (aspect
// kept, the overflow cropped) and cut to a circle with transparent corners. Bytes that do not
// decode give a null image, and the avatar shows the initials. Safe to call from any thread.
class ProfilePhotoProvider : public QQuickImageProvider
{
public:
    ProfilePhotoProvider();

    void setPhoto(const QByteArray &photo);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The photo `data` as a round picture of side `side` (device pixels); null when it does not
    // decode or `side` is not positive.
    static QImage roundPicture(const QByteArray &data, int side);

private:
    QMutex m_mutex;
    QByteArray m_photo;
};

} // namespace orvu::ui
