// A marker's comparable series: the points of one marker in the unit most of them share, what a
// series leaves out for its unit, and the distinct marker names of a list of points. Pure.

#include "HistoryBuilders.h"

#include "model/LabUnits.h"
#include "model/TextForms.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvu {

namespace {

// The comparable series of one marker's points (in the order given): the points in the unit most
// of them share, the spellings of one unit counted as one (LabUnits::seriesKey); among units shared by
// equally many points, the unit of the latest of them in the order given (callers give points
// oldest first, so the newest). A lone older value in another unit never hides the newer ones.
// Values marked for review take no part in choosing the unit while any value is not marked: a
// unit damaged in reading never decides the series.
QList<HistoryPoint> seriesOf(QList<HistoryPoint> marker)
{
    if (marker.isEmpty())
        return marker;
    // Units of one build share their storage: each is folded once.
    QHash<std::pair<const QChar *, qsizetype>, QString> folded;
    const auto unitKey = [&folded](const QString &unit) -> const QString & {
        const std::pair<const QChar *, qsizetype> storage(unit.constData(), unit.size());
        auto found = folded.constFind(storage);
        if (found == folded.constEnd())
            found = folded.insert(storage, LabUnits::seriesKey(unit));
        return found.value();
    };
    const bool anyUnmarked =
        std::any_of(marker.cbegin(), marker.cend(), [](const HistoryPoint &point) { return !point.needsReview; });
    QHash<QString, qsizetype> counts;
    QString chosen;
    qsizetype most = 0;
    for (const HistoryPoint &point : std::as_const(marker)) {
        if (anyUnmarked && point.needsReview)
            continue;
        const QString &key = unitKey(point.unit);
        const qsizetype count = ++counts[key];
        // At least as many: a later unit reaching the same count takes over.
        if (count >= most) {
            most = count;
            chosen = key;
        }
    }
    if (most == marker.size())
        return marker;
    marker.removeIf([&](const HistoryPoint &point) { return unitKey(point.unit) != chosen; });
    return marker;
}

} // namespace

namespace HealthHistoryBuilder {

QList<HistoryPoint> comparableSeries(const QList<HistoryPoint> &points, const QString &markerName)
{
    // Points made by one build share the storage of each name, so the answer for a name is
    // looked up by its storage after the first comparison.
    QHash<std::pair<const QChar *, qsizetype>, bool> known;
    const auto isMarker = [&](const QString &name) {
        const std::pair<const QChar *, qsizetype> storage(name.constData(), name.size());
        auto found = known.constFind(storage);
        if (found == known.constEnd())
            found = known.insert(storage, text::canonicallyEqual(name, markerName));
        return found.value();
    };
    QList<HistoryPoint> marker;
    for (const HistoryPoint &point : points) {
        if (isMarker(point.markerName))
            marker.append(point);
    }
    return seriesOf(std::move(marker));
}

qsizetype otherUnitCount(const QList<HistoryPoint> &points, const QString &markerName)
{
    qsizetype marker = 0;
    for (const HistoryPoint &point : points) {
        if (text::canonicallyEqual(point.markerName, markerName))
            ++marker;
    }
    return marker - comparableSeries(points, markerName).size();
}

qsizetype otherUnitCount(const QList<HistoryPoint> &points)
{
    // Texts of one build share their storage: each distinct name and unit is put in canonical
    // form once. A marker's series holds the points of its most shared unit, so it leaves out
    // all but that unit's count.
    using Storage = std::pair<const QChar *, qsizetype>;
    const auto storageOf = [](const QString &text) { return Storage(text.constData(), text.size()); };
    QHash<Storage, QString> names;
    QHash<Storage, QString> units;
    QHash<QString, QHash<QString, qsizetype>> counts; // marker -> unit -> points
    for (const HistoryPoint &point : points) {
        auto name = names.constFind(storageOf(point.markerName));
        if (name == names.constEnd())
            name = names.insert(storageOf(point.markerName), text::nfc(point.markerName));
        auto unit = units.constFind(storageOf(point.unit));
        if (unit == units.constEnd())
            unit = units.insert(storageOf(point.unit), LabUnits::seriesKey(point.unit));
        ++counts[name.value()][unit.value()];
    }
    qsizetype inSeries = 0;
    for (const QHash<QString, qsizetype> &byUnit : std::as_const(counts)) {
        qsizetype most = 0;
        for (qsizetype count : byUnit)
            most = std::max(most, count);
        inSeries += most;
    }
    return points.size() - inSeries;
}

QStringList markerNames(const QList<HistoryPoint> &points)
{
    QStringList names;
    QSet<QString> seen;
    for (const HistoryPoint &point : points) {
        const QString name = text::nfc(point.markerName);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(point.markerName);
        }
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return text::codePointLess(a, b); });
    return names;
}

QList<QList<HistoryPoint>> allComparableSeries(const QList<HistoryPoint> &points)
{
    std::vector<QList<HistoryPoint>> byMarker;
    QHash<std::pair<const QChar *, qsizetype>, qsizetype> byStorage;
    QHash<QString, qsizetype> byName;
    for (const HistoryPoint &point : points) {
        const std::pair<const QChar *, qsizetype> storage(point.markerName.constData(), point.markerName.size());
        auto found = byStorage.constFind(storage);
        if (found == byStorage.constEnd()) {
            const QString key = text::nfc(point.markerName);
            auto named = byName.constFind(key);
            if (named == byName.constEnd()) {
                named = byName.insert(key, qsizetype(byMarker.size()));
                byMarker.emplace_back();
            }
            found = byStorage.insert(storage, named.value());
        }
        byMarker[std::size_t(found.value())].append(point);
    }
    QList<QList<HistoryPoint>> result;
    result.reserve(qsizetype(byMarker.size()));
    for (QList<HistoryPoint> &marker : byMarker)
        result.append(seriesOf(std::move(marker)));
    return result;
}

} // namespace HealthHistoryBuilder

} // namespace orvu
