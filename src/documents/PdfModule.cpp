// The PDF module: the one place that calls Poppler. It is linked against it and opened by the
// program the first time a PDF needs it (intake/DocumentLibraries.h).
//
// Documents are read through Poppler's own document, page, text and rendering classes, over the
// bytes held in memory. Every read of those bytes goes through a stream that ends as soon as the
// document's stop flag is set, and page text and rendering ask the flag between drawing steps:
// whatever Poppler is doing with a document when it is stopped (parsing, unpacking, laying out
// text, rasterising) runs out of input and returns at once. The same stream counts what each
// drawing reads, and a drawing past a bound of DocumentLibraries.h is stopped the same way
// (PdfWork.h).

#include "PdfBounds.h"

#include <Error.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>
#include <goo/gmem.h>
#include <splash/SplashBitmap.h>

#include <memory>
#include <mutex>

namespace orvu::documents {

namespace {

// The file's bytes as Poppler reads them; once the document's work is halted (its stop flag set,
// or a drawing past a bound), every read ends as if the file ended there. Sub-streams (each
// object's stream data) stop with it, and tell the work each time they are read from their start.
class StoppableStream final : public BaseMemStream<const char>
{
public:
    StoppableStream(const char *bytes, Goffset start, Goffset size, Object &&dict, std::shared_ptr<PdfWork> work)
        : BaseMemStream(bytes, start, size, std::move(dict)), m_work(std::move(work))
    {
    }

    BaseStream *copy() override { return new StoppableStream(buf, getStart(), length, dict.copy(), m_work); }

    Stream *makeSubStream(Goffset start, bool limited, Goffset size, Object &&dict) override
    {
        const Goffset end = getStart() + length;
        const Goffset subSize = (!limited || start + size > end) ? end - start : size;
        return new StoppableStream(buf, start, subSize, std::move(dict), m_work);
    }

    void reset() override
    {
        BaseMemStream::reset();
        m_work->streamRead(getStart());
    }
    int getChar() override { return m_work->halted() ? EOF : BaseMemStream::getChar(); }
    int lookChar() override { return m_work->halted() ? EOF : BaseMemStream::lookChar(); }
    int getUnfilteredChar() override { return getChar(); }

private:
    // Reads go byte by byte through getChar, which looks at the work.
    bool hasGetChars() override { return false; }

    std::shared_ptr<PdfWork> m_work;
};

// Poppler's check for stopping while it draws.
bool stopDrawing(void *work)
{
    return static_cast<PdfWork *>(work)->operatorsRun();
}

struct OpenDocument
{
    QByteArray bytes; // kept alive for Poppler, which reads them in place
    std::shared_ptr<PdfWork> work;
    std::unique_ptr<PDFDoc> pdf;
    bool antialiased = false;
};

class PopplerPage final : public PdfPage
{
public:
    PopplerPage(std::shared_ptr<OpenDocument> document, ::Page *page, int number)
        : m_document(std::move(document)), m_page(page), m_number(number)
    {
    }

    QSizeF pageSizeF() const override
    {
        const int rotation = m_page->getRotate();
        if (rotation == 90 || rotation == 270)
            return QSizeF(m_page->getCropHeight(), m_page->getCropWidth());
        return QSizeF(m_page->getCropWidth(), m_page->getCropHeight());
    }

    QString text() const override
    {
        PdfWork &work = *m_document->work;
        if (work.halted())
            return QString();
        TextOutputDev output(nullptr, false, 0, false, false);
        {
            const PdfDrawing drawing(work);
            m_document->pdf->displayPageSlice(&output, m_number, 72, 72, 0, false, true, false, -1, -1, -1, -1,
                                              &stopDrawing, &work, nullptr, nullptr, true);
        }
        if (work.halted())
            return QString();
        const PDFRectangle *crop = m_page->getCropBox();
        const std::unique_ptr<GooString> text(output.getText(crop->x1, crop->y1, crop->x2, crop->y2));
        return text ? QString::fromUtf8(text->c_str()) : QString();
    }

