// The PDF module: the one place that calls Poppler. It is linked against it and opened by the
// program the first time a PDF needs it (intake/DocumentLibraries.h).

#include "intake/DocumentLibraries.h"

#include <poppler-qt6.h>

#include <memory>
#include <mutex>

namespace orvu::documents {

namespace {

class PopplerPage final : public PdfPage
{
public:
    explicit PopplerPage(std::unique_ptr<Poppler::Page> page) : m_page(std::move(page)) {}

    QSizeF pageSizeF() const override { return m_page->pageSizeF(); }
    QString text() const override { return m_page->text(QRectF()); }
    QImage render(double xResolution, double yResolution, QPoint at, QSize size) const override
    {
        if (size.isEmpty())
            return m_page->renderToImage(xResolution, yResolution);
        return m_page->renderToImage(xResolution, yResolution, at.x(), at.y(), size.width(), size.height());
    }

private:
    std::unique_ptr<Poppler::Page> m_page;
};

class PopplerDocument final : public PdfDocument
{
public:
    explicit PopplerDocument(std::unique_ptr<Poppler::Document> document) : m_document(std::move(document)) {}

    int pageCount() const override { return m_document->numPages(); }
    std::unique_ptr<PdfPage> page(int index) const override
    {
        std::unique_ptr<Poppler::Page> page = m_document->page(index);
        if (!page)
            return nullptr;
        return std::make_unique<PopplerPage>(std::move(page));
    }
    void setAntialiased() override
    {
        m_document->setRenderHint(Poppler::Document::Antialiasing);
        m_document->setRenderHint(Poppler::Document::TextAntialiasing);
    }

private:
    std::unique_ptr<Poppler::Document> m_document;
};

class PopplerEngine final : public PdfEngine
{
public:
    std::unique_ptr<PdfDocument> openPdf(const QByteArray &data) const override
    {
        static std::once_flag quiet;
        std::call_once(quiet, [] {
            Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
        });
        std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
        if (!document || document->isLocked())
            return nullptr;
        return std::make_unique<PopplerDocument>(std::move(document));
    }
};

} // namespace

} // namespace orvu::documents

extern "C" Q_DECL_EXPORT const orvu::documents::PdfEngine *orvu_pdf_engine(int version)
{
    static const orvu::documents::PopplerEngine engine;
    return version == orvu::documents::interfaceVersion ? &engine : nullptr;
}
