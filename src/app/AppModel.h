#pragma once

// AppModel: the one coordinator of the workspace, a facade the views see whole. It owns the six
// saved values and the selected report, the one persist(), the generation and the toasts; each
// area of behaviour is an object of its own (see its header), which AppModel forwards to and whose
// changes it announces as its own. Areas reach it only through AreaHost (AreaHost.h); README.md's
// "What is here" says which area is handed which. Views read record lists as list models, one
// record as a map (ViewValues.h), identifiers as upper-case UUID text, optionals as null and
// enumerations as the view enumerations below (ViewEnums.h); C++ callers use the typed readers.

#include "ai/ProviderAPIError.h"
#include "app/ImportBatch.h"
#include "app/Operations.h"
#include "insights/DashboardBuilder.h"
#include "insights/HealthTimelineBuilder.h"
#include "app/Ports.h"
#include "app/InsightModels.h"
#include "app/VaultSession.h"
#include "app/WorkspaceModels.h"
#include "model/ChatValues.h"
#include "model/Enumerations.h"
#include "model/OrvuState.h"
#include "model/RequestValues.h"
#include "model/WorkspaceValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace orvu::app {

struct AppModelTestAccess;
class AnalysisArea;
class ChatArea;
class CoordinatorHost;
class DerivedValues;
class ExtractionQueue;
class ImportArea;
class LockArea;
class PresentationArea;
class ProviderArea;
class ReviewArea;
class SettingsArea;
class Suspension;
class WorkspaceOpening;

class AppModel : public QObject
{
    Q_OBJECT

public:
    // --- enumerations as the views see them (same cases and order as the model's) ------------
    enum class Section {
        Today, Records, Review, Biomarkers, Trends, History, Timeline, Plan, Coach, Progress, CareTeam,
        ModelSettings, Privacy
    };
    Q_ENUM(Section)
    enum class Appearance { System, Light, Dark };
    Q_ENUM(Appearance)
    enum class Skin { Glass, Terminal, MacOS9, Windows95, Notion };
    Q_ENUM(Skin)
    enum class OCRMode { Automatic, AppleVision, Tesseract, PythonTesseract, PaddleOCR };
    Q_ENUM(OCRMode)
    enum class Provider { OpenAI, Claude, Gemini, Ollama, LlamaCpp, LMStudio };
    Q_ENUM(Provider)
    enum class SourceKind { PDF, Image, Markdown, Text };
    Q_ENUM(SourceKind)
    enum class ChatScope { None, CurrentReport, VerifiedHistory };
    Q_ENUM(ChatScope)
    enum class Measurement {
        BloodPressure, Weight, Waist, RestingHeartRate, FastingGlucose, SleepDuration, Steps, Custom
    };
    Q_ENUM(Measurement)
    enum class UseCase { Explain, Compare, Doctor, Nutrition, Training, Supplements, Symptoms };
    Q_ENUM(UseCase)
    // A provider's outside pages (for a local runtime all are its server documentation).
    enum class ProviderPage { Console, DataControls, Billing, Limits, Usage, AccountChat };
    Q_ENUM(ProviderPage)

