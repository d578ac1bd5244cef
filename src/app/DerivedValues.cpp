// What the coordinator derives from the workspace: the values built off the GUI thread, the
// values as last announced, the review inbox and the search hits (DerivedValues.h).

#include "app/DerivedValues.h"

#include "app/ChatArea.h"
#include "app/ProviderArea.h"
#include "insights/HistoryBuilders.h"
#include "insights/PlanActions.h"
#include "insights/ReviewCenterBuilder.h"
#include "insights/WorkspaceSearchIndex.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"

#include <algorithm>

namespace orvu::app {

namespace {

// Derives values from the coordinator's state by two routes. Small ones, such as the chat label,
// are worked out on the spot and announced when they differ from the copy last announced. Larger
// ones sit in ComputedValue members: an input-changed call marks them stale, a request copies the
// inputs and starts a build on the executor, and the result returns as a signal or a model update.
// Nothing here watches the inputs, so the coordinator must report each change. The next best
// action is worked out from the inbox model's rows, so those rows are set first.
QList<HistoryPoint> sourceLinkedPointsOf(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                         const QList<ManualMeasurement> &measurements)
{
    QList<HistoryPoint> points = OCRHistoryBuilder::points(reports);
    points += history::reviewedPoints(reports, sheets, measurements);
    return points;
}

} // namespace

// The three references are kept, not copied, so the objects behind them must outlive this one.
DerivedValues::DerivedValues(AreaHost &host, ProviderArea &providers, ChatArea &chat)
    : m_host(host)
    , m_providers(providers)
    , m_chat(chat)
{
}

// --- the coordinator's inputs changed ----------------------------------------------------------------

void DerivedValues::refresh()
{
    // The hits are searched again on each refresh, with no comparison here; the selected report
    // and the label below are compared first.
    refreshSearchResults();
    std::optional<HealthReport> selected = m_host.selectedReportRecord();
    if (selected != m_announcedSelectedReport) {
        // The stored copy is replaced before the signal, so a slot that leads back into refresh()
        // finds nothing new and does not announce the same change twice.
        m_announcedSelectedReport = std::move(selected);
        Q_EMIT selectedChanged();
    }
    // While the inbox is being built again, the next best action waits for it.
    if (m_reviewInbox.value())
        refreshNextBestAction();
    const QString label = m_chat.contextLabel();
    if (label != m_announcedChatContextLabel) {
        m_announcedChatContextLabel = label;
        Q_EMIT labelChanged();
    }
}

// The points are only marked stale and wait for the next request, while the count is renewed
// without being asked for. Invalidating must come before scheduling: a small library's count is
// stored during the call, and a later invalidate() would throw it away.
void DerivedValues::recordsInputChanged()
{
    m_sourceLinkedPoints.invalidate();
    m_sourceValueCount.invalidate();
    scheduleSourceValueCount();
}

void DerivedValues::inboxInputChanged()
{
    // Must come first, since the call below may store a value for the new state, and
    // requestReviewInbox() starts nothing while a value is held.
    m_reviewInbox.invalidate();
    // A locked, closed or emptied workspace has nothing to sort: its inbox shows at once, so no
    // record's title outlives a lock or a delete-all until the next build lands.
    if (!showSmallReviewInboxNow())
        scheduleReviewInbox();
}

// No invalidate() is needed for the first build: no value is held and no build is recorded as
// running, so needsBuild() is already true for input state 0.
void DerivedValues::startInbox()
{
    if (!showSmallReviewInboxNow())
        requestReviewInbox();
}

// --- search --------------------------------------------------------------------------------------------

void DerivedValues::setSearchQuery(const QString &query)
{
    if (m_searchQuery == query)
        return;
    // The query is stored before the search because searchResults() reads the member, and the
    // signal comes last so that its listeners find the new hits in the model.
    m_searchQuery = query;
    refreshSearchResults();
    Q_EMIT queryChanged();
}

QList<WorkspaceSearchResult> DerivedValues::searchResults() const
{
    return WorkspaceSearchIndex::search(m_searchQuery, m_host.reportList(), m_host.dataSheetList(),
                                        m_host.measurementList());
}

void DerivedValues::refreshSearchResults()
{
    m_searchModel->setRecords(searchResults());
}

// --- the review inbox and the next best action ---------------------------------------------------------

QList<ReviewItem> DerivedValues::reviewItems() const
{
    return ReviewCenterBuilder::build(m_host.isLocalVaultReady(), m_host.clientNameText(), m_host.reportList(),
                                      m_host.dataSheetList());
}

// Decides in three steps: the first inbox item if there is one, then a message for a workspace
// that holds records, then the invitation to add one. Only the first item counts, so the order of
// `items` matters.
NextBestAction DerivedValues::nextBestActionFor(const QList<ReviewItem> &items) const
{
    if (!items.isEmpty()) {
        const ReviewItem &item = items.constFirst();
        return {.eyebrow = item.priority == ReviewPriority::blocking ? QStringLiteral("NEEDS ATTENTION")
                                                                     : QStringLiteral("NEXT BEST ACTION"),
                .title = item.title, .detail = item.detail, .actionTitle = item.actionTitle, .reviewItem = item,
                .destination = OrvuSection::review};
    }
    // One measurement is enough to count as having records. With a clear inbox, one measurement
    // and no connected provider, the result is the "OPTIONAL" action leading to modelSettings.
    if (!m_host.reportList().isEmpty() || !m_host.dataSheetList().isEmpty() || !m_host.measurementList().isEmpty()) {
        if (connectedProviderCount() > 0)
            return {.eyebrow = QStringLiteral("UP TO DATE"), .title = QStringLiteral("Your review inbox is clear"),
                    .detail = QStringLiteral("Add a new report or measurement whenever something changes. Orvu will "
                                             "preserve the longitudinal context."),
                    .actionTitle = QStringLiteral("Add measurement"), .reviewItem = {},
                    .destination = OrvuSection::today};
        return {.eyebrow = QStringLiteral("OPTIONAL"), .title = QStringLiteral("Choose how deeper analysis should run"),
                .detail = QStringLiteral("Connect a cloud API or a loopback local model only when you want an AI "
                                         "explanation."),
                .actionTitle = QStringLiteral("Choose AI"), .reviewItem = {},
                .destination = OrvuSection::modelSettings};
    }
    return {.eyebrow = QStringLiteral("START HERE"), .title = QStringLiteral("Add your first health record"),
            .detail = QStringLiteral("Orvu encrypts the original, extracts it locally, and keeps every detected value "
                                     "linked to its source."),
            .actionTitle = QStringLiteral("Choose a record"), .reviewItem = {}, .destination = OrvuSection::records};
}

NextBestAction DerivedValues::shownNextBestAction() const
{
    return m_announcedNextBestAction ? *m_announcedNextBestAction : nextBestActionFor(m_reviewInboxModel->records());
}

// While no current inbox is held, this builds a whole inbox on the calling thread through
// reviewItems(); the result is neither stored nor announced.
NextBestAction DerivedValues::currentNextBestAction() const
{
    return m_reviewInbox.value() && m_announcedNextBestAction ? *m_announcedNextBestAction
                                                              : nextBestActionFor(reviewItems());
}

// Returns false only for a ready vault with at least one report or data sheet. Measurements are
// not looked at, since the inbox builder takes none: a ready vault with five measurements and
// nothing else is still handled here.
bool DerivedValues::showSmallReviewInboxNow()
{
    const bool vaultReady = m_host.isLocalVaultReady();
    if (vaultReady && !(m_host.reportList().isEmpty() && m_host.dataSheetList().isEmpty()))
        return false;
    // An older build may still be running. It carries the number of an earlier input state, so its
    // result is dropped when it ends and cannot replace this one.
    m_reviewInbox.setNow(
        ReviewCenterBuilder::build(vaultReady, m_host.clientNameText(), m_host.reportList(), m_host.dataSheetList()));
    // setNow() calls nothing back, so the rows and the next best action have to be updated here.
    applyReviewInbox();
    return true;
}

// The flag folds several changes into one queued call. If three changes in one turn take the input
// state from 1 to 4, only state 4 is built.
void DerivedValues::scheduleReviewInbox()
{
    if (m_reviewInboxScheduled)
        return;
    m_reviewInboxScheduled = true;
    // With `this` as the context object, Qt drops the queued call if the object is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the request, so that a change arriving from then on can queue a call
            // of its own.
            m_reviewInboxScheduled = false;
            requestReviewInbox();
        },
        Qt::QueuedConnection);
}

