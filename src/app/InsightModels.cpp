/*
 * Turns the insight builders' values into what a QML delegate reads from a list model. Each role
 * struct pairs a value() function, which picks one field of a row by role number, with a
 * roleNames() table that gives the same numbers their QML names. The functions keep no state, so a
 * row's answer is worked out from the row passed in on every read. A new role therefore needs its
 * enumerator in the header, its case in value() and its entry in roleNames().
 */
#include "app/InsightModels.h"

#include "app/AppModel.h"
#include "app/ViewValues.h"
#include "insights/PlanActions.h"
#include "model/Fmt.h"
#include "model/Json.h"
#include "model/RawEnum.h"

namespace orvu::app {

QVariant HistoryPointRoles::value(const HistoryPoint &point, int role)
{
    // Roles start at Qt::UserRole + 1, which is 257, so a built-in role such as Qt::DisplayRole
    // (0) matches no case and gets the invalid QVariant below.
    switch (Role(role)) {
    case IdRole: return point.id();
    case ReportIDRole: return json::uuidText(point.reportID);
    case ReportNameRole: return point.reportName;
    case DateRole: return point.date;
    case MarkerNameRole: return point.markerName;
    case ValueRole: return point.value;
    case ResultTextRole: return point.resultText;
    case UnitRole: return point.unit;
    case SourceIDRole: return point.sourceID;
    case SourcePageRole: return point.sourcePage;
    // The optional is read only when it holds a column; wrapping it in QVariant gives both arms of
    // the conditional one type.
    case SourceColumnRole: return point.sourceColumn ? QVariant(*point.sourceColumn) : view::null();
    case NeedsReviewRole: return point.needsReview;
    case SourceTextRole: return point.sourceText;
    case ValueKeyRole: return point.valueKey;
    case DateTextRole:
        return Fmt::showsTimeOfDay(point.date) ? Fmt::abbreviatedDateTime(point.date) : Fmt::abbreviatedDate(point.date);
    }
    return QVariant();
}

// QML looks roles up by these strings, so a renamed entry still compiles but breaks the delegates
// that use the old name.
QHash<int, QByteArray> HistoryPointRoles::roleNames()
{
    return {
        {IdRole, "id"}, {ReportIDRole, "reportID"}, {ReportNameRole, "reportName"}, {DateRole, "date"},
        {MarkerNameRole, "markerName"}, {ValueRole, "value"}, {ResultTextRole, "resultText"}, {UnitRole, "unit"},
        {SourceIDRole, "sourceID"}, {SourcePageRole, "sourcePage"}, {SourceColumnRole, "sourceColumn"},
        {NeedsReviewRole, "needsReview"}, {SourceTextRole, "sourceText"}, {ValueKeyRole, "valueKey"},
        {DateTextRole, "dateText"},
    };
}

QVariant TimelineEventRoles::value(const HealthTimelineEvent &event, int role)
{
    switch (Role(role)) {
    case IdRole: return event.id;
    case DateRole: return view::wallClockValue(event.date);
    // The view gets the kind's raw text, not its enumerator number.
    case KindRole: return rawValue(event.kind);
    case TitleRole: return event.title;
    case DetailRole: return event.detail;
    }
    return QVariant();
}

QHash<int, QByteArray> TimelineEventRoles::roleNames()
{
    return {{IdRole, "id"}, {DateRole, "date"}, {KindRole, "kind"}, {TitleRole, "title"}, {DetailRole, "detail"}};
}

QVariant ActionRoles::value(const ActionRow &row, int role)
{
    const HealthAction &action = row.action;
    switch (Role(role)) {
    case IdRole: return action.id();
    case PriorityRole: return action.priority;
    case CategoryRole: return action.category;
    case ActionRole: return action.action;
    case WhyRole: return action.why;
    case SafetyNoteRole: return action.safetyNote;
    // Domain and evidence count are computed from the action, so ActionRow's equality covers them
    // by comparing the action alone.
    case DomainRole: return rawValue(plandomain::classify(action));
    // Completion belongs to the row, not the action, so whoever builds the row has to set it.
    case IsCompleteRole: return row.isComplete;
    case EvidenceCountRole: return int(HealthEvidenceLibrary::sources(action).size());
    }
    return QVariant();
}

QHash<int, QByteArray> ActionRoles::roleNames()
{
    return {
        {IdRole, "id"}, {PriorityRole, "priority"}, {CategoryRole, "category"}, {ActionRole, "action"},
        {WhyRole, "why"}, {SafetyNoteRole, "safetyNote"}, {DomainRole, "domain"}, {IsCompleteRole, "isComplete"},
        {EvidenceCountRole, "evidenceCount"},
    };
}

QVariant EvidenceRoles::value(const EvidenceSource &source, int role)
{
    switch (Role(role)) {
    case IdRole: return source.id();
    case TitleRole: return source.title;
    case PublisherRole: return source.publisher;
    case UrlRole: return source.url.toString();
    case RelevanceRole: return source.relevance;
    }
    return QVariant();
}

QHash<int, QByteArray> EvidenceRoles::roleNames()
{
    return {{IdRole, "id"}, {TitleRole, "title"}, {PublisherRole, "publisher"}, {UrlRole, "url"},
            {RelevanceRole, "relevance"}};
}

QVariant SearchResultRoles::value(const WorkspaceSearchResult &result, int role)
{
    const WorkspaceSearchDestination &destination = result.destination;
    switch (Role(role)) {
    case IdRole: return result.id;
    case TitleRole: return result.title;
    case DetailRole: return result.detail;
    case SymbolRole: return result.symbol;
    case DestinationKindRole:
        // Read out of the same map ResultRole returns, so the two can't disagree. A missing key
        // yields an invalid QVariant.
        return view::searchResultValue(result).value(QStringLiteral("destination")).toMap().value(QStringLiteral("kind"));
    // The braces limit the scope of the local; without them the later case labels would jump past
    // its initialization, which C++ rejects.
    case SectionRole: {
        const auto section = destination.sectionValue();
        return section ? QVariant::fromValue(AppModel::toView(*section)) : view::null();
    }
    case RecordIDRole: return view::idValue(destination.recordID());
    case ResultRole: return view::searchResultValue(result);
    }
    return QVariant();
}

QHash<int, QByteArray> SearchResultRoles::roleNames()
{
    return {
        {IdRole, "id"}, {TitleRole, "title"}, {DetailRole, "detail"}, {SymbolRole, "symbol"},
        {DestinationKindRole, "destinationKind"}, {SectionRole, "section"}, {RecordIDRole, "recordID"},
        {ResultRole, "result"},
    };
}

} // namespace orvu::app
