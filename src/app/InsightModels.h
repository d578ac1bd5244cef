#pragma once

// List models over the insight builders' values (history points, timeline events, plan actions,
// evidence pages, search hits), keyed by the values' own identifiers and updated by diffing like
// the record models (RecordListModel). The typed screen objects and the coordinator fill them.

#include "app/WorkspaceModels.h"
#include "insights/EvidenceSourceLibrary.h"
#include "insights/HealthTimelineBuilder.h"
#include "insights/HistoryPoint.h"

namespace orvu::app {

struct HistoryPointRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, ReportIDRole, ReportNameRole, DateRole, MarkerNameRole, ValueRole,
        ResultTextRole, UnitRole, SourceIDRole, SourcePageRole, SourceColumnRole, NeedsReviewRole, SourceTextRole,
        ValueKeyRole, DateTextRole,
    };
    static QString key(const HistoryPoint &point) { return point.id(); }
    static QString keyText(const HistoryPoint &point) { return point.id(); }
    static QVariant value(const HistoryPoint &point, int role);
    static QHash<int, QByteArray> roleNames();
};

// History points, in the order given (the builders': oldest first). Roles:
//   id (HistoryPoint's row identity), reportID, reportName, date, markerName, value,
//   resultText, unit, sourceID ("openai", …, "ocr", "sheet", "manual"), sourcePage,
//   sourceColumn (or null), needsReview, sourceText (the line it was read from, or empty),
//   valueKey (what a correction of a marked point names, or empty), dateText (the date as the
//   user reads it: "Mar 18, 2017", with the time as written where a sheet wrote one:
//   "Mar 18, 2017, 7:55 AM").
class HistoryPointListModel : public ORVU_KEYED_RECORD_MODEL(HistoryPoint, HistoryPointRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

struct TimelineEventRoles
{
    enum Role { IdRole = Qt::UserRole + 1, DateRole, KindRole, TitleRole, DetailRole };
    static QString key(const HealthTimelineEvent &event) { return event.id; }
    static QString keyText(const HealthTimelineEvent &event) { return event.id; }
    static QVariant value(const HealthTimelineEvent &event, int role);
    static QHash<int, QByteArray> roleNames();
};

// Health timeline events, newest first. Roles:
//   id ("report|<UUID>", "action|<key>", …), date, kind (raw: "Check-up", "Intervention", "Milestone", …), title,
//   detail.
class TimelineEventListModel : public ORVU_KEYED_RECORD_MODEL(HealthTimelineEvent, TimelineEventRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

// One plan action as a row: the action, its domain and whether it is completed in its scope.
struct ActionRow
{
    HealthAction action;
    bool isComplete = false;
    bool operator==(const ActionRow &) const = default;
};

struct ActionRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, PriorityRole, CategoryRole, ActionRole, WhyRole, SafetyNoteRole, DomainRole,
        IsCompleteRole, EvidenceCountRole,
    };
    static QString key(const ActionRow &row) { return row.action.id(); }
    static QString keyText(const ActionRow &row) { return row.action.id(); }
    static QVariant value(const ActionRow &row, int role);
    static QHash<int, QByteArray> roleNames();
};

// Plan actions. Roles:
//   id ("priority|category|action", what toggleAction takes), priority, category, action, why,
//   safetyNote, domain ("Prevention", "Nutrition", "Training", "Supplements"), isComplete (in
//   the scope of the report the actions come from), evidenceCount (public pages to check it).
class ActionListModel : public ORVU_KEYED_RECORD_MODEL(ActionRow, ActionRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

struct EvidenceRoles
{
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, PublisherRole, UrlRole, RelevanceRole };
    static QString key(const EvidenceSource &source) { return source.id(); }
    static QString keyText(const EvidenceSource &source) { return source.id(); }
    static QVariant value(const EvidenceSource &source, int role);
    static QHash<int, QByteArray> roleNames();
};

// The public pages a plan action can be checked against. Roles: id (the address), title,
// publisher, url (text), relevance.
class EvidenceListModel : public ORVU_KEYED_RECORD_MODEL(EvidenceSource, EvidenceRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

struct SearchResultRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, TitleRole, DetailRole, SymbolRole, DestinationKindRole, SectionRole, RecordIDRole,
        ResultRole,
    };
    static QString key(const WorkspaceSearchResult &result) { return result.id; }
    static QString keyText(const WorkspaceSearchResult &result) { return result.id; }
    static QVariant value(const WorkspaceSearchResult &result, int role);
    static QHash<int, QByteArray> roleNames();
};

// The hits of the workspace search for AppModel.searchQuery, best first. Roles:
//   id, title, detail, symbol (a symbol name), destinationKind ("section", "report",
//   "dataSheet", "measurement"), section (an AppModel.Section value, or null), recordID (or
//   null), result (the hit as a map, for AppModel.openSearchResult(result)).
class SearchResultListModel : public ORVU_KEYED_RECORD_MODEL(WorkspaceSearchResult, SearchResultRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

} // namespace orvu::app
