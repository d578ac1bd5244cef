#include "ImageSource.h"

#include "ReportDocumentError.h"

#include <QBuffer>
#include <QImageReader>

#include <libheif/heif.h>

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
        const auto verdict = heif_check_filetype(reinterpret_cast<const uint8_t *>(data.constData()),
                                                 int(qMin<qsizetype>(data.size(), 1 << 20)));
        if (verdict == heif_filetype_yes_supported)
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

struct HeifContextDeleter
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HeifHandleDeleter
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextDeleter>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleDeleter>;
using HeifImage = std::unique_ptr<heif_image, HeifImageDeleter>;

// Reads the container of a HEIF file (no image data is decoded) and returns its primary image.
// `data` must outlive the returned handle.
std::pair<HeifContext, HeifHandle> openHeif(const QByteArray &data)
{
    HeifContext context(heif_context_alloc());
    if (!context)
        fail(Kind::unreadableImage);
    const heif_error readError = heif_context_read_from_memory_without_copy(
        context.get(), data.constData(), size_t(data.size()), nullptr);
    if (readError.code != heif_error_Ok)
        fail(Kind::unreadableImage);
    if (heif_context_get_number_of_top_level_images(context.get()) < 1)
        fail(Kind::unreadableImage);
    heif_image_handle *handle = nullptr;
    const heif_error handleError = heif_context_get_primary_image_handle(context.get(), &handle);
    if (handleError.code != heif_error_Ok || !handle)
        fail(Kind::unreadableImage);
    return {std::move(context), HeifHandle(handle)};
}

} // namespace

bool ImageSource::isWithinPixelLimit(quint64 width, quint64 height)
{
    return maximumPixelCount / qMax<quint64>(height, 1) >= width;
}

QSize ImageSource::boundedSize(QSize size, int maximumPixel)
{
    const int longer = qMax(size.width(), size.height());
    if (maximumPixel < 1 || longer <= maximumPixel)
        return size;
    const double scale = double(maximumPixel) / double(longer);
    return QSize(qMax(1, qRound(size.width() * scale)), qMax(1, qRound(size.height() * scale)));
}

ImageSource ImageSource::open(const QByteArray &data)
{
    const auto container = sniff(data);
    if (!container)
        fail(Kind::unreadableImage);

    qint64 width = 0;
    qint64 height = 0;
    if (*container == Container::heif) {
        auto [context, handle] = openHeif(data);
        width = heif_image_handle_get_width(handle.get());
        height = heif_image_handle_get_height(handle.get());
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
    auto [context, handle] = openHeif(m_data);
    heif_image *decoded = nullptr;
    // The default decoding options apply the image's rotation and mirroring.
    const heif_error error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGBA, nullptr);
    HeifImage image(decoded);
    if (error.code != heif_error_Ok || !image)
        return QImage();
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width < 1 || height < 1 || stride < width * 4
        || !isWithinPixelLimit(quint64(width), quint64(height)))
        return QImage();
    // Wrap the plane, then copy it before the heif image is released.
    QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
    const QSize target = boundedSize(view.size(), maximumPixel);
    if (target != view.size())
        return view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return view.copy();
}

} // namespace orvu
