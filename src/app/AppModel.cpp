// Construction, the published properties, the saved state and the bookkeeping every operation
// family shares; saving the state is the vault session's (VaultSession).

#include "app/AppModel.h"

#include "app/AnalysisArea.h"
#include "app/AppModelHost.h"
#include "app/ChatArea.h"
#include "app/DerivedValues.h"
#include "app/ExtractionQueue.h"
#include "app/ImportArea.h"
#include "app/LockArea.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "app/ReviewArea.h"
#include "app/SettingsArea.h"
#include "app/VaultSession.h"
#include "app/WorkspaceOpening.h"

#include "app/ViewValues.h"
#include "model/Json.h"
#include "model/RawEnum.h"
#include "vault/FileSystemError.h"

namespace orvu::app {

// Holds the open library in memory (profile name, reports, data sheets, measurements, completed
// actions) with the selected report and the toast, and leaves the remaining work to area objects
// that it builds and owns. The areas reach each other and this object through the host, and their
// signals are passed on as this object's own. A whole library enters through applyState and leaves
// through currentState; single changes go through setters that skip equal values, apart from the
// toast. Changes to the inputs of derived values run refreshDerived, and connections made here
// also mark the affected derived values out of date. Destruction settles the clipboard and closes
// the vault session while the areas still exist.
AppModel::AppModel(Ports ports, QObject *parent)
    : QObject(parent)
    , m_ports(std::move(ports))
{
    m_ports.requireAll();
    // The order of construction follows the constructor arguments. Each area takes the host by
    // reference, chat and analysis also need the providers, review needs the presentation, imports
    // need the vault session and the extraction queue. An area moved above one it takes would
    // dereference an empty pointer.
    m_host = std::make_unique<CoordinatorHost>(*this);
    m_settings = std::make_unique<SettingsArea>(*m_host);
    m_providers = std::make_unique<ProviderArea>(*m_host);
    m_chat = std::make_unique<ChatArea>(*m_host, *m_providers);
    m_lock = std::make_unique<LockArea>(*m_host);
    m_analysis = std::make_unique<AnalysisArea>(*m_host, *m_providers);
    m_presentation = std::make_unique<PresentationArea>(*m_host);
    m_extraction = std::make_unique<ExtractionQueue>(*m_host, *m_settings);
    m_review = std::make_unique<ReviewArea>(*m_host, *m_presentation);
    m_vault = std::make_unique<VaultSession>(*m_host, *m_lock);
    m_imports = std::make_unique<ImportArea>(*m_host, *m_vault, *m_extraction);
    m_opening = std::make_unique<WorkspaceOpening>(*m_host, *m_vault, *m_settings, *m_providers, *m_presentation);
    m_derived = std::make_unique<DerivedValues>(*m_host, *m_providers, *m_chat);
    forwardAreaSignals();
    // Connected before any view can connect, so the values built off the GUI thread are out of
    // date before anyone hears of a change.
    for (auto signal : {&AppModel::clientNameChanged, &AppModel::reportsChanged, &AppModel::dataSheetsChanged,
                        &AppModel::measurementsChanged, &AppModel::completedActionIDsChanged,
                        &AppModel::selectedReportIDChanged})
        connect(this, signal, this, [this] { m_derived->dashboardInputChanged(); });
    // The report, sheet and measurement setters each emit recordsChanged after their own signal,
    // and applyState emits it once for all three, so this one connection covers every kind of
    // record.
    connect(this, &AppModel::recordsChanged, this, [this] { m_derived->recordsInputChanged(); });
    for (auto signal : {&AppModel::recordsChanged, &AppModel::completedActionDatesChanged})
        connect(this, signal, this, [this] { m_derived->timelineInputChanged(); });
    // The missing originals are counted of the records still listed.
    connect(this, &AppModel::recordsChanged, this, [this] {
        // The count is asked of the vault session on each read, so a changed record list can alter
        // it without the session announcing anything. When nothing is missing there is no count to
        // refresh and QML is left alone.
        if (m_vault->hasMissingOriginals())
            Q_EMIT missingOriginalsChanged();
    });
    // Listens to the report and sheet signals rather than recordsChanged, so a change to the
    // measurements alone does not put the inbox out of date.
    for (auto signal : {&AppModel::isLocalVaultReadyChanged, &AppModel::clientNameChanged, &AppModel::reportsChanged,
                        &AppModel::dataSheetsChanged})
        connect(this, signal, this, [this] { m_derived->inboxInputChanged(); });
    // These four steps come before the refusal and lock checks below, so they run for a window
    // that is refused or still locked as well. Nothing that depends on an opened library belongs
    // here.
    readSettings();
    refreshDerived();
    m_providers->refreshProviderRows();
    m_derived->startInbox();
    // A window that could not lock its data folder opens nothing and changes nothing.
    if (!m_opening->refusal().isEmpty()) {
        m_opening->block(m_opening->refusal());
        return;
    }
    // With the privacy lock on, nothing is read from the vault or the keyring before an unlock.
    if (!m_lock->isEnabled())
        beginWorkspaceLoad();
}

// Connects signal to signal, so an area's emit reaches this object's listeners without a slot in
// between. It must run after all the areas are built: a connection from a null sender is not made,
// and the property would then go stale in QML without a compile error.
void AppModel::forwardAreaSignals()
{
    // The generic parameters let each call deduce its own area type, so a signal that does not
    // belong to the given area, or whose arguments do not fit, fails to compile.
    const auto forward = [this](auto *area, auto areaSignal, auto signal) { connect(area, areaSignal, this, signal); };
    forward(m_settings.get(), &SettingsArea::appearanceChanged, &AppModel::appearanceChanged);
    forward(m_settings.get(), &SettingsArea::skinChanged, &AppModel::skinChanged);
    forward(m_settings.get(), &SettingsArea::ocrModeChanged, &AppModel::ocrModeChanged);
    forward(m_settings.get(), &SettingsArea::photoChanged, &AppModel::profilePhotoDataChanged);
    forward(m_settings.get(), &SettingsArea::photoErrorChanged, &AppModel::profilePhotoErrorChanged);
    forward(m_providers.get(), &ProviderArea::connectedChanged, &AppModel::connectedProvidersChanged);
    forward(m_providers.get(), &ProviderArea::savedChanged, &AppModel::savedCredentialProvidersChanged);
    forward(m_providers.get(), &ProviderArea::connectingChanged, &AppModel::isConnectingProviderChanged);
    forward(m_providers.get(), &ProviderArea::errorChanged, &AppModel::connectionErrorChanged);
    forward(m_providers.get(), &ProviderArea::issueChanged, &AppModel::connectionIssueChanged);
    forward(m_providers.get(), &ProviderArea::modelsChanged, &AppModel::discoveredLocalModelsChanged);
    forward(m_providers.get(), &ProviderArea::discoveringChanged, &AppModel::discoveringLocalProvidersChanged);
    forward(m_chat.get(), &ChatArea::providerChanged, &AppModel::selectedChatProviderChanged);
    forward(m_chat.get(), &ChatArea::scopeChanged, &AppModel::chatContextScopeChanged);
    forward(m_chat.get(), &ChatArea::draftChanged, &AppModel::chatDraftChanged);
    forward(m_chat.get(), &ChatArea::messagesChanged, &AppModel::chatMessagesChanged);
    forward(m_chat.get(), &ChatArea::sendingChanged, &AppModel::isSendingChatChanged);
    forward(m_chat.get(), &ChatArea::errorChanged, &AppModel::chatErrorChanged);
    forward(m_lock.get(), &LockArea::enabledChanged, &AppModel::privacyLockEnabledChanged);
    forward(m_lock.get(), &LockArea::lockedChanged, &AppModel::isPrivacyLockedChanged);
    forward(m_lock.get(), &LockArea::unlockErrorChanged, &AppModel::privacyUnlockErrorChanged);
    forward(m_lock.get(), &LockArea::configuringChanged, &AppModel::isConfiguringPrivacyLockChanged);
    // AnalysisArea emits this for every assignment, equal or not. A local run sets its progress
    // line twice in a row at the start, so analysisProgressChanged is emitted twice.
    forward(m_analysis.get(), &AnalysisArea::progressChanged, &AppModel::analysisProgressChanged);
    forward(m_extraction.get(), &ExtractionQueue::scanningChanged, &AppModel::scanningReportIDChanged);
    forward(m_extraction.get(), &ExtractionQueue::progressChanged, &AppModel::scanProgressChanged);
    forward(m_vault.get(), &VaultSession::statusChanged, &AppModel::vaultStatusMessageChanged);
    forward(m_vault.get(), &VaultSession::readOnlyChanged, &AppModel::isLibraryReadOnlyChanged);
    forward(m_vault.get(), &VaultSession::unnamedChanged, &AppModel::unnamedOriginalsChanged);
    forward(m_vault.get(), &VaultSession::missingChanged, &AppModel::missingOriginalsChanged);
    forward(m_derived.get(), &DerivedValues::selectedChanged, &AppModel::selectedReportChanged);
    forward(m_derived.get(), &DerivedValues::nextActionChanged, &AppModel::nextBestActionChanged);
    forward(m_derived.get(), &DerivedValues::labelChanged, &AppModel::chatContextLabelChanged);
    forward(m_derived.get(), &DerivedValues::queryChanged, &AppModel::searchQueryChanged);
    forward(m_derived.get(), &DerivedValues::countChanged, &AppModel::sourceValueCountChanged);
    forward(m_derived.get(), &DerivedValues::dashboardBuilt, &AppModel::dashboardComputed);
    forward(m_derived.get(), &DerivedValues::pointsBuilt, &AppModel::sourceLinkedPointsComputed);
    forward(m_derived.get(), &DerivedValues::timelineBuilt, &AppModel::timelineEventsComputed);
    forward(m_opening.get(), &WorkspaceOpening::loadingChanged, &AppModel::isLoadingWorkspaceChanged);
    // The element type is spelled out because a nested braced list gives the loop nothing to
    // deduce from. Every row must pair two signals without arguments, since they share one pointer
    // type.
    for (auto [areaSignal, signal] : std::initializer_list<std::pair<void (PresentationArea::*)(), void (AppModel::*)()>>{
             {&PresentationArea::sectionChanged, &AppModel::selectionChanged},
             {&PresentationArea::addReportChanged, &AppModel::showingAddReportChanged},
             {&PresentationArea::addSheetChanged, &AppModel::showingAddDataSheetChanged},
             {&PresentationArea::quickEntryChanged, &AppModel::showingQuickEntryChanged},
             {&PresentationArea::quickChatChanged, &AppModel::showingQuickChatChanged},
             {&PresentationArea::paletteChanged, &AppModel::showingCommandPaletteChanged},
             {&PresentationArea::profileSetupChanged, &AppModel::showingProfileSetupChanged},
             {&PresentationArea::pickerChanged, &AppModel::providerPickerReportChanged},
             {&PresentationArea::connectionSheetChanged, &AppModel::connectionProviderChanged},
             {&PresentationArea::consentChanged, &AppModel::consentRequestChanged},
             {&PresentationArea::previewBytesChanged, &AppModel::previewDataChanged},
             {&PresentationArea::titleChanged, &AppModel::previewTitleChanged},
             {&PresentationArea::kindChanged, &AppModel::previewKindChanged},
             {&PresentationArea::previewChanged, &AppModel::showingPreviewChanged},
             {&PresentationArea::sheetReviewChanged, &AppModel::reviewingDataSheetChanged},
             {&PresentationArea::correctionChanged, &AppModel::markerCorrectionChanged}})
        forward(m_presentation.get(), areaSignal, signal);
}

// The body runs before any member is destroyed, so the vault session can still use the host and
// the other areas when it closes. Work that needs an area belongs here, not in a member's
// destructor.
AppModel::~AppModel()
{
    // Tasks still waiting find the coordinator gone when they resume and end without touching it.
    m_alive.reset();
    // The sensitive text does not outlive the program: on quitting, the platform would hand what
    // we still own to the desktop's clipboard manager, which keeps it beyond the promised minute.
    m_clipboardClearOperation.cancel();
    clearSensitiveClipboardNow();
    // The last change reaches the disk before the process ends.
    m_vault->close();
}

// --- the saved state -----------------------------------------------------------------------------

OrvuState AppModel::currentState() const
{
    // A snapshot by value: later changes to the members do not reach it. The six fields are the
    // same ones applyState takes back, so a new saved field must be added in both places. The
    // selection is left out and chosen anew by applyState. Reports are copied with their present
    // status, analyzing included.
    OrvuState state;
    state.profileName = m_clientName;
    state.reports = m_reports;
    state.dataSheets = m_dataSheets;
    state.measurements = m_measurements;
    state.completedActionIDs = m_completedActionIDs;
    state.completedActionDates = m_completedActionDates;
    return state;
}

// Replaces the library held in memory with the given one. The selection is worked out again on
// each call, so even a state equal to the present one can move it away from the report the user
// had chosen.
void AppModel::applyState(const OrvuState &state)
{
    // One step: every value is in place before the derived values are computed (once) and
    // before anything is announced, so no listener sees half of a library.
    const bool nameChanged = m_clientName != state.profileName;
    // All the differences are taken before the first assignment, because afterwards the two sides
    // would compare equal. The flags are needed again below to decide which signals to emit.
    const bool reportsDiffer = m_reports != state.reports;
    const bool sheetsDiffer = m_dataSheets != state.dataSheets;
    const bool measurementsDiffer = m_measurements != state.measurements;
    const bool completedDiffer = m_completedActionIDs != state.completedActionIDs;
    const bool datesDiffer = m_completedActionDates != state.completedActionDates;
    if (nameChanged)
        m_clientName = state.profileName;
    if (reportsDiffer) {
        m_reports = state.reports;
        // The list model gets its rows together with the member, ahead of the signals, so a
        // listener finds the same records in both.
        m_reportModel->setRecords(m_reports);
    }
    if (sheetsDiffer) {
        m_dataSheets = state.dataSheets;
        m_dataSheetModel->setRecords(m_dataSheets);
    }
    if (measurementsDiffer) {
        m_measurements = state.measurements;
        m_measurementModel->setRecords(m_measurements);
    }
    if (completedDiffer)
        m_completedActionIDs = state.completedActionIDs;
    if (datesDiffer)
        m_completedActionDates = state.completedActionDates;

    // The first report holding an analysis is selected, else the first report, else none. With A
    // unanalysed, B and C analysed, B is chosen; with no analyses at all, A; with an empty list
    // the selection is cleared.
    std::optional<QUuid> selected;
    // The const view keeps the loop from detaching the list, which may still share its data with
    // the state it was just assigned from.
    for (const HealthReport &report : std::as_const(m_reports)) {
        if (!report.analyses.isEmpty()) {
            selected = report.id;
            break;
        }
    }
    if (!selected && !m_reports.isEmpty())
        selected = m_reports.constFirst().id;
    const bool selectionMoved = m_selectedReportID != selected;
    m_selectedReportID = selected;

    // When nothing differs and the selection stays, nothing is recomputed and no signal below is
    // emitted.
    if (nameChanged || reportsDiffer || sheetsDiffer || measurementsDiffer || completedDiffer || datesDiffer
        || selectionMoved)
        refreshDerived();
    if (nameChanged)
        Q_EMIT clientNameChanged();
    if (reportsDiffer)
        Q_EMIT reportsChanged();
    if (sheetsDiffer)
        Q_EMIT dataSheetsChanged();
    if (measurementsDiffer)
        Q_EMIT measurementsChanged();
    // Emitted once even when all three lists differ, where three separate setter calls would emit
    // it three times and mark the timeline out of date each time.
    if (reportsDiffer || sheetsDiffer || measurementsDiffer)
        Q_EMIT recordsChanged();
    if (completedDiffer)
        Q_EMIT completedActionIDsChanged();
    if (datesDiffer)
        Q_EMIT completedActionDatesChanged();
    if (selectionMoved)
        Q_EMIT selectedReportIDChanged();
}

// --- saving and refusing (the vault session's) ----------------------------------------------------

bool AppModel::persist(bool removesRecords) { return m_vault->persist(removesRecords); }

// True tells the caller to stop. AnalysisArea asks its host the same question before it touches a
// report.
bool AppModel::refuseWhileReadOnly() { return m_vault->refuseWhileReadOnly(); }

// Asks the running work to stop but does not wait for it. A task that is suspended resumes later
// and has to find out for itself that it is no longer current, as AnalysisArea::analyze does after
// each wait.
void AppModel::cancelInFlightOperations()
{
    m_chat->stopRequest();

    m_extraction->cancelOperations();

    // Cancels the runs without touching the reports: one that was analyzing keeps that status in
    // memory until settleInterruptedAnalyses is applied to the list.
    m_analysis->cancelOperations();

    m_lock->cancelOperations();

    m_providers->cancelOperations();

    // Only the delayed clearing is dropped here. The call at the end does it at once, so
    // cancelling does not leave the copied text waiting for a timer that no longer runs.
    m_clipboardClearOperation.cancel();
    m_opening->cancel();

    clearSensitiveClipboardNow();
}

// A linear search giving the first match, or nullopt for an unknown ID. The index holds only until
// the list is next replaced, so code that waits must ask again afterwards; AnalysisArea::analyze
// looks the report up anew after reading the credential and again before storing the result.
std::optional<qsizetype> AppModel::reportIndex(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_reports.size(); ++i)
        if (m_reports.at(i).id == id)
            return i;
    return std::nullopt;
}

