// Values derived from the workspace, and navigation.

#include "app/AppModel.h"

#include "app/ExtractionQueue.h"
#include "app/ProviderArea.h"

#include "app/ViewValues.h"
#include "insights/HistoryBuilders.h"
#include "insights/PlanActions.h"
#include "insights/ReviewCenterBuilder.h"
#include "insights/WorkspaceSearchIndex.h"
#include "model/Json.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"

#include <algorithm>

namespace orvu::app {

namespace {

// The chat scope a coach use case starts with.
ChatContextScope scopeOf(HealthUseCase useCase)
{
    switch (useCase) {
    case HealthUseCase::explain:
    case HealthUseCase::doctor:
        return ChatContextScope::currentReport;
    case HealthUseCase::compare:
        return ChatContextScope::verifiedHistory;
    case HealthUseCase::nutrition:
    case HealthUseCase::training:
    case HealthUseCase::supplements:
    case HealthUseCase::symptoms:
        break;
    }
    return ChatContextScope::none;
}

} // namespace

// --- typed derived values ---------------------------------------------------------------------------

std::optional<HealthReport> AppModel::selectedReportValue() const
{
    if (m_selectedReportID)
        if (const auto index = reportIndex(*m_selectedReportID))
            return m_reports.at(*index);
    for (const HealthReport &report : m_reports)
        if (!report.analyses.isEmpty())
            return report;
    if (!m_reports.isEmpty())
        return m_reports.constFirst();
    return std::nullopt;
}

QList<HealthAction> AppModel::selectedActionList() const
{
    const auto report = selectedReportValue();
    if (!report)
        return {};
    const auto analysis = report->selectedAnalysis();
    return analysis ? analysis->actions : QList<HealthAction>();
}

QList<ReviewItem> AppModel::reviewItemList() const
{
    return ReviewCenterBuilder::build(m_isLocalVaultReady, m_clientName, m_reports, m_dataSheets);
}

NextBestAction AppModel::nextBestActionValue() const
{
    return nextBestActionFor(reviewItemList());
}

NextBestAction AppModel::nextBestActionFor(const QList<ReviewItem> &items) const
{
    NextBestAction action;
    if (!items.isEmpty()) {
        const ReviewItem &item = items.constFirst();
        action.eyebrow = item.priority == ReviewPriority::blocking ? QStringLiteral("NEEDS ATTENTION")
                                                                   : QStringLiteral("NEXT BEST ACTION");
        action.title = item.title;
        action.detail = item.detail;
        action.actionTitle = item.actionTitle;
        action.reviewItem = item;
        action.destination = OrvuSection::review;
        return action;
    }
    if (!m_reports.isEmpty() || !m_dataSheets.isEmpty() || !m_measurements.isEmpty()) {
        if (connectedProviderCount() > 0) {
            action.eyebrow = QStringLiteral("UP TO DATE");
            action.title = QStringLiteral("Your review inbox is clear");
            action.detail = QStringLiteral("Add a new report or measurement whenever something changes. Orvu will "
                                           "preserve the longitudinal context.");
            action.actionTitle = QStringLiteral("Add measurement");
            action.destination = OrvuSection::today;
        } else {
            action.eyebrow = QStringLiteral("OPTIONAL");
            action.title = QStringLiteral("Choose how deeper analysis should run");
            action.detail = QStringLiteral("Connect a cloud API or a loopback local model only when you want an AI "
                                           "explanation.");
            action.actionTitle = QStringLiteral("Choose AI");
            action.destination = OrvuSection::modelSettings;
        }
        return action;
    }
    action.eyebrow = QStringLiteral("START HERE");
    action.title = QStringLiteral("Add your first health record");
    action.detail = QStringLiteral("Orvu encrypts the original, extracts it locally, and keeps every detected value "
                                   "linked to its source.");
    action.actionTitle = QStringLiteral("Choose a record");
    action.destination = OrvuSection::records;
    return action;
}

QList<WorkspaceSearchResult> AppModel::workspaceSearchResultList() const
{
    return WorkspaceSearchIndex::search(m_searchQuery, m_reports, m_dataSheets, m_measurements);
}

DashboardSnapshot AppModel::dashboardSnapshot() const
{
    const auto report = selectedReportValue();
    // The scope is that of the provider the report has chosen, not the first-analysis fall-back.
    const std::optional<QString> scopePrefix =
        report ? ActionScope::prefix(report->id, report->selectedProvider) : std::nullopt;
    return DashboardBuilder::build(!text::isBlank(m_clientName), m_reports, m_dataSheets, m_completedActionIDs,
                                   selectedActionList(), m_measurements, scopePrefix);
}

QList<HealthTimelineEvent> AppModel::timelineEventList() const
{
    return HealthTimelineBuilder::events(m_reports, m_dataSheets, m_completedActionDates, m_measurements);
}

void AppModel::requestDashboard()
{
    if (!m_dashboard.needsBuild())
        return;
    const auto report = selectedReportValue();
    // The scope is that of the provider the report has chosen, not the first-analysis fall-back.
    std::optional<QString> scopePrefix =
        report ? ActionScope::prefix(report->id, report->selectedProvider) : std::nullopt;
    auto build = [hasProfile = !text::isBlank(m_clientName), reports = m_reports, sheets = m_dataSheets,
                  completed = m_completedActionIDs, actions = selectedActionList(), measurements = m_measurements,
                  scopePrefix = std::move(scopePrefix)] {
        return DashboardBuilder::build(hasProfile, reports, sheets, completed, actions, measurements, scopePrefix);
    };
    m_dashboard.start(*m_ports.executor, m_alive, std::move(build), [this] { Q_EMIT dashboardComputed(); });
}

namespace {

QList<HistoryPoint> sourceLinkedPoints(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                       const QList<ManualMeasurement> &measurements)
{
    QList<HistoryPoint> points = OCRHistoryBuilder::points(reports);
    points += history::reviewedPoints(reports, sheets, measurements);
    return points;
}

} // namespace

QList<HistoryPoint> AppModel::sourceLinkedPointList() const
{
    return sourceLinkedPoints(m_reports, m_dataSheets, m_measurements);
}

void AppModel::requestSourceLinkedPoints()
{
    if (!m_sourceLinkedPoints.needsBuild())
        return;
    auto build = [reports = m_reports, sheets = m_dataSheets, measurements = m_measurements] {
        return sourceLinkedPoints(reports, sheets, measurements);
    };
    m_sourceLinkedPoints.start(*m_ports.executor, m_alive, std::move(build),
                               [this] { Q_EMIT sourceLinkedPointsComputed(); });
}

void AppModel::requestTimelineEvents()
{
    if (!m_timelineEvents.needsBuild())
        return;
    auto build = [reports = m_reports, sheets = m_dataSheets, dates = m_completedActionDates,
                  measurements = m_measurements] {
        return HealthTimelineBuilder::events(reports, sheets, dates, measurements);
    };
    m_timelineEvents.start(*m_ports.executor, m_alive, std::move(build), [this] { Q_EMIT timelineEventsComputed(); });
}

// --- derived values for QML ---------------------------------------------------------------------------

QVariant AppModel::latestReport() const
{
    return m_reports.isEmpty() ? view::null() : QVariant(view::reportValue(m_reports.constFirst()));
}

QString AppModel::latestReportID() const
{
    return m_reports.isEmpty() ? QString() : json::uuidText(m_reports.constFirst().id);
}

QVariant AppModel::selectedReport() const
{
    const auto report = selectedReportValue();
    return report ? QVariant(view::reportValue(*report)) : view::null();
}

int AppModel::analyzedCount() const
{
    return int(std::count_if(m_reports.cbegin(), m_reports.cend(),
                             [](const HealthReport &report) { return !report.analyses.isEmpty(); }));
}

int AppModel::verifiedCount() const
{
    return int(std::count_if(m_reports.cbegin(), m_reports.cend(),
                             [](const HealthReport &report) { return !report.verifiedProviders.isEmpty(); }));
}

int AppModel::scannedCount() const
{
    return int(std::count_if(m_reports.cbegin(), m_reports.cend(),
                             [](const HealthReport &report) { return report.localScan.has_value(); }));
}

int AppModel::reviewedSheetCount() const
{
    return int(std::count_if(m_dataSheets.cbegin(), m_dataSheets.cend(),
                             [](const HealthDataSheet &sheet) { return sheet.isReviewed; }));
}

int AppModel::sheetBiomarkerCount() const
{
    qsizetype count = 0;
    for (const HealthDataSheet &sheet : m_dataSheets)
        count += sheet.biomarkers.size();
    return int(count);
}

int AppModel::sourceLinkedBiomarkerCount() const
{
    qsizetype count = sheetBiomarkerCount();
    for (const HealthReport &report : m_reports)
        if (report.localScan)
            count += report.localScan->markers.size();
    return int(count);
}

int AppModel::sourceValueCount() const
{
    return int(m_announcedSourceValueCount);
}

QVariantMap AppModel::sourcePointCounts() const
{
    QVariantMap counts;
    for (auto it = m_announcedSourcePointCounts.cbegin(); it != m_announcedSourcePointCounts.cend(); ++it)
        counts.insert(it.key(), qint64(it.value()));
    return counts;
}

int AppModel::reportsWithResultsCount() const
{
    return int(std::count_if(m_reports.cbegin(), m_reports.cend(), [](const HealthReport &report) {
        return !report.analyses.isEmpty() || report.localScan.has_value();
    }));
}

int AppModel::connectedProviderCount() const
{
    const auto cases = allCases<AIProvider>();
    return int(std::count_if(cases.begin(), cases.end(),
                             [this](AIProvider provider) { return m_providers->connectedProviderSet().contains(provider); }));
}

QVariant AppModel::nextBestAction() const
{
    // As last announced (it follows the inbox built off the GUI thread); before the first
    // inbox, that of the inbox model's rows.
    return view::nextBestActionValue(m_announcedNextBestAction ? *m_announcedNextBestAction
                                                               : nextBestActionFor(m_reviewInboxModel->records()));
}


// --- navigation -----------------------------------------------------------------------------------------

void AppModel::perform(const ReviewItem &item)
{
    const ReviewItemKind &kind = item.kind;
    switch (kind.kind()) {
    case ReviewItemKind::Case::scanReport:
    case ReviewItemKind::Case::retryScan:
        if (const auto id = kind.reportID())
            m_extraction->scan(*id, OrvuSection::review);
        break;
    case ReviewItemKind::Case::retryAnalysis:
        if (const auto id = kind.reportID())
            requestAnalysis(json::uuidText(*id));
        break;
    case ReviewItemKind::Case::verifyAnalysis:
        if (const auto id = kind.reportID(); id && kind.provider()) {
            setSelectedReportUuid(*id);
            selectAnalysisProvider(toView(*kind.provider()), json::uuidText(*id));
            setSelection(Section::Trends);
        }
        break;
    case ReviewItemKind::Case::reviewDataSheet:
        if (const auto id = kind.dataSheetID()) {
            setSelection(Section::Biomarkers);
            reviewDataSheet(json::uuidText(*id));
        }
        break;
    case ReviewItemKind::Case::restoreVault:
        setSelection(Section::Privacy);
        break;
    case ReviewItemKind::Case::finishProfile:
        setShowingProfileSetup(true);
        break;
    case ReviewItemKind::Case::checkValues:
        // The report's page lists its values, the marked ones with their source text.
        if (const auto id = kind.reportID()) {
            setSelectedReportUuid(*id);
            setSelection(Section::Trends);
        }
        break;
    }
}

void AppModel::perform(const QVariantMap &reviewItem)
{
    if (const auto item = view::reviewItemFrom(reviewItem))
        perform(*item);
}

void AppModel::performNextBestAction()
{
    // The action shown while it follows the current inbox; while the inbox is built again, the
    // action the workspace leads to now.
    const NextBestAction action = m_reviewInbox.value() && m_announcedNextBestAction ? *m_announcedNextBestAction
                                                                                     : nextBestActionValue();
    if (action.reviewItem) {
        perform(*action.reviewItem);
        return;
    }
    switch (action.destination) {
    case OrvuSection::records:
        setShowingAddReport(true);
        break;
    case OrvuSection::today:
        if (action.actionTitle == QLatin1String("Add measurement"))
            setShowingQuickEntry(true);
        else
            setSelection(Section::Today);
        break;
    default:
        setSelection(toView(action.destination));
        break;
    }
}

void AppModel::openSearchResult(const WorkspaceSearchResult &result)
{
    const WorkspaceSearchDestination &destination = result.destination;
    switch (destination.kind()) {
    case WorkspaceSearchDestination::Case::section:
        if (const auto section = destination.sectionValue())
            setSelection(toView(*section));
        break;
    case WorkspaceSearchDestination::Case::report:
        setSelectedReportUuid(destination.recordID());
        setSelection(Section::Records);
        break;
    case WorkspaceSearchDestination::Case::dataSheet:
        setSelection(Section::Biomarkers);
        break;
    case WorkspaceSearchDestination::Case::measurement:
        setSelection(Section::History);
        break;
    }
    setShowingCommandPalette(false);
    setSearchQuery(QString());
}

void AppModel::openSearchResult(const QVariantMap &result)
{
    if (const auto hit = view::searchResultFrom(result))
        openSearchResult(*hit);
}

void AppModel::startUseCase(HealthUseCase useCase)
{
    setChatDraft(usecase::prompt(useCase));
    // Sets the scope and keeps it in the settings, as a choice made on the coach screen does.
    setChatContextScope(toView(scopeOf(useCase)));
    setSelection(Section::Coach);
}

void AppModel::startUseCase(UseCase useCase)
{
    startUseCase(fromView(useCase));
}

void AppModel::viewInsights(const QUuid &reportID)
{
    setSelectedReportUuid(reportID);
    setSelection(Section::Trends);
}

void AppModel::viewInsights(const QString &reportID)
{
    // Text that is not an identifier names no report; the selected report then falls back.
    setSelectedReportUuid(view::parseID(reportID));
    setSelection(Section::Trends);
}

} // namespace orvu::app
