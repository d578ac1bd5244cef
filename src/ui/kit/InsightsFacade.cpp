/*
 * Turns QML values into typed insight records, hands them to the builders and turns the results
 * back into variants. The insightvalues functions do both directions, partly through the app::view
 * helpers, and the facade's methods chain them around one builder call. No state is held between
 * calls. Input that is missing or does not decode is mostly turned into an empty optional, a
 * default record or empty text before a builder sees it, so the callers need few checks of their
 * own.
 */
#include "InsightsFacade.h"

#include "app/ViewValues.h"
#include "insights/HealthExportError.h"
#include "insights/HistoryBuilders.h"
#include "insights/PlanActions.h"
#include "model/Json.h"
#include "model/OrvuError.h"
#include "model/RawEnum.h"

#include <QJsonObject>

namespace orvu::ui {

namespace insightvalues {

namespace {

const QString kReportID = QStringLiteral("reportID");
const QString kReportName = QStringLiteral("reportName");
const QString kDate = QStringLiteral("date");
const QString kMarkerName = QStringLiteral("markerName");
const QString kValue = QStringLiteral("value");
const QString kResultText = QStringLiteral("resultText");
const QString kUnit = QStringLiteral("unit");
const QString kSourceID = QStringLiteral("sourceID");
const QString kSourcePage = QStringLiteral("sourcePage");
const QString kSourceColumn = QStringLiteral("sourceColumn");
// This key and kLatest are written by toVariant() and looked up by comparisonFrom(), so a
// comparison survives the round trip through QML only while both sides use the same names.
const QString kPrevious = QStringLiteral("previous");
const QString kLatest = QStringLiteral("latest");

// JavaScript's undefined arrives as an invalid variant and its null as one holding a nullptr, so
// both forms have to be recognised.
bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

// The records of a list that decode; the others are left out.
template<typename Record>
QList<Record> decoded(const QVariantList &list)
{
    // The result can be shorter than the input, so positions in the two lists need not match. Only
    // OrvuError is swallowed; any other exception leaves the function.
    QList<Record> records;
    records.reserve(list.size());
    for (const QVariant &item : list) {
        try {
            records.append(Record::fromJson(QJsonObject::fromVariantMap(item.toMap())));
        } catch (const OrvuError &) {
        }
    }
    return records;
}

// Absence is tested before the conversion to text, since toString() would make null into empty
// text and that would be looked up as a raw value.
std::optional<AIProvider> providerFrom(const QVariant &value)
{
    if (isAbsent(value))
        return std::nullopt;
    return fromRawValue<AIProvider>(value.toString());
}

} // namespace

// A missing source column is written as an explicit null, so the map has the same keys for any
// point.
QVariantMap toVariant(const HistoryPoint &point)
{
    return {
        {QStringLiteral("id"), point.id()},
        {kReportID, json::uuidText(point.reportID)},
        {kReportName, point.reportName},
        {kDate, point.date},
        {kMarkerName, point.markerName},
        {kValue, point.value},
        {kResultText, point.resultText},
        {kUnit, point.unit},
        {kSourceID, point.sourceID},
        {kSourcePage, point.sourcePage},
        {kSourceColumn, point.sourceColumn ? QVariant(*point.sourceColumn) : app::view::null()},
    };
}

QVariantList toVariant(const QList<HistoryPoint> &points)
{
    QVariantList list;
    list.reserve(points.size());
    for (const HistoryPoint &point : points)
        list.append(toVariant(point));
    return list;
}

// A percentage that does not exist becomes null, which a view can tell apart from a real change of
// 0.
QVariantMap toVariant(const HistoryComparison &comparison)
{
    return {
        {kPrevious, toVariant(comparison.previous)},
        {kLatest, toVariant(comparison.latest)},
        {QStringLiteral("absoluteChange"), comparison.absoluteChange},
        {QStringLiteral("percentageChange"),
         comparison.percentageChange ? QVariant(*comparison.percentageChange) : app::view::null()},
    };
}

// No comparison becomes a null value rather than an empty map, which would be truthy in
// JavaScript.
QVariant toVariant(const std::optional<HistoryComparison> &comparison)
{
    return comparison ? QVariant(toVariant(*comparison)) : app::view::null();
}

QVariantMap toVariant(const DashboardSnapshot &snapshot)
{
    return app::view::dashboardValue(snapshot);
}

QVariantMap toVariant(const HealthTimelineEvent &event)
{
    return app::view::timelineEventValue(event);
}

QVariantMap toVariant(const EvidenceSource &source)
{
    return {
        {QStringLiteral("id"), source.id()},
        {QStringLiteral("title"), source.title},
        {QStringLiteral("publisher"), source.publisher},
        {QStringLiteral("url"), source.url.toString()},
        {QStringLiteral("relevance"), source.relevance},
    };
}

HistoryPoint pointFrom(const QVariantMap &map)
{
    return app::view::historyPointFrom(map);
}

QList<HistoryPoint> pointsFrom(const QVariantList &list)
{
    return app::view::historyPointsFrom(list);
}

// Only the two points are read back. The change values in the map are ignored and
// HistoryComparison::between() is given the points afresh, so edited or stale figures in the map
// have no effect. A null or non-map value turns into an empty map here and ends as no comparison.
std::optional<HistoryComparison> comparisonFrom(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    if (!map.contains(kPrevious) || !map.contains(kLatest))
        return std::nullopt;
    return HistoryComparison::between(pointFrom(map.value(kPrevious).toMap()), pointFrom(map.value(kLatest).toMap()));
}

// Goes through decoded() with a list of one to reuse its error handling: a map that fails to
// decode gives a default HealthAction instead of an exception reaching QML.
HealthAction actionFrom(const QVariantMap &map)
{
    const QList<HealthAction> actions = decoded<HealthAction>({map});
    return actions.isEmpty() ? HealthAction() : actions.first();
}

// Other values go through toString(), so the number 12 becomes "12"; a value with no text form
// comes out empty and counts as none.
std::optional<QString> optionalText(const QVariant &value)
{
    if (isAbsent(value) || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace insightvalues

using namespace insightvalues;

QVariantList InsightsFacade::comparableSeries(const QVariantList &points, const QString &markerName)
{
    return toVariant(HealthHistoryBuilder::comparableSeries(pointsFrom(points), markerName));
}

QVariant InsightsFacade::latestComparison(const QVariantList &series)
{
    return toVariant(HistoryComparison::latestIn(pointsFrom(series)));
}

// Gives empty text when there is no comparison, unlike comparisonDetail(), which passes the empty
// optional on and lets the builder choose the sentence.
QString InsightsFacade::direction(const QVariant &comparison)
{
    const auto known = comparisonFrom(comparison);
    return known ? DashboardBuilder::direction(*known) : QString();
}

QString InsightsFacade::comparisonDetail(const QVariant &comparison)
{
    return DashboardBuilder::comparisonDetail(comparisonFrom(comparison));
}

// An action that cannot be decoded is classified as a default HealthAction, so the caller still
// gets a domain name.
QString InsightsFacade::planDomain(const QVariantMap &action)
{
    return rawValue(plandomain::classify(actionFrom(action)));
}

// The identifier passes two steps: absent or empty text is settled as no identifier without
// parsing, and other text goes to parseID(). The scope is built from the parsed QUuid, not from
// the caller's spelling of it.
QVariant InsightsFacade::actionScopePrefix(const QVariant &reportID, const QVariant &provider)
{
    const auto text = optionalText(reportID);
    const std::optional<QUuid> id = text ? app::view::parseID(*text) : std::nullopt;
    return app::view::textValue(ActionScope::prefix(id, providerFrom(provider)));
}

// The order of HealthEvidenceLibrary's sources is kept in the list.
QVariantList InsightsFacade::evidenceSources(const QVariantMap &action)
{
    QVariantList list;
    for (const EvidenceSource &source : HealthEvidenceLibrary::sources(actionFrom(action)))
        list.append(toVariant(source));
    return list;
}

QString InsightsFacade::exportErrorText(const QString &kind)
{
    using Kind = HealthExportError::Kind;
    static const std::pair<const char *, Kind> kinds[] = {
        {"empty", Kind::empty}, {"workbookFailed", Kind::workbookFailed}, {"imageFailed", Kind::imageFailed}};
    // The names are matched exactly, including case: "empty" finds its sentence, while "Empty"
    // falls through to the empty text. A new kind needs an entry in this table to be reachable
    // from QML.
    for (const auto &[name, value] : kinds) {
        if (kind == QLatin1String(name))
            return HealthExportError::description(value);
    }
    return QString();
}

// The keys are copied into a set on each call, so duplicates collapse and the cost grows with the
// number of keys even for one action. An empty scopePrefix is treated like null: both reach
// ActionScope as no scope.
bool InsightsFacade::isActionCompleted(const QString &actionID, const QStringList &completedKeys,
                                       const QVariant &scopePrefix)
{
    return ActionScope::isCompleted(actionID, QSet<QString>(completedKeys.begin(), completedKeys.end()),
                                    optionalText(scopePrefix));
}

} // namespace orvu::ui
