#pragma once

#include "intake/ImageSource.h"
#include "intake/RecognitionOptions.h"
#include "intake/ReportDocumentError.h"
#include "model/Enumerations.h"
#include "model/ExtractedPDFText.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace orvu {

// Validation, decoding and conversion of one imported record. Static, synchronous operations
// without state; each throws ReportDocumentError. Safe on any thread, except the analysis PDF
// of a text record, which lays out text and needs the QGuiApplication.
class ReportDocumentProcessor
{
public:
    ReportDocumentProcessor() = delete;

    // The most pages a PDF record may have.
    static constexpr int maximumPageCount = 500;

    // Checks that `data` reads as `kind` and returns its page count (at least 1): the PDF's page
    // count (a PDF beyond the PDF module's bounds is refused: pdfTooMuchData,
    // pdfPageTreeTooLarge), 1 for an image (only its header is read) and for a text or Markdown
    // record with more than 7 letters or digits.
    static int validate(const QByteArray &data, HealthReportSourceKind kind);

    // The first image of `data`, opened from its header and checked against the pixel limit.
    static ImageSource imageSource(const QByteArray &data);

    // The first image decoded upright with its longer side at most `maximumPixel`.
    static QImage thumbnail(const QByteArray &data, int maximumPixel);

    // Decodes a text record: strict UTF-8, else UTF-16 (a byte-order mark selects the byte
    // order; without one, where the zero bytes fall decides it), with every U+FEFF removed.
    // None when neither decodes.
    static std::optional<QString> decodeText(const QByteArray &data);

    // The text of an image record. In the on-device modes the on-device recogniser reads a
    // thumbnail of at most 3400 pixels, enlarged when it is small (see
    // OnDeviceTextRecognizer::recognizeRecord; lines under 0.005 of its height are left out); in the
    // command-line modes the mode's engine reads the bytes first and the on-device recogniser
    // runs only when the engine fails or returns nothing (its errors are dropped). Throws
    // CancellationError (at entry and after recognition), ReportDocumentError from decoding,
    // TextRecognitionError.
    static QString recognizeImage(const QByteArray &data, OCRProcessingMode mode,
                                  const RecognitionOptions &options = {});

    // The page-linked text of a record, on this machine. PDF: PDFTextExtractor::extract. Image:
    // the recognised text (at least 24 letters or digits) under the page-1 header, usedOCRPages
    // [1]. Text and Markdown: the decoded, trimmed text (at least 8 letters or digits) under the
    // page-1 header. For images and text the 120000-character budget covers the body only.
    // Throws ReportDocumentError, PDFTextExtractionError, CancellationError,
    // TextRecognitionError.
    static ExtractedPDFText extract(const QByteArray &data, HealthReportSourceKind kind, OCRProcessingMode mode,
                                    const RecognitionOptions &options = {});

    // The PDF sent to a cloud provider: a PDF record unchanged, an image on one US Letter page,
    // a text or Markdown record typeset on US Letter pages.
    static QByteArray analysisPDF(const QByteArray &data, HealthReportSourceKind kind);

    // An image placed, aspect kept, in the Letter page inset by 28 points.
    static QByteArray imagePDF(const QByteArray &data);

    // The first 120000 characters of `text` typeset at 10.5 points in a pinned font in the
    // Letter page inset by 48 points left and right and 50 top and bottom; at most 300 pages.
    static QByteArray textPDF(const QString &text);
};

} // namespace orvu
