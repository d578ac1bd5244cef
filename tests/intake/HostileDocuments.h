#pragma once

// Hostile files made on the spot, small in memory and on disk however much they unpack to (the
// suites and bench_hostile_documents share them). Each is a well-formed file: a real PDF with a
// correct cross-reference table, a real XLSX package with honest sizes and checksums.

#include "intake/ReportDocumentError.h"

#include <QByteArray>
#include <QList>

namespace orvu::test::hostile {

// A one-page PDF whose content stream inflates to `unpackedBytes`: a line of text, then spaces.
// The stream is one unit of Flate data repeated (each unit ends with a full flush, so it unpacks
// on its own), which keeps a gigabyte to about a megabyte.
QByteArray inflatingPdf(qint64 unpackedBytes);

// A one-page PDF of form XObjects `depth` deep: the page draws the first form, each form draws the
// next one twice, and the last one shows a line of text: drawing the page draws 2^depth - 1 forms
// and the line 2^(depth - 1) times over itself.
QByteArray nestedFormsPdf(int depth);

// A PDF of `pages` pages whose contents are all one stream, which inflates to `unpackedBytes` as
// inflatingPdf's does: the file holds it once, and every page draws it.
QByteArray sharedContentsPdf(qint64 unpackedBytes, int pages);

// A one-page PDF whose text layer takes long to read: `lines` lines of text ("Line 1: Glucose 5.4
// mmol/L" and on), each followed by a mebibyte of spaces, in a stream of a few kilobytes a line.
QByteArray longPagePdf(int lines);

// A one-page PDF whose content is a line of text and then `operators` path operators ("0 0 m"),
// in a stream of a few kilobytes.
QByteArray manyOperatorsPdf(qint64 operators);

// PDFs small but endless to draw, each with the drawing bound (DocumentLibraries.h) its first
// page passes and the sentence it is refused with: forms 16 and 24 deep, one 200 MiB stream
// named as the contents of 20 pages, and a page of 5 million operators.
struct EndlessPdf
{
    const char *name;
    QByteArray bytes;
    ReportDocumentError::Kind refusal;
};
QList<EndlessPdf> endlessPdfs();

// A one-page PDF that takes long to draw as a picture and little to read as text: a line of
// text, then `fills` half-transparent fills of the whole page.
QByteArray slowPicturePdf(int fills);

// A PDF whose one page sits under `levels` nested groups of pages, each the only kid of the one
// above.
QByteArray deepPageTreePdf(int levels);

// A PDF whose one page follows `groups` empty groups of pages under the root group.
QByteArray wideGroupsPdf(int groups);

// An XLSX workbook of one sheet with one column ("Glucose" above the number 5.4 repeated) whose
// sheet part inflates to about `unpackedBytes`, as its directory says.
QByteArray inflatingWorkbook(qint64 unpackedBytes);

// Deflate data ("zlib" adds the zlib header and checksum) for `unit` repeated `times` times.
QByteArray repeatedDeflate(const QByteArray &unit, qint64 times, bool zlib);

} // namespace orvu::test::hostile
