#pragma once

#include "intake/RecognitionOptions.h"
#include "model/Enumerations.h"
#include "model/ExtractedPDFText.h"
#include "model/OrvuError.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace orvu::documents {
class PdfPage;
}

namespace orvu {

// Local text extraction of a PDF failed.
class PDFTextExtractionError : public OrvuError
{
public:
    enum class Kind { unreadable, noReadableText };
    explicit PDFTextExtractionError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString message() const override;

private:
    Kind m_kind;
};

// Page text of PDF records. Static, synchronous operations without state.
class PDFTextExtractor
{
public:
    PDFTextExtractor() = delete;

    // A page's text layer counts when it has at least this many letters or digits.
    static constexpr qsizetype usableTextLayer = 24;

    // The page-linked text of a PDF record: each page's text layer, or the text recognised on
    // it when the layer has fewer than 24 letters or digits, under its page header, within the
    // 120000-character budget (headers included). Pages without text are left out. Throws
    // PDFTextExtractionError, ReportDocumentError (tooManyPages over 500 pages, pdfTooMuchData
    // and pdfPageTreeTooLarge beyond the PDF module's bounds on the file, pdfTooManyForms,
    // pdfTooManyOperators and pdfTooMuchDrawnData beyond its bounds on drawing, the document
    // read as a whole), CancellationError (checked before each page, after its text layer and
    // after each recognition, and before the result is made: a cancellation cuts short the page
    // being read, and a cancelled extraction never returns what it read) and
    // TextRecognitionError.
    static ExtractedPDFText extract(const QByteArray &data, OCRProcessingMode mode,
                                    const RecognitionOptions &options = {});

    // The pixel size a page of `points` is rendered at for recognition: twice its size in
    // points, each side clamped on its own (width 1400–2600, height 1800–3400).
    static QSize recognitionRenderSize(QSizeF points);

    // The text recognised on one page rendered at recognitionRenderSize. In the command-line
    // modes the rendering goes to the mode's engine as PNG first; the on-device recogniser
    // (lines under 0.006 of the height left out) runs when the engine fails or returns nothing.
    // An unrenderable page gives the empty string. Throws CancellationError (at entry and after
    // recognition) and TextRecognitionError.
    static QString recognize(const documents::PdfPage &page, OCRProcessingMode mode, const RecognitionOptions &options = {});
};

} // namespace orvu