    // --- navigation and the saved workspace ----------------------------------------------------
    // The section the window shows. Set by the views and by navigation methods.
    Q_PROPERTY(Section selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // The records, newest import first (an id-keyed list model whose rows follow every change).
    Q_PROPERTY(orvu::app::ReportListModel *reports READ reports CONSTANT)
    // How many records there are (reports.count too).
    Q_PROPERTY(int reportCount READ reportCount NOTIFY reportsChanged)
    // Imported data sheets, newest first (a list model; dataSheetsChanged announces any change).
    Q_PROPERTY(orvu::app::DataSheetListModel *dataSheets READ dataSheets CONSTANT)
    // Hand-entered measurements, newest first (a list model; measurementsChanged as above).
    Q_PROPERTY(orvu::app::MeasurementListModel *measurements READ measurements CONSTANT)
    // Completion keys of plan actions.
    Q_PROPERTY(QStringList completedActionIDs READ completedActionIDs NOTIFY completedActionIDsChanged)
    // Completion key → ISO 8601 date text.
    Q_PROPERTY(QVariantMap completedActionDates READ completedActionDates NOTIFY completedActionDatesChanged)
    // The report page's report id, or null (a load or rollback picks the first analysed, else first).
    Q_PROPERTY(QVariant selectedReportID READ selectedReportID WRITE setSelectedReportID NOTIFY selectedReportIDChanged)
    // The profile name.
    Q_PROPERTY(QString clientName READ clientName NOTIFY clientNameChanged)

    // --- settings --------------------------------------------------------------------------------
    Q_PROPERTY(Appearance appearance READ appearance NOTIFY appearanceChanged)
    Q_PROPERTY(Skin skin READ skin NOTIFY skinChanged)
    Q_PROPERTY(OCRMode ocrMode READ ocrMode NOTIFY ocrModeChanged)

    // --- profile photo ---------------------------------------------------------------------------
    // The decrypted photo bytes, or null.
    Q_PROPERTY(QVariant profilePhotoData READ profilePhotoData NOTIFY profilePhotoDataChanged)
    // Why the photo could not be shown or stored, or null.
    Q_PROPERTY(QVariant profilePhotoError READ profilePhotoError NOTIFY profilePhotoErrorChanged)

    // --- vault and privacy lock ------------------------------------------------------------------
    // False while the vault is blocked (encrypted data without a usable key).
    Q_PROPERTY(bool isLocalVaultReady READ isLocalVaultReady NOTIFY isLocalVaultReadyChanged)
    // A workspace load is running.
    Q_PROPERTY(bool isLoadingWorkspace READ isLoadingWorkspace NOTIFY isLoadingWorkspaceChanged)
    Q_PROPERTY(bool privacyLockEnabled READ privacyLockEnabled NOTIFY privacyLockEnabledChanged)
    // Locked and unloaded.
    Q_PROPERTY(bool isPrivacyLocked READ isPrivacyLocked NOTIFY isPrivacyLockedChanged)
    Q_PROPERTY(QVariant privacyUnlockError READ privacyUnlockError NOTIFY privacyUnlockErrorChanged)
    // An owner check (enabling or unlocking) is running.
    Q_PROPERTY(bool isConfiguringPrivacyLock READ isConfiguringPrivacyLock NOTIFY isConfiguringPrivacyLockChanged)
    // Opening, blocked, recovered or save-failure text, or null.
    Q_PROPERTY(QVariant vaultStatusMessage READ vaultStatusMessage NOTIFY vaultStatusMessageChanged)
    // A later version's library: shown, never changed (VaultSession).
    Q_PROPERTY(bool isLibraryReadOnly READ isLibraryReadOnly NOTIFY isLibraryReadOnlyChanged)
    // Files in the Vault folder that no record names, and that folder (VaultSession).
    Q_PROPERTY(int unnamedOriginalCount READ unnamedOriginalCount NOTIFY unnamedOriginalsChanged)
    Q_PROPERTY(QString unnamedOriginalsFolder READ unnamedOriginalsFolder NOTIFY unnamedOriginalsChanged)
    // Records still listed whose originals the Vault folder lacked when it opened (VaultSession).
    Q_PROPERTY(int missingOriginalCount READ missingOriginalCount NOTIFY missingOriginalsChanged)
    // Why this window does not open the vault at all, or empty (WorkspaceOpening).
    Q_PROPERTY(QString vaultRefusal READ vaultRefusal CONSTANT)
    // Moves on with every lock and delete-all (a double: QML has no 64-bit integer property).
    Q_PROPERTY(double workspaceGeneration READ workspaceGeneration NOTIFY workspaceGenerationChanged)

    // --- sheets (the views open and close them by writing these) -----------------------------
    Q_PROPERTY(bool showingAddReport READ showingAddReport WRITE setShowingAddReport NOTIFY showingAddReportChanged)
    Q_PROPERTY(bool showingAddDataSheet READ showingAddDataSheet WRITE setShowingAddDataSheet NOTIFY showingAddDataSheetChanged)
    Q_PROPERTY(bool showingQuickEntry READ showingQuickEntry WRITE setShowingQuickEntry NOTIFY showingQuickEntryChanged)
    Q_PROPERTY(bool showingQuickChat READ showingQuickChat WRITE setShowingQuickChat NOTIFY showingQuickChatChanged)
    Q_PROPERTY(bool showingCommandPalette READ showingCommandPalette WRITE setShowingCommandPalette NOTIFY showingCommandPaletteChanged)
    // The report whose provider picker shows (a report map), or null. Views may only write null.
    Q_PROPERTY(QVariant providerPickerReport READ providerPickerReport WRITE setProviderPickerReport NOTIFY providerPickerReportChanged)
    // The Provider whose connection sheet shows, or null. Views may only write null.
    Q_PROPERTY(QVariant connectionProvider READ connectionProvider WRITE setConnectionProvider NOTIFY connectionProviderChanged)
    Q_PROPERTY(bool showingProfileSetup READ showingProfileSetup WRITE setShowingProfileSetup NOTIFY showingProfileSetupChanged)
    // The consent sheet's request ({"id", "reportID", "provider", "providerName", "report"}) or null.
    Q_PROPERTY(QVariant consentRequest READ consentRequest WRITE setConsentRequest NOTIFY consentRequestChanged)
    // The decrypted original the preview sheet shows, or null.
    Q_PROPERTY(QVariant previewData READ previewData NOTIFY previewDataChanged)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY previewTitleChanged)
    Q_PROPERTY(SourceKind previewKind READ previewKind NOTIFY previewKindChanged)
    Q_PROPERTY(bool showingPreview READ showingPreview WRITE setShowingPreview NOTIFY showingPreviewChanged)
    // The data sheet the review sheet shows (a sheet map), or null. Views may only write null.
    Q_PROPERTY(QVariant reviewingDataSheet READ reviewingDataSheet WRITE setReviewingDataSheet NOTIFY reviewingDataSheetChanged)
    // That data sheet's id, or empty (tells which sheet is under review without building its map).
    Q_PROPERTY(QString reviewingDataSheetID READ reviewingDataSheetID NOTIFY reviewingDataSheetChanged)
    // The correction sheet's marker {"reportID", "provider" ("ocr" for a local value), "markerKey"}.
    Q_PROPERTY(QVariant markerCorrection READ markerCorrection WRITE setMarkerCorrection NOTIFY markerCorrectionChanged)

