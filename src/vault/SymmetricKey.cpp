/*
 * Creates, compares and wipes keys; random and fromBytes either fill all 32 bytes or return no
 * key.
 */
#include "vault/SymmetricKey.h"

#include "vault/SecureStoreError.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>

namespace orvu {

SymmetricKey SymmetricKey::random()
{
    SymmetricKey key;
    if (RAND_bytes(key.m_bytes.data(), int(byteCount)) != 1)
        throw SecureStoreError::missingVaultKey();
    return key;
}

std::optional<SymmetricKey> SymmetricKey::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() != byteCount)
        return std::nullopt;
    SymmetricKey key;
    std::memcpy(key.m_bytes.data(), bytes.data(), size_t(byteCount));
    return key;
}

SymmetricKey::~SymmetricKey()
{
    // An ordinary memset on an object about to die could be optimised away; OPENSSL_cleanse is
    // not. Each copy of a key wipes its own bytes.
    OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
}

bool SymmetricKey::operator==(const SymmetricKey &other) const
{
    return CRYPTO_memcmp(m_bytes.data(), other.m_bytes.data(), m_bytes.size()) == 0;
}

} // namespace orvu
