#include "OriginalPreview.h"

#include "intake/ImageSource.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentError.h"
#include "intake/ReportDocumentProcessor.h"
#include "model/Cancellation.h"
#include "model/Enumerations.h"
#include "model/RawEnum.h"

#include <QHash>
#include <QMutex>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickImageResponse>
#include <QThreadPool>
#include <QUuid>

#include <cmath>
#include <functional>
#include <utility>

namespace orvu::ui {

namespace {
// The widest page or image drawn, in pixels: more than the 920-point sheet asks for on a dense
// screen. An image is drawn at the width it is shown, however tall that makes it.
constexpr int largestDrawing = 4096;
} // namespace

// One preview's original on its worker thread: the bytes, and the PDF document opened from
// them there. Every use after construction runs on the worker (one thread), so the document is
// never shared between threads; only stop() is called from the main thread.
class PreviewDocument
{
public:
    PreviewDocument(QByteArray bytes, HealthReportSourceKind kind) : m_bytes(std::move(bytes)), m_kind(kind)
    {
        m_worker.setMaxThreadCount(1);
        m_worker.setExpiryTimeout(-1);
    }

    QThreadPool &worker() { return m_worker; }
    HealthReportSourceKind kind() const { return m_kind; }
    // The image's upright size in pixels; set before its first drawing is asked for.
    void setUprightSize(QSize size) { m_uprightSize = size; }
    // Called on the worker, once, with the sentence of the drawing bound a page's drawing passed
    // (the document is refused from then on); set before the document opens.
    void setRefused(std::function<void(const QString &)> refused) { m_refused = std::move(refused); }

    // From any thread: the preview is closed or shows something else. The opening or drawing
    // under way ends within moments, and nothing more is drawn.
    void stop() { m_cancellation.cancel(); }

    // On the worker: the page sizes in points, or none when the bytes do not open as a PDF (with
    // `unavailable` set to the error's sentence when PDFs cannot be read here at all, or this
    // one is beyond the reader's bounds) or the preview was stopped meanwhile.
    std::optional<QVariantList> openPDF(QString &unavailable)
    {
        try {
            m_pdf = pdf::open(m_bytes, m_cancellation);
        } catch (const ReportDocumentError &error) {
            unavailable = error.message();
            return std::nullopt;
        } catch (const CancellationError &) {
            return std::nullopt;
        }
        if (!m_pdf || m_pdf->pageCount() < 1)
            return std::nullopt;
        QVariantList sizes;
        for (int index = 0; index < m_pdf->pageCount(); ++index) {
            const std::unique_ptr<pdf::Page> page = m_pdf->page(index);
            sizes.append(page ? page->pageSizeF() : QSizeF(612, 792));
        }
        m_pdf->setAntialiased();
        return sizes;
    }

