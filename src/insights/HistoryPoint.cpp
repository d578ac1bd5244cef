/*
 * Gives a history point its row key and its equality, puts lists of points in date order and works
 * out the change between the last two usable points of a series. latestIn() gets two positions
 * from lastTwoByDate() and hands the points there to between(), which does the arithmetic. Dates
 * are ordered as milliseconds since the epoch, so points of one instant tie and their place in the
 * list decides.
 */
#include "HistoryPoint.h"

#include "RecordText.h"

#include "model/DoubleText.h"
#include "model/TextForms.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace orvu {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMSecs = 978307200000;

} // namespace

QString HistoryPoint::id() const
{
    const QChar bar = QLatin1Char('|');
    // 2024-03-01T00:00:00Z is 1709251200000 ms; less the reference this leaves 730944000000, so
    // 730944000.0 seconds. Dates before 2001 come out negative.
    const double seconds = double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
    QString text;
    text.reserve(64 + sourceID.size() + markerName.size() + resultText.size() + unit.size());
    text += recordtext::identifierText(reportID);
    text += bar;
    text += sourceID;
    text += bar;
    text += markerName;
    text += bar;
    text += QString::number(sourcePage);
    text += bar;
    text += QString::number(sourceColumn.value_or(0));
    text += bar;
    text += shortestDoubleText(seconds);
    text += bar;
    text += resultText;
    text += bar;
    text += unit;
    return text;
}

bool HistoryPoint::operator==(const HistoryPoint &other) const
{
    // Values compare exactly, without tolerance, so a point whose value is NaN is not even equal
    // to itself.
    return reportID == other.reportID && date == other.date && value == other.value
        && sourcePage == other.sourcePage && sourceColumn == other.sourceColumn
        && text::canonicallyEqual(reportName, other.reportName)
        && text::canonicallyEqual(markerName, other.markerName)
        && text::canonicallyEqual(resultText, other.resultText)
        && text::canonicallyEqual(unit, other.unit)
        && text::canonicallyEqual(sourceID, other.sourceID) && needsReview == other.needsReview
        && sourceText == other.sourceText && valueKey == other.valueKey;
}

namespace history {

void sortByDate(QList<HistoryPoint> &points)
{
    // Sort (date, position) keys once instead of comparing QDateTime values on every step.
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(std::size_t(points.size()));
    bool sorted = true;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const qint64 msecs = points.at(i).date.toMSecsSinceEpoch();
        // Equal neighbours still count as sorted, so a list already in order is left untouched.
        if (i > 0 && msecs < keys.back().first)
            sorted = false;
        keys.emplace_back(msecs, i);
    }
    if (sorted)
        return;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<HistoryPoint> result;
    result.reserve(points.size());
    // Each position occurs once among the keys, so no point is moved from twice. Dates 3, 1, 3
    // give the positions 1, 0, 2.
    for (const auto &key : keys)
        result.append(std::move(points[key.second]));
    points = std::move(result);
}

} // namespace history

std::optional<HistoryComparison> HistoryComparison::latestIn(const QList<HistoryPoint> &points)
{
    const std::optional<std::pair<qsizetype, qsizetype>> lastTwo =
        history::lastTwoByDate(points.size(), [&](qsizetype i) -> const HistoryPoint & { return points.at(i); });
    if (!lastTwo)
        return std::nullopt;
    return between(points.at(lastTwo->first), points.at(lastTwo->second));
}

HistoryComparison HistoryComparison::between(const HistoryPoint &previous, const HistoryPoint &latest)
{
    HistoryComparison comparison;
    comparison.previous = previous;
    comparison.latest = latest;
    comparison.absoluteChange = latest.value - previous.value;
    // Dividing by the magnitude keeps the sign of the change: from -4 to -3 is +1, or +25 %, where
    // dividing by -4 would report a fall.
    if (previous.value != 0)
        comparison.percentageChange = comparison.absoluteChange / std::fabs(previous.value) * 100.0;
    return comparison;
}

} // namespace orvu