// Works as reportIndex does, with the same short life of the index.
std::optional<qsizetype> AppModel::dataSheetIndex(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_dataSheets.size(); ++i)
        if (m_dataSheets.at(i).id == id)
            return i;
    return std::nullopt;
}

// --- readers for QML -------------------------------------------------------------------------------


QStringList AppModel::completedActionIDs() const
{
    // A QSet has no dependable order, so the IDs are sorted to give QML the same list for the same
    // set. The comparison is by character code: "B" comes before "a".
    QStringList ids(m_completedActionIDs.cbegin(), m_completedActionIDs.cend());
    ids.sort();
    return ids;
}

QVariantMap AppModel::completedActionDates() const
{
    // QML gets each date as json::formatDate returns it, under the action's ID, not as the stored
    // QDateTime.
    QVariantMap map;
    for (auto it = m_completedActionDates.cbegin(); it != m_completedActionDates.cend(); ++it)
        map.insert(it.key(), json::formatDate(it.value()));
    return map;
}

QVariant AppModel::selectedReportID() const { return view::idValue(m_selectedReportID); }
QVariant AppModel::vaultStatusMessage() const { return view::textValue(m_vault->statusText()); }
int AppModel::missingOriginalCount() const { return m_vault->missingOriginalCount(); }
bool AppModel::isLoadingWorkspace() const { return m_opening->isLoading(); }
// An empty text means the window was not refused; the constructor blocks the opening on anything
// else.
QString AppModel::vaultRefusal() const { return m_opening->refusal(); }
// The constructor calls this only when the window was not refused and the privacy lock is off.
// With the lock on, loading waits for a later call.
void AppModel::beginWorkspaceLoad() { m_opening->begin(); }