void DerivedValues::requestReviewInbox()
{
    // Also covers a queued call that comes too late: if the workspace was locked meanwhile,
    // showSmallReviewInboxNow() has stored a value and nothing is started.
    if (!m_reviewInbox.needsBuild())
        return;
    // The inputs are captured by value on the GUI thread. The build runs on the executor and must
    // not reach for m_host or other members.
    auto build = [vaultReady = m_host.isLocalVaultReady(), name = m_host.clientNameText(),
                  reports = m_host.reportList(), sheets = m_host.dataSheetList()] {
        return ReviewCenterBuilder::build(vaultReady, name, reports, sheets);
    };
    // The host's lifetime token is checked before the member or the callback is touched after the
    // build, so it must expire no later than this object is destroyed.
    m_reviewInbox.start(*m_host.ports().executor, m_host.lifetime(), std::move(build), [this] { applyReviewInbox(); });
}

void DerivedValues::applyReviewInbox()
{
    if (const auto &items = m_reviewInbox.value())
        m_reviewInboxModel->setRecords(*items);
    // Comes after the rows are set, because the action is read from the inbox model and not from
    // m_reviewInbox.
    refreshNextBestAction();
}

// Works from the rows on show, which may be those of an earlier state; refresh() therefore calls
// it only while a current inbox is held.
void DerivedValues::refreshNextBestAction()
{
    NextBestAction next = nextBestActionFor(m_reviewInboxModel->records());
    if (next != m_announcedNextBestAction) {
        m_announcedNextBestAction = std::move(next);
        Q_EMIT nextActionChanged();
    }
}

