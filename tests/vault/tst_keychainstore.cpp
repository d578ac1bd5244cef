/*
 * Checks how KeychainStore keeps one vault key and one credential per provider, by calling it and
 * then looking at the keyring from outside. Most tests use the real Secret Service, where
 * secrettool reads and plants items without going through the store. Tests that force a failure or
 * check the order of keyring calls swap in MemoryKeychainBackend, which records calls and can be
 * told to fail. The backend and the cached vault key are state shared by the whole process, so
 * init resets both before each test.
 */
#include "MemoryKeychainBackend.h"
#include "SecretTool.h"

#include "vault/KeychainStore.h"
#include "vault/SecretServiceBackend.h"

#include <QTest>

#include <barrier>
#include <thread>

using namespace orvu;

namespace {

// The item is named here independently of the store, so secrettool finds the vault key only while
// KeychainStore uses this same service and account.
const QString vaultService = QStringLiteral("com.orvu.health.local-vault");
const QString vaultAccount = QStringLiteral("dsmqy-pgw-q4");

QByteArray keyBytes(const SymmetricKey &key)
{
    return key.bytes().toByteArray();
}

// Turns a thrown SecureStoreError into a value that QCOMPARE can check; nullopt means the call
// returned normally. Its result is dropped, and an exception of another type passes through and
// fails the test.
template<typename Call>
std::optional<SecureStoreError> errorOf(Call call)
{
    try {
        call();
    } catch (const SecureStoreError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// Runs against the session's real Secret Service (scripts/with-test-services starts one), and
// against an in-memory keyring where a failure has to be forced.
class KeychainStoreTest : public QObject
{
    Q_OBJECT

private:
    // Clears through secrettool, not through KeychainStore, so it leaves the store's cached vault
    // key alone. Going over allCases means a newly added provider is cleaned up too.
    void clearItems()
    {
        secrettool::clear(vaultService, vaultAccount);
        for (AIProvider provider : allCases<AIProvider>()) {
            const auto item = KeychainStore::credentialItem(provider);
            secrettool::clear(item.service, item.account);
        }
    }

    // Returns the same object the store now uses, so a test can set failures and read the recorded
    // calls while the store works on it. The next init puts the real backend back.
    std::shared_ptr<MemoryKeychainBackend> useMemory()
    {
        auto memory = std::make_shared<MemoryKeychainBackend>();
        KeychainStore::setBackend(memory);
        return memory;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes QTest skip the test functions, so they don't each fail for want of
        // a bus. It only checks that the variable is set, not that a Secret Service answers.
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "needs a session bus with a Secret Service: run through scripts/with-test-services");
    }

    // QTest runs this before every test function and every data row. Cleaning up beforehand means
    // that items left by a test that stopped halfway do not reach the next one.
    void init()
    {
        // The tests count on this call to drop the vault key cached by the previous test, since
        // clearItems removes only the keyring item. With a stale key, vaultKey() would answer
        // without creating an item.
        KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
        clearItems();
    }

    void cleanupTestCase()
    {
        // The last test may have left the in-memory backend in place, so the real one is set again
        // before the session's keyring is emptied.
        KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
        clearItems();
    }

    void missingVaultKeyReadsAsNoneAndCachesNothing()
    {
        QCOMPARE(KeychainStore::existingVaultKey(), std::nullopt);
        // Asking for an existing key must not create one; only vaultKey() does that.
        QCOMPARE(secrettool::count(vaultService, vaultAccount), 0);

        // Nothing was cached: a key that appears later is found.
        const SymmetricKey outside = SymmetricKey::random();
        QVERIFY(secrettool::store(vaultService, vaultAccount, keyBytes(outside)));
        const auto found = KeychainStore::existingVaultKey();
        QVERIFY(found.has_value());
        QVERIFY(*found == outside);
    }

    void vaultKeyIsCreatedOnceAndCached()
    {
        const SymmetricKey key = KeychainStore::vaultKey();
        QCOMPARE(secrettool::lookup(vaultService, vaultAccount), keyBytes(key));
        QCOMPARE(secrettool::count(vaultService, vaultAccount), 1);
        // This alone does not prove caching, because reading the item again would give the same
        // key. The proof comes once the item is gone.
        QVERIFY(KeychainStore::vaultKey() == key);

        // Once cached, removing the item with outside tools changes nothing for this process.
        secrettool::clear(vaultService, vaultAccount);
        QVERIFY(KeychainStore::vaultKey() == key);
        QVERIFY(*KeychainStore::existingVaultKey() == key);

        // The item has already been removed from outside, so this call has only the cached key
        // left to drop. The nullopt that follows shows it did.
        KeychainStore::deleteVaultKey();
        QCOMPARE(KeychainStore::existingVaultKey(), std::nullopt);
        const SymmetricKey fresh = KeychainStore::vaultKey();
        // Equal keys here would mean that the deleted key had survived somewhere or that the new
        // one was not random.
        QVERIFY(!(fresh == key));
        QCOMPARE(secrettool::lookup(vaultService, vaultAccount), keyBytes(fresh));
    }

    void deleteVaultKeyRemovesTheItem()
    {
        KeychainStore::vaultKey();
        KeychainStore::deleteVaultKey();
        QCOMPARE(secrettool::count(vaultService, vaultAccount), 0);
        QCOMPARE(KeychainStore::existingVaultKey(), std::nullopt);
        // An absent item counts as deleted.
        KeychainStore::deleteVaultKey();
    }

    void existingVaultKeyIsNeverReplaced()
    {
        const SymmetricKey outside = SymmetricKey::random();
        QVERIFY(secrettool::store(vaultService, vaultAccount, keyBytes(outside)));
        // Here vaultKey() must adopt a key it did not create. Overwriting it would lose whatever
        // had been encrypted with it.
        QVERIFY(KeychainStore::vaultKey() == outside);
        QCOMPARE(secrettool::count(vaultService, vaultAccount), 1);
        QCOMPARE(secrettool::lookup(vaultService, vaultAccount), keyBytes(outside));
    }

    void wrongLengthKeyIsRefusedAndKept_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // The lengths lie one byte to either side of 32, so a check for only a minimum or only a
        // maximum would let one of the rows through.
        QTest::newRow("31 bytes") << QByteArray(31, 'k');
        QTest::newRow("33 bytes") << QByteArray(33, 'k');
    }

    void wrongLengthKeyIsRefusedAndKept()
    {
        QFETCH(QByteArray, stored);
        QVERIFY(secrettool::store(vaultService, vaultAccount, stored));

        QCOMPARE(errorOf([] { KeychainStore::existingVaultKey(); }), SecureStoreError::missingVaultKey());
        // vaultKey() must throw here as well: treating a malformed item as absent would create a
        // new key over it.
        QCOMPARE(errorOf([] { KeychainStore::vaultKey(); }), SecureStoreError::missingVaultKey());

        QCOMPARE(secrettool::count(vaultService, vaultAccount), 1);
        QCOMPARE(secrettool::lookup(vaultService, vaultAccount), stored);
    }

    // Several threads asking for the key of a fresh installation at once must end up with one
    // key: a second key would make what was sealed under the first unreadable.
    void concurrentCreationMakesOneKey()
    {
        constexpr int threads = 8;
        // Holds each thread until all 8 have arrived, so that the calls to vaultKey() overlap.
        // Without it, the first thread could finish before the last one started.
        std::barrier start(threads);
        // Each thread writes only its own element and the vectors never grow while the threads
        // run, so no lock is needed.
        std::vector<std::optional<SymmetricKey>> keys(threads);
        std::vector<QString> failures(threads);
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; ++i) {
            // The index is captured by value because the loop changes i while earlier threads are
            // still running. The error is caught inside the thread, since an exception leaving a
            // thread function ends the process.
            workers.emplace_back([&, i] {
                start.arrive_and_wait();
                try {
                    keys[size_t(i)] = KeychainStore::vaultKey();
                } catch (const SecureStoreError &error) {
                    failures[size_t(i)] = error.message();
                }
            });
        }
        // Joining comes before any check: a failing QVERIFY returns from the function, and
        // destroying a thread that is still joinable would end the process.
        for (auto &worker : workers)
            worker.join();

        for (int i = 0; i < threads; ++i) {
            QVERIFY2(failures[size_t(i)].isEmpty(), qPrintable(failures[size_t(i)]));
            QVERIFY(keys[size_t(i)].has_value());
            QVERIFY(*keys[size_t(i)] == *keys[0]);
        }
        // Equal results are not enough, since a losing thread might have left a second item
        // behind. The keyring must hold one item, with the key that every thread received.
        QCOMPARE(secrettool::count(vaultService, vaultAccount), 1);
        QCOMPARE(secrettool::lookup(vaultService, vaultAccount), keyBytes(*keys[0]));
    }