QVariant AppModel::toast() const { return view::textValue(m_toast); }


// --- writers for QML (presentation state) ------------------------------------------------------------

void AppModel::setSelectedReportID(const QVariant &id)
{
    // A null value clears the selection, and so does text for which parseID gives no ID. Whether
    // the ID belongs to a listed report is not checked here.
    setSelectedReportUuid(id.isNull() ? std::nullopt : view::parseID(id.toString()));
}

// --- setters that announce the change -------------------------------------------------------------------
// The inputs of the derived values (and the sheets the views open) announce only a real change,
// so nothing derived is recomputed for an assignment of the same value. The other values
// announce every assignment; a toast shown again with the same text must show again.

void AppModel::setReportList(QList<HealthReport> reports)
{
    // The caller passes the complete list, usually a changed copy of the present one. This changes
    // memory only: saving is a separate call to persist, as AnalysisArea makes after storing a
    // result.
    if (m_reports == reports)
        return;
    m_reports = std::move(reports);
    m_reportModel->setRecords(m_reports);
    // Runs before the signals, so a listener that reads a derived value in response finds it
    // already refreshed.
    refreshDerived();
    Q_EMIT reportsChanged();
    Q_EMIT recordsChanged();
}

void AppModel::setDataSheetList(QList<HealthDataSheet> sheets)
{
    // Follows the order of setReportList: member, list model, derived values, then the specific
    // signal and recordsChanged.
    if (m_dataSheets == sheets)
        return;
    m_dataSheets = std::move(sheets);
    m_dataSheetModel->setRecords(m_dataSheets);
    refreshDerived();
    Q_EMIT dataSheetsChanged();
    Q_EMIT recordsChanged();
}