    QImage render(double xResolution, double yResolution, QPoint at, QSize size) const override
    {
        PdfWork &work = *m_document->work;
        if (work.halted())
            return QImage();
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 255;
        SplashOutputDev output(splashModeXBGR8, 4, false, paper, true, splashThinLineDefault, false);
        output.setFontAntialias(m_document->antialiased);
        output.setVectorAntialias(m_document->antialiased);
        output.setFreeTypeHinting(false, false);
        output.startDoc(m_document->pdf.get());
        const bool whole = size.isEmpty();
        {
            const PdfDrawing drawing(work);
            m_document->pdf->displayPageSlice(&output, m_number, xResolution, yResolution, 0, false, true, false,
                                              whole ? -1 : at.x(), whole ? -1 : at.y(), whole ? -1 : size.width(),
                                              whole ? -1 : size.height(), &stopDrawing, &work, nullptr, nullptr,
                                              true);
        }
        if (work.halted())
            return QImage();
        SplashBitmap *bitmap = output.getBitmap();
        if (!bitmap || !bitmap->convertToXBGR(SplashBitmap::conversionOpaque))
            return QImage();
        const int width = bitmap->getWidth();
        const int height = bitmap->getHeight();
        const int rowSize = bitmap->getRowSize();
        SplashColorPtr data = bitmap->takeData();
        QImage image(data, width, height, rowSize, QImage::Format_RGB32, gfree, data);
        if (image.isNull())
            gfree(data);
        return image;
    }

private:
    std::shared_ptr<OpenDocument> m_document;
    ::Page *m_page; // owned by the document's catalogue
    int m_number;   // 1-based
};

class PopplerDocument final : public PdfDocument
{
public:
    explicit PopplerDocument(std::shared_ptr<OpenDocument> document) : m_document(std::move(document)) {}

    int pageCount() const override { return m_document->pdf->getNumPages(); }
    std::unique_ptr<PdfPage> page(int index) const override
    {
        if (index < 0 || index >= pageCount())
            return nullptr;
        ::Page *page = m_document->pdf->getPage(index + 1);
        if (!page)
            return nullptr;
        return std::make_unique<PopplerPage>(m_document, page, index + 1);
    }
    void setAntialiased() override { m_document->antialiased = true; }
    void countWholeReading() override { m_document->work->countWholeReading(); }
    PdfDrawingLimit limitPassed() const override { return m_document->work->passed(); }

private:
    std::shared_ptr<OpenDocument> m_document;
};

class PopplerEngine final : public PdfEngine
{
public:
    PdfOpening openPdf(const QByteArray &data, std::shared_ptr<const std::atomic<bool>> stop) const override
    {
        static std::once_flag started;
        std::call_once(started, [] {
            // One set of global settings for the process, never torn down; Poppler's own
            // diagnostics are silenced (a damaged file is reported by the caller's error).
            globalParams = std::make_unique<GlobalParams>();
            setErrorCallback([](ErrorCategory, Goffset, const char *) {});
            // Every drawing state Poppler makes (for page text or a rendering) starts from colour
            // profiles it keeps in statics, made by the first drawing state without a lock: two
            // pages drawn at once on two threads could both make them and free one twice. One
            // drawing state made here makes them; after it they are only read.
            const PDFRectangle box(0, 0, 1, 1);
            const GfxState first(72, 72, &box, 0, false);
        });
        PdfOpening opening;
        if (data.isEmpty())
            return opening;
        auto document = std::make_shared<OpenDocument>();
        document->bytes = data;
        document->work = std::make_shared<PdfWork>(std::move(stop));
        document->pdf = std::make_unique<PDFDoc>(new StoppableStream(document->bytes.constData(), 0,
                                                                     document->bytes.size(), Object(objNull),
                                                                     document->work));
        if (document->work->stopped()) {
            opening.outcome = PdfOpening::Outcome::stopped;
            return opening;
        }
        // A document locked by a password does not open: nothing of it can be read.
        if (!document->pdf->isOk())
            return opening;
        opening.outcome = checkBounds(*document->pdf, document->bytes.constData(), document->bytes.size(),
                                      *document->work);
        if (opening.outcome == PdfOpening::Outcome::opened)
            opening.document = std::make_unique<PopplerDocument>(std::move(document));
        return opening;
    }
};

} // namespace

} // namespace orvu::documents

extern "C" Q_DECL_EXPORT const orvu::documents::PdfEngine *orvu_pdf_engine(int version)
{
    static const orvu::documents::PopplerEngine engine;
    return version == orvu::documents::interfaceVersion ? &engine : nullptr;
}
