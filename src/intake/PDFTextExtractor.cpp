#include "PDFTextExtractor.h"

#include "PopplerDocument.h"
#include "ReportDocumentError.h"
#include "ReportDocumentProcessor.h"
#include "model/TextRules.h"

namespace orvu {

QString PDFTextExtractionError::message() const
{
    switch (m_kind) {
    case Kind::unreadable:
        return QStringLiteral("Orvu could not open the PDF for local text extraction.");
    case Kind::noReadableText:
        return QStringLiteral("No readable text could be extracted. Try a clearer scan or a cloud model with PDF vision support.");
    }
    return QString();
}

ExtractedPDFText PDFTextExtractor::extract(const QByteArray &data, OCRProcessingMode mode,
                                           const RecognitionOptions &options)
{
    const auto document = pdf::open(data, options.cancellation);
    if (!document)
        throw PDFTextExtractionError(PDFTextExtractionError::Kind::unreadable);
    const int pageCount = document->pageCount();
    if (pageCount < 1)
        throw PDFTextExtractionError(PDFTextExtractionError::Kind::unreadable);
    if (pageCount > ReportDocumentProcessor::maximumPageCount)
        throw ReportDocumentError(ReportDocumentError::Kind::tooManyPages);
    // The pages are read once each, as a whole: a stream drawn on many pages counts each time.
    document->countWholeReading();

    QString joined;
    qsizetype used = 0;
    QList<qint64> ocrPages;
    bool truncated = false;
    for (int index = 0; index < pageCount; ++index) {
        options.cancellation.check();
        const qint64 number = index + 1;
        const std::unique_ptr<pdf::Page> page = document->page(index);
        if (!page)
            continue;
        // A page read while the extraction was cancelled, or past a drawing bound, is cut short:
        // the extraction ends with that, never with what was read of the page.
        QString text = text::trimmed(page->text());
        options.cancellation.check();
        pdf::checkDrawing(*document);
        if (text::letterOrDigitCount(text) < usableTextLayer) {
            // The short text layer is dropped whatever recognition returns.
            text = recognize(*page, mode, options);
            options.cancellation.check();
            pdf::checkDrawing(*document);
            if (!text.isEmpty())
                ocrPages.append(number);
        }
        if (text.isEmpty())
            continue;
        const QString header = ExtractedPDFText::pageHeader(number);
        const qsizetype headerLength = text::graphemeCount(header);
        const qsizetype room = ExtractedPDFText::textBudget - used - headerLength;
        if (room < 1) {
            truncated = true;
            break;
        }
        const QString taken = text::prefix(text, room);
        joined += header;
        joined += taken;
        used += headerLength + text::graphemeCount(taken);
        if (taken.size() < text.size()) {
            truncated = true;
            break;
        }
    }
    // A page the cancellation kept from being looked up was left out; the result would be short.
    options.cancellation.check();
    if (text::letterOrDigitCount(joined) < usableTextLayer)
        throw PDFTextExtractionError(PDFTextExtractionError::Kind::noReadableText);
    return ExtractedPDFText{joined, ocrPages, truncated};
}

} // namespace orvu