    // On the worker: page `index` (PDF) or the image, `width` pixels wide at most.
    QImage draw(int index, int width)
    {
        width = std::clamp(width, 16, largestDrawing);
        if (m_kind == HealthReportSourceKind::image) {
            try {
                // Decoded for the pixels its width is shown at (the view's width times the
                // screen's scale), so a tall screenshot keeps every line legible; the decoder's
                // bound is on the longer side, which that width gives in proportion.
                const QSize upright = m_uprightSize.isValid() ? m_uprightSize : QSize(width, width);
                const int shownWidth = std::min(width, upright.width());
                const double scale = double(shownWidth) / double(std::max(1, upright.width()));
                const int longer = int(std::ceil(std::max(upright.width(), upright.height()) * scale));
                const QImage image = ImageSource::open(m_bytes).decode(longer);
                return image.width() > width ? image.scaledToWidth(width, Qt::SmoothTransformation) : image;
            } catch (...) {
                return {};
            }
        }
        if (!m_pdf || index < 0 || index >= m_pdf->pageCount())
            return {};
        const std::unique_ptr<pdf::Page> page = m_pdf->page(index);
        if (!page)
            return {};
        const QSizeF points = page->pageSizeF();
        if (points.width() <= 0)
            return {};
        const double resolution = 72.0 * width / points.width();
        QImage image = page->render(resolution, resolution, {}, {});
        try {
            pdf::checkDrawing(*m_pdf);
        } catch (const ReportDocumentError &error) {
            if (m_refused)
                std::exchange(m_refused, nullptr)(error.message());
            return {};
        }
        return image;
    }

private:
    QByteArray m_bytes;
    HealthReportSourceKind m_kind;
    QSize m_uprightSize;
    CancellationToken m_cancellation;
    std::function<void(const QString &)> m_refused;
    std::unique_ptr<pdf::Document> m_pdf;
    QThreadPool m_worker;
};

namespace {

// The previews the image provider can draw from, by token. An entry lives while its preview
// shows the original.
QMutex registryMutex;
QHash<QString, std::weak_ptr<PreviewDocument>> &registry()
{
    static QHash<QString, std::weak_ptr<PreviewDocument>> documents;
    return documents;
}

// A document is never destroyed on its own worker (its pool would wait for itself): a job hands
// its reference back to the main thread to drop.
void releaseOnMainThread(std::shared_ptr<PreviewDocument> document)
{
    QMetaObject::invokeMethod(qApp, [document = std::move(document)] {}, Qt::QueuedConnection);
}

std::shared_ptr<PreviewDocument> lookUp(const QString &token)
{
    QMutexLocker lock(&registryMutex);
    return registry().value(token).lock();
}

class DrawingResponse final : public QQuickImageResponse
{
public:
    QQuickTextureFactory *textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_image.isNull() ? QStringLiteral("not drawn") : QString(); }

    void deliver(QImage image)
    {
        m_image = std::move(image);
        Q_EMIT finished();
    }

private:
    QImage m_image;
};

// Serves "image://originalpreview/<token>/<page>", drawn at the requested width.
class PreviewImageProvider final : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        auto *response = new DrawingResponse;
        const QString token = id.section(QLatin1Char('/'), 0, 0);
        const int page = id.section(QLatin1Char('/'), 1, 1).toInt();
        const std::shared_ptr<PreviewDocument> document = lookUp(token);
        if (!document) {
            QMetaObject::invokeMethod(response, [response] { response->deliver({}); }, Qt::QueuedConnection);
            return response;
        }
        const int width = requestedSize.width() > 0 ? requestedSize.width() : 1200;
        // The engine keeps the response until it reports finished, from whichever thread.
        document->worker().start([document, page, width, response]() mutable {
            response->deliver(document->draw(page, width));
            releaseOnMainThread(std::move(document));
        });
        return response;
    }
};

} // namespace

OriginalPreview::OriginalPreview(QObject *parent) : QObject(parent)
{
    rebuild();
}

OriginalPreview::~OriginalPreview()
{
    if (m_document)
        m_document->stop();
    if (!m_sourceBase.isEmpty()) {
        QMutexLocker lock(&registryMutex);
        registry().remove(m_sourceBase.section(QLatin1Char('/'), -1));
    }
}

QString OriginalPreview::providerName()
{
    return QStringLiteral("originalpreview");
}

QQuickAsyncImageProvider *OriginalPreview::makeImageProvider()
{
    return new PreviewImageProvider;
}

QVariant OriginalPreview::data() const
{
    return m_data ? QVariant(*m_data) : QVariant::fromValue(nullptr);
}

void OriginalPreview::setData(const QVariant &data)
{
    std::optional<QByteArray> bytes;
    if (data.isValid() && !data.isNull() && data.metaType() == QMetaType::fromType<QByteArray>())
        bytes = data.toByteArray();
    if (bytes == m_data)
        return;
    m_data = std::move(bytes);
    rebuild();
    Q_EMIT dataChanged();
}

void OriginalPreview::setKind(int kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    rebuild();
    Q_EMIT kindChanged();
}

