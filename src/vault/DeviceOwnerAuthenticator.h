#pragma once

#include "vault/PrivacyUnlockError.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvu {

// Confirms that the person at the computer is its owner: the current user's password, checked by
// the system's PAM stack for the service "orvu" (which falls back to the system's default stack
// when no such service is configured). The password comes from Orvu's own lock screen.
class DeviceOwnerAuthenticator
{
public:
    // The text of the lock screen's button that leaves the workspace locked.
    static QString cancelTitle() { return QStringLiteral("Keep Orvu locked"); }
    // The reason the lock screen shows above the password field.
    static QString reason() { return QStringLiteral("Unlock your private Orvu health workspace"); }

    // The PAM service asked.
    static QString serviceName() { return QStringLiteral("orvu"); }

    // Whether the owner can be confirmed here at all, asked on a worker thread: PAM starts for
    // the current user and its stack refuses an empty password. An account without a password
    // (or a stack that admits anyone) gives false; the privacy lock must not switch on then.
    QCoro::Task<bool> canConfirmOwner() const;
    bool canConfirmOwnerBlocking() const;

    // Runs one PAM authentication on a worker thread and resumes on the caller's thread.
    // Returns on success; throws PrivacyUnlockError otherwise. An empty password is denied
    // before PAM is asked. When the password is refused and the stack would let the user in
    // with an empty one, the account has no password and the error is `unavailable`. The
    // password is answered to the PAM conversation only, wiped after use and never logged.
    // Pass it by move to let the authenticator wipe the only copy.
    QCoro::Task<void> authenticate(QString password) const;

    // The same, blocking the calling thread (never call it on the GUI thread). `password` holds
    // UTF-8 bytes and is wiped before this returns or throws.
    void authenticateBlocking(QByteArray &password) const;
};

} // namespace orvu
