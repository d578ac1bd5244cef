// The vault and keyring ports over the real store: the one a window uses, the one of a run that
// only looks, and the one of a window that could not lock its data folder.

#include "app/ProcessGuards.h"
#include "app/RealPorts.h"
#include "vault/KeychainStore.h"
#include "vault/SecureStoreError.h"

#include <type_traits>

namespace orvu::app {

namespace {

class RealVault final : public VaultPort
{
public:
    explicit RealVault(const QString &dataFolder)
        : m_store(dataFolder.isEmpty() ? LocalEncryptedStore() : LocalEncryptedStore(dataFolder)) {}
    bool hasStoredData() override { return m_store.hasStoredData(); }
    LocalEncryptedStore::StateLoadResult loadStateWithRecovery() override { return m_store.loadStateWithRecovery(); }
    void rememberNoLibrary() override { m_store.rememberNoLibrary(); }
    void saveState(const OrvuState &state) override { m_store.saveState(state); }
    void saveStateAfterRemoval(const OrvuState &state, const QStringList &removedOriginals) override
    {
        m_store.saveState(state, LocalEncryptedStore::PreviousCopy::sameAsNew, removedOriginals);
    }
    QString storeReport(const QByteArray &document, const QUuid &id) override { return m_store.storeReport(document, id); }
    void deleteReport(const QString &path) override { m_store.deleteReport(path); }
    QString validatedVaultFilePath(const QString &path) override { return m_store.validatedVaultFilePath(path); }
    QByteArray decrypt(const QByteArray &box) override { return m_store.decrypt(box); }
    QByteArray loadReport(const QString &path) override { return m_store.loadReport(path); }
    void storeProfilePhoto(const QByteArray &photo) override { m_store.storeProfilePhoto(photo); }
    std::optional<QByteArray> loadProfilePhoto() override { return m_store.loadProfilePhoto(); }
    void deleteProfilePhoto() override { m_store.deleteProfilePhoto(); }
    void beginDeletingAll() override { m_store.beginDeletingAll(); }
    void keyringStepDone() override { m_store.keyringStepDone(); }
    QStringList finishDeletingAll() override { return m_store.finishDeletingAll(); }
    LocalEncryptedStore::UnfinishedDeletion unfinishedDeletion() override { return m_store.unfinishedDeletion(); }
    QString rootDirectory() override { return m_store.rootDirectory(); }
    LocalEncryptedStore::Finishing finishRecordedIntents() override { return m_store.finishRecordedIntents(); }
    LocalEncryptedStore::OriginalsInVault originalsInVault(const OrvuState &library) override
    {
        return m_store.originalsInVault(library);
    }

private:
    const LocalEncryptedStore m_store;
};

// The vault for a run that only looks: it reads what is stored as a start would (a damaged
// library's copy included) and writes, renames, removes and creates nothing. What would change
// the vault does nothing and reports success, so the coordinator's start runs its usual course.
// Each read holds the vault's lock shared, and only while it reads: a window that starts meanwhile
// (while the keyring is asked, say) waits at most for one read, and once a window has the vault,
// a read says so instead of looking at what it writes.
class ReadOnlyVault final : public VaultPort
{
public:
    explicit ReadOnlyVault(const QString &dataFolder)
        : m_store(dataFolder.isEmpty() ? LocalEncryptedStore() : LocalEncryptedStore(dataFolder))
        , m_dataFolder(m_store.dataFolder())
    {
    }
    bool hasStoredData() override
    {
        return reading([&] { return m_store.hasStoredData(); });
    }
    LocalEncryptedStore::StateLoadResult loadStateWithRecovery() override
    {
        return reading([&] { return m_store.readStateWithoutChanges(); });
    }
    void rememberNoLibrary() override {}
    void saveState(const OrvuState &) override {}
    void saveStateAfterRemoval(const OrvuState &, const QStringList &) override {}
    QString storeReport(const QByteArray &, const QUuid &) override { throw SecureStoreError::invalidState(); }
    void deleteReport(const QString &) override {}
    QString validatedVaultFilePath(const QString &path) override
    {
        return reading([&] { return m_store.validatedVaultFilePath(path); });
    }
    QByteArray decrypt(const QByteArray &box) override { return m_store.decrypt(box); }
    QByteArray loadReport(const QString &path) override
    {
        return reading([&] { return m_store.loadReport(path); });
    }
    void storeProfilePhoto(const QByteArray &) override {}
    std::optional<QByteArray> loadProfilePhoto() override
    {
        return reading([&] { return m_store.loadProfilePhoto(); });
    }
    void deleteProfilePhoto() override {}
    void beginDeletingAll() override {}
    void keyringStepDone() override {}
    QStringList finishDeletingAll() override { return {}; }
    // A deletion left unfinished is finished by the next start that opens the vault.
    LocalEncryptedStore::UnfinishedDeletion unfinishedDeletion() override
    {
        return LocalEncryptedStore::UnfinishedDeletion::none;
    }
    QString rootDirectory() override { return m_store.rootDirectory(); }
    LocalEncryptedStore::Finishing finishRecordedIntents() override { return {}; }
    // Only looks into the folder.
    LocalEncryptedStore::OriginalsInVault originalsInVault(const OrvuState &library) override
    {
        return reading([&] { return m_store.originalsInVault(library); });
    }

private:
    template<typename Read>
    auto reading(Read read) -> std::invoke_result_t<Read>
    {
        VaultProcessLock lock(m_dataFolder);
        if (lock.lockToRead() == VaultProcessLock::Outcome::heldElsewhere)
            throw VaultInUseError();
        return read();
    }

