// What the keyring hands back as the vault key and as a provider's credential: any status, any
// bytes. A vault key is used only when it is exactly the 32 bytes stored; anything else is an
// error, never a key made from it; a credential is the stored text when its bytes are UTF-8 and
// none otherwise. Input: one byte picking the keyring's answer, then the secret's bytes.
#include "vault/KeychainBackend.h"
#include "vault/KeychainStore.h"
#include "vault/SecureStoreError.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace orvu;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A keyring that answers every read with the one status and secret of the input, and refuses
// every change.
class AnsweringKeyring final : public KeychainBackend
{
public:
    AnsweringKeyring(qint32 status, std::optional<QByteArray> secret) : m_status(status), m_secret(std::move(secret)) {}
    ReadResult read(const QString &, const QString &) override { return {m_status, m_status == 0 ? m_secret : std::nullopt}; }
    qint32 update(const QString &, const QString &, const QByteArray &, SecretContent) override { return keychainstatus::notAvailable; }
    qint32 add(const QString &, const QString &, const QByteArray &, SecretContent, const QString &) override
    {
        return keychainstatus::notAvailable;
    }
    qint32 remove(const QString &, const QString &) override { return keychainstatus::notAvailable; }

private:
    qint32 m_status;
    std::optional<QByteArray> m_secret;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const qint32 statuses[] = {keychainstatus::success, keychainstatus::success, keychainstatus::itemNotFound,
                                      keychainstatus::interactionNotAllowed, keychainstatus::userCanceled,
                                      keychainstatus::internalComponent};
    const qint32 status = statuses[data[0] % 6];
    const bool withoutData = data[0] & 0x80;
    const QByteArray secret(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    KeychainStore::setBackend(std::make_shared<AnsweringKeyring>(status, withoutData ? std::nullopt : std::optional(secret)));

    try {
        const std::optional<SymmetricKey> key = KeychainStore::existingVaultKey();
        require(status == keychainstatus::success && !withoutData ? bool(key) : !key);
        if (key) {
            require(secret.size() == SymmetricKey::byteCount);
            require(std::memcmp(key->data(), secret.constData(), SymmetricKey::byteCount) == 0);
        }
    } catch (const SecureStoreError &) {
        require(status != keychainstatus::itemNotFound);
        require(status != keychainstatus::success || withoutData || secret.size() != SymmetricKey::byteCount);
    }

    for (const AIProvider provider : allCases<AIProvider>()) {
        try {
            const std::optional<QString> credential = KeychainStore::credential(provider);
            if (credential) {
                QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
                const QString expected = decoder.decode(secret);
                require(!decoder.hasError() && *credential == expected);
            }
        } catch (const SecureStoreError &) {
            require(!(status == keychainstatus::success && !withoutData) && status != keychainstatus::itemNotFound);
        }
    }
    return 0;
}
