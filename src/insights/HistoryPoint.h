#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cmath>
#include <optional>
#include <utility>

namespace orvu {

// One dated numeric value of one marker from one source: the record every longitudinal view,
// chart, comparison and export works on. Only the history builders make points from the
// workspace; whoever else makes one keeps to the meaning of the fields.
struct HistoryPoint
{
    // The record the value comes from: the report (analysis and local-scan points), the data
    // sheet (sheet points) or the measurement (manual points).
    QUuid reportID;
    // The record's file stem, or "Manual entry".
    QString reportName;
    // The date the value belongs to; never the import date.
    QDateTime date;
    // Normalised marker name (HealthHistoryBuilder::normalizedName) for analysis, local-scan and
    // sheet points; the measurement's display name or a blood-pressure name for manual points.
    QString markerName;
    // The value in `unit`; finite in every point the builders make.
    double value = 0;
    // The result as the source wrote it; for manual points the value formatted for display.
    QString resultText;
    QString unit;
    // "openai", "claude", … (the analysing provider's raw value), "ocr", "sheet" or "manual".
    QString sourceID;
    // The report page (analysis and local-scan points), the sheet row (sheet points), 0 (manual).
    qint64 sourcePage = 0;
    // The sheet column of a sheet point when the row has one; none for every other point.
    std::optional<qint64> sourceColumn;
    // The value was read with a doubt its source could not settle (a number readable two ways, a
    // name or unit damaged in reading): it is shown marked, with `sourceText`, and stays out of
    // the line and the comparison of its series until the person confirms or corrects it.
    bool needsReview = false;
    // The line of the source the value was read from, as read (local-scan points); else empty.
    QString sourceText;
    // For a point marked for review, the key of its source value that a confirmation or
    // correction names (OCRMarkerCandidate::id() for a local-scan point); else empty.
    QString valueKey;

    // The identity used as the key of list and chart rows: report identifier (upper-case UUID),
    // source, marker name, page, column (0 when none), the date as seconds since
    // 2001-01-01T00:00:00Z in shortest round-trip text ("730944000.0"), result text and unit,
    // joined by "|". The value is not part of it.
    QString id() const;

    // Equal when all fields are; texts compare as canonically equivalent.
    bool operator==(const HistoryPoint &other) const;
};

// The change between the last two points of a series.
struct HistoryComparison
{
    HistoryPoint previous;
    HistoryPoint latest;
    double absoluteChange = 0;               // latest value − previous value
    std::optional<double> percentageChange; // change ÷ |previous value| × 100; none when it is 0

    // Drops points whose value is not finite and points marked for review (they are out of the
    // line until confirmed), stable-sorts the rest by date (oldest first) and compares the last
    // two (with equal dates the later in the given order is the latest). None with fewer than two
    // such points.
    static std::optional<HistoryComparison> latestIn(const QList<HistoryPoint> &points);

    // The comparison of two points, the older first.
    static HistoryComparison between(const HistoryPoint &previous, const HistoryPoint &latest);

    bool operator==(const HistoryComparison &) const = default;
};

} // namespace orvu

// Every member moves by a plain memory move, so lists of points grow without copying.
Q_DECLARE_TYPEINFO(orvu::HistoryPoint, Q_RELOCATABLE_TYPE);

namespace orvu {

namespace history {

// Stable sort by date, oldest first: points of one date keep their order.
void sortByDate(QList<HistoryPoint> &points);

// Of the points at(0) … at(count − 1) with a finite value and no review mark, the positions of
// the second-last and the last after a stable sort by date (what HistoryComparison::latestIn
// compares), found in one pass without sorting or copying; none with fewer than two such points.
template<typename At>
std::optional<std::pair<qsizetype, qsizetype>> lastTwoByDate(qsizetype count, At at)
{
    qsizetype latest = -1;
    qsizetype previous = -1;
    qint64 latestDate = 0;
    qint64 previousDate = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const HistoryPoint &point = at(i);
        if (!std::isfinite(point.value) || point.needsReview)
            continue;
        const qint64 date = point.date.toMSecsSinceEpoch();
        if (latest < 0 || date >= latestDate) {
            previous = latest;
            previousDate = latestDate;
            latest = i;
            latestDate = date;
        } else if (previous < 0 || date >= previousDate) {
            previous = i;
            previousDate = date;
        }
    }
    if (previous < 0)
        return std::nullopt;
    return std::make_pair(previous, latest);
}

} // namespace history

} // namespace orvu
