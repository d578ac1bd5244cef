/*
 * Seals and opens AES-256-GCM boxes through OpenSSL's EVP interface. Sealing goes from seal, which
 * draws the nonce, to sealWithNonce, which writes nonce, ciphertext and tag into one buffer.
 * Opening has two entry points that share decryptInto: one writes to a new buffer, the other
 * decrypts over the box itself. Decrypted bytes reach the output before the tag has been checked,
 * so both entry points wipe that output when authentication fails and hand out plaintext only
 * after it succeeds.
 */
#include "vault/SealedBox.h"

#include "vault/SecureStoreError.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace orvu::sealedbox {

namespace {

// Lets unique_ptr release the context on every exit, including a throw; EVP_CIPHER_CTX_free also
// clears the key material held in it.
struct ContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// EVP takes int lengths: feed large inputs in pieces.
constexpr qsizetype maxChunk = qsizetype(1) << 30;

bool update(EVP_CIPHER_CTX *context, bool encrypting, unsigned char *out, const unsigned char *in, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        // The minimum is taken in qsizetype before narrowing, so the cast to int cannot overflow.
        const int piece = int(std::min(size - done, maxChunk));
        int written = 0;
        const int ok = encrypting ? EVP_EncryptUpdate(context, out + done, &written, in + done, piece)
                                  : EVP_DecryptUpdate(context, out + done, &written, in + done, piece);
        // GCM works as a stream and gives out as many bytes as it takes in. `done` indexes both
        // buffers, so any other count would misplace the pieces that follow.
        if (ok != 1 || written != piece)
            return false;
        done += piece;
    }
    return true;
}

} // namespace

QByteArray sealWithNonce(QByteArrayView plaintext, const SymmetricKey &key, QByteArrayView nonce)
{
    if (nonce.size() != nonceSize)
        throw SecureStoreError::invalidCiphertext();
    // For 5 bytes of plaintext the box has 33: the nonce at 0 to 11, the ciphertext at 12 to 16
    // and the tag at 17 to 32.
    QByteArray box(plaintext.size() + overhead, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(box.data());
    std::memcpy(out, nonce.data(), size_t(nonceSize));

    Context context(EVP_CIPHER_CTX_new());
    int finalLength = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce set. The tag exists only after the final call, which adds no bytes of its own in
    // GCM.
    const bool ok = context
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), out) == 1
        && update(context.get(), true, out + nonceSize, reinterpret_cast<const unsigned char *>(plaintext.data()),
                  plaintext.size())
        && EVP_EncryptFinal_ex(context.get(), out + nonceSize + plaintext.size(), &finalLength) == 1
        && finalLength == 0
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize),
                               out + nonceSize + plaintext.size()) == 1;
    if (!ok)
        throw SecureStoreError::invalidCiphertext();
    return box;
}

QByteArray seal(QByteArrayView plaintext, const SymmetricKey &key)
{
    unsigned char nonce[nonceSize];
    // Without random bytes nothing may be sealed: a nonce repeated under the same key breaks both
    // the secrecy and the authentication of GCM.
    if (RAND_bytes(nonce, int(nonceSize)) != 1)
        throw SecureStoreError::invalidCiphertext();
    return sealWithNonce(plaintext, key, QByteArrayView(nonce, nonceSize));
}

namespace {

// Decrypts and authenticates `length` bytes at `in` into `out` (which may be `in`).
bool decryptInto(const unsigned char *nonce, const unsigned char *in, qsizetype length, const unsigned char *tagBytes,
                 unsigned char *out, const SymmetricKey &key)
{
    // EVP_CIPHER_CTX_ctrl takes a non-const pointer, so the tag is passed from a local copy.
    unsigned char tag[tagSize];
    std::memcpy(tag, tagBytes, size_t(tagSize));
    Context context(EVP_CIPHER_CTX_new());
    int finalLength = 0;
    // The tag has to be set before the final call, which is the one that compares it. On false,
    // `out` may already hold unauthenticated plaintext, and clearing it is left to the caller.
    return context
        && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) == 1
        && update(context.get(), false, out, in, length)
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag) == 1
        && EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) == 1;
}

} // namespace

bool openInPlace(QByteArray &box, const SymmetricKey &key)
{
    // A shorter box would give a negative length below; one of exactly 28 bytes is valid and holds
    // an empty plaintext.
    if (box.size() < overhead) {
        box.clear();
        return false;
    }
    const qsizetype length = box.size() - overhead;
    // The non-const data() detaches a shared QByteArray, so other copies of the box keep their
    // ciphertext.
    auto *bytes = reinterpret_cast<unsigned char *>(box.data());
    unsigned char nonce[nonceSize];
    std::memcpy(nonce, bytes, size_t(nonceSize));
    if (!decryptInto(nonce, bytes + nonceSize, length, bytes + nonceSize + length, bytes + nonceSize, key)) {
        OPENSSL_cleanse(bytes, size_t(box.size()));
        box.clear();
        return false;
    }
    // Source and destination overlap once the plaintext is longer than the 12 bytes it moves down
    // by, so memcpy would not do.
    std::memmove(bytes, bytes + nonceSize, size_t(length));
    box.truncate(length);
    return true;
}

std::optional<QByteArray> open(QByteArrayView box, const SymmetricKey &key)
{
    if (box.size() < overhead)
        return std::nullopt;
    const auto *in = reinterpret_cast<const unsigned char *>(box.data());
    const qsizetype length = box.size() - overhead;
    QByteArray plaintext(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plaintext.data());
    if (!decryptInto(in, in + nonceSize, length, in + nonceSize + length, out, key)) {
        if (length > 0)
            OPENSSL_cleanse(out, size_t(length));
        return std::nullopt;
    }
    return plaintext;
}

} // namespace orvu::sealedbox
