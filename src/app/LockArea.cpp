// The privacy lock: switching it on and off, locking, the automatic lock and unlocking.

#include "app/LockArea.h"

#include "app/SettingsArea.h"
#include "model/OrvuError.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"

namespace orvu::app {

namespace {

using namespace std::chrono_literals;

// How long the application may stay in the background before the workspace locks itself. The
// clock's sleep counts suspended time, so a computer that sleeps past it wakes up locked.
constexpr auto automaticLockDelay = 120s;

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

void LockArea::setEnabled(bool enabled, const QString &password)
{
    if (!enabled) {
        // Switching off is only offered while the workspace is open; while locked it would open
        // the workspace without anyone being asked, so it is ignored then.
        if (m_isPrivacyLocked)
            return;
        setUnlockErrorText(std::nullopt);
        m_authenticationOperation.cancel();
        setConfiguring(false);
        setEnabledValue(false);
        m_host.ports().settings->setValue(SettingsArea::privacyLockEnabledKey, false);
        m_scheduledLock.cancel();
        setLocked(false);
        return;
    }

    setUnlockErrorText(std::nullopt);
    if (m_isConfiguringPrivacyLock)
        return;
    if (!m_host.ports().ownerCheck->canEvaluate()) {
        setEnabledValue(false);
        setUnlockErrorText(cannotConfirmOwnerText());
        m_host.showToast(notAvailableToast());
        return;
    }
    const Operation operation = m_authenticationOperation.start(m_host.generation());
    setConfiguring(true);
    runEnabling(operation, password);
}

QCoro::Task<void> LockArea::runEnabling(Operation operation, QString password)
{
    const CheckOutcome outcome =
        co_await checkOwner(m_host.ports().ownerCheck, std::move(password), operation.cancellation());
    // Switched off, locked or replaced meanwhile (or the coordinator is gone): nothing applies.
    if (!operation.isStillCurrent()) {
        endCheck(operation, this);
        co_return;
    }
    if (outcome.succeeded) {
        setEnabledValue(true);
        m_host.ports().settings->setValue(SettingsArea::privacyLockEnabledKey, true);
        m_host.showToast(enabledToast);
    } else if (!outcome.cancelled) {
        setEnabledValue(false);
        setUnlockErrorText(outcome.failure.isEmpty() ? remainsLockedText : outcome.failure);
        // The lock screen that shows the reason is not on screen while the lock is off.
        m_host.showToast(staysOffToast);
    }
    endCheck(operation, this);
}

void LockArea::declineEnabling()
{
    if (m_privacyLockEnabled || m_isConfiguringPrivacyLock)
        return;
    m_host.showToast(staysOffToast);
}

void LockArea::lock()
{
    if (!m_privacyLockEnabled)
        return;
    m_host.lockWorkspace();
    setLocked(true);
    setUnlockErrorText(std::nullopt);
}

void LockArea::scheduleLock()
{
    if (!m_privacyLockEnabled || m_isPrivacyLocked)
        return;
    m_scheduledLockDeadline = m_host.ports().clock->sinceBoot() + automaticLockDelay;
    runScheduledLock(m_scheduledLock.start(m_host.generation()));
}

QCoro::Task<void> LockArea::runScheduledLock(Operation operation)
{
    // An interrupted sleep counts as elapsed; only a cancellation keeps the workspace open.
    (void)co_await m_host.ports().clock->sleep(automaticLockDelay, operation.cancellation());
    if (!operation.isStillCurrent())
        co_return;
    operation.finish();
    lock();
}

void LockArea::cancelScheduledLock()
{
    // After a sleep the window can become active before the expired wait is handled: a deadline
    // that has passed (counting the time asleep) locks now instead of being cancelled.
    if (m_scheduledLock.isRunning() && m_host.ports().clock->sinceBoot() >= m_scheduledLockDeadline) {
        lock(); // cancels the pending lock itself
        return;
    }
    m_scheduledLock.cancel();
}

void LockArea::unlock(const QString &password)
{
    if (!m_privacyLockEnabled || !m_isPrivacyLocked || m_isConfiguringPrivacyLock)
        return;
    setUnlockErrorText(std::nullopt);
    setConfiguring(true);
    runUnlock(m_authenticationOperation.start(m_host.generation()), password);
}

QCoro::Task<void> LockArea::runUnlock(Operation operation, QString password)
{
    const CheckOutcome outcome =
        co_await checkOwner(m_host.ports().ownerCheck, std::move(password), operation.cancellation());
    if (!operation.isStillCurrent()) {
        endCheck(operation, this);
        co_return;
    }
    if (!outcome.succeeded) {
        if (!outcome.cancelled)
            setUnlockErrorText(outcome.failure.isEmpty() ? remainsLockedText : outcome.failure);
        endCheck(operation, this);
        co_return;
    }

    // Opened exactly as a start-up opens it; nothing touches the vault or the keyring before
    // this point.
    co_await m_host.openWorkspace(operation);
    if (!operation.isStillCurrent()) {
        endCheck(operation, this);
        co_return;
    }
    if (m_host.isWorkspaceOpen())
        setLocked(false);
    else
        setUnlockErrorText(m_host.vaultStatusText().value_or(workspaceNotOpenedText));
    endCheck(operation, this);
}

LockArea::LockArea(AreaHost &host)
    : m_host(host)
{
}

void LockArea::readStored()
{
    const bool enabled = SettingsArea::storedFlag(*m_host.ports().settings, SettingsArea::privacyLockEnabledKey);
    setEnabledValue(enabled);
    setLocked(enabled);
    setUnlockErrorText(std::nullopt);
}

void LockArea::endCheck(const Operation &operation, LockArea *area)
{
    if (operation.finish())
        area->setConfiguring(false);
}

void LockArea::cancelOperations()
{
    m_scheduledLock.cancel();
    m_authenticationOperation.cancel();
    setConfiguring(false);
}

void LockArea::reset()
{
    setEnabledValue(false);
    setLocked(false);
    setUnlockErrorText(std::nullopt);
}

void LockArea::setEnabledValue(bool enabled)
{
    m_privacyLockEnabled = enabled;
    Q_EMIT enabledChanged();
}

void LockArea::setLocked(bool locked)
{
    m_isPrivacyLocked = locked;
    Q_EMIT lockedChanged();
}

void LockArea::setUnlockErrorText(std::optional<QString> error)
{
    m_privacyUnlockError = std::move(error);
    Q_EMIT unlockErrorChanged();
}

void LockArea::setConfiguring(bool configuring)
{
    m_isConfiguringPrivacyLock = configuring;
    Q_EMIT configuringChanged();
}

} // namespace orvu::app
