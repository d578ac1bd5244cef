// The privacy lock: switching it on and off, locking, the automatic lock and unlocking.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/OrvuError.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"

namespace orvu::app {

namespace {

using namespace std::chrono_literals;

// How long the application may stay in the background before the workspace locks itself. The
// clock's sleep counts suspended time, so a computer that sleeps past it wakes up locked.
constexpr auto automaticLockDelay = 120s;

const QString privacyLockEnabledKey = QStringLiteral("orvu.privacyLockEnabled");

QString cannotConfirmOwnerText()
{
    return wording::thisComputerCapitalised() + QStringLiteral(" cannot confirm the current device owner.");
}

QString notAvailableToast()
{
    return QStringLiteral("Privacy Lock is not available on %1.").arg(wording::thisComputer());
}

const QString enabledToast = QStringLiteral("Privacy Lock enabled.");
const QString staysOffToast = QStringLiteral("Privacy Lock stays off.");
const QString remainsLockedText = QStringLiteral("Orvu remains locked.");
const QString workspaceNotOpenedText = QStringLiteral("The encrypted workspace could not be opened.");

// What an owner check ended with: success, a failure sentence, or a cancellation (no text).
struct CheckOutcome
{
    bool succeeded = false;
    bool cancelled = false;
    QString failure;
};

QCoro::Task<CheckOutcome> checkOwner(std::shared_ptr<OwnerCheckPort> ownerCheck, QString password,
                                     CancellationToken cancellation)
{
    CheckOutcome outcome;
    try {
        co_await ownerCheck->authenticate(std::move(password), std::move(cancellation));
        outcome.succeeded = true;
    } catch (const CancellationError &) {
        outcome.cancelled = true;
    } catch (const OrvuError &error) {
        outcome.failure = error.message();
    } catch (const std::exception &error) {
        outcome.failure = QString::fromLocal8Bit(error.what());
    }
    co_return outcome;
}

} // namespace

bool AppModel::settleInterruptedAnalyses(QList<HealthReport> &reports)
{
    bool changed = false;
    for (HealthReport &report : reports) {
        if (report.status != ReportStatus::analyzing)
            continue;
        report.status = report.analyses.isEmpty() ? ReportStatus::ready : ReportStatus::analyzed;
        report.errorMessage.reset();
        changed = true;
    }
    return changed;
}

void AppModel::setPrivacyLockEnabled(bool enabled, const QString &password)
{
    if (!enabled) {
        // Switching off is only offered while the workspace is open; while locked it would open
        // the workspace without anyone being asked, so it is ignored then.
        if (m_isPrivacyLocked)
            return;
        setPrivacyUnlockErrorText(std::nullopt);
        m_privacyAuthenticationOperation.cancel();
        setIsConfiguringPrivacyLock(false);
        setPrivacyLockEnabledValue(false);
        m_ports.settings->setValue(privacyLockEnabledKey, false);
        m_scheduledPrivacyLock.cancel();
        setIsPrivacyLocked(false);
        return;
    }

    setPrivacyUnlockErrorText(std::nullopt);
    if (m_isConfiguringPrivacyLock)
        return;
    if (!m_ports.ownerCheck->canEvaluate()) {
        setPrivacyLockEnabledValue(false);
        setPrivacyUnlockErrorText(cannotConfirmOwnerText());
        showToast(notAvailableToast());
        return;
    }
    const Operation operation = m_privacyAuthenticationOperation.start(m_generation);
    setIsConfiguringPrivacyLock(true);
    runPrivacyLockEnabling(operation, password);
}

QCoro::Task<void> AppModel::runPrivacyLockEnabling(Operation operation, QString password)
{
    const CheckOutcome outcome =
        co_await checkOwner(m_ports.ownerCheck, std::move(password), operation.cancellation());
    // Switched off, locked or replaced meanwhile (or the coordinator is gone): nothing applies.
    if (!operation.isStillCurrent()) {
        if (operation.finish())
            setIsConfiguringPrivacyLock(false);
        co_return;
    }
    if (outcome.succeeded) {
        setPrivacyLockEnabledValue(true);
        m_ports.settings->setValue(privacyLockEnabledKey, true);
        showToast(enabledToast);
    } else if (!outcome.cancelled) {
        setPrivacyLockEnabledValue(false);
        setPrivacyUnlockErrorText(outcome.failure.isEmpty() ? remainsLockedText : outcome.failure);
        // The lock screen that shows the reason is not on screen while the lock is off.
        showToast(staysOffToast);
    }
    if (operation.finish())
        setIsConfiguringPrivacyLock(false);
}

void AppModel::declinePrivacyLockEnabling()
{
    if (m_privacyLockEnabled || m_isConfiguringPrivacyLock)
        return;
    showToast(staysOffToast);
}

void AppModel::lockPrivacy()
{
    if (!m_privacyLockEnabled)
        return;
    // First the generation, so that whatever resumes after this drops its result.
    m_generation.bump();
    Q_EMIT workspaceGenerationChanged();
    cancelInFlightOperations();

    QList<HealthReport> reports = m_reports;
    if (settleInterruptedAnalyses(reports))
        setReportList(std::move(reports));
    // Writes nothing while no library is loaded (a blocked vault keeps its file as it is). A
    // failure rolls back and is recorded in the vault status; the toast goes with the rest. The
    // library is on disk before the workspace is unloaded.
    (void)persist();
    flushSaves();

    unloadWorkspace();
    setIsPrivacyLocked(true);
    setPrivacyUnlockErrorText(std::nullopt);
}

void AppModel::schedulePrivacyLock()
{
    if (!m_privacyLockEnabled || m_isPrivacyLocked)
        return;
    m_scheduledPrivacyLockDeadline = m_ports.clock->sinceBoot() + automaticLockDelay;
    runScheduledPrivacyLock(m_scheduledPrivacyLock.start(m_generation));
}

QCoro::Task<void> AppModel::runScheduledPrivacyLock(Operation operation)
{
    // An interrupted sleep counts as elapsed; only a cancellation keeps the workspace open.
    (void)co_await m_ports.clock->sleep(automaticLockDelay, operation.cancellation());
    if (!operation.isStillCurrent())
        co_return;
    operation.finish();
    lockPrivacy();
}

void AppModel::cancelScheduledPrivacyLock()
{
    // After a sleep the window can become active before the expired wait is handled: a deadline
    // that has passed (counting the time asleep) locks now instead of being cancelled.
    if (m_scheduledPrivacyLock.isRunning() && m_ports.clock->sinceBoot() >= m_scheduledPrivacyLockDeadline) {
        lockPrivacy(); // cancels the pending lock itself
        return;
    }
    m_scheduledPrivacyLock.cancel();
}

void AppModel::unlockPrivacy(const QString &password)
{
    if (!m_privacyLockEnabled || !m_isPrivacyLocked || m_isConfiguringPrivacyLock)
        return;
    setPrivacyUnlockErrorText(std::nullopt);
    setIsConfiguringPrivacyLock(true);
    runPrivacyUnlock(m_privacyAuthenticationOperation.start(m_generation), password);
}

QCoro::Task<void> AppModel::runPrivacyUnlock(Operation operation, QString password)
{
    const CheckOutcome outcome =
        co_await checkOwner(m_ports.ownerCheck, std::move(password), operation.cancellation());
    if (!operation.isStillCurrent()) {
        if (operation.finish())
            setIsConfiguringPrivacyLock(false);
        co_return;
    }
    if (!outcome.succeeded) {
        if (!outcome.cancelled)
            setPrivacyUnlockErrorText(outcome.failure.isEmpty() ? remainsLockedText : outcome.failure);
        if (operation.finish())
            setIsConfiguringPrivacyLock(false);
        co_return;
    }

    // Opened exactly as a start-up opens it; nothing touches the vault or the keyring before
    // this point.
    co_await loadWorkspaceAfterKeychainProbe(operation);
    if (!operation.isStillCurrent()) {
        if (operation.finish())
            setIsConfiguringPrivacyLock(false);
        co_return;
    }
    if (m_isLocalVaultReady && m_workspaceLoaded)
        setIsPrivacyLocked(false);
    else
        setPrivacyUnlockErrorText(m_vaultStatusMessage.value_or(workspaceNotOpenedText));
    if (operation.finish())
        setIsConfiguringPrivacyLock(false);
}

void AppModel::unloadWorkspace()
{
    setWorkspaceLoaded(false);
    setReportList({});
    setDataSheetList({});
    setMeasurementList({});
    setCompletedActionIDSet({});
    setCompletedActionDateMap({});
    setSelectedReportUuid(std::nullopt);
    setClientName(QString());
    setProfilePhotoBytes(std::nullopt);
    setProfilePhotoErrorText(std::nullopt);
    setPreviewBytes(std::nullopt);
    setShowingPreview(false);
    setProviderPickerReportValue(std::nullopt);
    setConsentRequestValue(std::nullopt);
    setConnectionProviderValue(std::nullopt);
    setReviewingDataSheetValue(std::nullopt);
    setMarkerCorrection(QVariant());
    setChatMessageList({});
    setChatDraft(QString());
    setChatErrorText(std::nullopt);
    setAnalysisProgress(QString());
    m_pendingAnalysisRequest.reset();
    setConnectionIssueValue(std::nullopt);
    setConnectionErrorText(std::nullopt);
    setShowingAddReport(false);
    setShowingAddDataSheet(false);
    setShowingQuickEntry(false);
    setShowingQuickChat(false);
    setShowingCommandPalette(false);
    setShowingProfileSetup(false);
    setToastText(std::nullopt);
}

} // namespace orvu::app
