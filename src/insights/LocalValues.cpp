/*
 * Tallies the values of a report's local scan, for one report or summed over a list. The positions
 * from OCRHistoryBuilder::valuePositions() index into localScan->markers and decide what counts,
 * so of(), totals() and valuesOf() agree. A report without a local scan gives zeros or an empty
 * list.
 */
#include "LocalValues.h"

#include "HistoryBuilders.h"

#include <algorithm>

namespace orvu::localvalues {

ReportValues of(const HealthReport &report)
{
    ReportValues result;
    if (!report.localScan)
        return result;
    result.scanned = true;
    result.dated = report.localScan->reportDate.has_value();
    const QList<qsizetype> positions = OCRHistoryBuilder::valuePositions(report);
    result.values = positions.size();
    for (qsizetype position : positions) {
        const OCRMarkerCandidate &value = report.localScan->markers.at(position);
        // A candidate that needs review is not also counted as checked, so marked + checked never
        // exceeds values.
        if (value.needsReview)
            ++result.marked;
        else if (value.checkedAgainstOriginal())
            ++result.checked;
    }
    return result;
}

Totals totals(const QList<HealthReport> &reports)
{
    Totals result;
    for (const HealthReport &report : reports) {
        const ReportValues values = of(report);
        if (!values.scanned)
            continue;
        ++result.scannedReports;
        result.values += values.values;
        result.marked += values.marked;
        result.checked += values.checked;
        // A scanned report with neither date nor values still adds to scannedReports, but not to
        // undatedReports.
        if (!values.dated && values.values > 0) {
            result.undatedValues += values.values;
            ++result.undatedReports;
        }
    }
    return result;
}

qsizetype checkedCount(const QList<HealthReport> &reports)
{
    qsizetype count = 0;
    for (const HealthReport &report : reports) {
        // This looks at all candidates, a superset of the counted positions, so it cannot skip a
        // report whose checked count is above 0.
        if (report.localScan
            && std::any_of(report.localScan->markers.cbegin(), report.localScan->markers.cend(),
                           [](const OCRMarkerCandidate &value) { return value.checkedAgainstOriginal(); }))
            count += of(report).checked;
    }
    return count;
}

QList<OCRMarkerCandidate> valuesOf(const HealthReport &report)
{
    QList<OCRMarkerCandidate> values;
    if (!report.localScan)
        return values;
    const QList<qsizetype> positions = OCRHistoryBuilder::valuePositions(report);
    values.reserve(positions.size());
    for (qsizetype position : positions)
        values.append(report.localScan->markers.at(position));
    return values;
}

} // namespace orvu::localvalues
