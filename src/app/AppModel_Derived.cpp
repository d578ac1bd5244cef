// Values derived from the workspace (the coordinator's members over DerivedValues, and the counts
// of records), and navigation.

#include "app/AppModel.h"

#include "app/DerivedValues.h"
#include "app/ExtractionQueue.h"

#include "app/ViewValues.h"
#include "model/Json.h"

#include <algorithm>

namespace orvu::app {

namespace {

// The chat scope a coach use case starts with.
ChatContextScope scopeOf(HealthUseCase useCase)
{
    // There is no default: the four cases that break share the return below, which also serves a
    // value outside the enumeration. Explain therefore starts on currentReport, compare on
    // verifiedHistory and training on none.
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

// --- typed derived values and the derived values' area ------------------------------------------------

// The report page's rule (the selected report, else the first with an analysis, else the first)
// is selectedReportRecord()'s.
std::optional<HealthReport> AppModel::selectedReportValue() const { return selectedReportRecord(); }
DerivedValues &AppModel::derivedValues() const { return *m_derived; }
ReviewInboxModel *AppModel::reviewItems() const { return m_derived->inboxModel(); }
SearchResultListModel *AppModel::workspaceSearchResults() const { return m_derived->searchModel(); }
QString AppModel::searchQuery() const { return m_derived->searchQuery(); }
void AppModel::setSearchQuery(const QString &query) { m_derived->setSearchQuery(query); }
void AppModel::refreshDerived() { m_derived->refresh(); }

// --- derived values for QML ---------------------------------------------------------------------------

QVariant AppModel::latestReport() const
{
    // Latest means first in m_reports: no dates are compared here, so the answer depends on the
    // order the list is kept in. The empty test must come first, because constFirst() needs an
    // element.
    return m_reports.isEmpty() ? view::null() : QVariant(view::reportValue(m_reports.constFirst()));
}

QString AppModel::latestReportID() const
{
    // An empty string stands for no report, and view::parseID() is what the methods taking an ID
    // use to read such text back.
    return m_reports.isEmpty() ? QString() : json::uuidText(m_reports.constFirst().id);
}

QVariant AppModel::selectedReport() const
{
    const auto report = selectedReportValue();
    return report ? QVariant(view::reportValue(*report)) : view::null();
}

int AppModel::analyzedCount() const
{
    // Counts reports, not analyses: a report with three analyses adds 1.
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
    // Only the presence of a scan matters, so a scan that found no markers still counts.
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
    // Adds up entries, not distinct names: two sheets with 5 and 7 biomarkers give 12 even if some
    // names occur in both.
    qsizetype count = 0;
    for (const HealthDataSheet &sheet : m_dataSheets)
        count += sheet.biomarkers.size();
    return int(count);
}

int AppModel::sourceLinkedBiomarkerCount() const
{
    // Continues from the sheets' total, so 12 sheet values and one scan with 3 markers give 15.
    // Reports without a scan are skipped, since an empty optional must not be dereferenced.
    qsizetype count = sheetBiomarkerCount();
    for (const HealthReport &report : m_reports)
        if (report.localScan)
            count += report.localScan->markers.size();
    return int(count);
}

int AppModel::sourceValueCount() const { return int(m_derived->sourceValueCount()); }

QVariantMap AppModel::sourcePointCounts() const
{
    QVariantMap counts;
    const QHash<QString, qsizetype> &announced = m_derived->sourcePointCounts();
    // The cast gives QVariant a 64-bit integer whatever width qsizetype has on the platform.
    for (auto it = announced.cbegin(); it != announced.cend(); ++it)
        counts.insert(it.key(), qint64(it.value()));
    return counts;
}

int AppModel::reportsWithResultsCount() const
{
    // A report with both an analysis and a scan counts once, so this is not analyzedCount() plus
    // scannedCount(): with 4 analysed, 3 scanned and 2 of them both, the result is 5.
    return int(std::count_if(m_reports.cbegin(), m_reports.cend(), [](const HealthReport &report) {
        return !report.analyses.isEmpty() || report.localScan.has_value();
    }));
}

int AppModel::connectedProviderCount() const { return m_derived->connectedProviderCount(); }

QVariant AppModel::nextBestAction() const
{
    // As last announced (it follows the inbox built off the GUI thread).
    return view::nextBestActionValue(m_derived->shownNextBestAction());
}


// --- navigation -----------------------------------------------------------------------------------------

void AppModel::perform(const ReviewItem &item)
{
    // The IDs inside a kind are optional, so the cases that need one test it first and do nothing
    // when it is missing.
    const ReviewItemKind &kind = item.kind;
    switch (kind.kind()) {
    case ReviewItemKind::Case::scanReport:
    case ReviewItemKind::Case::retryScan:
        // The section goes along with the scan request; this case does not change the selection
        // itself.
        if (const auto id = kind.reportID())
            m_extraction->scan(*id, OrvuSection::review);
        break;
    case ReviewItemKind::Case::retryAnalysis:
        if (const auto id = kind.reportID())
            requestAnalysis(json::uuidText(*id));
        break;
    case ReviewItemKind::Case::verifyAnalysis:
        // Report and provider are both required before anything changes, so a half-filled item
        // cannot select the report and then stop.
        if (const auto id = kind.reportID(); id && kind.provider()) {
            // The report and its provider are set before the section changes, so Trends opens on
            // them.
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
    // A map that does not convert back into a review item is ignored without a message.
    if (const auto item = view::reviewItemFrom(reviewItem))
        perform(*item);
}

void AppModel::performNextBestAction()
{
    // Asks for the current action, whereas nextBestAction() returns the one last announced.
    const NextBestAction action = m_derived->currentNextBestAction();
    // A review item takes precedence over the destination; the return keeps the switch below from
    // navigating a second time.
    if (action.reviewItem) {
        perform(*action.reviewItem);
        return;
    }
    switch (action.destination) {
    // This destination opens the sheet for adding a report and leaves the section as it is.
    case OrvuSection::records:
        setShowingAddReport(true);
        break;
    case OrvuSection::today:
        // Two actions share the today destination and only the title tells them apart. The
        // comparison is exact, so a changed title in the derived values has to be changed here
        // too, or the action merely opens Today.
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
        // Selected before the section changes, so Records opens on the report that was found. The
        // data sheet and measurement cases below open their section without selecting a record.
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
    // Reached from each case, even a section result without a value, so choosing a result closes
    // the palette and empties the query. This comes after the destination has been read.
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
    // Replaces the current draft but sends nothing; the user can still edit the prompt before
    // sendChat().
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