void OriginalPreview::show(const QString &content, const QString &message)
{
    m_content = content;
    m_message = message;
    Q_EMIT contentChanged();
}

void OriginalPreview::refuse(const QString &sentence)
{
    ++m_generation;
    m_document->stop();
    {
        QMutexLocker lock(&registryMutex);
        registry().remove(m_sourceBase.section(QLatin1Char('/'), -1));
    }
    m_document.reset();
    m_sourceBase.clear();
    m_pageSizes.clear();
    show(QStringLiteral("message"), sentence);
}

void OriginalPreview::rebuild()
{
    ++m_generation;
    if (m_document)
        m_document->stop();
    if (!m_sourceBase.isEmpty()) {
        QMutexLocker lock(&registryMutex);
        registry().remove(m_sourceBase.section(QLatin1Char('/'), -1));
    }
    m_document.reset();
    m_sourceBase.clear();
    m_text.clear();
    m_pageSizes.clear();

    if (!m_data) {
        show(QStringLiteral("message"), QStringLiteral("The encrypted original could not be loaded."));
        return;
    }
    const HealthReportSourceKind kind = allCases<HealthReportSourceKind>().value(m_kind, HealthReportSourceKind::pdf);
    if (kind == HealthReportSourceKind::markdown || kind == HealthReportSourceKind::text) {
        const std::optional<QString> decoded = ReportDocumentProcessor::decodeText(*m_data);
        if (!decoded) {
            show(QStringLiteral("message"), QStringLiteral("The encrypted text report could not be displayed."));
            return;
        }
        m_text = *decoded;
        show(QStringLiteral("text"));
        return;
    }

    m_document = std::make_shared<PreviewDocument>(*m_data, kind);
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    {
        QMutexLocker lock(&registryMutex);
        registry().insert(token, m_document);
    }
    m_sourceBase = QStringLiteral("image://") + providerName() + QLatin1Char('/') + token;

    if (kind == HealthReportSourceKind::image) {
        try {
            const ImageSource image = ImageSource::open(*m_data);
            // The upright size: a quarter turn swaps the sides; decoding a small copy tells.
            const QImage probe = image.decode(64);
            QSize size = image.pixelSize();
            if (!probe.isNull() && (probe.width() > probe.height()) != (size.width() > size.height()))
                size.transpose();
            m_pageSizes = {QSizeF(size)};
            m_document->setUprightSize(size);
            show(QStringLiteral("image"));
        } catch (...) {
            show(QStringLiteral("message"), QStringLiteral("The encrypted image could not be displayed."));
        }
        return;
    }

    // A PDF opens on the worker; the pages show once their sizes are known. A page whose drawing
    // passes a bound of the reader has the whole document refused with the bound's sentence.
    show(QStringLiteral("loading"));
    const quint64 generation = m_generation;
    const std::shared_ptr<PreviewDocument> document = m_document;
    QPointer<OriginalPreview> self(this);
    document->setRefused([self, generation](const QString &sentence) {
        QMetaObject::invokeMethod(
            qApp, [self, generation, sentence] {
                if (self && self->m_generation == generation)
                    self->refuse(sentence);
            },
            Qt::QueuedConnection);
    });
    document->worker().start([document, generation, self]() mutable {
        QString unavailable;
        std::optional<QVariantList> sizes = document->openPDF(unavailable);
        releaseOnMainThread(std::move(document));
        QMetaObject::invokeMethod(
            qApp, [self, generation, sizes = std::move(sizes), unavailable] {
                if (!self || self->m_generation != generation)
                    return;
                if (!sizes) {
                    self->show(QStringLiteral("message"), unavailable.isEmpty()
                                                              ? QStringLiteral("The encrypted PDF could not be displayed.")
                                                              : unavailable);
                    return;
                }
                self->m_pageSizes = *sizes;
                self->show(QStringLiteral("pdf"));
            },
            Qt::QueuedConnection);
    });
}

} // namespace orvu::ui
