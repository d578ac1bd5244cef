#include "ImageSource.h"

#include "DocumentLibraries.h"
#include "ReportDocumentError.h"

#include <QBuffer>
#include <QImageReader>

#include <memory>
#include <optional>

namespace orvu {

namespace {

using Kind = ReportDocumentError::Kind;

// Qt refuses to allocate images above 128 MiB by default; a 50-megapixel image with 16-bit
// channels needs 400 MB. The pixel limit has been checked before any reader gets here.
constexpr int kAllocationLimitMiB = 400;

[[noreturn]] void fail(Kind kind)
{
    throw ReportDocumentError(kind);
}

std::optional<ImageSource::Container> sniff(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return ImageSource::Container::png;
    if (data.startsWith("\xFF\xD8\xFF"))
        return ImageSource::Container::jpeg;
    if (data.startsWith(QByteArrayView("II*\0", 4)) || data.startsWith(QByteArrayView("MM\0*", 4)))
        return ImageSource::Container::tiff;
    if (data.size() >= 12 && data.mid(4, 4) == "ftyp") {
        const documents::HeifEngine *engine = heifEngine();
        if (!engine)
            fail(Kind::heifReaderUnavailable);
        if (engine->isSupportedHeif(data))
            return ImageSource::Container::heif;
    }
    return std::nullopt;
}

// A PNG's size straight from its IHDR chunk, which must come first. libpng refuses sides above
// a million pixels as invalid, but such an image is one that is too large, not unreadable.
std::optional<QSize> pngHeaderSize(const QByteArray &data)
{
    if (data.size() < 24 || data.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    auto read32 = [&](int at) {
        return quint32(bytes[at]) << 24 | quint32(bytes[at + 1]) << 16 | quint32(bytes[at + 2]) << 8
               | quint32(bytes[at + 3]);
    };
    const quint32 width = read32(16);
    const quint32 height = read32(20);
    // PNG sides are at most 2^31 - 1.
    if (width < 1 || height < 1 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return QSize();
    return QSize(int(width), int(height));
}

const char *qtFormat(ImageSource::Container container)
{
    switch (container) {
    case ImageSource::Container::png:
        return "png";
    case ImageSource::Container::jpeg:
        return "jpeg";
    case ImageSource::Container::tiff:
        return "tiff";
    case ImageSource::Container::heif:
        break;
    }
    return "";
}

} // namespace

ImageSource ImageSource::open(const QByteArray &data)
{
    const auto container = sniff(data);
    if (!container)
        fail(Kind::unreadableImage);

    qint64 width = 0;
    qint64 height = 0;
    if (*container == Container::heif) {
        // Reached only through sniff(), which has opened the module.
        const QSize size = heifEngine()->heifSize(data);
        width = size.width();
        height = size.height();
    } else {
        if (*container == Container::png) {
            const auto size = pngHeaderSize(data);
            if (!size || size->isEmpty())
                fail(Kind::unreadableImage);
            if (!isWithinPixelLimit(quint64(size->width()), quint64(size->height())))
                fail(Kind::imageTooLarge);
        }
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, qtFormat(*container));
        reader.setAllocationLimit(kAllocationLimitMiB);
        if (!reader.canRead())
            fail(Kind::unreadableImage);
        const QSize size = reader.size();
        width = size.width();
        height = size.height();
    }
    if (width < 1 || height < 1)
        fail(Kind::unreadableImage);
    if (!isWithinPixelLimit(quint64(width), quint64(height)))
        fail(Kind::imageTooLarge);
    return ImageSource(data, *container, QSize(int(width), int(height)));
}

QImage ImageSource::decode(int maximumPixel) const
{
    QImage image = m_container == Container::heif ? decodeHeif(maximumPixel) : decodeWithQt(maximumPixel);
    if (image.isNull())
        fail(Kind::unreadableImage);
    return image;
}

QImage ImageSource::decodeWithQt(int maximumPixel) const
{
    QByteArray copy = m_data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat(m_container));
    reader.setAllocationLimit(kAllocationLimitMiB);
    reader.setAutoTransform(true);
    // The longer side is the same before and after a quarter turn, so the bound applies to the
    // stored size; the reader scales first and turns the result upright afterwards.
    const QSize target = boundedSize(m_size, maximumPixel);
    if (target != m_size)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Some readers return the stored size when they cannot scale: bound it here.
    const QSize upright = boundedSize(image.size(), maximumPixel);
    if (upright != image.size())
        image = image.scaled(upright, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage ImageSource::decodeHeif(int maximumPixel) const
{
    // An ImageSource of a HEIF file exists only once the module was opened.
    return heifEngine()->decodeHeif(m_data, maximumPixel);
}

} // namespace orvu
