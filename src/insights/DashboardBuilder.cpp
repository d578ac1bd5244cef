/*
 * Condenses reports, sheets, measurements and plan actions into one snapshot, holding no state
 * between calls. build takes the score and the flagged names straight from the records, then sorts
 * the reviewed points into series and compares the last two values of each. Those comparisons feed
 * the three counters and the choice of the newest change, which comparisonDetail puts into words.
 * The open actions are picked last, in the order given.
 */
#include "DashboardBuilder.h"

#include "HistoryBuilders.h"

#include "model/Fmt.h"
#include "model/TextForms.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvu::DashboardBuilder {

namespace {

// The storage of the three texts that make a series key. Points made by one build share the
// storage of equal names, units and sources, so most points find their series by storage.
struct Spelling
{
    // The addresses are compared and hashed, not read through. They identify a text only while the
    // points that own it are alive and unchanged.
    const QChar *source;
    const QChar *name;
    const QChar *unit;
    qsizetype sourceSize;
    qsizetype nameSize;
    qsizetype unitSize;

    bool operator==(const Spelling &) const = default;
};

// QHash finds this by argument-dependent lookup. It covers the same six fields as the equality, so
// equal spellings hash alike.
size_t qHash(const Spelling &s, size_t seed = 0)
{
    return qHashMulti(seed, s.source, s.name, s.unit, s.sourceSize, s.nameSize, s.unitSize);
}

const QString higher = QStringLiteral("Higher");
const QString lower = QStringLiteral("Lower");
const QString unchanged = QStringLiteral("Unchanged");

int workflowScore(bool hasProfile, const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                  const QSet<QString> &completedActionIDs, const QList<ManualMeasurement> &measurements)
{
    // Five independent steps of 20, none requiring an earlier one. A profile and one report that
    // is neither scanned nor verified give 40.
    int score = 0;
    if (hasProfile)
        score += 20;
    if (!reports.isEmpty() || !sheets.isEmpty() || !measurements.isEmpty())
        score += 20;
    const bool scanned = std::any_of(reports.begin(), reports.end(),
                                     [](const HealthReport &r) { return r.localScan.has_value(); });
    const bool sheetRows = std::any_of(sheets.begin(), sheets.end(),
                                       [](const HealthDataSheet &s) { return !s.biomarkers.isEmpty(); });
    // A measurement is typed in as a value, so it earns this step as well as the previous one, but
    // not the reviewed one.
    if (scanned || sheetRows || !measurements.isEmpty())
        score += 20;
    const bool reviewedAnalysis = std::any_of(reports.begin(), reports.end(),
                                              [](const HealthReport &r) { return !r.verifiedProviders.isEmpty(); });
    const bool reviewedSheet = std::any_of(sheets.begin(), sheets.end(),
                                           [](const HealthDataSheet &s) { return s.isReviewed; });
    if (reviewedAnalysis || reviewedSheet)
        score += 20;
    if (!completedActionIDs.isEmpty())
        score += 20;
    return score;
}

QStringList needsAttention(const QList<HealthReport> &reports)
{
    // Distinct names as stored (canonically equivalent spellings are one name), the first
    // spelling met is shown.
    QHash<QString, QString> names;
    for (const HealthReport &report : reports) {
        // Analyses of providers missing from the verified list are passed over, whatever they
        // flag.
        for (AIProvider provider : report.verifiedProviders) {
            for (const ProviderAnalysis &entry : report.analyses) {
                if (entry.provider != provider)
                    continue;
                for (const LabMarker &marker : entry.analysis.markers) {
                    if (marker.interpretedFlag == MarkerFlag::low || marker.interpretedFlag == MarkerFlag::high
                        || marker.interpretedFlag == MarkerFlag::critical) {
                        // Only canonical equivalence is folded, not case: "LDL" and "ldl" would be
                        // listed as two names.
                        const QString key = text::nfc(marker.name);
                        if (!names.contains(key))
                            names.insert(key, marker.name);
                    }
                }
                break; // only the provider's first analysis counts
            }
        }
    }
    // The hash has no dependable order, so the keys are sorted before the first four are taken.
    QStringList keys = names.keys();
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return text::codePointLess(a, b); });
    QStringList result;
    for (qsizetype i = 0; i < keys.size() && i < 4; ++i)
        result.append(names.value(keys.at(i)));
    return result;
}

} // namespace

QList<HistoryPoint> allReviewedPoints(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                      const QList<ManualMeasurement> &measurements)
{
    return history::reviewedPoints(reports, sheets, measurements);
}

QString direction(const HistoryComparison &comparison)
{
    const double change = comparison.absoluteChange;
    // For a previous value of 5 the tolerance is 0.005, so a change of 0.004 is unchanged and 0.01
    // is higher. The fixed floor takes over near zero, where the relative part vanishes.
    const double tolerance = std::max(0.001 * std::fabs(comparison.previous.value), 0.000001);
    if (std::fabs(change) <= tolerance)
        return unchanged;
    return change > 0 ? higher : lower;
}

