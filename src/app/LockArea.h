#pragma once

// LockArea: the privacy lock. Owns whether it is on (stored in the settings once the owner check
// passed), whether the workspace is locked, the unlock error, the owner check that runs (switching
// on, or unlocking) and the automatic lock two minutes after the window went to the background
// (the clock's sleep counts suspended time, so a computer that sleeps past it wakes up locked).
// Locking itself (the generation moved on, every operation cancelled, the library saved and
// unloaded) and opening the workspace after an unlock are the coordinator's (AreaHost).

#include "app/AreaHost.h"
#include "app/Operations.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace orvu::app {

class LockArea : public QObject
{
    Q_OBJECT

public:
    explicit LockArea(AreaHost &host);

    bool isEnabled() const { return m_privacyLockEnabled; }
    // Locked and unloaded.
    bool isLocked() const { return m_isPrivacyLocked; }
    const std::optional<QString> &unlockError() const { return m_privacyUnlockError; }
    // An owner check (switching on or unlocking) is running.
    bool isConfiguring() const { return m_isConfiguringPrivacyLock; }

    // On and locked as stored (start-up: nothing is read from the vault before an unlock).
    void readStored();
    // Switching on asks for the owner's password first; switching off is ignored while locked.
    void setEnabled(bool enabled, const QString &password);
    // The person declined the password question of switching on: a toast says the lock stays off.
    void declineEnabling();
    void lock();
    void scheduleLock();
    // A deadline that has passed (counting the time asleep) locks now instead.
    void cancelScheduledLock();
    void unlock(const QString &password);
    // Cancels the owner check and the scheduled lock (a lock, deleting everything).
    void cancelOperations();
    // Off and unlocked (deleting everything).
    void reset();

Q_SIGNALS:
    void enabledChanged();
    void lockedChanged();
    void unlockErrorChanged();
    void configuringChanged();

private:
    QCoro::Task<void> runEnabling(Operation operation, QString password);
    QCoro::Task<void> runUnlock(Operation operation, QString password);
    QCoro::Task<void> runScheduledLock(Operation operation);
    // The owner check ended: its busy flag goes while it is still the current one. Static, as
    // the area may be gone by then (the coordinator closed while the check was out): `area` is
    // touched only when `finish()` says the check is still its own, and its slot lives in it.
    static void endCheck(const Operation &operation, LockArea *area);
    void setEnabledValue(bool enabled);
    void setLocked(bool locked);
    void setUnlockErrorText(std::optional<QString> error);
    void setConfiguring(bool configuring);

    AreaHost &m_host;
    bool m_privacyLockEnabled = false;
    bool m_isPrivacyLocked = false;
    std::optional<QString> m_privacyUnlockError;
    bool m_isConfiguringPrivacyLock = false;
    OperationSlot m_authenticationOperation;
    OperationSlot m_scheduledLock;
    std::chrono::milliseconds m_scheduledLockDeadline{0}; // on the clock's sinceBoot()
};

} // namespace orvu::app
