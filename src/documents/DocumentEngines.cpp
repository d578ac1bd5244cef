// The document module: the one place that calls Poppler, Tesseract and libheif. It is linked
// against them and opened by the program on first use (intake/DocumentLibraries.h).

#include "intake/DocumentLibraries.h"
#include "intake/ImageSource.h"

#include <poppler-qt6.h>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <libheif/heif.h>

#include <memory>
#include <mutex>

#include <dlfcn.h>

namespace orvu::documents {

namespace {

// --- PDF ------------------------------------------------------------------------------------------

class PopplerPage final : public PdfPage
{
public:
    explicit PopplerPage(std::unique_ptr<Poppler::Page> page) : m_page(std::move(page)) {}

    // Poppler gives the size in points, 1/72 inch, while render() works in pixels: a page 612
    // points wide rendered at 144 dpi comes out 1224 pixels wide.
    QSizeF pageSizeF() const override { return m_page->pageSizeF(); }
    // A null rectangle asks Poppler for the text of the whole page.
    QString text() const override { return m_page->text(QRectF()); }
    QImage render(double xResolution, double yResolution, QPoint at, QSize size) const override
    {
        // A size with either side zero or negative means the whole page, and `at` is then ignored.
        if (size.isEmpty())
            return m_page->renderToImage(xResolution, yResolution);
        // The position and size are pixels at the requested resolution, not points, so a caller
        // that changes the resolution must scale them with it.
        return m_page->renderToImage(xResolution, yResolution, at.x(), at.y(), size.width(), size.height());
    }

private:
    // Owns the page but holds nothing of the document it came from, so the PopplerDocument must be
    // kept for as long as its pages are in use.
    std::unique_ptr<Poppler::Page> m_page;
};

class PopplerDocument final : public PdfDocument
{
public:
    explicit PopplerDocument(std::unique_ptr<Poppler::Document> document) : m_document(std::move(document)) {}

