#pragma once

// What a PDF must stay within before the PDF module lets anything else read it (PdfModule.cpp).
// Part of the PDF module: it calls Poppler and is linked only into orvu_pdf.so.

#include "PdfWork.h"

class PDFDoc;

namespace orvu::documents {

// Checks an opened document against the bounds of DocumentLibraries.h: first the page tree (its
// groups of pages walked from the catalogue, never by recursion), then every stream the file
// holds, unpacked and counted but not kept, until the total passes the budget. A stream whose
// last filter is an image codec (DCT, JPEG 2000, JBIG2, CCITT) counts by its stored size: its
// pixels are decoded only as far as a page shows them. Streams unpacked by Flate alone are
// inflated by zlib; others by Poppler's own filters. What each stream unpacks to is told to
// `work`, which counts it again each time a drawing reads the stream. Returns `opened` when the
// document passes, `stopped` when the work's stop flag was set meanwhile.
PdfOpening::Outcome checkBounds(PDFDoc &document, const char *bytes, qint64 size, PdfWork &work);

} // namespace orvu::documents