void AppModel::setMeasurementList(QList<ManualMeasurement> measurements)
{
    // An equal list ends here. A real change reaches the dashboard through measurementsChanged,
    // and the records and timeline values through recordsChanged.
    if (m_measurements == measurements)
        return;
    m_measurements = std::move(measurements);
    m_measurementModel->setRecords(m_measurements);
    refreshDerived();
    Q_EMIT measurementsChanged();
    Q_EMIT recordsChanged();
}

void AppModel::setCompletedActionIDSet(QSet<QString> ids)
{
    if (m_completedActionIDs == ids)
        return;
    m_completedActionIDs = std::move(ids);
    // The signal comes first here: its connection marks the dashboard out of date before
    // refreshDerived runs. Other listeners are therefore called before the refresh too.
    Q_EMIT completedActionIDsChanged();
    refreshDerived();
}

void AppModel::setCompletedActionDateMap(QMap<QString, QDateTime> dates)
{
    if (m_completedActionDates == dates)
        return;
    m_completedActionDates = std::move(dates);
    // Marks the timeline out of date, while the ID set above marks the dashboard. The two setters
    // know nothing of each other, so a caller changing an action's ID and date must call both.
    Q_EMIT completedActionDatesChanged();
    refreshDerived();
}

void AppModel::setSelectedReportUuid(std::optional<QUuid> id)
{
    // Selecting the report already selected does nothing. The selection is not part of
    // currentState, so a move needs no save of its own.
    if (m_selectedReportID == id)
        return;
    m_selectedReportID = id;
    Q_EMIT selectedReportIDChanged();
    refreshDerived();
}

void AppModel::setClientName(const QString &name)
{
    if (m_clientName == name)
        return;
    m_clientName = name;
    // The name feeds both the dashboard and the inbox, which the signal below marks out of date.
    // It belongs to the saved state, but this setter does not save it.
    refreshDerived();
    Q_EMIT clientNameChanged();
}

void AppModel::setIsLocalVaultReady(bool ready)
{
    if (m_isLocalVaultReady == ready)
        return;
    // Held in memory only, as currentState does not include it. The change puts the inbox out of
    // date through its signal.
    m_isLocalVaultReady = ready;
    refreshDerived();
    Q_EMIT isLocalVaultReadyChanged();
}

void AppModel::setToastText(std::optional<QString> toast)
{
    // nullopt takes the toast away and is announced like any text. No refreshDerived call follows,
    // unlike in the setters above.
    m_toast = std::move(toast);
    Q_EMIT toastChanged();
}

} // namespace orvu::app
