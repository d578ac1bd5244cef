/*
 * Derives from finished history points what accompanies a marker's series: the marker to start
 * with, the points on its line, its unit, and the values left off with the reason. The needsReview
 * flag splits the points throughout: unmarked ones decide the marker, line and unit, and marked
 * ones are counted or listed apart. The last function reads the sheets instead, because rows
 * lacking a unit or date never become points. Nothing is kept between calls.
 */
#include "HistoryNotes.h"

#include "RecordText.h"

#include "model/LabUnits.h"
#include "model/TextForms.h"
#include "model/TextRules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace orvu::history {

// Takes the first of `markers` with at least one unmarked point, so the caller's order decides. If
// no marker has one, the first is returned all the same. Both sides are brought to NFC because a
// hash set compares code units, and canonically equal names may differ in those.
QString defaultMarker(const QList<HistoryPoint> &points, const QStringList &markers)
{
    if (markers.isEmpty())
        return QString();
    QSet<QString> clean;
    for (const HistoryPoint &point : points) {
        if (!point.needsReview)
            clean.insert(text::nfc(point.markerName));
    }
    for (const QString &marker : markers) {
        if (clean.contains(text::nfc(marker)))
            return marker;
    }
    return markers.constFirst();
}

QList<HistoryPoint> linePoints(const QList<HistoryPoint> &series)
{
    QList<HistoryPoint> line;
    line.reserve(series.size());
    for (const HistoryPoint &point : series) {
        if (!point.needsReview)
            line.append(point);
    }
    return line;
}

qsizetype markedCount(const QList<HistoryPoint> &points)
{
    return std::count_if(points.cbegin(), points.cend(), [](const HistoryPoint &point) { return point.needsReview; });
}

// The first unmarked point gives the unit as it is written there; a marked point supplies it only
// when the whole series is marked.
QString seriesUnit(const QList<HistoryPoint> &series)
{
    const auto clean = std::find_if(series.cbegin(), series.cend(), [](const HistoryPoint &point) { return !point.needsReview; });
    if (clean != series.cend())
        return clean->unit;
    return series.isEmpty() ? QString() : series.constFirst().unit;
}

// Searches all points, not one series, so marked values in other units are found too.
QList<HistoryPoint> markedValues(const QList<HistoryPoint> &points, const QString &markerName)
{
    QList<HistoryPoint> marked;
    for (const HistoryPoint &point : points) {
        if (point.needsReview && text::canonicallyEqual(point.markerName, markerName))
            marked.append(point);
    }
    return marked;
}

qsizetype UnitNotice::leftOutCount() const
{
    qsizetype count = 0;
    for (const LeftOut &entry : leftOut)
        count += entry.count;
    return count;
}

// `series` should be the marker's series chosen from the same `points`. With three values in mg/dL
// and two in mmol/L and a series in mg/dL, markerValues is 5 and leftOut holds one entry with
// count 2.
UnitNotice unitNotice(const QList<HistoryPoint> &points, const QString &markerName, const QList<HistoryPoint> &series)
{
    UnitNotice notice;
    notice.seriesUnit = seriesUnit(series);
    // Units compared as the series compares them: the spellings of one unit are one.
    const auto key = [](const QString &unit) { return LabUnits::seriesKey(unit); };
    const QString seriesKey = key(notice.seriesUnit);
    QHash<QString, qsizetype> position;
    for (const HistoryPoint &point : points) {
        if (!text::canonicallyEqual(point.markerName, markerName))
            continue;
        ++notice.markerValues;
        const QString unitKey = key(point.unit);
        // An empty series has an empty unit, whose key could match a point without a unit; the
        // check makes every value count as left out then.
        if (!series.isEmpty() && unitKey == seriesKey)
            continue;
        auto found = position.constFind(unitKey);
        if (found == position.constEnd()) {
            // The index is taken before the append, so it is that of the new entry, which shows
            // the first spelling met.
            found = position.insert(unitKey, notice.leftOut.size());
            notice.leftOut.append({text::trimmed(point.unit), 0});
        }
        ++notice.leftOut[found.value()].count;
    }
    return notice;
}

QList<UnitlessRows> unitlessReviewedRows(const QList<HealthDataSheet> &sheets)
{
    QList<UnitlessRows> result;
    for (const HealthDataSheet &sheet : sheets) {
        if (!sheet.isReviewed)
            continue;
        UnitlessRows entry;
        // Column number (0 for none) and then name, each once.
        std::map<std::pair<qint64, QString>, bool> columns;
        constexpr qsizetype namedRows = 5;
        for (const SheetBiomarker &row : sheet.biomarkers) {
            if (!row.hasNumericValue || !std::isfinite(row.numericValue))
                continue;
            const bool unitless = text::isBlank(row.unit);
            // The date is tested first, so a row lacking both date and unit counts in undated and
            // undatedWithoutUnit but not in rows; the two totals never overlap.
            if (!row.observedAt) {
                ++entry.undated;
                entry.undatedWithoutUnit += unitless ? 1 : 0;
                // Caps the listed row numbers at five distinct ones, while the count goes on.
                if (entry.undatedRows.size() < namedRows && !entry.undatedRows.contains(row.sourceRow))
                    entry.undatedRows.append(row.sourceRow);
                continue;
            }
            if (!unitless)
                continue;
            ++entry.rows;
            // Emplace ignores a key already there, and the map's order lists columns by number,
            // those without one first.
            columns.emplace(std::make_pair(row.sourceColumn.value_or(0), text::trimmed(row.name)), true);
        }
        if (entry.rows == 0 && entry.undated == 0)
            continue;
        entry.sheetID = sheet.id;
        entry.sheetName = recordtext::fileStem(sheet.fileName);
        for (const auto &[column, unused] : columns)
            entry.columns.append({SheetBiomarker::columnName(column.first), column.second});
        result.append(std::move(entry));
    }
    return result;
}

} // namespace orvu::history
