#pragma once

// DerivedValues: what the coordinator derives from the workspace state, each value announced by
// the change of its own inputs only. Owns the values built off the GUI thread once per change of
// their inputs (the dashboard, the source-linked values, the health timeline, the review inbox,
// the count of source values), the values as last announced (the selected report, the next best
// action, the chat's context label, the source values and their count by source), and the list
// models of the review inbox and of the search hits, with the search query. The inputs stay the
// coordinator's (AreaHost): it tells this object which of them changed. The typed screen objects
// of src/ui (ReportDetail, HistorySeries, HealthTimeline, Dashboard, PlanActions, ActionEvidence,
// …) carry the larger derived values.
//
// - The selected report: the report of the report page (AreaHost::selectedReportRecord), announced
//   when that report or its record changed.
// - The source values: the values the biomarkers page shows and counts ("272 SOURCE VALUES"): the
//   candidates of dated local scans, the markers of verified analyses, the rows of reviewed sheets
//   and the measurements, a value a report repeats on two pages counted once (the Biomarkers
//   badge). Counted at once after a change of the records while they hold at most a few thousand
//   values, else off the GUI thread once for the changes of one turn (the previous count shows
//   until the new one is announced). The same values by source (history::sourcePointCounts) are
//   announced with them: a map from "ocr", "sheet", "manual" and each provider raw value to its
//   count, sources without values left out (the History badge counts the source History opens on).
// - The review inbox is built off the GUI thread after a change of its inputs (the vault's
//   readiness, the profile name, the reports, the data sheets), once for the changes of one turn
//   (such as a load's), and applied row by row; the next best action follows it. A locked, closed
//   or emptied workspace has nothing to sort: its inbox is built at once, so no record's title
//   outlives a lock or a delete-all.
// - The dashboard (inputs: the profile name, the records, the completed actions and the selected
//   report), the source-linked values (the records) and the timeline (the records and the
//   completion dates of plan actions) are built when asked for: none until a build for the
//   current inputs has ended; a request starts one unless the value is current or a build for the
//   current inputs runs; each new value is announced; a build that ends after its inputs changed
//   is dropped (and the next request builds afresh).
// - The search hits follow the query and the records.

#include "app/AreaHost.h"
#include "app/ComputedValue.h"
#include "app/InsightModels.h"
#include "app/WorkspaceModels.h"
#include "insights/DashboardBuilder.h"
#include "insights/HealthTimelineBuilder.h"
#include "model/WorkspaceValues.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace orvu::app {

class ChatArea;
class ProviderArea;

class DerivedValues : public QObject
{
    Q_OBJECT

public:
    DerivedValues(AreaHost &host, ProviderArea &providers, ChatArea &chat);

    // --- the coordinator's inputs changed ----------------------------------------------------------
    // Recomputes the small derived values after one of their inputs changed (the records, the
    // selected report, the profile name, the vault state, the connected providers, the completed
    // actions, the chat provider and scope) and announces those that differ; the review inbox and
    // the search hits update row by row.
    void refresh();
    // The profile name, the records, the completed actions or the selected report changed.
    void dashboardInputChanged() { m_dashboard.invalidate(); }
    // The reports, data sheets or measurements changed: the source values are counted again.
    void recordsInputChanged();
    // The records or the completion dates of plan actions changed.
    void timelineInputChanged() { m_timelineEvents.invalidate(); }
    // The vault's readiness, the profile name, the reports or the data sheets changed: the inbox is
    // built again once control returns to the event loop (at once when there is nothing to sort).
    void inboxInputChanged();
    // The first inbox (construction): at once when there is nothing to sort, else off the GUI thread.
    void startInbox();

    // --- search ------------------------------------------------------------------------------------
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    SearchResultListModel *searchModel() const { return m_searchModel; }
    QList<WorkspaceSearchResult> searchResults() const;