    void credentialItems_data()
    {
        // The names are spelled out instead of taken from credentialItem, so changing one in the
        // store fails here. Under a changed name, credentials already saved would no longer be
        // found.
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("account");
        QTest::newRow("openai") << AIProvider::openAI << "com.orvu.health.openai" << "project-api-key";
        QTest::newRow("claude") << AIProvider::claude << "com.orvu.health.claude" << "api-key";
        QTest::newRow("gemini") << AIProvider::gemini << "com.orvu.health.provider.gemini" << "credential-v1";
        QTest::newRow("ollama") << AIProvider::ollama << "com.orvu.health.provider.ollama" << "credential-v1";
        QTest::newRow("llama.cpp") << AIProvider::llamaCpp << "com.orvu.health.provider.llama_cpp" << "credential-v1";
        QTest::newRow("lm studio") << AIProvider::lmStudio << "com.orvu.health.provider.lm_studio" << "credential-v1";
    }

    // What the store saves is what the desktop's keyring tools find under the same names, and
    // saving again changes the one item in place.
    void credentialItems()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, service);
        QFETCH(QString, account);

        QCOMPARE(KeychainStore::credential(provider), std::nullopt);
        // The leading spaces and the final newline must come back unchanged, which shows that the
        // store does not trim what it saves.
        const QString first = QStringLiteral("  sk-first key\n");
        KeychainStore::saveCredential(first, provider);
        QCOMPARE(secrettool::lookup(service, account), first.toUtf8());
        QCOMPARE(KeychainStore::credential(provider), first);

        // Covers text beyond ASCII: these 7 UTF-16 units become 10 bytes of UTF-8, 4 for "tok-", 2
        // for the accented letter and 4 for the emoji, which is a surrogate pair in the QString.
        const QString second = QStringLiteral("tok-\u00e9\U0001F511");
        KeychainStore::saveCredential(second, provider);
        QCOMPARE(secrettool::count(service, account), 1);
        QCOMPARE(secrettool::lookup(service, account), second.toUtf8());
        QCOMPARE(KeychainStore::credential(provider), second);

        KeychainStore::deleteCredential(provider);
        QCOMPARE(secrettool::count(service, account), 0);
        QCOMPARE(KeychainStore::credential(provider), std::nullopt);
        KeychainStore::deleteCredential(provider); // already gone: still fine
    }

    void namedSaversUseTheProviderItems()
    {
        KeychainStore::saveOpenAIKey(QStringLiteral("sk-openai"));
        KeychainStore::saveClaudeKey(QStringLiteral("sk-ant"));
        QCOMPARE(secrettool::lookup(QStringLiteral("com.orvu.health.openai"), QStringLiteral("project-api-key")),
                 QByteArray("sk-openai"));
        QCOMPARE(secrettool::lookup(QStringLiteral("com.orvu.health.claude"), QStringLiteral("api-key")),
                 QByteArray("sk-ant"));
    }

    void credentialThatIsNotUtf8ReadsAsNone()
    {
        // The byte 0xff never occurs in valid UTF-8, so these bytes cannot be decoded. The item
        // exists, yet it reads as no credential instead of as an error or as text with replacement
        // characters.
        QVERIFY(secrettool::store(QStringLiteral("com.orvu.health.provider.gemini"), QStringLiteral("credential-v1"),
                                  QByteArray("\xff\xfe key")));
        QCOMPARE(KeychainStore::credential(AIProvider::gemini), std::nullopt);
    }

    void credentialThatCannotBeEncodedIsRefused()
    {
        // 0xD800 is the first half of a surrogate pair and has no second half here, so the string
        // has no valid UTF-8 form. Qt's own conversion would silently put another character in its
        // place, and a different credential would be saved.
        const QString loneSurrogate = QStringLiteral("key-") + QChar(0xD800);
        QCOMPARE(errorOf([&] { KeychainStore::saveCredential(loneSurrogate, AIProvider::ollama); }),
                 SecureStoreError::invalidState());
        QCOMPARE(secrettool::count(QStringLiteral("com.orvu.health.provider.ollama"), QStringLiteral("credential-v1")), 0);
    }

    // --- forced keyring failures --------------------------------------------------------------

    void saveUpdatesFirstAndAddsOnlyWhenAbsent()
    {
        auto memory = useMemory();
        KeychainStore::saveCredential(QStringLiteral("one"), AIProvider::gemini);
        KeychainStore::saveCredential(QStringLiteral("two"), AIProvider::gemini);
        const QString item = QStringLiteral("com.orvu.health.provider.gemini/credential-v1");
        // The first save finds nothing to update and therefore adds; the second stops after its
        // update. The order of the calls is part of what is checked.
        QCOMPARE(memory->calls(), QStringList({"update " + item, "add " + item, "update " + item}));
        QCOMPARE(memory->item(QStringLiteral("com.orvu.health.provider.gemini"), QStringLiteral("credential-v1")),
                 QByteArray("two"));
    }

    void failedUpdateIsNotFollowedByAdd()
    {
        auto memory = useMemory();
        memory->failWith(QStringLiteral("update"), keychainstatus::interactionNotAllowed);
        QCOMPARE(errorOf([] { KeychainStore::saveOpenAIKey(QStringLiteral("sk")); }),
                 SecureStoreError::keychain(keychainstatus::interactionNotAllowed));
        // The single recorded call is the failed update. Only an absent item may lead to an add;
        // any other status has to reach the caller.
        QCOMPARE(memory->calls().size(), 1);
    }

    void readFailuresAreErrorsNotMissingItems_data()
    {
        QTest::addColumn<qint32>("status");
        QTest::newRow("locked, prompt dismissed") << keychainstatus::interactionNotAllowed;
        QTest::newRow("no secret service") << keychainstatus::notAvailable;
        // A read that reports success but delivers no bytes is also an error, and the exception
        // carries the success status itself.
        QTest::newRow("success without bytes") << keychainstatus::success;
    }

    void readFailuresAreErrorsNotMissingItems()
    {
        QFETCH(qint32, status);
        auto memory = useMemory();
        memory->failWith(QStringLiteral("read"), status);
        const auto expected = SecureStoreError::keychain(status);

        QCOMPARE(errorOf([] { KeychainStore::existingVaultKey(); }), expected);
        // The most important of the three calls: vaultKey() creates a key when none exists, so it
        // must tell "absent" from "could not be read".
        QCOMPARE(errorOf([] { KeychainStore::vaultKey(); }), expected);
        QCOMPARE(errorOf([] { KeychainStore::credential(AIProvider::claude); }), expected);
        // No key was made in place of the one that could not be read.
        QVERIFY(!memory->calls().join(u',').contains(QStringLiteral("add")));
        QCOMPARE(memory->item(vaultService, vaultAccount), std::nullopt);
    }

    void failedKeyWriteCachesNothingAndIsRetried()
    {
        auto memory = useMemory();
        memory->failWith(QStringLiteral("add"), keychainstatus::internalComponent);
        QCOMPARE(errorOf([] { KeychainStore::vaultKey(); }),
                 SecureStoreError::keychain(keychainstatus::internalComponent));
        // Reads still work, because only "add" was set to fail. A result of nullopt shows that the
        // key which could not be stored was not cached; using it would seal data under a key lost
        // when the process ends.
        QCOMPARE(KeychainStore::existingVaultKey(), std::nullopt);

        memory->clearFailures();
        const SymmetricKey key = KeychainStore::vaultKey();
        QCOMPARE(memory->item(vaultService, vaultAccount), keyBytes(key));
    }

    void failedDeleteKeepsTheCachedKey()
    {
        auto memory = useMemory();
        const SymmetricKey key = KeychainStore::vaultKey();
        // The failure is set after the key has been created, so the item and the cached key both
        // exist when the removal fails.
        memory->failWith(QStringLiteral("remove"), keychainstatus::internalComponent);
        QCOMPARE(errorOf([] { KeychainStore::deleteVaultKey(); }),
                 SecureStoreError::keychain(keychainstatus::internalComponent));
        // Forgets the calls made so far, so that an empty list afterwards can only mean that the
        // next read did not touch the backend.
        memory->clearCalls();
        QVERIFY(*KeychainStore::existingVaultKey() == key);
        QVERIFY(memory->calls().isEmpty()); // answered from the cache
    }

    void errorSentences_data()
    {
        // The kind is an index into the array of errors in errorSentences(), so the rows and that
        // array must keep the same order.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("keychain") << 0 << "The secure keyring item could not be accessed.";
        QTest::newRow("missing key") << 1 << "The local encryption key is unavailable.";
        QTest::newRow("ciphertext") << 2 << "The encrypted local data could not be opened.";
        QTest::newRow("state") << 3 << "The encrypted Orvu library could not be read.";
    }

    void errorSentences()
    {
        QFETCH(int, kind);
        QFETCH(QString, sentence);
        // The keychain error is built with a status, but its expected sentence does not mention
        // the number.
        const SecureStoreError errors[] = {SecureStoreError::keychain(-25308), SecureStoreError::missingVaultKey(),
                                           SecureStoreError::invalidCiphertext(), SecureStoreError::invalidState()};
        QCOMPARE(errors[kind].message(), sentence);
        // what() must carry the same sentence as message(), encoded as UTF-8, for code that
        // catches only std::exception.
        QCOMPARE(QString::fromUtf8(errors[kind].what()), sentence);
    }
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "tst_keychainstore.moc"
