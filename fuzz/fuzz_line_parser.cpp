// Feeds arbitrary text to the report-text line parser and the date parser, and checks the
// bounds that the stored scan relies on.
#include "model/HealthDateParser.h"
#include "intake/OCRScanParser.h"

#include "model/TextRules.h"

#include <QDateTime>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so every input yields some text to parse.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto date = orvu::HealthDateParser::parse(text)) {
        if (!date->isValid() || date->timeSpec() != Qt::UTC)
            __builtin_trap();
    }
    // The result is dropped: this call is only checked for crashing or throwing.
    orvu::HealthDateParser::parseUnambiguousNumericDate(text);

    orvu::ExtractedPDFText extracted;
    extracted.text = text;
    extracted.usedOCRPages = {1, 3};
    // The fixed date keeps a run repeatable; with the current time, the same input could give
    // another scan on another day.
    const orvu::LocalOCRScan scan =
        orvu::OCRScanParser::makeScan(extracted, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));

    if (scan.markers.size() > orvu::OCRScanParser::maximumCandidates)
        __builtin_trap();
    // A scan may have no report date, but one it has must be valid, and its text must occur in the
    // input unchanged.
    if (scan.reportDate && (!scan.reportDate->isValid() || !text.contains(scan.reportDateText)))
        __builtin_trap();
    for (const auto &marker : scan.markers) {
        // Infinity and NaN are refused even for markers whose result is not a number, so
        // numericValue must be finite in each of them.
        if (!std::isfinite(marker.numericValue) || orvu::text::exceeds(marker.rawLine, 180)
            || orvu::text::exceeds(marker.name, 80) || marker.name.isEmpty() || marker.resultText.isEmpty())
            __builtin_trap();
    }
    return 0;
}
