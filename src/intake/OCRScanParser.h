#pragma once

#include "model/ExtractedPDFText.h"
#include "model/OCRScan.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Turns the page-linked text of one record into the scan the library keeps with the report:
// the report date and the numeric biomarker candidates, each tied to its page.
//
// At most one candidate per line: the number after a marker name that the evidence on its line
// says is a result (ReportLine.h), read from that line alone (NumberReader.h). A candidate whose
// number, unit or name the line leaves in doubt is marked for review. Everything else is left to
// the user's review. Pure and thread-safe; never fails.
namespace orvu::OCRScanParser {

// At most this many candidates are kept per scan.
inline constexpr qsizetype maximumCandidates = 400;
// Confidence of a candidate from a page's text layer, and from a recognised page.
inline constexpr double textLayerConfidence = 0.9;
inline constexpr double recognisedPageConfidence = 0.72;

// The scan of `extracted`, made at `scannedAt`: its date, its candidates, and the text, the
// recognised pages and the truncation flag copied unchanged.
LocalOCRScan makeScan(const ExtractedPDFText &extracted, const QDateTime &scannedAt);

// The report date and the exact text it was read from. Lines that name a collection or report
// date, in the languages of the date words' table, are searched first, then lines with a bare
// date label, then the whole text; a line of such words without a date is read with the line
// after it, where a header's columns print their dates. Lines that name a birth date are passed over. A numeric date
// whose day and month could be swapped is read day first on a line whose words are of a language
// that writes the day first ("Data referto 05/10/2022"), and not at all elsewhere; a date with
// points ("13.02.2026") is read day first.
std::optional<std::pair<QDateTime, QString>> detectDate(const QString &text);

// The candidates of the text, in line order, at most maximumCandidates, duplicates on one page
// removed. A line holding U+FFFD (a number recognition does not trust, a glyph without a
// character) gives none.
QList<OCRMarkerCandidate> extractMarkers(const ExtractedPDFText &extracted);

// The page number of a "--- SOURCE PAGE n ---" header line (already cleaned), or none.
std::optional<qint64> sourcePageNumber(const QString &line);

// The text split at every line break (LF, VT, FF, CR, NEL, LS, PS); CR LF gives an empty line
// between its two parts.
QStringList splitLines(const QString &text);

} // namespace orvu::OCRScanParser