    int pageCount() const override { return m_document->numPages(); }
    std::unique_ptr<PdfPage> page(int index) const override
    {
        // Indexes start at 0, so the last page is pageCount() - 1. A page Poppler cannot provide
        // becomes a null result, which callers have to check.
        std::unique_ptr<Poppler::Page> page = m_document->page(index);
        if (!page)
            return nullptr;
        return std::make_unique<PopplerPage>(std::move(page));
    }
    void setAntialiased() override
    {
        // Each call adds its flag to the document's hints, so the second does not undo the first.
        // The hints take effect when a page is rendered, so set them before calling render().
        m_document->setRenderHint(Poppler::Document::Antialiasing);
        m_document->setRenderHint(Poppler::Document::TextAntialiasing);
    }

private:
    std::unique_ptr<Poppler::Document> m_document;
};

// --- HEIF -----------------------------------------------------------------------------------------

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

// Members are destroyed in reverse order, so the handle is released before the context it was
// taken from. Keep them declared in this order.
struct OpenHeif
{
    HeifContext context;
    HeifHandle handle;
};

// Reads the container of a HEIF file (no image data is decoded) and returns its primary image,
// or nothing. `data` must outlive the result.
std::optional<OpenHeif> openHeif(const QByteArray &data)
{
    // Owned from the start, so each early return below frees the context.
    HeifContext context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    // The context keeps pointing into `data` instead of copying it; the bytes must stay in place
    // and unchanged until the last use of the handle, decoding included.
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

// --- recognition ----------------------------------------------------------------------------------

// Tesseract runs parts of recognition in OpenMP teams whose threads spin while they wait. On a
// machine with other work that makes one page many times slower (seconds become minutes), and
// one thread is faster even on an idle machine. With no active parallel level allowed, every
// team has one thread. The setting is process-wide; Tesseract is the only OpenMP user here.
void useOneRecognitionThread()
{
    // The first caller does the work and concurrent callers wait for it, so none goes on to
    // recognition before the attempt is over. A failed lookup is not repeated.
    static std::once_flag once;
    std::call_once(once, [] {
        // From the OpenMP runtime that Debian's Tesseract is linked with; absent when it is built
        // without OpenMP. Looked up among this module's own dependencies.
        Dl_info self{};
        // The address of a function in this module leads dladdr to the module's own file name, so
        // no path has to be configured.
        if (!dladdr(reinterpret_cast<void *>(&useOneRecognitionThread), &self) || !self.dli_fname)
            return;
        // RTLD_NOLOAD yields a handle only to what is already loaded, never a second copy.
        // Searching through that handle covers the module's dependencies even when their symbols
        // are not globally visible.
        void *module = dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (!module)
            return;
        using SetMaxActiveLevels = void (*)(int);
        if (auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(module, "omp_set_max_active_levels")))
            set(0);
        // Gives back only the reference taken by the dlopen above; the module itself stays loaded.
        dlclose(module);
    });
}

// Carries the request into Tesseract's C-style callback and brings back whether it was cancelled,
// which Recognize's return code alone does not tell.
struct CancelCheck
{
    const RecognitionRequest *request;
    bool asked = false;
};

// Tesseract calls this during Recognize with the CancelCheck as `context`; returning true stops
// the work. A request without a callback cannot be cancelled.
bool cancelRequested(void *context, int /*words*/)
{
    auto *check = static_cast<CancelCheck *>(context);
    if (!check->request->cancelled || !check->request->cancelled(check->request->cancelledContext))
        return false;
    check->asked = true;
    return true;
}

using Iterator = std::unique_ptr<tesseract::ResultIterator>;

// Tesseract's right and bottom lie one past the box, while QRect's corner constructor includes
// both corners. Left 10 and right 30 become corners 10 and 29, a width of 20.
QRect boxOf(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The words and symbols of the line the iterator stands on.
RecognizedLine readLine(const tesseract::ResultIterator &at, const QString &text)
{
    RecognizedLine line{text, {}};
    // Works on a copy, because Next() moves the iterator and the caller's must stay on its line to
    // find the following one.
    const Iterator wordAt = std::make_unique<tesseract::ResultIterator>(at);
    tesseract::ResultIterator &word = *wordAt;
    do {
        // Tesseract hands over an array to be freed with delete[]. A null result turns into an
        // empty string, and the word is then left out below.
        std::unique_ptr<char[]> wordText(word.GetUTF8Text(tesseract::RIL_WORD));
        RecognizedWord w;
        w.text = QString::fromUtf8(wordText.get());
        int left = 0, top = 0, right = 0, bottom = 0;
        if (word.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            w.box = boxOf(left, top, right, bottom);
        w.confidence = word.Confidence(tesseract::RIL_WORD);
        const Iterator symbolAt = std::make_unique<tesseract::ResultIterator>(word);
        tesseract::ResultIterator &symbol = *symbolAt;
        // The final-element test comes before Next(), which would otherwise run on into the
        // symbols of the next word. The outer loop guards the end of the line in the same way.
        do {
            std::unique_ptr<char[]> symbolText(symbol.GetUTF8Text(tesseract::RIL_SYMBOL));
            RecognizedSymbol s;
            s.text = QString::fromUtf8(symbolText.get());
            // Reuses the word's four integers, which is fine because the word's box has already
            // been stored.
            if (symbol.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
                s.box = boxOf(left, top, right, bottom);
            if (!s.text.isEmpty())
                w.symbols.append(s);
        } while (!symbol.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) && symbol.Next(tesseract::RIL_SYMBOL));
        if (!w.text.isEmpty())
            line.words.append(w);
    } while (!word.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && word.Next(tesseract::RIL_WORD));
    return line;
}

// --- the engines ----------------------------------------------------------------------------------

class ModuleEngines final : public Engines
{
public:
    std::unique_ptr<PdfDocument> openPdf(const QByteArray &data) const override
    {
        // The error function is process-wide in Poppler, so it is replaced once, before the first
        // document is opened.
        static std::once_flag quiet;
        std::call_once(quiet, [] {
            Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
        });
        std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
        // A document that still needs a password is refused with the same null result as an
        // unreadable one.
        if (!document || document->isLocked())
            return nullptr;
        return std::make_unique<PopplerDocument>(std::move(document));
    }

    bool isSupportedHeif(const QByteArray &data) const override
    {
        // Looks at no more than the first 1048576 bytes, which also keeps the length within int
        // for very large arrays. Only a definite yes counts; a "maybe" from libheif is false.
        return heif_check_filetype(reinterpret_cast<const uint8_t *>(data.constData()),
                                   int(qMin<qsizetype>(data.size(), 1 << 20)))
               == heif_filetype_yes_supported;
    }

    QSize heifSize(const QByteArray &data) const override
    {
        const std::optional<OpenHeif> heif = openHeif(data);
        // The default QSize is -1 by -1, so callers can recognise failure with isValid().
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
        // Takes ownership before the error is examined, so that whatever was returned is released
        // on every path.
        HeifImage image(decoded);
        if (error.code != heif_error_Ok || !image)
            return QImage();
        const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        int stride = 0;
        const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        // Rows may be padded, so the stride can exceed width * 4 but must not be less: 1001 pixels
        // need 4004 bytes, and a stride of 4032 passes. A shorter one would make QImage read
        // beyond the rows.
        if (!pixels || width < 1 || height < 1 || stride < width * 4
            || !ImageSource::isWithinPixelLimit(quint64(width), quint64(height)))
            return QImage();
        // Wrap the plane, then copy it before the heif image is released.
        const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
        const QSize target = ImageSource::boundedSize(view.size(), maximumPixel);
        // scaled() produces an image with its own pixels, so only the unscaled path needs an
        // explicit copy.
        if (target != view.size())
            return view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return view.copy();
    }

    Recognition recognize(const RecognitionRequest &request) const override
    {
        Recognition result;
        const QImage &grey = request.grey;
        // SetImage below is told one byte per pixel, so any other format would be misread.
        if (grey.format() != QImage::Format_Grayscale8 || grey.isNull()) {
            result.outcome = Recognition::Outcome::failed;
            return result;
        }
        useOneRecognitionThread();
        // A new engine for each call means that calls share no recognition state, at the price of
        // loading the language data every time.
        tesseract::TessBaseAPI engine;
        // Keep the engine's diagnostics off standard error.
        engine.SetVariable("debug_file", "/dev/null");
        if (engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
            result.outcome = Recognition::Outcome::engineUnavailable;
            return result;
        }
        // Set again so that it holds whatever Init did to the variables.
        engine.SetVariable("debug_file", "/dev/null");
        engine.SetPageSegMode(request.singleBlock ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO);
        // The row length is passed separately because QImage pads rows to four bytes: a grey image
        // 101 pixels wide has rows of 104.
        engine.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
        // Has to follow SetImage, since it applies to the current image. Zero or less leaves the
        // resolution to Tesseract.
        if (request.resolution > 0)
            engine.SetSourceResolution(request.resolution);

        CancelCheck check{&request};
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = &cancelRequested;
        monitor.cancel_this = &check;
        const int recognized = engine.Recognize(&monitor);
        // Tested before the return code, so a cancelled run is reported as cancelled whatever
        // Recognize returned, and no partial lines are read.
        if (check.asked) {
            result.outcome = Recognition::Outcome::cancelled;
            return result;
        }
        if (recognized != 0) {
            result.outcome = Recognition::Outcome::failed;
            return result;
        }

        // The iterator walks results held by the engine, so everything is copied out before End().
        // Without an iterator the outcome is still done, with no lines.
        const Iterator line(engine.GetIterator());
        if (line) {
            do {
                // In a do-while loop `continue` goes to the condition, so Next() still runs and a
                // skipped line cannot stall the loop.
                if (line->Empty(tesseract::RIL_TEXTLINE))
                    continue;
                int left = 0, top = 0, right = 0, bottom = 0;
                if (!line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                    continue;
                // Measured in pixels of the grey image: with a minimum of 10, a line from 50 to 58
                // is 8 high and is dropped.
                if (bottom - top < request.minimumLineHeight)
                    continue;
                std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text)
                    continue;
                const QString lineText = QString::fromUtf8(text.get());
                // Trimming serves only this test; the line keeps its text as Tesseract gave it,
                // surrounding whitespace included.
                if (!lineText.trimmed().isEmpty())
                    result.lines.append(readLine(*line, lineText));
            } while (line->Next(tesseract::RIL_TEXTLINE));
        }
        engine.End();
        result.outcome = Recognition::Outcome::done;
        return result;
    }
};

} // namespace

} // namespace orvu::documents

// C linkage keeps the exported name unmangled, so it can be looked up by its plain name after the
// module is opened.
extern "C" Q_DECL_EXPORT const orvu::documents::Engines *orvu_document_engines(int version)
{
    // Built on the first call and owned by the module: callers must not delete it, nor use it
    // after the module is unloaded.
    static const orvu::documents::ModuleEngines engines;
    // A version mismatch gives null, so a program built against another interface never calls
    // through a class layout it does not share.
    return version == orvu::documents::interfaceVersion ? &engines : nullptr;
}