    // --- progress and messages -------------------------------------------------------------------
    // The banner text, or null.
    Q_PROPERTY(QVariant toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(QString analysisProgress READ analysisProgress NOTIFY analysisProgressChanged)
    // The report under local extraction (identifier text), or null.
    Q_PROPERTY(QVariant scanningReportID READ scanningReportID NOTIFY scanningReportIDChanged)
    Q_PROPERTY(QString scanProgress READ scanProgress NOTIFY scanProgressChanged)

    // --- providers -------------------------------------------------------------------------------
    // The Provider whose connection test or model start runs, or null.
    Q_PROPERTY(QVariant isConnectingProvider READ isConnectingProvider NOTIFY isConnectingProviderChanged)
    Q_PROPERTY(QVariant connectionError READ connectionError NOTIFY connectionErrorChanged)
    // The last provider failure (ViewValues.h providerIssueValue), or null.
    Q_PROPERTY(QVariant connectionIssue READ connectionIssue NOTIFY connectionIssueChanged)
    // Provider raw value → list of {"name", "isRemote"}.
    Q_PROPERTY(QVariantMap discoveredLocalModels READ discoveredLocalModels NOTIFY discoveredLocalModelsChanged)

    // --- search and chat -------------------------------------------------------------------------
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(Provider selectedChatProvider READ selectedChatProvider WRITE setSelectedChatProvider NOTIFY selectedChatProviderChanged)
    Q_PROPERTY(ChatScope chatContextScope READ chatContextScope NOTIFY chatContextScopeChanged)
    Q_PROPERTY(QString chatDraft READ chatDraft WRITE setChatDraft NOTIFY chatDraftChanged)
    // Every provider's messages, oldest first (a list model; chatMessagesChanged as above).
    Q_PROPERTY(orvu::app::ChatTranscriptModel *chatMessages READ chatMessages CONSTANT)
    Q_PROPERTY(bool isSendingChat READ isSendingChat NOTIFY isSendingChatChanged)
    // The Provider the running chat request was sent to, or null (changes with isSendingChat).
    Q_PROPERTY(QVariant sendingChatProvider READ sendingChatProvider NOTIFY isSendingChatChanged)
    Q_PROPERTY(QVariant chatError READ chatError NOTIFY chatErrorChanged)

    // --- derived values (DerivedValues.h; each announced by the change of its own inputs only) ----
    Q_PROPERTY(QString displayName READ displayName NOTIFY clientNameChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY clientNameChanged)
    // The newest report as a map (reportValue form), or null.
    Q_PROPERTY(QVariant latestReport READ latestReport NOTIFY reportsChanged)
    // The newest report's id, or "" without reports (no map built).
    Q_PROPERTY(QString latestReportID READ latestReportID NOTIFY reportsChanged)
    // The report of the report page as a map, or null.
    Q_PROPERTY(QVariant selectedReport READ selectedReport NOTIFY selectedReportChanged)
    Q_PROPERTY(int analyzedCount READ analyzedCount NOTIFY reportsChanged)
    Q_PROPERTY(int verifiedCount READ verifiedCount NOTIFY reportsChanged)
    Q_PROPERTY(int scannedCount READ scannedCount NOTIFY reportsChanged)
    Q_PROPERTY(int reviewedSheetCount READ reviewedSheetCount NOTIFY dataSheetsChanged)
    Q_PROPERTY(int sheetBiomarkerCount READ sheetBiomarkerCount NOTIFY dataSheetsChanged)
    Q_PROPERTY(int sourceLinkedBiomarkerCount READ sourceLinkedBiomarkerCount NOTIFY recordsChanged)
    // The values the biomarkers page shows and counts (the Biomarkers badge).
    Q_PROPERTY(int sourceValueCount READ sourceValueCount NOTIFY sourceValueCountChanged)
    // The same values by source: "ocr", "sheet", "manual" or a provider raw value → count.
    Q_PROPERTY(QVariantMap sourcePointCounts READ sourcePointCounts NOTIFY sourceValueCountChanged)
    // The reports with an analysis or a local extraction, each counted once (the Trends badge).
    Q_PROPERTY(int reportsWithResultsCount READ reportsWithResultsCount NOTIFY reportsChanged)
    Q_PROPERTY(int connectedProviderCount READ connectedProviderCount NOTIFY connectedProvidersChanged)
    // The review inbox (a list model, built off the GUI thread); nextBestAction follows it.
    Q_PROPERTY(orvu::app::ReviewInboxModel *reviewItems READ reviewItems CONSTANT)
    Q_PROPERTY(QVariant nextBestAction READ nextBestAction NOTIFY nextBestActionChanged)
    // The hits of searchQuery (a list model, kept current by the query and the records).
    Q_PROPERTY(orvu::app::SearchResultListModel *workspaceSearchResults READ workspaceSearchResults CONSTANT)
    // One row per provider, in provider order: its connection state and configuration.
    Q_PROPERTY(orvu::app::ProviderListModel *providers READ providers CONSTANT)
    // What a chat question carries; begins with "Reviewed" exactly when it attaches data.
    Q_PROPERTY(QString chatContextLabel READ chatContextLabel NOTIFY chatContextLabelChanged)

public:
    // Takes the ports (all required, else std::invalid_argument), reads the settings, starts the load.
    explicit AppModel(Ports ports, QObject *parent = nullptr);
    ~AppModel() override;

    // --- start-up ----------------------------------------------------------------------------------
    // Starts (or restarts) the workspace load.
    Q_INVOKABLE void beginWorkspaceLoad();

    // --- settings and profile ----------------------------------------------------------------------
    Q_INVOKABLE void setAppearance(orvu::app::AppModel::Appearance appearance);
    Q_INVOKABLE void toggleDarkMode();
    Q_INVOKABLE void setSkin(orvu::app::AppModel::Skin skin);
    Q_INVOKABLE void setOCRMode(orvu::app::AppModel::OCRMode mode);
    Q_INVOKABLE void setChatContextScope(orvu::app::AppModel::ChatScope scope);
    Q_INVOKABLE void saveProfileName(const QString &name);
    // True when the photo was stored.
    Q_INVOKABLE bool importProfilePhoto(const QUrl &url);
    Q_INVOKABLE void removeProfilePhoto();
    // {"endpoint", "model"} of the provider.
    Q_INVOKABLE QVariantMap configuration(orvu::app::AppModel::Provider provider) const;
    Q_INVOKABLE bool isRemoteLocalModel(orvu::app::AppModel::Provider provider) const;

    // --- privacy lock ------------------------------------------------------------------------------
    // Switching on asks for the owner's password first (typed into our own lock sheet).
    Q_INVOKABLE void setPrivacyLockEnabled(bool enabled, const QString &password = QString());
    // The password question of switching on was declined: the lock stays off, and a toast says so.
    Q_INVOKABLE void declinePrivacyLockEnabling();
    Q_INVOKABLE void lockPrivacy();
    Q_INVOKABLE void schedulePrivacyLock();
    Q_INVOKABLE void cancelScheduledPrivacyLock();
    Q_INVOKABLE void unlockPrivacy(const QString &password = QString());

    // --- import ------------------------------------------------------------------------------------
    // Imports one chosen file, in turn (ImportArea.h); views go through ImportRouter.
    QCoro::Task<bool> importHealthRecord(QUrl url);
    QCoro::Task<bool> importDataSheet(QUrl url);
    // Several files imported together, with one toast at the end (ImportBatch.h).
    using ImportBatch = orvu::app::ImportBatch;
    using ImportOutcome = orvu::app::ImportOutcome;
    std::shared_ptr<ImportBatch> beginImportBatch();
    // Every file of the batch has landed; `refusalSummary` names the refused ones (ExtractionQueue.h).
    void endImportBatch(const std::shared_ptr<ImportBatch> &batch, qint64 refusals, const QString &refusalSummary);
    // One file of a batch: its refusal or failure is handed back, not shown.
    QCoro::Task<ImportOutcome> importForBatch(QUrl url, bool dataSheet, std::shared_ptr<ImportBatch> batch);

    // --- local extraction --------------------------------------------------------------------------
    Q_INVOKABLE void scanReport(const QString &reportID, orvu::app::AppModel::Section navigateTo);

    // --- data sheets and measurements --------------------------------------------------------------
    Q_INVOKABLE void reviewDataSheet(const QString &sheetID);
    Q_INVOKABLE void markDataSheetReviewed(const QString &sheetID);
    // `observedAt`: a date or null. True when the row was changed and saved.
    Q_INVOKABLE bool updateDataSheetMarker(const QString &sheetID, const QString &markerID, const QString &name,
                                           const QString &resultText, const QString &unit,
                                           const QVariant &observedAt);
    Q_INVOKABLE void deleteDataSheet(const QString &sheetID);
    // True when the measurement was stored and saved.
    Q_INVOKABLE bool addMeasurement(orvu::app::AppModel::Measurement kind, const QString &name,
                                    const QString &valueText, const QString &secondaryValueText,
                                    const QString &unit, const QDateTime &observedAt, const QString &note);
    Q_INVOKABLE void deleteMeasurement(const QString &measurementID);

    // --- navigation --------------------------------------------------------------------------------
    // Runs a review item (a map from reviewItems).
    Q_INVOKABLE void perform(const QVariantMap &reviewItem);
    Q_INVOKABLE void performNextBestAction();
    // Opens a search hit (a map from workspaceSearchResults).
    Q_INVOKABLE void openSearchResult(const QVariantMap &result);
    Q_INVOKABLE void startUseCase(orvu::app::AppModel::UseCase useCase);
    Q_INVOKABLE void viewInsights(const QString &reportID);

    // --- plan actions, exports, preview, deletion ----------------------------------------------------
    Q_INVOKABLE bool isActionComplete(const QString &actionID) const;
    // The completion scope of the selected report and its selected provider, or none.
    std::optional<QString> actionScopePrefix() const;
    Q_INVOKABLE void toggleAction(const QString &actionID);
    // Opens `url` in the browser when it is one of the evidence pages listed for the action.
    Q_INVOKABLE void openEvidenceSource(const QString &actionID, const QString &url);
    // `series`/`points`: history points as the views hold them.
    Q_INVOKABLE void exportTrendPNG(const QVariantList &series, const QString &title);
    Q_INVOKABLE void exportBiomarkersExcel(const QVariantList &points, const QString &title);
    void exportTrendPNG(const QList<HistoryPoint> &series, const QString &title);
    void exportBiomarkersExcel(const QList<HistoryPoint> &points, const QString &title);
    Q_INVOKABLE void previewReport(const QString &reportID);
    Q_INVOKABLE void deleteReport(const QString &reportID);
    Q_INVOKABLE void deleteAllData();

    // --- toasts --------------------------------------------------------------------------------------
    // Shows `message`; it clears itself 2.6 seconds later if it is still the text shown.
    Q_INVOKABLE void showToast(const QString &message);
    // True (and the later-version sentence shown) when the library may not be changed here.
    Q_INVOKABLE bool refuseWhileReadOnly();

    // --- providers -----------------------------------------------------------------------------------
    Q_INVOKABLE void showConnection(orvu::app::AppModel::Provider provider);
    // showConnection() 0.28 s from now, unless locked, reset or replaced meanwhile.
    Q_INVOKABLE void showConnectionAfterDelay(orvu::app::AppModel::Provider provider);
    // Starts a connection test (`endpoint`, `model`: text or null); named apart from QObject::connect.
    Q_INVOKABLE void connectProvider(orvu::app::AppModel::Provider provider, const QString &key,
                                     const QVariant &endpoint = QVariant(), const QVariant &model = QVariant());
    Q_INVOKABLE void retrySavedConnection(orvu::app::AppModel::Provider provider);
    // Clears the connection error and the provider issue (the sheet's key text changed).
    Q_INVOKABLE void clearConnectionProblems();
    // Deletes the provider's credential and connected state. Named apart from QObject::disconnect.
    Q_INVOKABLE void disconnectProvider(orvu::app::AppModel::Provider provider);

    // --- local models --------------------------------------------------------------------------------
    Q_INVOKABLE void chooseLocalModel(const QString &model, orvu::app::AppModel::Provider provider);
    // Starts a model listing; its attempt id ("" for a cloud provider or a listing already ended).
    Q_INVOKABLE QString startModelDiscovery(orvu::app::AppModel::Provider provider, const QString &endpoint,
                                            const QString &token);
    // Cancels the listing with that attempt id while it is still the runtime's current one.
    Q_INVOKABLE void cancelLocalModelDiscovery(const QString &attempt);
    // Lists the runtime's models; ends when the listing finished, failed or was dropped.
    QCoro::Task<void> discoverModels(AIProvider provider, QString endpoint, QString token);

    // --- analysis ------------------------------------------------------------------------------------
    // Confirms the consent request (a map as consentRequest gives it).
    Q_INVOKABLE void confirmAnalysis(const QVariantMap &request);
    void confirmAnalysis(const AnalysisRequest &request);
    Q_INVOKABLE void cancelAnalysis(const QString &reportID);

    // --- review and correction -----------------------------------------------------------------------
    // `provider`: a Provider value, or null for the report's selected provider.
    Q_INVOKABLE void verifyAnalysis(const QString &reportID, const QVariant &provider = QVariant());
    // True when the corrected marker was stored and saved.
    Q_INVOKABLE bool updateMarker(const QString &reportID, orvu::app::AppModel::Provider provider,
                                  const QString &markerID, const QString &name, const QString &resultText,
                                  const QString &numericText, const QString &unit, const QString &referenceText,
                                  const QString &laboratoryFlag, const QString &explanation,
                                  const QString &sourcePageText);

    // --- values of a local extraction ------------------------------------------------------------------
    // A local value (by OCRMarkerCandidate::id()) reads as extracted: its mark goes; true when saved.
    Q_INVOKABLE bool confirmLocalValue(const QString &reportID, const QString &valueKey);
    // Corrects that value to what the original states and clears its mark; true when saved.
    Q_INVOKABLE bool updateLocalValue(const QString &reportID, const QString &valueKey, const QString &name,
                                      const QString &resultText, const QString &numericText, const QString &unit,
                                      const QString &sourcePageText);
    // Opens History on this report's first local value not marked (taken once: takeHistoryFocus()).
    Q_INVOKABLE void showLocalTrend(const QString &reportID);
    std::optional<QUuid> takeHistoryFocus();

    // --- chat ------------------------------------------------------------------------------------------
    // True when the question was accepted: appended to the transcript and sent.
    Q_INVOKABLE bool sendChat(const QString &question);
    Q_INVOKABLE void cancelChat();
    Q_INVOKABLE void clearChat();

    // --- clinician summary and account hand-off ---------------------------------------------------------
    Q_INVOKABLE void copyClinicianSummary();
    Q_INVOKABLE void openAccountHandoff(orvu::app::AppModel::Provider provider);
    // Opens one of the provider's fixed pages (nothing else reaches the browser from the AI views).
    Q_INVOKABLE void openProviderPage(orvu::app::AppModel::Provider provider, orvu::app::AppModel::ProviderPage page);

    // --- provider choice ---------------------------------------------------------------------------------
    Q_INVOKABLE void requestAnalysis(const QString &reportID);
    Q_INVOKABLE void chooseAnalysisProvider(orvu::app::AppModel::Provider provider, const QString &reportID);
    Q_INVOKABLE void selectAnalysisProvider(orvu::app::AppModel::Provider provider, const QString &reportID);

    // --- property readers for QML ----------------------------------------------------------------------
    Section selection() const;
    ReportListModel *reports() const { return m_reportModel; }
    DataSheetListModel *dataSheets() const { return m_dataSheetModel; }
    MeasurementListModel *measurements() const { return m_measurementModel; }
    QStringList completedActionIDs() const;
    QVariantMap completedActionDates() const;
    QVariant selectedReportID() const;
    QString clientName() const { return m_clientName; }
    Appearance appearance() const;
    Skin skin() const;
    OCRMode ocrMode() const;
    QVariant profilePhotoData() const;
    QVariant profilePhotoError() const;
    bool isLocalVaultReady() const { return m_isLocalVaultReady; }
    bool isLoadingWorkspace() const;
    bool privacyLockEnabled() const;
    bool isPrivacyLocked() const;
    QVariant privacyUnlockError() const;
    bool isConfiguringPrivacyLock() const;
    QVariant vaultStatusMessage() const;
    bool isLibraryReadOnly() const { return m_vault->isReadOnly(); }
    int unnamedOriginalCount() const { return m_vault->unnamedOriginalCount(); }
    QString unnamedOriginalsFolder() const { return m_vault->unnamedOriginalsFolder(); }
    int missingOriginalCount() const;
    QString vaultRefusal() const;
    bool showingAddReport() const;
    bool showingAddDataSheet() const;
    bool showingQuickEntry() const;
    bool showingQuickChat() const;
    bool showingCommandPalette() const;
    QVariant providerPickerReport() const;
    QVariant connectionProvider() const;
    bool showingProfileSetup() const;
    QVariant consentRequest() const;
    QVariant previewData() const;
    QString previewTitle() const;
    SourceKind previewKind() const;
    bool showingPreview() const;
    QVariant reviewingDataSheet() const;
    QString reviewingDataSheetID() const;
    QVariant markerCorrection() const;
    QVariant toast() const;
    QString analysisProgress() const;
    QVariant scanningReportID() const;
    QString scanProgress() const;
    QVariant isConnectingProvider() const;
    QVariant connectionError() const;
    QVariant connectionIssue() const;
    QVariantMap discoveredLocalModels() const;
    QString searchQuery() const;
    Provider selectedChatProvider() const;
    ChatScope chatContextScope() const;
    QString chatDraft() const;
    ChatTranscriptModel *chatMessages() const;
    bool isSendingChat() const;
    QVariant sendingChatProvider() const;
    QVariant chatError() const;

    QString displayName() const;
    QString initials() const;
    QVariant latestReport() const;
    QString latestReportID() const;
    QVariant selectedReport() const;
    int analyzedCount() const;
    int verifiedCount() const;
    int scannedCount() const;
    int reviewedSheetCount() const;
    int sheetBiomarkerCount() const;
    int sourceLinkedBiomarkerCount() const;
    int sourceValueCount() const;
    QVariantMap sourcePointCounts() const;
    int reportsWithResultsCount() const;
    int connectedProviderCount() const;
    ReviewInboxModel *reviewItems() const;
    QVariant nextBestAction() const;
    SearchResultListModel *workspaceSearchResults() const;
    ProviderListModel *providers() const;
    QString chatContextLabel() const;

    // --- property writers for QML (presentation state) ----------------------------------------------
    void setSelection(Section section);
    void setSelectedReportID(const QVariant &id);
    void setShowingAddReport(bool showing);
    void setShowingAddDataSheet(bool showing);
    void setShowingQuickEntry(bool showing);
    void setShowingQuickChat(bool showing);
    void setShowingCommandPalette(bool showing);
    void setProviderPickerReport(const QVariant &report);
    void setConnectionProvider(const QVariant &provider);
    void setShowingProfileSetup(bool showing);
    void setConsentRequest(const QVariant &request);
    void setShowingPreview(bool showing);
    void setReviewingDataSheet(const QVariant &sheet);
    void setMarkerCorrection(const QVariant &correction);
    void setSearchQuery(const QString &query);
    void setSelectedChatProvider(Provider provider);
    void setChatDraft(const QString &draft);

    // --- typed readers for C++ callers and tests --------------------------------------------------------
    const QList<HealthReport> &reportList() const { return m_reports; }
    int reportCount() const { return int(m_reports.size()); }
    const QList<HealthDataSheet> &dataSheetList() const { return m_dataSheets; }
    const QList<ManualMeasurement> &measurementList() const { return m_measurements; }
    const QSet<QString> &completedActionIDSet() const { return m_completedActionIDs; }
    const QMap<QString, QDateTime> &completedActionDateMap() const { return m_completedActionDates; }
    std::optional<QUuid> selectedReportUuid() const { return m_selectedReportID; }
    const std::optional<QString> &toastText() const { return m_toast; }
    const std::optional<QString> &vaultStatusText() const { return m_vault->statusText(); }
    // The generation counter (moved on only by a lock and by deleting all data).
    qint64 workspaceGeneration() const { return m_generation.value(); }
    // The areas, read-only: C++ callers and tests read the areas' values with the areas' own readers.
    const SettingsArea &settingsArea() const;         // appearance, skin, OCR mode, profile photo
    const ProviderArea &providerArea() const;         // connected and saved providers, connecting, local models
    const ChatArea &chatArea() const;                 // the coach chat's provider, scope and messages
    const PresentationArea &presentationArea() const; // the section shown, open sheets, preview, consent request
    const ExtractionQueue &extractionQueue() const;   // the report being scanned
    DerivedValues &derivedValues() const;             // dashboard, source values, timeline, inbox (request*() build)

    // --- derived values and navigation in typed form (AppModel_Derived.cpp) -----------------------------
    std::optional<HealthReport> selectedReportValue() const;
    void perform(const ReviewItem &item);
    void openSearchResult(const WorkspaceSearchResult &result);
    void startUseCase(HealthUseCase useCase);
    void viewInsights(const QUuid &reportID);

    // The model's and the views' forms of an enumeration (ViewEnums.h).
    template<typename Model>
    static constexpr auto toView(Model value);
    template<typename View>
    static constexpr auto fromView(View value);

Q_SIGNALS:
    void selectionChanged();
    void reportsChanged();
    void dataSheetsChanged();
    void measurementsChanged();
    void completedActionIDsChanged();
    void completedActionDatesChanged();
    void selectedReportIDChanged();
    void clientNameChanged();
    void appearanceChanged();
    void skinChanged();
    void ocrModeChanged();
    void connectedProvidersChanged();
    void profilePhotoDataChanged();
    void profilePhotoErrorChanged();
    void isLocalVaultReadyChanged();
    void isLoadingWorkspaceChanged();
    void privacyLockEnabledChanged();
    void isPrivacyLockedChanged();
    void privacyUnlockErrorChanged();
    void isConfiguringPrivacyLockChanged();
    void vaultStatusMessageChanged();
    void isLibraryReadOnlyChanged();
    void unnamedOriginalsChanged();
    void missingOriginalsChanged();
    void workspaceGenerationChanged();
    void showingAddReportChanged();
    void showingAddDataSheetChanged();
    void showingQuickEntryChanged();
    void showingQuickChatChanged();
    void showingCommandPaletteChanged();
    void providerPickerReportChanged();
    void connectionProviderChanged();
    void showingProfileSetupChanged();
    void consentRequestChanged();
    void previewDataChanged();
    void previewTitleChanged();
    void previewKindChanged();
    void showingPreviewChanged();
    void reviewingDataSheetChanged();
    void markerCorrectionChanged();
    void toastChanged();
    void analysisProgressChanged();
    void scanningReportIDChanged();
    void scanProgressChanged();
    void isConnectingProviderChanged();
    void connectionErrorChanged();
    void connectionIssueChanged();
    void discoveredLocalModelsChanged();
    void discoveringLocalProvidersChanged();
    void savedCredentialProvidersChanged();
    void searchQueryChanged();
    void selectedChatProviderChanged();
    void chatContextScopeChanged();
    void chatDraftChanged();
    void chatMessagesChanged();
    void isSendingChatChanged();
    void chatErrorChanged();
    // Any of reports, data sheets and measurements changed.
    void recordsChanged();
    void selectedReportChanged();
    void nextBestActionChanged();
    void chatContextLabelChanged();
    // A dashboard build for the current inputs ended (computedDashboard() holds it).
    void dashboardComputed();
    // A build of the source-linked values ended (computedSourceLinkedPoints() holds it).
    void sourceLinkedPointsComputed();
    void sourceValueCountChanged();
    // A build of the timeline ended (computedTimelineEvents() holds it).
    void timelineEventsComputed();

private:
    friend struct AppModelTestAccess;
    friend class CoordinatorHost;

    // --- the saved state (AppModel.cpp); saving and refusing are the vault session's ---------------
    // The six saved values as they are published now. Copies; never saves.
    OrvuState currentState() const;
    // Publishes `state`; the selection moves to the first analysed report, else the first, else none.
    void applyState(const OrvuState &state);
    // The one save of the workspace state (VaultSession::persist, which says what it returns).
    bool persist(bool removesRecords = false);
    // Cancels every running operation and clears the sensitive clipboard text that is still ours.
    void cancelInFlightOperations();
    // Announces the areas' changes as the coordinator's own.
    void forwardAreaSignals();

    // --- toasts and the clipboard (AppModel_Toasts.cpp) ----------------------------------------------
    void copySensitiveTextToClipboard(const QString &text);
    // Takes our sensitive text off the clipboard now if it still holds it (lock, delete-all, quit).
    void clearSensitiveClipboardNow();
    QCoro::Task<void> clearToastLater(QString message, std::weak_ptr<const bool> alive);
    QCoro::Task<void> clearClipboardLater(Operation operation, qint64 changeCount, QString text,
                                          std::weak_ptr<const bool> alive);

    // --- settings and lock (AppModel_Settings.cpp, AppModel_Lock.cpp) ------------------------------
    // Every area's stored settings (construction).
    void readSettings();
    // A lock's part here: the generation moves on, operations stop, the library is saved and unloaded.
    void lockWorkspace();
    void unloadWorkspace();

    // --- plan actions, exports, deletion (AppModel_Actions.cpp) ---------------------------------------------
    QString scopedActionID(const QString &actionID) const;
    // The file name a trend export proposes: "<title> Trend.png", cleaned to name one file.
    static QString proposedTrendFileName(const QString &title);
    // Asks where to save `bytes` and writes them there, unless the workspace changed meanwhile.
    QCoro::Task<void> saveExport(QByteArray bytes, QString dialogTitle, QString proposedName, QString nameFilter,
                                 QString savedToast);

    // --- clinician summary (AppModel_Summary.cpp) ---------------------------------------------------------------
    // The report page's report: the selected one, else the first analysed, else the first, or none.
    std::optional<HealthReport> selectedReportRecord() const;

    // --- setters that announce the change (AppModel.cpp) ---------------------------------------------------------
    void setReportList(QList<HealthReport> reports);
    void setDataSheetList(QList<HealthDataSheet> sheets);
    void setMeasurementList(QList<ManualMeasurement> measurements);
    void setCompletedActionIDSet(QSet<QString> ids);
    void setCompletedActionDateMap(QMap<QString, QDateTime> dates);
    void setSelectedReportUuid(std::optional<QUuid> id);
    void setClientName(const QString &name);
    void setIsLocalVaultReady(bool ready);
    void setToastText(std::optional<QString> toast);

    // The derived values follow a change of one of their inputs (DerivedValues::refresh).
    void refreshDerived();

    // The report with this identifier in `reports`, or none.
    std::optional<qsizetype> reportIndex(const QUuid &id) const;
    std::optional<qsizetype> dataSheetIndex(const QUuid &id) const;

    // --- services -----------------------------------------------------------------------------------------------
    Ports m_ports;
    // Alive while the coordinator is (timers and tasks hold it weakly).
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);

