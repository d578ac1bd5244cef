// The HEIF module: the one place that calls libheif. It is linked against it and opened by the
// program the first time a HEIF image needs it (intake/DocumentLibraries.h).

#include "intake/DocumentLibraries.h"
#include "intake/ImageSource.h"

#include <libheif/heif.h>

#include <memory>
#include <optional>

namespace orvu::documents {

namespace {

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

struct OpenHeif
{
    HeifContext context;
    HeifHandle handle;
};

// Reads the container of a HEIF file (no image data is decoded) and returns its primary image,
// or nothing. `data` must outlive the result.
std::optional<OpenHeif> openHeif(const QByteArray &data)
{
    HeifContext context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    const heif_error readError = heif_context_read_from_memory_without_copy(
        context.get(), data.constData(), size_t(data.size()), nullptr);
    if (readError.code != heif_error_Ok)
        return std::nullopt;
    if (heif_context_get_number_of_top_level_images(context.get()) < 1)
        return std::nullopt;
    heif_image_handle *handle = nullptr;
    const heif_error handleError = heif_context_get_primary_image_handle(context.get(), &handle);
    if (handleError.code != heif_error_Ok || !handle)
        return std::nullopt;
    return OpenHeif{std::move(context), HeifHandle(handle)};
}

class LibheifEngine final : public HeifEngine
{
public:
    bool isSupportedHeif(const QByteArray &data) const override
    {
        return heif_check_filetype(reinterpret_cast<const uint8_t *>(data.constData()),
                                   int(qMin<qsizetype>(data.size(), 1 << 20)))
               == heif_filetype_yes_supported;
    }

    QSize heifSize(const QByteArray &data) const override
    {
        const std::optional<OpenHeif> heif = openHeif(data);
        if (!heif)
            return QSize();
        return QSize(heif_image_handle_get_width(heif->handle.get()), heif_image_handle_get_height(heif->handle.get()));
    }

    QImage decodeHeif(const QByteArray &data, int maximumPixel) const override
    {
        const std::optional<OpenHeif> heif = openHeif(data);
        if (!heif)
            return QImage();
        heif_image *decoded = nullptr;
        // The default decoding options apply the image's rotation and mirroring.
        const heif_error error = heif_decode_image(heif->handle.get(), &decoded, heif_colorspace_RGB,
                                                   heif_chroma_interleaved_RGBA, nullptr);
        HeifImage image(decoded);
        if (error.code != heif_error_Ok || !image)
            return QImage();
        const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        int stride = 0;
        const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        if (!pixels || width < 1 || height < 1 || stride < width * 4
            || !ImageSource::isWithinPixelLimit(quint64(width), quint64(height)))
            return QImage();
        // Wrap the plane, then copy it before the heif image is released.
        const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
        const QSize target = ImageSource::boundedSize(view.size(), maximumPixel);
        if (target != view.size())
            return view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return view.copy();
    }
};

} // namespace

} // namespace orvu::documents

extern "C" Q_DECL_EXPORT const orvu::documents::HeifEngine *orvu_heif_engine(int version)
{
    static const orvu::documents::LibheifEngine engine;
    return version == orvu::documents::interfaceVersion ? &engine : nullptr;
}
