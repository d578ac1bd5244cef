#pragma once

#include "vault/SymmetricKey.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// AES-256-GCM boxes in their combined form: 12-byte nonce ‖ ciphertext ‖ 16-byte tag, no
// associated data. A box is exactly 28 bytes longer than its plaintext.
namespace orvu::sealedbox {

inline constexpr qsizetype nonceSize = 12;
inline constexpr qsizetype tagSize = 16;
inline constexpr qsizetype overhead = nonceSize + tagSize;

// Seals under a fresh random nonce. Throws SecureStoreError::invalidCiphertext if the
// cryptographic library fails.
QByteArray seal(QByteArrayView plaintext, const SymmetricKey &key);

// Seals under the given 12-byte nonce. Only for checking against published known answers: a
// nonce must never be used twice with the same key.
QByteArray sealWithNonce(QByteArrayView plaintext, const SymmetricKey &key, QByteArrayView nonce);

// The plaintext, or none when the box is shorter than 28 bytes or fails authentication (altered
// bytes, another key).
std::optional<QByteArray> open(QByteArrayView box, const SymmetricKey &key);

// The same, turning `box` itself into the plaintext (no second buffer the size of the file).
// On failure returns false and `box` is emptied.
bool openInPlace(QByteArray &box, const SymmetricKey &key);

} // namespace orvu::sealedbox
