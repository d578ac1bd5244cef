#pragma once

#include "model/OrvuError.h"

namespace orvu {

// Why the privacy lock stays on: the owner could not be confirmed on this computer at all
// (unavailable), or the check ran and did not succeed (denied, with the system's own reason).
class PrivacyUnlockError : public OrvuError
{
public:
    enum class Kind { denied, unavailable };

    static PrivacyUnlockError denied(QString reason) { return PrivacyUnlockError(Kind::denied, std::move(reason)); }
    static PrivacyUnlockError unavailable() { return PrivacyUnlockError(Kind::unavailable, {}); }

    Kind kind() const { return m_kind; }
    // The system's reason carried by `denied` (may be empty).
    const QString &reason() const { return m_reason; }

    // `denied`: the reason, or "Orvu remains locked." when it is empty.
    // `unavailable`: "This computer cannot confirm the current device owner."
    QString message() const override;

private:
    PrivacyUnlockError(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}

    Kind m_kind;
    QString m_reason;
};

} // namespace orvu
