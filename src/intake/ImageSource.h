#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace orvu {

// The first image of an image file (PNG, JPEG, TIFF, HEIC/HEIF), opened from its header only:
// the container is recognised from its leading bytes, and the pixel size is read without
// decoding a pixel, so an oversized image is refused before its bitmap is allocated.
class ImageSource
{
public:
    enum class Container { png, jpeg, tiff, heif };

    // The most pixels an image may have: 50 megapixels.
    static constexpr quint64 maximumPixelCount = 50'000'000;

    // Opens the bytes. Throws ReportDocumentError::unreadableImage when no supported decoder
    // accepts them or the size is not positive, ::imageTooLarge above the pixel limit, and
    // ::heifReaderUnavailable for an ISO media file ("ftyp" box) when the HEIF module or libheif
    // cannot be opened (PNG, JPEG and TIFF never need it).
    static ImageSource open(const QByteArray &data);

    // True when width × height stays within maximumPixelCount (unsigned division, so no
    // product can overflow).
    static constexpr bool isWithinPixelLimit(quint64 width, quint64 height)
    {
        return maximumPixelCount / (height > 0 ? height : 1) >= width;
    }

    Container container() const { return m_container; }
    // The stored pixel size of the first image, before any orientation is applied.
    QSize pixelSize() const { return m_size; }

    // Decodes the first image from its full data (never from an embedded preview), turned
    // upright by its orientation tag, with its longer side reduced to at most `maximumPixel`
    // (a smaller image keeps its size). Throws ReportDocumentError::unreadableImage.
    QImage decode(int maximumPixel) const;

    // The size a longer side of at most `maximumPixel` gives `size` (aspect kept, rounded).
    static QSize boundedSize(QSize size, int maximumPixel)
    {
        const int longer = qMax(size.width(), size.height());
        if (maximumPixel < 1 || longer <= maximumPixel)
            return size;
        const double scale = double(maximumPixel) / double(longer);
        return QSize(qMax(1, qRound(size.width() * scale)), qMax(1, qRound(size.height() * scale)));
    }

private:
    ImageSource(QByteArray data, Container container, QSize size)
        : m_data(std::move(data)), m_container(container), m_size(size)
    {
    }

    QImage decodeWithQt(int maximumPixel) const;
    QImage decodeHeif(int maximumPixel) const;

    QByteArray m_data;
    Container m_container;
    QSize m_size;
};

} // namespace orvu
