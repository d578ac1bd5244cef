// The privacy lock's members of the coordinator (LockArea holds the lock), and the coordinator's
// own part of a lock: the workspace saved and unloaded.

#include "app/AppModel.h"

#include "app/AnalysisArea.h"
#include "app/ChatArea.h"
#include "app/LockArea.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "app/SettingsArea.h"
#include "app/ViewValues.h"

namespace orvu::app {

void AppModel::setPrivacyLockEnabled(bool enabled, const QString &password) { m_lock->setEnabled(enabled, password); }
void AppModel::declinePrivacyLockEnabling() { m_lock->declineEnabling(); }
void AppModel::lockPrivacy() { m_lock->lock(); }
void AppModel::schedulePrivacyLock() { m_lock->scheduleLock(); }
void AppModel::cancelScheduledPrivacyLock() { m_lock->cancelScheduledLock(); }
void AppModel::unlockPrivacy(const QString &password) { m_lock->unlock(password); }

bool AppModel::privacyLockEnabled() const { return m_lock->isEnabled(); }
bool AppModel::isPrivacyLocked() const { return m_lock->isLocked(); }
QVariant AppModel::privacyUnlockError() const { return view::textValue(m_lock->unlockError()); }
bool AppModel::isConfiguringPrivacyLock() const { return m_lock->isConfiguring(); }

void AppModel::lockWorkspace()
{
    // First the generation, so that whatever resumes after this drops its result.
    m_generation.bump();
    Q_EMIT workspaceGenerationChanged();
    cancelInFlightOperations();

    QList<HealthReport> reports = m_reports;
    if (AnalysisArea::settleInterruptedAnalyses(reports))
        setReportList(std::move(reports));
    // Writes nothing while no library is loaded (a blocked vault keeps its file as it is). A
    // failure rolls back and is recorded in the vault status; the toast goes with the rest. The
    // library is on disk before the workspace is unloaded.
    (void)persist();
    m_vault->flush();

    unloadWorkspace();
}

void AppModel::unloadWorkspace()
{
    m_vault->setLoaded(false);
    setReportList({});
    setDataSheetList({});
    setMeasurementList({});
    setCompletedActionIDSet({});
    setCompletedActionDateMap({});
    setSelectedReportUuid(std::nullopt);
    setClientName(QString());
    m_settings->setProfilePhotoBytes(std::nullopt);
    m_settings->setProfilePhotoErrorText(std::nullopt);
    m_presentation->setPreviewBytes(std::nullopt);
    setShowingPreview(false);
    m_presentation->setProviderPickerReport(std::nullopt);
    m_presentation->setConsentRequest(std::nullopt);
    m_presentation->setConnectionProvider(std::nullopt);
    m_presentation->setReviewingDataSheet(std::nullopt);
    setMarkerCorrection(QVariant());
    m_chat->setMessages({});
    m_chat->setDraft(QString());
    m_chat->setErrorText(std::nullopt);
    m_analysis->setProgress(QString());
    m_providers->setPendingAnalysisRequest(std::nullopt);
    m_providers->setConnectionIssueValue(std::nullopt);
    m_providers->setConnectionErrorText(std::nullopt);
    setShowingAddReport(false);
    setShowingAddDataSheet(false);
    setShowingQuickEntry(false);
    setShowingQuickChat(false);
    setShowingCommandPalette(false);
    setShowingProfileSetup(false);
    setToastText(std::nullopt);
}

} // namespace orvu::app
