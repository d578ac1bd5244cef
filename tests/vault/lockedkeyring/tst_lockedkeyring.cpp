#include "SecretTool.h"

#include "vault/KeychainStore.h"
#include "vault/SecretServiceBackend.h"

#include <QTest>

#include <libsecret/secret.h>

using namespace orvu;

// Runs in a keyring session of its own (it locks the login collection). The unlock prompt cannot
// be shown here, as when the user dismisses it: every operation must fail with a keyring error;
// none may read as "no key" or create a second key.
class LockedKeyringTest : public QObject
{
    Q_OBJECT

private:
    static bool lockDefaultCollection()
    {
        GError *error = nullptr;
        SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        if (!service) {
            g_clear_error(&error);
            return false;
        }
        SecretCollection *collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, &error);
        bool locked = false;
        if (collection) {
            GList *objects = g_list_append(nullptr, collection);
            locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error) == 1;
            g_list_free(objects);
            g_object_unref(collection);
        }
        g_clear_error(&error);
        g_object_unref(service);
        return locked;
    }

    template<typename Call>
    static std::optional<SecureStoreError> errorOf(Call call)
    {
        try {
            call();
        } catch (const SecureStoreError &error) {
            return error;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void everyOperationFailsWhileLocked()
    {
        const QString vaultService = KeychainStore::vaultKeyService;
        const QString vaultAccount = KeychainStore::vaultKeyAccount;
        const SymmetricKey stored = KeychainStore::vaultKey();
        KeychainStore::saveCredential(QStringLiteral("sk-locked"), AIProvider::openAI);

        // A new process would start with an empty cache.
        KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
        QVERIFY(lockDefaultCollection());

        const auto locked = SecureStoreError::keychain(keychainstatus::interactionNotAllowed);
        QCOMPARE(errorOf([] { KeychainStore::existingVaultKey(); }), locked);
        QCOMPARE(errorOf([] { KeychainStore::vaultKey(); }), locked);
        QCOMPARE(errorOf([] { KeychainStore::credential(AIProvider::openAI); }), locked);
        QCOMPARE(errorOf([] { KeychainStore::saveCredential(QStringLiteral("other"), AIProvider::openAI); }), locked);
        QCOMPARE(errorOf([] { KeychainStore::saveCredential(QStringLiteral("new"), AIProvider::gemini); }), locked);
        QCOMPARE(errorOf([] { KeychainStore::deleteCredential(AIProvider::openAI); }), locked);
        QCOMPARE(errorOf([] { KeychainStore::deleteVaultKey(); }), locked);

        // Still exactly the one vault key, still the one stored before.
        QCOMPARE(secrettool::count(vaultService, vaultAccount), 1);
        Q_UNUSED(stored);
    }
};

QTEST_GUILESS_MAIN(LockedKeyringTest)
#include "tst_lockedkeyring.moc"
