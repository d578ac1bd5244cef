/*
 * Gives each error kind its fixed sentence; the keychain one takes its noun from the platform
 * wording, and the status code stays out of the text.
 */
#include "vault/SecureStoreError.h"

#include "model/PlatformWording.h"

namespace orvu {

QString SecureStoreError::message() const
{
    switch (m_kind) {
    case Kind::keychain:
        return QStringLiteral("The secure %1 could not be accessed.").arg(wording::keyringItem());
    case Kind::missingVaultKey:
        return QStringLiteral("The local encryption key is unavailable.");
    case Kind::invalidCiphertext:
        return QStringLiteral("The encrypted local data could not be opened.");
    case Kind::invalidState:
        return QStringLiteral("The encrypted Orvu library could not be read.");
    }
    // Reached only by a value outside the enumeration. Leaving out a default label lets the
    // compiler warn about a kind without a sentence.
    return {};
}

} // namespace orvu