    // --- published state ------------------------------------------------------------------------------------------
    QList<HealthReport> m_reports;
    QList<HealthDataSheet> m_dataSheets;
    QList<ManualMeasurement> m_measurements;
    QSet<QString> m_completedActionIDs;
    QMap<QString, QDateTime> m_completedActionDates;
    std::optional<QUuid> m_selectedReportID;
    QString m_clientName;
    bool m_isLocalVaultReady = true;
    std::optional<QString> m_toast;

    // The list models over the published lists (children of the coordinator).
    ReportListModel *const m_reportModel = new ReportListModel(this);
    DataSheetListModel *const m_dataSheetModel = new DataSheetListModel(this);
    MeasurementListModel *const m_measurementModel = new MeasurementListModel(this);

    // --- private bookkeeping --------------------------------------------------------------------------------------
    WorkspaceGeneration m_generation;
    // The pending clear of sensitive clipboard text and the change count it waits on.
    OperationSlot m_clipboardClearOperation;
    std::optional<qint64> m_sensitiveClipboardChangeCount;

    // --- the areas (each owns its state and logic; see its header) ----------------------------------
    std::unique_ptr<CoordinatorHost> m_host;
    std::unique_ptr<SettingsArea> m_settings;
    std::unique_ptr<ProviderArea> m_providers;
    std::unique_ptr<ChatArea> m_chat;
    std::unique_ptr<LockArea> m_lock;
    std::unique_ptr<AnalysisArea> m_analysis;
    std::unique_ptr<PresentationArea> m_presentation;
    std::unique_ptr<ExtractionQueue> m_extraction;
    std::unique_ptr<ReviewArea> m_review;
    std::unique_ptr<VaultSession> m_vault;
    std::unique_ptr<ImportArea> m_imports;
    std::unique_ptr<WorkspaceOpening> m_opening;
    std::unique_ptr<DerivedValues> m_derived;
};

} // namespace orvu::app

#include "app/ViewEnums.h"
