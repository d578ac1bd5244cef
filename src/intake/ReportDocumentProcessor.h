#pragma once

#include "intake/ImageSource.h"
#include "intake/ReportDocumentError.h"
#include "model/Enumerations.h"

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
    // count, 1 for an image (only its header is read) and for a text or Markdown record with
    // more than 7 letters or digits.
    static int validate(const QByteArray &data, HealthReportSourceKind kind);

    // The first image of `data`, opened from its header and checked against the pixel limit.
    static ImageSource imageSource(const QByteArray &data);

    // The first image decoded upright with its longer side at most `maximumPixel`.
    static QImage thumbnail(const QByteArray &data, int maximumPixel);

    // Decodes a text record: strict UTF-8, else UTF-16 (a byte-order mark selects the byte
    // order; big-endian without one), with every U+FEFF removed. None when neither decodes.
    static std::optional<QString> decodeText(const QByteArray &data);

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
