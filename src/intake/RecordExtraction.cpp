// The page-linked text of one record, whatever its kind.
#include "PDFTextExtractor.h"
#include "ReportDocumentProcessor.h"
#include "model/TextRules.h"

namespace orvu {

namespace {

// Both minimums count letters and digits only, so spaces and punctuation do not help a record
// pass; a count equal to the minimum is enough.
constexpr qsizetype kRecognisedImageMinimum = 24;
constexpr qsizetype kTextRecordMinimum = 8;

// Gives a record without pages of its own the form of a one-page document. The budget applies to
// the text without the header, and the last field is true when text was cut.
ExtractedPDFText singlePage(const QString &text, QList<qint64> ocrPages)
{
    const QString body = text::prefix(text, ExtractedPDFText::textBudget);
    return ExtractedPDFText{ExtractedPDFText::pageHeader(1) + body, std::move(ocrPages), body.size() < text.size()};
}

} // namespace

ExtractedPDFText ReportDocumentProcessor::extract(const QByteArray &data, HealthReportSourceKind kind,
                                                  OCRProcessingMode mode, const RecognitionOptions &options)
{
    options.cancellation.check();
    switch (kind) {
    case HealthReportSourceKind::pdf:
        return PDFTextExtractor::extract(data, mode, options);
    case HealthReportSourceKind::image: {
        const QString text = recognizeImage(data, mode, options);
        // Checked before the count, so that recognition cut short by a cancellation is not
        // reported as an image without readable text.
        options.cancellation.check();
        if (text::letterOrDigitCount(text) < kRecognisedImageMinimum)
            throw ReportDocumentError(ReportDocumentError::Kind::noReadableText);
        return singlePage(text, {1});
    }
    case HealthReportSourceKind::markdown:
    case HealthReportSourceKind::text: {
        const auto decoded = decodeText(data);
        if (!decoded)
            throw ReportDocumentError(ReportDocumentError::Kind::unreadableText);
        const QString text = text::trimmed(*decoded);
        if (text::letterOrDigitCount(text) < kTextRecordMinimum)
            throw ReportDocumentError(ReportDocumentError::Kind::noReadableText);
        return singlePage(text, {});
    }
    }
    // Reached only by a kind that has no case above.
    throw ReportDocumentError(ReportDocumentError::Kind::unsupported);
}

} // namespace orvu