// --- the selected report's actions and the counts ----------------------------------------------------------------

QList<HealthAction> DerivedValues::selectedActions() const
{
    const auto report = m_host.selectedReportRecord();
    if (!report)
        return {};
    const auto analysis = report->selectedAnalysis();
    // A report without an analysis gives the same empty list as no selected report.
    return analysis ? analysis->actions : QList<HealthAction>();
}

int DerivedValues::connectedProviderCount() const
{
    const auto cases = allCases<AIProvider>();
    // Goes through the known AIProvider cases and looks each one up in the connected set, so the
    // result cannot exceed the number of cases.
    return int(std::count_if(cases.begin(), cases.end(),
                             [this](AIProvider provider) { return m_providers.connectedProviderSet().contains(provider); }));
}

void DerivedValues::scheduleSourceValueCount()
{
    const QList<HealthReport> &reports = m_host.reportList();
    const QList<HealthDataSheet> &sheets = m_host.dataSheetList();
    const QList<ManualMeasurement> &measurements = m_host.measurementList();
    // A library of a few thousand values at most is counted at once (well under a millisecond),
    // so the badge never shows a count that is behind; a larger one off the GUI thread.
    constexpr qsizetype countedAtOnce = 2000;
    // This sum measures the work, not the count to announce: it also takes in repeated values and
    // those of unverified analyses, which the real count leaves out. With 1500 scan markers, 400
    // sheet rows and 100 measurements it is 2000 and counted at once; one more value moves the
    // count to the executor.
    qsizetype values = measurements.size();
    for (const HealthReport &report : reports) {
        if (report.localScan)
            values += report.localScan->markers.size();
        for (const ProviderAnalysis &entry : report.analyses)
            values += entry.analysis.markers.size();
    }
    for (const HealthDataSheet &sheet : sheets)
        values += sheet.biomarkers.size();
    if (values <= countedAtOnce) {
        QHash<QString, qsizetype> counts = history::sourcePointCounts(reports, sheets, measurements);
        // Announced before the next line moves the map away. Once stored, the value also makes a
        // count queued earlier in the turn start nothing.
        announceSourceValueCount(counts);
        m_sourceValueCount.setNow(std::move(counts));
        return;
    }
    if (m_sourceValueCountScheduled)
        return;
    m_sourceValueCountScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_sourceValueCountScheduled = false;
            if (!m_sourceValueCount.needsBuild())
                return;
            // The copies are taken when the queued call runs, not when it was queued, so they
            // include the later changes of the same turn.
            auto build = [reports = m_host.reportList(), sheets = m_host.dataSheetList(),
                          measurements = m_host.measurementList()] {
                return history::sourcePointCounts(reports, sheets, measurements);
            };
            m_sourceValueCount.start(*m_host.ports().executor, m_host.lifetime(), std::move(build), [this] {
                if (const auto &counts = m_sourceValueCount.value())
                    announceSourceValueCount(*counts);
            });
        },
        Qt::QueuedConnection);
}