    // --- the review inbox and the next best action -------------------------------------------------
    ReviewInboxModel *inboxModel() const { return m_reviewInboxModel; }
    // The inbox of the workspace as it is now, built on the calling thread.
    QList<ReviewItem> reviewItems() const;
    // The inbox as last built for the current inputs, none while a build is due or runs (the inbox
    // model then still shows the previous one).
    const std::optional<QList<ReviewItem>> &computedReviewItems() const { return m_reviewInbox.value(); }
    // The next best action that the review inbox `items` (as reviewItems() gives them) leads to.
    NextBestAction nextBestActionFor(const QList<ReviewItem> &items) const;
    // As last announced (it follows the inbox built off the GUI thread); before the first inbox,
    // that of the inbox model's rows.
    NextBestAction shownNextBestAction() const;
    // The action shown while it follows the current inbox; while the inbox is built again, the
    // action the workspace leads to now.
    NextBestAction currentNextBestAction() const;

    // --- the selected report's actions and the counts ----------------------------------------------
    // The actions of the selected report's selected analysis.
    QList<HealthAction> selectedActions() const;
    int connectedProviderCount() const;
    qsizetype sourceValueCount() const { return m_announcedSourceValueCount; }
    const QHash<QString, qsizetype> &sourcePointCounts() const { return m_announcedSourcePointCounts; }

    // --- values built off the GUI thread -----------------------------------------------------------
    DashboardSnapshot dashboardSnapshot() const;
    const std::optional<DashboardSnapshot> &computedDashboard() const { return m_dashboard.value(); }
    void requestDashboard();
    // How many dashboard builds have been published (tests and benchmarks count them).
    qint64 dashboardBuilds() const { return m_dashboard.builds(); }
    // Every source-linked value of the workspace: the local OCR candidates of every report, then
    // the reviewed values (verified analyses, reviewed data sheets, measurements).
    QList<HistoryPoint> sourceLinkedPoints() const;
    const std::optional<QList<HistoryPoint>> &computedSourceLinkedPoints() const { return m_sourceLinkedPoints.value(); }
    void requestSourceLinkedPoints();
    QList<HealthTimelineEvent> timelineEvents() const;
    const std::optional<QList<HealthTimelineEvent>> &computedTimelineEvents() const { return m_timelineEvents.value(); }
    void requestTimelineEvents();

Q_SIGNALS:
    void selectedChanged();
    void nextActionChanged();
    void labelChanged();
    void queryChanged();
    void countChanged();
    void dashboardBuilt();
    void pointsBuilt();
    void timelineBuilt();

private:
    // Shows the inbox at once when there is nothing to sort; returns whether it did.
    bool showSmallReviewInboxNow();
    void scheduleReviewInbox();
    // Starts the inbox's build unless it is current or a build of the current inputs runs.
    void requestReviewInbox();
    // Shows a built inbox and the next best action it leads to.
    void applyReviewInbox();
    // Announces the next best action of the inbox model's rows when it changed.
    void refreshNextBestAction();
    void refreshSearchResults();
    // Counts the source values again, at once for a small library, else off the GUI thread (once
    // for the changes of one turn), and announces a count that differs.
    void scheduleSourceValueCount();
    void announceSourceValueCount(const QHash<QString, qsizetype> &counts);

    AreaHost &m_host;
    ProviderArea &m_providers;
    ChatArea &m_chat;
    QString m_searchQuery;
    ReviewInboxModel *const m_reviewInboxModel = new ReviewInboxModel(this);
    SearchResultListModel *const m_searchModel = new SearchResultListModel(this);
    // The values as last announced.
    std::optional<HealthReport> m_announcedSelectedReport;
    std::optional<NextBestAction> m_announcedNextBestAction;
    QString m_announcedChatContextLabel;
    qsizetype m_announcedSourceValueCount = 0;
    QHash<QString, qsizetype> m_announcedSourcePointCounts;
    // The larger values, built off the GUI thread once per change of their inputs.
    ComputedValue<DashboardSnapshot> m_dashboard;
    ComputedValue<QList<HistoryPoint>> m_sourceLinkedPoints;
    ComputedValue<QList<HealthTimelineEvent>> m_timelineEvents;
    ComputedValue<QList<ReviewItem>> m_reviewInbox;
    bool m_reviewInboxScheduled = false;
    ComputedValue<QHash<QString, qsizetype>> m_sourceValueCount;
    bool m_sourceValueCountScheduled = false;
};

} // namespace orvu::app
