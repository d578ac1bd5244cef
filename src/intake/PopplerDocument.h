#pragma once

#include "intake/DocumentLibraries.h"

#include <QByteArray>

#include <memory>

namespace orvu::pdf {

using Document = documents::PdfDocument;
using Page = documents::PdfPage;

// Opens PDF bytes with the PDF module (Poppler), or returns null when they do not open as a
// document or the document is locked by a password (nothing of it can be read then). Poppler's
// own diagnostics are silenced: a damaged file is reported by the caller's error, not on standard
// error. Throws ReportDocumentError::pdfReaderUnavailable when the module or Poppler cannot be
// opened.
std::unique_ptr<Document> open(const QByteArray &data);

} // namespace orvu::pdf
