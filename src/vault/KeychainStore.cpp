/*
 * Stores and fetches secrets through a replaceable keyring backend. Most calls go through read,
 * write and remove, which turn status codes into a value, none or a SecureStoreError; vaultKey()
 * adds its item directly, because write would update an existing one. Only the vault key is
 * cached, while credentials are read from the keyring each time. Three mutexes guard the shared
 * state, and the creation lock is always taken before either of the others.
 */
#include "vault/KeychainStore.h"

#include "vault/SecretServiceBackend.h"

#include <QStringDecoder>

#include <openssl/crypto.h>

#include <mutex>

namespace orvu {

namespace {

// Guards only the cached key; never held across a keyring call, so a slow keyring does not
// block another thread's cache read.
std::mutex vaultKeyCacheLock;
// None means that no key has been read yet or that the cache was emptied; it does not say the
// keyring holds no key.
std::optional<SymmetricKey> cachedVaultKey;

// Held across "is there a key? no: create and add one", so that two callers never create two
// keys (the later one would make everything sealed under the earlier one unreadable).
std::mutex vaultKeyCreationLock;

std::mutex backendLock;
std::shared_ptr<KeychainBackend> currentBackend;

// Creates the Secret Service backend on first use. The caller gets its own shared pointer, so a
// keyring call in progress keeps its backend alive when setBackend replaces it.
std::shared_ptr<KeychainBackend> activeBackend()
{
    std::lock_guard lock(backendLock);
    if (!currentBackend)
        currentBackend = std::make_shared<SecretServiceBackend>();
    return currentBackend;
}

std::optional<SymmetricKey> cachedKey()
{
    std::lock_guard lock(vaultKeyCacheLock);
    return cachedVaultKey;
}

void cacheKey(const std::optional<SymmetricKey> &key)
{
    std::lock_guard lock(vaultKeyCacheLock);
    cachedVaultKey = key;
}

void wipe(QByteArray &bytes)
{
    // On a shared buffer data() would first make a private copy, and only that copy would be
    // cleansed. Such a buffer is therefore just released.
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// The label is passed on only when an item is added, so an update leaves it out.
QString labelFor(const QString &service)
{
    if (service == KeychainStore::vaultKeyService)
        return QStringLiteral("Orvu vault key");
    for (AIProvider provider : allCases<AIProvider>()) {
        if (KeychainStore::credentialItem(provider).service == service)
            return QStringLiteral("Orvu %1 credential").arg(provider::displayName(provider));
    }
    return QStringLiteral("Orvu");
}

QByteArray utf8(const QString &text)
{
    // QString holds UTF-16; lone surrogates cannot be encoded without loss.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // encode() returns a lazy result, and the conversion to QByteArray runs it. hasError() means
    // something only after that.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        throw SecureStoreError::invalidState();
    return bytes;
}

} // namespace

std::shared_ptr<KeychainBackend> KeychainStore::backend()
{
    return activeBackend();
}

void KeychainStore::setBackend(std::shared_ptr<KeychainBackend> backend)
{
    // Waits for a key creation in progress, so that a key made in the old keyring is cached before
    // the cache is emptied below, not after.
    std::lock_guard creation(vaultKeyCreationLock);
    {
        std::lock_guard lock(backendLock);
        currentBackend = std::move(backend);
    }
    cacheKey(std::nullopt);
}

std::optional<QByteArray> KeychainStore::read(const QString &service, const QString &account)
{
    KeychainBackend::ReadResult result = activeBackend()->read(service, account);
    if (result.status == keychainstatus::itemNotFound)
        return std::nullopt;
    if (result.status == keychainstatus::success && result.data)
        return std::move(result.data);
    // Success without bytes ends here too, as an error with status 0, so it is not mistaken for a
    // missing item.
    throw SecureStoreError::keychain(result.status);
}

void KeychainStore::write(const QByteArray &data, const QString &service, const QString &account,
                          SecretContent content)
{
    // One backend serves both steps, even if another thread replaces it between the update and the
    // add.
    const auto keychain = activeBackend();
    const qint32 updateStatus = keychain->update(service, account, data, content);
    if (updateStatus == keychainstatus::success)
        return;
    if (updateStatus != keychainstatus::itemNotFound)
        throw SecureStoreError::keychain(updateStatus);
    // An item that appears after the update found none makes this fail with duplicateItem, which
    // is thrown and not retried.
    const qint32 addStatus = keychain->add(service, account, data, content, labelFor(service));
    if (addStatus != keychainstatus::success)
        throw SecureStoreError::keychain(addStatus);
}

void KeychainStore::remove(const QString &service, const QString &account)
{
    const qint32 status = activeBackend()->remove(service, account);
    if (status != keychainstatus::success && status != keychainstatus::itemNotFound)
        throw SecureStoreError::keychain(status);
}

// Asks the cache first, then the keyring. An absent key is not cached, so the next call asks the
// keyring again.
std::optional<SymmetricKey> KeychainStore::existingVaultKey()
{
    if (auto key = cachedKey())
        return key;
    std::optional<QByteArray> bytes = read(vaultKeyService, vaultKeyAccount);
    if (!bytes)
        return std::nullopt;
    std::optional<SymmetricKey> key = SymmetricKey::fromBytes(*bytes);
    wipe(*bytes);
    // Returning none here would tell vaultKey() that no key exists and send it on to create one.
    if (!key)
        throw SecureStoreError::missingVaultKey();
    cacheKey(key);
    return key;
}

SymmetricKey KeychainStore::vaultKey()
{
    // The usual path takes no creation lock, so callers do not queue once a key exists.
    if (auto key = existingVaultKey())
        return *key;

    std::lock_guard creation(vaultKeyCreationLock);
    // Another caller may have created the key while this one waited.
    if (auto key = existingVaultKey())
        return *key;

    const SymmetricKey key = SymmetricKey::random();
    QByteArray bytes(reinterpret_cast<const char *>(key.data()), SymmetricKey::byteCount);
    // Added, never updated: an item that appeared meanwhile (another process) is kept.
    const qint32 status = activeBackend()->add(vaultKeyService, vaultKeyAccount, bytes, SecretContent::binary,
                                               labelFor(vaultKeyService));
    // Wiped before the status is examined, so the failure paths below leave no copy in this array.
    // The key object still holds the key.
    wipe(bytes);
    // The other process's item is used. If it has vanished again by now, the duplicateItem status
    // is thrown below.
    if (status == keychainstatus::duplicateItem) {
        if (auto existing = existingVaultKey())
            return *existing;
    }
    if (status != keychainstatus::success)
        throw SecureStoreError::keychain(status);
    // Use the key that every reader picks. It is this one unless another process, not held off
    // by the vault's lock, added a key of its own at the same time; then both processes settle
    // on the same item instead of each sealing with its own.
    if (auto stored = existingVaultKey())
        return *stored;
    // Reached only when the keyring reports no item straight after a successful add. Caching the
    // new key any earlier would make the read above return it from the cache, without asking the
    // keyring.
    cacheKey(key);
    return key;
}

void KeychainStore::deleteVaultKey()
{
    std::lock_guard creation(vaultKeyCreationLock);
    // If this throws, the cache keeps its key, which still matches the item left in the keyring.
    remove(vaultKeyService, vaultKeyAccount);
    cacheKey(std::nullopt);
}

QString KeychainStore::providerService(AIProvider provider)
{
    return QStringLiteral("com.orvu.health.provider.") + rawValue(provider);
}

// These names locate stored credentials: after a change to one, the item saved under the old name
// is no longer found.
KeychainStore::Item KeychainStore::credentialItem(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return {QStringLiteral("com.orvu.health.openai"), QStringLiteral("project-api-key")};
    case AIProvider::claude:
        return {QStringLiteral("com.orvu.health.claude"), QStringLiteral("api-key")};
    default:
        return {providerService(provider), QStringLiteral("credential-v1")};
    }
}

std::optional<QString> KeychainStore::credential(AIProvider provider)
{
    const Item item = credentialItem(provider);
    std::optional<QByteArray> bytes = read(item.service, item.account);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    wipe(*bytes);
    // Checked after the decoding above has run. Undecodable bytes look like a missing credential
    // to the caller, whereas a keyring failure has already thrown in read.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void KeychainStore::saveOpenAIKey(const QString &key)
{
    // The text is encoded before the keyring is touched, so a key that cannot be encoded leaves
    // the stored one as it was.
    QByteArray bytes = utf8(key);
    const Item item = credentialItem(AIProvider::openAI);
    write(bytes, item.service, item.account, SecretContent::text);
    wipe(bytes);
}

void KeychainStore::saveClaudeKey(const QString &key)
{
    QByteArray bytes = utf8(key);
    const Item item = credentialItem(AIProvider::claude);
    write(bytes, item.service, item.account, SecretContent::text);
    wipe(bytes);
}

void KeychainStore::saveCredential(const QString &credential, AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: saveOpenAIKey(credential); return;
    case AIProvider::claude: saveClaudeKey(credential); return;
    default: break;
    }
    QByteArray bytes = utf8(credential);
    // The service and account must stay equal to the default case of credentialItem, through which
    // credential() and deleteCredential() find this item.
    write(bytes, providerService(provider), QStringLiteral("credential-v1"), SecretContent::text);
    wipe(bytes);
}

void KeychainStore::deleteCredential(AIProvider provider)
{
    const Item item = credentialItem(provider);
    remove(item.service, item.account);
}

} // namespace orvu
