#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <optional>

namespace orvu {

// A 256-bit key for AES-256-GCM. The bytes are wiped when the key is destroyed.
class SymmetricKey
{
public:
    static constexpr qsizetype byteCount = 32;

    // A fresh key from the system's cryptographic random source. Throws
    // SecureStoreError::missingVaultKey when no random bytes can be had.
    static SymmetricKey random();
    // A key made from exactly 32 bytes; none for any other length.
    static std::optional<SymmetricKey> fromBytes(QByteArrayView bytes);

    SymmetricKey(const SymmetricKey &other) = default;
    SymmetricKey &operator=(const SymmetricKey &other) = default;
    ~SymmetricKey();

    const unsigned char *data() const { return m_bytes.data(); }
    QByteArrayView bytes() const { return QByteArrayView(m_bytes.data(), byteCount); }

    // Constant-time comparison.
    bool operator==(const SymmetricKey &other) const;

private:
    SymmetricKey() = default;
    std::array<unsigned char, byteCount> m_bytes{};
};

} // namespace orvu