QString comparisonDetail(const std::optional<HistoryComparison> &comparison)
{
    if (!comparison)
        return QStringLiteral("Add two reviewed values with the same unit to see change.");
    QString text = direction(*comparison);
    text += QStringLiteral(" by ");
    // Only a rise needs its sign added; a negative number brings its own.
    if (comparison->absoluteChange > 0)
        text += QLatin1Char('+');
    text += Fmt::number(comparison->absoluteChange, 2);
    text += QLatin1Char(' ');
    text += comparison->latest.unit;
    text += QStringLiteral(" since ");
    text += Fmt::abbreviatedDate(comparison->previous.date);
    text += QLatin1Char('.');
    return text;
}

DashboardSnapshot build(bool hasProfile, const QList<HealthReport> &reports,
                        const QList<HealthDataSheet> &sheets, const QSet<QString> &completedActionIDs,
                        const QList<HealthAction> &actions, const QList<ManualMeasurement> &measurements,
                        const std::optional<QString> &actionScopePrefix)
{
    DashboardSnapshot snapshot;
    snapshot.workflowScore = workflowScore(hasProfile, reports, sheets, completedActionIDs, measurements);
    snapshot.needsAttention = needsAttention(reports);

    // Series: one per source, lower-cased marker name and lower-cased unit. Points are grouped
    // by position; the folded key is made once per distinct spelling.
    const QList<HistoryPoint> points = allReviewedPoints(reports, sheets, measurements);
    // Two lookups lead to the same group number: the spelling's storage first, the folded key when
    // that is new. Equal texts in separate storage therefore still meet in one series.
    QHash<Spelling, qsizetype> groupOfSpelling;
    QHash<QString, qsizetype> groupOfKey;
    QStringList groupKeys;
    std::vector<std::vector<qsizetype>> groups;
    const QChar separator = QLatin1Char('|');
    for (qsizetype i = 0; i < points.size(); ++i) {
        const HistoryPoint &point = points.at(i);
        // `points` is const and outlives the map, so the stored addresses stay valid throughout.
        const Spelling spelling{point.sourceID.constData(), point.markerName.constData(), point.unit.constData(),
                                point.sourceID.size(), point.markerName.size(), point.unit.size()};
        auto found = groupOfSpelling.constFind(spelling);
        if (found == groupOfSpelling.constEnd()) {
            // Name and unit are lower-cased but the source is not: "LDL" and "ldl" from one source
            // share a series, while the same marker from two sources makes two.
            const QString key = text::nfc(point.sourceID + separator + point.markerName.toLower() + separator
                                          + point.unit.toLower());
            auto group = groupOfKey.constFind(key);
            if (group == groupOfKey.constEnd()) {
                // The new group's number is the size before it is added. `groupKeys` and `groups`
                // must grow together, since the sort below looks keys up by group number.
                group = groupOfKey.insert(key, qsizetype(groups.size()));
                groupKeys.append(key);
                groups.emplace_back();
            }
            found = groupOfSpelling.insert(spelling, group.value());
        }
        groups[std::size_t(found.value())].push_back(i);
    }
    // Visit the series in key order, so that among latest points of one date the choice is stable.
    std::vector<qsizetype> visit(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        visit[g] = qsizetype(g);
    std::sort(visit.begin(), visit.end(), [&](qsizetype a, qsizetype b) {
        return text::codePointLess(groupKeys.at(a), groupKeys.at(b));
    });
    std::optional<HistoryComparison> changed;
    for (qsizetype g : visit) {
        const std::vector<qsizetype> &members = groups[std::size_t(g)];
        // The pair holds positions within this series, not within `points`. For members 3, 7 and
        // 9, positions 1 and 2 mean points 7 and 9.
        const auto lastTwo = history::lastTwoByDate(
            qsizetype(members.size()), [&](qsizetype i) -> const HistoryPoint & { return points.at(members[std::size_t(i)]); });
        // A series without two values to compare enters none of the three counts.
        if (!lastTwo)
            continue;
        const HistoryPoint &previous = points.at(members[std::size_t(lastTwo->first)]);
        const HistoryPoint &latest = points.at(members[std::size_t(lastTwo->second)]);
        const HistoryComparison comparison = HistoryComparison::between(previous, latest);
        const QString word = direction(comparison);
        if (word == higher)
            ++snapshot.risingCount;
        else if (word == lower)
            ++snapshot.fallingCount;
        else
            ++snapshot.unchangedCount;
        // Strictly newer, so on equal dates the series first in key order keeps its place.
        if (!changed || comparison.latest.date > changed->latest.date)
            changed = comparison;
    }
    if (changed)
        snapshot.changedMarker = changed->latest.markerName;
    // Without any comparison this gives the hint, so the sentence is filled in either way.
    snapshot.changeDetail = comparisonDetail(changed);

    for (const HealthAction &action : actions) {
        if (ActionScope::isCompleted(action.id(), completedActionIDs, actionScopePrefix))
            continue;
        if (snapshot.pendingActions.size() < 3)
            snapshot.pendingActions.append(action);
        // Classified even once the pending list is full, because a later action may still fill a
        // domain list. One action can appear in both the pending list and its domain's.
        const PlanDomain domain = plandomain::classify(action);
        if (domain == PlanDomain::nutrition && snapshot.nutritionActions.size() < 2)
            snapshot.nutritionActions.append(action);
        else if (domain == PlanDomain::training && snapshot.trainingActions.size() < 2)
            snapshot.trainingActions.append(action);
    }
    return snapshot;
}

} // namespace orvu::DashboardBuilder
