/*
 * Turns encoded photo bytes into a circular picture: it decodes at a reduced size, scales the
 * result to cover the square and draws it centred through a circular clip. Empty bytes, a side
 * below 1 and a ReportDocumentError give a null image.
 */
#include "RoundPicture.h"

#include "intake/ImageSource.h"
#include "intake/ReportDocumentError.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvu::ui {

QImage roundPicture(const QByteArray &data, int side)
{
    if (data.isEmpty() || side <= 0)
        return QImage();
    QImage decoded;
    try {
        const ImageSource source = ImageSource::open(data);
        const QSize stored = source.pixelSize();
        // Decode no more pixels than the square needs: the shorter side just fills it.
        const qreal shorter = qMin(stored.width(), stored.height());
        const qreal longer = qMax(stored.width(), stored.height());
        // The longer side at which the shorter one equals the square's, rounded up so that it does
        // not fall short. For 4000 × 3000 and a side of 120 this is 4000 × 120 / 3000 = 160.
        const qreal bound = std::ceil(longer * side / shorter);
        decoded = source.decode(int(qBound<qreal>(side, bound, longer)));
    } catch (const ReportDocumentError &) {
        return QImage();
    }
    const QImage filled = decoded.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    // The overflow is cut equally at both ends: a width of 160 on a side of 120 starts at -20.
    painter.drawImage(QPointF((side - filled.width()) / 2.0, (side - filled.height()) / 2.0), filled);
    return round;
}

} // namespace orvu::ui
