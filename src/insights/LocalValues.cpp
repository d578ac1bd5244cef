#include "LocalValues.h"

#include "HistoryBuilders.h"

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
        if (report.localScan->markers.at(position).needsReview)
            ++result.marked;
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
        if (!values.dated && values.values > 0) {
            result.undatedValues += values.values;
            ++result.undatedReports;
        }
    }
    return result;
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
