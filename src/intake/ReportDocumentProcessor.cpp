/*
 * Checks an imported record by handing its bytes to the PDF, image or text reader that fits its
 * kind, and gives back a page count or throws. The image and text helpers are thin calls that
 * validate() uses too.
 */
#include "ReportDocumentProcessor.h"

#include "PopplerDocument.h"
#include "model/TextRules.h"

namespace orvu {

using Kind = ReportDocumentError::Kind;

std::optional<QString> ReportDocumentProcessor::decodeText(const QByteArray &data)
{
    return text::decodeUnicodeText(data);
}

int ReportDocumentProcessor::validate(const QByteArray &data, HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: {
        const auto document = pdf::open(data);
        if (!document)
            throw ReportDocumentError(Kind::unreadablePDF);
        const int pages = document->pageCount();
        if (pages < 1)
            throw ReportDocumentError(Kind::unreadablePDF);
        // Exactly 500 pages still pass; 501 are refused.
        if (pages > maximumPageCount)
            throw ReportDocumentError(Kind::tooManyPages);
        return pages;
    }
    case HealthReportSourceKind::image:
        // The opened source is dropped: the call is made for what it throws.
        imageSource(data);
        return 1;
    case HealthReportSourceKind::markdown:
    case HealthReportSourceKind::text: {
        const auto text = decodeText(data);
        if (!text)
            throw ReportDocumentError(Kind::unreadableText);
        // "Na 140 K 4" has 7 letters and digits and is refused; one more would pass.
        if (text::letterOrDigitCount(*text) > 7)
            return 1;
        throw ReportDocumentError(Kind::noReadableText);
    }
    }
    throw ReportDocumentError(Kind::unsupported);
}

ImageSource ReportDocumentProcessor::imageSource(const QByteArray &data)
{
    return ImageSource::open(data);
}

QImage ReportDocumentProcessor::thumbnail(const QByteArray &data, int maximumPixel)
{
    return imageSource(data).decode(maximumPixel);
}

} // namespace orvu