    const LocalEncryptedStore m_store;
    const QString m_dataFolder;
};

// The vault of a window that could not lock its data folder: it opens nothing and writes
// nothing, and every call says why.
class RefusingVault final : public VaultPort
{
public:
    explicit RefusingVault(QString reason) : m_reason(std::move(reason)) {}
    std::optional<QString> refusal() override { return m_reason; }
    bool hasStoredData() override { refuse(); }
    LocalEncryptedStore::StateLoadResult loadStateWithRecovery() override { refuse(); }
    void rememberNoLibrary() override { refuse(); }
    void saveState(const OrvuState &) override { refuse(); }
    void saveStateAfterRemoval(const OrvuState &, const QStringList &) override { refuse(); }
    QString storeReport(const QByteArray &, const QUuid &) override { refuse(); }
    void deleteReport(const QString &) override { refuse(); }
    QString validatedVaultFilePath(const QString &) override { refuse(); }
    QByteArray decrypt(const QByteArray &) override { refuse(); }
    QByteArray loadReport(const QString &) override { refuse(); }
    void storeProfilePhoto(const QByteArray &) override { refuse(); }
    std::optional<QByteArray> loadProfilePhoto() override { refuse(); }
    void deleteProfilePhoto() override { refuse(); }
    void beginDeletingAll() override { refuse(); }
    void keyringStepDone() override {}
    QStringList finishDeletingAll() override { return {}; }
    LocalEncryptedStore::UnfinishedDeletion unfinishedDeletion() override
    {
        return LocalEncryptedStore::UnfinishedDeletion::none;
    }
    QString rootDirectory() override { refuse(); }
    LocalEncryptedStore::Finishing finishRecordedIntents() override { return {}; }
    LocalEncryptedStore::OriginalsInVault originalsInVault(const OrvuState &) override { return {}; }

private:
    [[noreturn]] void refuse() const { throw VaultRefusedError(m_reason); }
    const QString m_reason;
};

class RealKeyring final : public KeyringPort
{
public:
    explicit RealKeyring(const QString &dataFolder)
        : m_store(dataFolder.isEmpty() ? LocalEncryptedStore() : LocalEncryptedStore(dataFolder)) {}
    bool hasExistingVaultKey() override { return KeychainStore::existingVaultKey().has_value(); }
    // Through the vault, which holds its lock around creating the key, so two processes starting
    // on an empty keyring end with one key.
    void ensureVaultKey() override { (void)m_store.vaultKey(); }
    void deleteVaultKey() override { KeychainStore::deleteVaultKey(); }
    std::optional<QString> credential(AIProvider provider) override { return KeychainStore::credential(provider); }
    void saveCredential(const QString &credential, AIProvider provider) override
    {
        KeychainStore::saveCredential(credential, provider);
    }
    void deleteCredential(AIProvider provider) override { KeychainStore::deleteCredential(provider); }
    std::optional<QByteArray> read(const QString &service, const QString &account) override
    {
        const auto result = KeychainStore::backend()->read(service, account);
        if (result.status == keychainstatus::itemNotFound)
            return std::nullopt;
        if (result.status != keychainstatus::success || !result.data)
            throw SecureStoreError::keychain(result.status == keychainstatus::success
                                                 ? keychainstatus::internalComponent
                                                 : result.status);
        return result.data;
    }

private:
    const LocalEncryptedStore m_store;
};

// The keyring for a run that only looks: reads pass through; nothing is made, saved or deleted.
class ReadOnlyKeyring final : public KeyringPort
{
public:
    explicit ReadOnlyKeyring(std::shared_ptr<KeyringPort> inner) : m_inner(std::move(inner)) {}
    bool hasExistingVaultKey() override { return m_inner->hasExistingVaultKey(); }
    void ensureVaultKey() override {}
    void deleteVaultKey() override {}
    std::optional<QString> credential(AIProvider provider) override { return m_inner->credential(provider); }
    void saveCredential(const QString &, AIProvider) override {}
    void deleteCredential(AIProvider) override {}
    std::optional<QByteArray> read(const QString &service, const QString &account) override
    {
        return m_inner->read(service, account);
    }

private:
    std::shared_ptr<KeyringPort> m_inner;
};

} // namespace

std::shared_ptr<VaultPort> makeRealVault(const QString &dataFolder) { return std::make_shared<RealVault>(dataFolder); }
std::shared_ptr<VaultPort> makeReadOnlyVault(const QString &dataFolder)
{
    return std::make_shared<ReadOnlyVault>(dataFolder);
}
std::shared_ptr<VaultPort> makeRefusingVault(const QString &reason) { return std::make_shared<RefusingVault>(reason); }
std::shared_ptr<KeyringPort> makeRealKeyring(const QString &dataFolder)
{
    return std::make_shared<RealKeyring>(dataFolder);
}
std::shared_ptr<KeyringPort> makeReadOnlyKeyring(std::shared_ptr<KeyringPort> inner)
{
    return std::make_shared<ReadOnlyKeyring>(std::move(inner));
}

} // namespace orvu::app
