#pragma once

// Hostile files made on the spot, small in memory and on disk however much they unpack to (the
// suites and bench_hostile_documents share them). Each is a well-formed file: a real PDF with a
// correct cross-reference table, a real XLSX package with honest sizes and checksums.

#include <QByteArray>

namespace orvu::test::hostile {

// A one-page PDF whose content stream inflates to `unpackedBytes`: a line of text, then spaces.
// The stream is one unit of Flate data repeated (each unit ends with a full flush, so it unpacks
// on its own), which keeps a gigabyte to about a megabyte.
QByteArray inflatingPdf(qint64 unpackedBytes);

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
