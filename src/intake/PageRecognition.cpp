// Recognition of one page image: an image record or a rendered PDF page.
#include "OnDeviceTextRecognizer.h"
#include "PDFTextExtractor.h"
#include "ReportDocumentProcessor.h"
#include "intake/DocumentLibraries.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

namespace orvu {

namespace {

bool usesCommandLineEngine(OCRProcessingMode mode)
{
    switch (mode) {
    case OCRProcessingMode::automatic:
    case OCRProcessingMode::onDevice:
        return false;
    case OCRProcessingMode::tesseract:
    case OCRProcessingMode::pythonTesseract:
    case OCRProcessingMode::paddleOCR:
        return true;
    }
    return false;
}

// The command-line engine's text, or empty when it fails in any way. Even its cancellation is
// dropped here: the check after on-device recognition reports it.
QString engineText(const QByteArray &image, OCRProcessingMode mode, const RecognitionOptions &options)
{
    try {
        return ExternalOCRProcessor::recognizeImage(image, mode, options.cancellation, options.engines);
    } catch (const std::exception &) {
        return QString();
    }
}

constexpr double kImageMinimumTextHeight = 0.005;
constexpr double kPageMinimumTextHeight = 0.006;

} // namespace

QString ReportDocumentProcessor::recognizeImage(const QByteArray &data, OCRProcessingMode mode,
                                                const RecognitionOptions &options)
{
    options.cancellation.check();
    if (usesCommandLineEngine(mode)) {
        const QString text = engineText(data, mode, options);
        if (!text.isEmpty())
            return text;
    }
    const QImage image = thumbnail(data, 3400);
    return OnDeviceTextRecognizer::recognizeRecord(image, kImageMinimumTextHeight, options.cancellation);
}

QSize PDFTextExtractor::recognitionRenderSize(QSizeF points)
{
    const double width = 2 * points.width();
    const double height = 2 * points.height();
    const double clampedWidth = width <= 1400 ? 1400 : (width > 2600 ? 2600 : width);
    const double clampedHeight = height <= 1800 ? 1800 : (height > 3400 ? 3400 : height);
    return QSize(int(std::lround(clampedWidth)), int(std::lround(clampedHeight)));
}

QString PDFTextExtractor::recognize(const documents::PdfPage &page, OCRProcessingMode mode, const RecognitionOptions &options)
{
    options.cancellation.check();
    const QSizeF points = page.pageSizeF();
    if (!(points.width() > 0) || !(points.height() > 0))
        return QString();
    const QSize size = recognitionRenderSize(points);
    const double xResolution = 72.0 * size.width() / points.width();
    const double yResolution = 72.0 * size.height() / points.height();
    const QImage rendered = page.render(xResolution, yResolution, QPoint(0, 0), size);
    if (rendered.isNull())
        return QString();

    if (usesCommandLineEngine(mode)) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (writer.write(rendered) && !png.isEmpty()) {
            const QString text = engineText(png, mode, options);
            if (!text.isEmpty())
                return text;
        }
    }
    // Rendered pages keep the engine's own layout analysis. Read as one block, a screenshot
    // placed on a PDF page kept its table rows together but lost a decimal point (4.7 as 47),
    // and a wrong number is worse than a row not found.
    return OnDeviceTextRecognizer::recognize(rendered, kPageMinimumTextHeight, int(std::lround(xResolution)),
                                             options.cancellation);
}

} // namespace orvu
