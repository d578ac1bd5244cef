/*
 * Turns a privacy unlock failure into its message: a denial shows the system's own reason, falling
 * back to a fixed sentence when that is empty.
 */
#include "vault/PrivacyUnlockError.h"

#include "model/PlatformWording.h"

namespace orvu {

QString PrivacyUnlockError::message() const
{
    switch (m_kind) {
    case Kind::denied:
        return m_reason.isEmpty() ? QStringLiteral("Orvu remains locked.") : m_reason;
    case Kind::unavailable:
        return QStringLiteral("%1 cannot confirm the current device owner.").arg(wording::thisComputerCapitalised());
    }
    return {};
}

} // namespace orvu
