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
// A heuristic for laboratory tables whose lines read name, value, unit and reference range: at
// most one candidate per line, the first number that does not open the line. Everything else is
// left to the user's review. Pure and thread-safe; never fails.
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
// date are searched first, then the whole text.
std::optional<std::pair<QDateTime, QString>> detectDate(const QString &text);

// The candidates of the text, in line order, at most maximumCandidates, duplicates on one page
// removed. A line holding U+FFFD (a number recognition does not trust, a glyph without a
// character) gives none.
QList<OCRMarkerCandidate> extractMarkers(const ExtractedPDFText &extracted);

// The page number of a "--- SOURCE PAGE n ---" header line (already cleaned), or none.
std::optional<qint64> sourcePageNumber(const QString &line);

// Whether a candidate name is long enough, has letters and is not a stop word such as
// "date", "age" or "page".
bool isPlausibleMarkerName(const QString &name);

// The unit token after the result at `resultIndex`, or an empty text when the next token does
// not look like a unit (too long, no letter, "%" or "/", or a flag such as H or low).
QString unitAfterResult(const QStringList &tokens, qsizetype resultIndex);

// The text split at every line break (LF, VT, FF, CR, NEL, LS, PS); CR LF gives an empty line
// between its two parts.
QStringList splitLines(const QString &text);

} // namespace orvu::OCRScanParser
