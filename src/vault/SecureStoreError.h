#pragma once

#include "model/OrvuError.h"

#include <QtGlobal>

namespace orvu {

// The one error type of the vault: keyring access, the vault key, sealed boxes and the library.
// Each kind has a fixed sentence; the keyring status code is carried for diagnosis but never
// shown.
class SecureStoreError : public OrvuError
{
public:
    enum class Kind { keychain, missingVaultKey, invalidCiphertext, invalidState };

    static SecureStoreError keychain(qint32 status) { return SecureStoreError(Kind::keychain, status); }
    static SecureStoreError missingVaultKey() { return SecureStoreError(Kind::missingVaultKey); }
    static SecureStoreError invalidCiphertext() { return SecureStoreError(Kind::invalidCiphertext); }
    static SecureStoreError invalidState() { return SecureStoreError(Kind::invalidState); }

    Kind kind() const { return m_kind; }
    // The keyring status of a `keychain` error (0 for the other kinds).
    qint32 status() const { return m_status; }

    QString message() const override;

    bool operator==(const SecureStoreError &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status;
    }

private:
    explicit SecureStoreError(Kind kind, qint32 status = 0) : m_kind(kind), m_status(status) {}

    Kind m_kind;
    qint32 m_status;
};

} // namespace orvu