void DerivedValues::announceSourceValueCount(const QHash<QString, qsizetype> &counts)
{
    // Compares the counts by source, not the total. Going from 3 "ocr" and 1 "manual" to 2 and 2
    // keeps the total at 4 but is still announced.
    if (counts == m_announcedSourcePointCounts)
        return;
    qsizetype total = 0;
    for (const qsizetype count : counts)
        total += count;
    // Total and map are both stored before the signal, so a listener reading the two getters sees
    // figures that belong together.
    m_announcedSourceValueCount = total;
    m_announcedSourcePointCounts = counts;
    Q_EMIT countChanged();
}

// --- values built off the GUI thread -------------------------------------------------------------------

DashboardSnapshot DerivedValues::dashboardSnapshot() const
{
    const auto report = m_host.selectedReportRecord();
    // The scope is that of the provider the report has chosen, not the first-analysis fall-back.
    const std::optional<QString> scopePrefix =
        report ? ActionScope::prefix(report->id, report->selectedProvider) : std::nullopt;
    // Built afresh on the calling thread at each call; the value held in m_dashboard is neither
    // used nor replaced.
    return DashboardBuilder::build(!text::isBlank(m_host.clientNameText()), m_host.reportList(),
                                   m_host.dataSheetList(), m_host.completedActionIDSet(), selectedActions(),
                                   m_host.measurementList(), scopePrefix);
}

// A change of the inputs during the build drops its result without a signal, so whoever still
// wants a dashboard has to ask again.
void DerivedValues::requestDashboard()
{
    if (!m_dashboard.needsBuild())
        return;
    const auto report = m_host.selectedReportRecord();
    // The scope is that of the provider the report has chosen, not the first-analysis fall-back.
    std::optional<QString> scopePrefix =
        report ? ActionScope::prefix(report->id, report->selectedProvider) : std::nullopt;
    // The blank-name check and selectedActions() are evaluated here on the GUI thread, because
    // both read from the host; the build gets only their results.
    auto build = [hasProfile = !text::isBlank(m_host.clientNameText()), reports = m_host.reportList(),
                  sheets = m_host.dataSheetList(), completed = m_host.completedActionIDSet(),
                  actions = selectedActions(), measurements = m_host.measurementList(),
                  scopePrefix = std::move(scopePrefix)] {
        return DashboardBuilder::build(hasProfile, reports, sheets, completed, actions, measurements, scopePrefix);
    };
    // The signal carries no data; the new value is already stored by then and is read through
    // computedDashboard().
    m_dashboard.start(*m_host.ports().executor, m_host.lifetime(), std::move(build), [this] { Q_EMIT dashboardBuilt(); });
}

QList<HistoryPoint> DerivedValues::sourceLinkedPoints() const
{
    // Shares its helper with requestSourceLinkedPoints(), so the direct and the executor-built
    // lists follow the same rules and order.
    return sourceLinkedPointsOf(m_host.reportList(), m_host.dataSheetList(), m_host.measurementList());
}

void DerivedValues::requestSourceLinkedPoints()
{
    if (!m_sourceLinkedPoints.needsBuild())
        return;
    auto build = [reports = m_host.reportList(), sheets = m_host.dataSheetList(),
                  measurements = m_host.measurementList()] { return sourceLinkedPointsOf(reports, sheets, measurements); };
    m_sourceLinkedPoints.start(*m_host.ports().executor, m_host.lifetime(), std::move(build),
                               [this] { Q_EMIT pointsBuilt(); });
}

// Gives the events at once on the calling thread and leaves m_timelineEvents alone, so it costs a
// full build each time.
QList<HealthTimelineEvent> DerivedValues::timelineEvents() const
{
    return HealthTimelineBuilder::events(m_host.reportList(), m_host.dataSheetList(), m_host.completedActionDateMap(),
                                         m_host.measurementList());
}

void DerivedValues::requestTimelineEvents()
{
    if (!m_timelineEvents.needsBuild())
        return;
    // Takes the map of completion dates, where the dashboard takes only the set of completed IDs;
    // a changed date therefore matters to this value.
    auto build = [reports = m_host.reportList(), sheets = m_host.dataSheetList(),
                  dates = m_host.completedActionDateMap(), measurements = m_host.measurementList()] {
        return HealthTimelineBuilder::events(reports, sheets, dates, measurements);
    };
    m_timelineEvents.start(*m_host.ports().executor, m_host.lifetime(), std::move(build),
                           [this] { Q_EMIT timelineBuilt(); });
}

} // namespace orvu::app
