#pragma once

#include "model/OrvuError.h"

namespace orvu {

// The error of every ReportDocumentProcessor operation: validation, page counting, image
// decoding, record text extraction and the analysis PDF. Each kind has one fixed sentence.
class ReportDocumentError : public OrvuError
{
public:
    enum class Kind {
        unsupported,
        unreadablePDF,
        tooManyPages,
        unreadableImage,
        imageTooLarge,
        unreadableText,
        noReadableText,
        conversionFailed,
        // The PDF module (Poppler) or the HEIF module (libheif) cannot be opened here.
        pdfReaderUnavailable,
        heifReaderUnavailable,
        // A PDF beyond the PDF module's bounds (DocumentLibraries.h): its streams unpack to too
        // much, or its page tree is too deep or too large.
        pdfTooMuchData,
        pdfPageTreeTooLarge,
        // A drawing of a PDF page passed a bound of DocumentLibraries.h: it draws its forms too
        // often, runs too many operators, or unpacks too much (for one page, or for the whole
        // document read page by page).
        pdfTooManyForms,
        pdfTooManyOperators,
        pdfTooMuchDrawnData,
    };

    explicit ReportDocumentError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString message() const override { return description(m_kind); }

    static QString description(Kind kind);

    bool operator==(const ReportDocumentError &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace orvu
