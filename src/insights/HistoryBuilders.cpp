// The builders' entry points: each collects the sources it reads, then counts or makes their
// points (HistorySources.h). Marker names are normalised in HistoryNames.cpp, series are chosen in
// HistorySeries.cpp.

#include "HistoryBuilders.h"

#include "HistorySources.h"

#include <vector>

namespace orvu {

using namespace history::detail;

namespace history {

// The order of the collect calls is the order within one date: the final sort is stable, so
// analyses come before sheet rows and sheet rows before measurements. Local scans stay out, since
// they are previews that nobody has confirmed.
QList<HistoryPoint> reviewedPoints(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                   const QList<ManualMeasurement> &measurements)
{
    std::vector<Source> sources;
    for (AIProvider provider : allCases<AIProvider>())
        collectAnalyses(sources, reports, provider);
    // True restricts this to reviewed sheets, matching the analyses, which give only markers the
    // user confirmed.
    collectSheetRows(sources, sheets, true);
    collectMeasurements(sources, measurements);
    return pointsOfSources(sources);
}

qsizetype sourceLinkedValueCount(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                 const QList<ManualMeasurement> &measurements)
{
    qsizetype count = 0;
    // The sum covers the local scans too, so it exceeds the size of reviewedPoints() by the number
    // of scan points.
    for (const qsizetype points : sourcePointCounts(reports, sheets, measurements))
        count += points;
    return count;
}

QHash<QString, qsizetype> sourcePointCounts(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                            const QList<ManualMeasurement> &measurements)
{
    std::vector<Source> sources;
    collectScans(sources, reports);
    for (AIProvider provider : allCases<AIProvider>())
        collectAnalyses(sources, reports, provider);
    collectSheetRows(sources, sheets, true);
    collectMeasurements(sources, measurements);
    // One cache serves all sources, so a raw marker name met again in another report or sheet is
    // not normalised anew.
    NameCache normalized;
    QHash<QString, qsizetype> counts;
    for (const Source &source : sources) {
        const qsizetype points = pointCount(source, normalized);
        // Skipping zero keeps operator[] from creating an empty entry, so a key in the result
        // means that source has points.
        if (points == 0)
            continue;
        switch (source.kind) {
        case Source::scan: counts[QStringLiteral("ocr")] += points; break;
        // Analyses of one provider add up under one key: two that give 3 and 4 points make 7.
        case Source::analysis: counts[rawValue(source.provider)] += points; break;
        case Source::sheetRow: counts[QStringLiteral("sheet")] += points; break;
        case Source::measurement: counts[QStringLiteral("manual")] += points; break;
        }
    }
    return counts;
}

} // namespace history

namespace OCRHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthReport> &reports)
{
    std::vector<Source> sources;
    collectScans(sources, reports);
    return pointsOfSources(sources);
}

// Sources are built here directly and not through collectScans(), so that a scan without a report
// date counts as well.
qsizetype candidateCount(const QList<HealthReport> &reports)
{
    NameCache normalized;
    qsizetype count = 0;
    for (const HealthReport &report : reports) {
        if (!report.localScan)
            continue;
        Source source;
        source.kind = Source::scan;
        // The source borrows the report's address, so the loop variable must stay a reference into
        // `reports`, not a copy.
        source.report = &report;
        count += pointCount(source, normalized);
    }
    return count;
}

// Walks the scan's values with the name cache that repeat detection needs and keeps just the index
// of each value visited. With candidates 0 and 2 the same marker, unit and value on two pages, 1
// without a finite value and 3 distinct, the result is 0, 3.
QList<qsizetype> valuePositions(const HealthReport &report)
{
    QList<qsizetype> positions;
    if (!report.localScan)
        return positions;
    NameCache normalized;
    Source source;
    source.kind = Source::scan;
    source.report = &report;
    visitReportValues(source, normalized,
                      [&positions](const QString &, const QString &, qsizetype i) { positions.append(i); });
    return positions;
}

} // namespace OCRHistoryBuilder

namespace HealthHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthReport> &reports, AIProvider provider)
{
    std::vector<Source> sources;
    collectAnalyses(sources, reports, provider);
    return pointsOfSources(sources);
}

} // namespace HealthHistoryBuilder

namespace DataSheetHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthDataSheet> &sheets, bool reviewedOnly)
{
    std::vector<Source> sources;
    collectSheetRows(sources, sheets, reviewedOnly);
    return pointsOfSources(sources);
}

} // namespace DataSheetHistoryBuilder

namespace ManualMeasurementHistoryBuilder {

QList<HistoryPoint> points(const QList<ManualMeasurement> &measurements)
{
    std::vector<Source> sources;
    collectMeasurements(sources, measurements);
    return pointsOfSources(sources);
}

} // namespace ManualMeasurementHistoryBuilder

} // namespace orvu
