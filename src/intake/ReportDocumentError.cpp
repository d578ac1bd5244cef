/*
 * Maps each kind of document failure to one fixed sentence for the user.
 * ReportDocumentError::message() passes its stored kind here, and as nothing but the kind comes
 * in, no file name or page number can appear in the text. The function keeps no state, so a
 * sentence can also be had without building an error.
 */
#include "ReportDocumentError.h"

namespace orvu {

QString ReportDocumentError::description(Kind kind)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (kind) {
    case Kind::unsupported:
        return QStringLiteral("Choose a PDF, PNG/JPEG/HEIC/TIFF image, Markdown, or plain-text report.");
    case Kind::unreadablePDF:
        return QStringLiteral("This file is not a readable PDF document.");
    // The 500 is typed out, while validate() compares with
    // ReportDocumentProcessor::maximumPageCount; change both together.
    case Kind::tooManyPages:
        return QStringLiteral("This PDF has more than 500 pages. Split it into smaller records before importing.");
    case Kind::unreadableImage:
        return QStringLiteral("This medical-report image could not be read.");
    case Kind::imageTooLarge:
        return QStringLiteral("This image has too many pixels to process safely. Use an image below 50 megapixels.");
    case Kind::unreadableText:
        return QStringLiteral("This Markdown or text report could not be decoded as UTF-8 or UTF-16 text.");
    case Kind::noReadableText:
        return QStringLiteral("No reliable report text could be extracted. Try a clearer image or a report with readable text.");
    case Kind::conversionFailed:
        return QStringLiteral("Orvu could not prepare this record for AI document analysis.");
    case Kind::pdfReaderUnavailable:
        return QStringLiteral("PDF documents cannot be read on this computer: Orvu's PDF library could not be loaded.");
    case Kind::heifReaderUnavailable:
        return QStringLiteral("HEIC images cannot be read on this computer: Orvu's HEIF image library could not be loaded.");
    case Kind::pdfTooMuchData:
        return QStringLiteral("This PDF unpacks to more than 256 MB of data, more than Orvu reads safely. Split it "
                              "into smaller records, or print it to a new PDF, before importing.");
    case Kind::pdfPageTreeTooLarge:
        return QStringLiteral("This PDF's list of pages is nested more than 1,000 levels deep or holds more than "
                              "10,000 groups of pages, more than Orvu reads safely. Print it to a new PDF before "
                              "importing.");
    case Kind::pdfTooManyForms:
        return QStringLiteral("A page of this PDF draws its stored drawings (form objects) more than 5,000 times, "
                              "more than Orvu reads safely.");
    case Kind::pdfTooManyOperators:
        return QStringLiteral("A page of this PDF takes more than 4,000,000 drawing steps, more than Orvu reads "
                              "safely.");
    // Repeats count: a 1 MB part drawn 130 times on one page makes 130 MB and passes the 128 MB
    // bound, though it is stored once.
    case Kind::pdfTooMuchDrawnData:
        return QStringLiteral("Drawing this PDF unpacks more data than Orvu reads safely: more than 128 MB for one "
                              "page, or 256 MB for all its pages, counting each part as often as it is drawn.");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the result is then
    // a null string.
    return QString();
}

} // namespace orvu
