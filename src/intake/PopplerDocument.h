#pragma once

#include "intake/DocumentLibraries.h"
#include "model/Cancellation.h"

#include <QByteArray>

#include <memory>

namespace orvu::pdf {

using Document = documents::PdfDocument;
using Page = documents::PdfPage;

// Opens PDF bytes with the PDF module (Poppler), or returns null when they do not open as a
// document or the document is locked by a password (nothing of it can be read then). A document
// beyond the module's bounds is refused with ReportDocumentError::pdfTooMuchData or
// pdfPageTreeTooLarge. Poppler's own diagnostics are silenced: a damaged file is reported by the
// caller's error, not on standard error. Throws ReportDocumentError::pdfReaderUnavailable when
// the module or Poppler cannot be opened.
std::unique_ptr<Document> open(const QByteArray &data);

// The same for a document that `cancellation` may stop: once it is cancelled, whatever reads the
// document (the opening check, a page's text, a rendering) ends within moments with what it has,
// and the opening itself throws CancellationError. The caller checks the token after each step.
std::unique_ptr<Document> open(const QByteArray &data, const CancellationToken &cancellation);

// Throws the ReportDocumentError of the drawing bound (DocumentLibraries.h) a drawing of
// `document` passed, if any: pdfTooManyForms, pdfTooManyOperators or pdfTooMuchDrawnData. A
// text or picture the document gave since then is cut short and must not be used.
void checkDrawing(const Document &document);

} // namespace orvu::pdf
