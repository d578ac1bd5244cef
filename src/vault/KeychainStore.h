#pragma once

#include "model/Enumerations.h"
#include "vault/KeychainBackend.h"
#include "vault/SecureStoreError.h"
#include "vault/SymmetricKey.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvu {

// The system's secrets in the user's keyring: the vault key that seals every vault file and one
// credential per AI provider. Static, blocking operations; each may wait for the keyring service
// (and its unlock prompt), so call them off the GUI thread where a delay matters. Every failure
// is a SecureStoreError.
//
// The vault key is cached in memory once read or created. Creating it is serialised within the
// process: concurrent callers of vaultKey() get the same key, and an existing vault-key item is
// never replaced. Across processes, callers hold the vault's lock around vaultKey()
// (LocalEncryptedStore::vaultKey). Should the keyring hold several vault-key items all the same
// (from outside tools, or processes that raced without the lock), every process reads the same
// one (see KeychainBackend::read) and none is ever removed except by deleteVaultKey().
class KeychainStore
{
public:
    KeychainStore() = delete;

    struct Item
    {
        QString service;
        QString account;
    };

    static inline const QString vaultKeyService = QStringLiteral("com.orvu.health.local-vault");
    static inline const QString vaultKeyAccount = QStringLiteral("dsmqy-pgw-q4");

    // The existing vault key, or a new one stored and cached.
    static SymmetricKey vaultKey();
    // The cached or stored vault key; never creates one.
    static std::optional<SymmetricKey> existingVaultKey();
    // Deletes the vault-key item and empties the cache (an absent item counts as deleted).
    static void deleteVaultKey();

    // The provider's stored credential; none when there is none or its bytes are not UTF-8.
    static std::optional<QString> credential(AIProvider provider);
    static void saveCredential(const QString &credential, AIProvider provider);
    static void saveOpenAIKey(const QString &key);
    static void saveClaudeKey(const QString &key);
    // Deletes the provider's credential (an absent item counts as deleted).
    static void deleteCredential(AIProvider provider);

    // "com.orvu.health.provider." followed by the provider's raw value.
    static QString providerService(AIProvider provider);
    // The item that holds the provider's credential.
    static Item credentialItem(AIProvider provider);

    // The keyring in use: the Secret Service unless replaced. Replacing it empties the key cache.
    static std::shared_ptr<KeychainBackend> backend();
    static void setBackend(std::shared_ptr<KeychainBackend> backend);

private:
    static std::optional<QByteArray> read(const QString &service, const QString &account);
    static void write(const QByteArray &data, const QString &service, const QString &account,
                      SecretContent content);
    static void remove(const QString &service, const QString &account);
};

} // namespace orvu
