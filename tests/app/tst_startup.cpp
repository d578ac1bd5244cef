// Opening the vault at start-up, against real vault folders and the test session's keyring, and
// the saved-credential probe that follows every load.

#include "CoordinatorTest.h"
#include "Records.h"
#include "SecretTool.h"
#include "app/ChatArea.h"
#include "app/ProviderArea.h"
#include "app/SettingsArea.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/SecretServiceBackend.h"
#include "vault/SecureStoreError.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// Counts every call that reaches the keyring.
class CountingKeyring : public KeyringPort
{
public:
    // Wraps another port and passes each call on, so a test can watch keyring traffic while real
    // items are still read and written.
    explicit CountingKeyring(std::shared_ptr<KeyringPort> inner) : m_inner(std::move(inner)) {}
    int calls = 0;
    // The comma operator raises the count before the inner call runs, so a call that throws is
    // counted too. The value returned is that of the right-hand operand, the inner call.
    bool hasExistingVaultKey() override { return ++calls, m_inner->hasExistingVaultKey(); }
    void ensureVaultKey() override { ++calls, m_inner->ensureVaultKey(); }
    void deleteVaultKey() override { ++calls, m_inner->deleteVaultKey(); }
    std::optional<QString> credential(AIProvider provider) override { return ++calls, m_inner->credential(provider); }
    void saveCredential(const QString &credential, AIProvider provider) override
    {
        ++calls, m_inner->saveCredential(credential, provider);
    }
    void deleteCredential(AIProvider provider) override { ++calls, m_inner->deleteCredential(provider); }
    std::optional<QByteArray> read(const QString &service, const QString &account) override
    {
        return ++calls, m_inner->read(service, account);
    }

private:
    std::shared_ptr<KeyringPort> m_inner;
};

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
// Tests rely on this to compare before and after when no library exists yet.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `folder` with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so a leftover dot file cannot escape a comparison. Folders get
    // no entry of their own: a tree of empty folders gives the same empty map as no tree at all.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The full path is the key, so a renamed or additional file makes two snapshots differ
        // just as changed bytes do.
        files.insert(path, fileBytes(path));
    }
    return files;
}

// Call this after a test has used a LocalEncryptedStore itself and before the start or read-back
// under test. Otherwise a key still held in memory could hide that the keyring has none.
void forgetCachedKey()
{
    // As a new process would: the key is read from the keyring again.
    KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
}

// Asks the keyring through the secrettool helper instead of the KeyringPort, so the answer does
// not depend on a cached key and does not raise a CountingKeyring count.
int vaultKeyItems()
{
    return secrettool::count(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The file is closed when it goes out of scope at the end, so the caller can start the model
    // or read the bytes back at once. QVERIFY returns from this helper only: if the open fails,
    // the test is marked as failed but its next lines still run.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A report as an interrupted run leaves it: still marked as analysing and carrying an error text.
// The flag decides whether an analysis is already attached, which in turn decides the status a
// start has to reset it to.
HealthReport analysingReport(bool withAnalysis)
{
    HealthReport result = report(QStringLiteral("interrupted.pdf"), withAnalysis);
    result.status = ReportStatus::analyzing;
    result.errorMessage = QStringLiteral("OpenAI: stopped");
    return result;
}

} // namespace

// Each test prepares the vault folder, the keyring and the settings first, then starts the model
// once and checks what it shows as well as what is left on disk and in the keyring. The set-up has
// to come before the start, because the load begins there. QObject stays the first base class, as
// moc requires.
class TestStartup : public QObject, CoordinatorTest
{
    Q_OBJECT

    QString vaultFolder() const { return m_ports->dataFolder() + QStringLiteral("/Orvu"); }

    // A library on disk, written by an earlier run; the key is then only in the keyring.
    void storeLibrary(const OrvuState &state)
    {
        // Writes through a store of its own and not through the model's vault port, so this save
        // is not counted by the port and does not use up a failure planned for it.
        LocalEncryptedStore(m_ports->dataFolder()).saveState(state);
        forgetCachedKey();
    }

    // Starts with the default ports. A test that replaces a port, such as the keyring, calls
    // startModel with its own set instead.
    void start()
    {
        startModel();
    }

private Q_SLOTS:
    void init()
    {
        // Credentials live in the session keyring, not in the data folder, so they would outlast a
        // run that ended before its cleanup. Every provider is cleared so that the probe finds
        // only what the test itself saves.
        for (AIProvider provider : allCases<AIProvider>())
            KeychainStore::deleteCredential(provider);
        QVERIFY(openPorts());
    }

    // Qt Test calls this after every test and every data row, failed ones included, so a
    // credential saved by one cannot reach the next.
    void cleanup()
    {
        closePorts();
        for (AIProvider provider : allCases<AIProvider>())
            KeychainStore::deleteCredential(provider);
    }

    void aFreshStartTouchesNeitherKeyringNorDisk()
    {
        // The counter goes into a local copy of the ports, so it sees only the model's calls.
        // Direct use of KeychainStore by the test is not counted.
        auto counting = std::make_shared<CountingKeyring>(m_ports->keyring);
        Ports ports = m_ports->ports();
        ports.keyring = counting;
        startModel(ports);

        // Zero covers the credential probe as well as the vault key: with no library and no
        // provider flag there is nothing to ask the keyring for.
        QCOMPARE(counting->calls, 0);
        QVERIFY(model().isLocalVaultReady());
        QVERIFY(!model().isLoadingWorkspace());
        QVERIFY(model().showingProfileSetup());
        QCOMPARE(model().vaultStatusText(), std::nullopt);
        QVERIFY(snapshot(m_ports->dataFolder()).isEmpty());
        // The settings file is checked apart from the data folder: merely reading the settings
        // must not create it.
        QVERIFY(!QFile::exists(m_ports->settingsPath()));
        QCOMPARE(vaultKeyItems(), 0);
    }

    void aProviderConnectedBeforeAnythingWasSavedIsFound()
    {
        // Connected in an earlier run that never saved a library: its key is in the keyring.
        KeychainStore::saveCredential(QStringLiteral("sk-test"), AIProvider::claude);
        // The flag alone is not enough for a cloud provider. It counts as connected here because
        // its key is in the keyring as well.
        m_ports->settings->setValue(QStringLiteral("orvu.claude.connectionVerified"), true);
        start();

        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().providerArea().savedCredentialProviderSet(), QSet<AIProvider>{AIProvider::claude});
        QCOMPARE(model().providerArea().connectedProviderSet(), QSet<AIProvider>{AIProvider::claude});
        QCOMPARE(model().chatArea().selectedProvider(), AIProvider::claude);
        // Finding a credential must not have the side effect of creating a vault folder or a vault
        // key, since nothing has been saved yet.
        QVERIFY(!QFileInfo::exists(vaultFolder()));
        QCOMPARE(vaultKeyItems(), 0);
    }

    void aLegacyNameAloneIsSavedIntoANewVault()
    {
        // The outer blanks and the last line break are dropped and the inner line break becomes
        // one space, so "  Ada\nLovelace \n" is shown and stored as "Ada Lovelace".
        m_ports->settings->setValue(QStringLiteral("orvu.clientName"), QStringLiteral("  Ada\nLovelace \n"));
        start();

        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().clientName(), QStringLiteral("Ada Lovelace"));
        QVERIFY(!model().showingProfileSetup());
        // The old setting goes once the name is in the vault. aFailedSaveKeepsTheLegacyName covers
        // the opposite case, where the save fails and the setting has to stay.
        QCOMPARE(m_ports->settings->value(QStringLiteral("orvu.clientName")), std::nullopt);
        QCOMPARE(vaultKeyItems(), 1);
        // Reading back with the key taken from the keyring again shows that the one item counted
        // above really opens the library that was just written.
        forgetCachedKey();
        QCOMPARE(LocalEncryptedStore(m_ports->dataFolder()).loadStateWithRecovery().state.profileName,
                 QStringLiteral("Ada Lovelace"));
    }

    void aStoredLibraryAndTheLegacyName_data()
    {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("legacyName");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("rewritten"); // the library saved again, the legacy key gone
        QTest::addColumn<bool>("showsSetup");
        // The two characters of the Windows line break become a single space, not two.
        const QString legacy = QStringLiteral("Grace\r\nHopper");
        QTest::newRow("blank stored name adopts the legacy one")
            << QStringLiteral("  ") << legacy << QStringLiteral("Grace Hopper") << true << false;
        // A name already in the library wins. The old setting is neither used nor removed, and the
        // library file is not written again.
        QTest::newRow("another stored name keeps both as they are")
            << QStringLiteral("Ada") << legacy << QStringLiteral("Ada") << false << false;
        // The null QString means that no old setting is written at all. The stored name holds only
        // white space, which counts as no name, so the setup is shown.
        QTest::newRow("no name anywhere asks for one")
            << QStringLiteral(" \n ") << QString() << QString() << false << true;
    }

    void aStoredLibraryAndTheLegacyName()
    {
        QFETCH(QString, storedName);
        QFETCH(QString, legacyName);
        QFETCH(QString, shownName);
        QFETCH(bool, rewritten);
        QFETCH(bool, showsSetup);
        OrvuState state = sampleLibrary();
        state.profileName = storedName;
        storeLibrary(state);
        // Kept to tell whether the start wrote the library again. The comparison is made on the
        // encrypted bytes, so it needs no key.
        const QByteArray before = fileBytes(m_ports->libraryPath());
        // Tests for null and not for empty, because null is how a data row says that the setting
        // does not exist.
        if (!legacyName.isNull())
            m_ports->settings->setValue(QStringLiteral("orvu.clientName"), legacyName);

        start();

        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().clientName(), shownName);
        QCOMPARE(model().showingProfileSetup(), showsSetup);
        QCOMPARE(model().reportList().size(), state.reports.size());
        // The setting is still there only if it was written and not adopted. That gives false for
        // the blank stored name, true for "Ada", and false for the last row, where it never
        // existed.
        QCOMPARE(m_ports->settings->value(QStringLiteral("orvu.clientName")).has_value(),
                 !legacyName.isNull() && !rewritten);
        QCOMPARE(fileBytes(m_ports->libraryPath()) != before, rewritten);
        forgetCachedKey();
        // Without a rewrite the file keeps the stored name exactly as it was: in the last row the
        // model shows an empty name while the library still holds " \n ".
        QCOMPARE(LocalEncryptedStore(m_ports->dataFolder()).loadStateWithRecovery().state.profileName,
                 rewritten ? shownName : storedName);
    }

    void aFailedSaveKeepsTheLegacyName_data()
    {
        QTest::addColumn<bool>("storedLibrary");
        QTest::newRow("into a stored library") << true;
        QTest::newRow("into a new vault") << false;
    }

    void aFailedSaveKeepsTheLegacyName()
    {
        QFETCH(bool, storedLibrary);
        if (storedLibrary) {
            OrvuState state = sampleLibrary();
            // A blank stored name makes the start adopt the old one, which is what leads to the
            // save that is meant to fail.
            state.profileName.clear();
            storeLibrary(state);
        }
        // In the new vault row there is no library yet, so this is empty, and the last check then
        // demands that the failed save left no content behind.
        const QByteArray before = fileBytes(m_ports->libraryPath());
        m_ports->settings->setValue(QStringLiteral("orvu.clientName"), QStringLiteral("Grace Hopper"));
        // Only the first save through the port fails. Together with the count of one below, this
        // also shows that the start does not try a second time.
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);

        start();

        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), 1);
        // Looked at again on the next start.
        QCOMPARE(m_ports->settings->value(QStringLiteral("orvu.clientName")), QVariant(QStringLiteral("Grace Hopper")));
        QCOMPARE(fileBytes(m_ports->libraryPath()), before);
    }

    void reportsLeftAnalysingAreResetAndSaved()
    {
        OrvuState state = sampleLibrary();
        // The two differ only in whether an analysis is attached: without one the report goes back
        // to ready, with one to analyzed. The error text is cleared in both cases.
        state.reports = {analysingReport(false), analysingReport(true)};
        storeLibrary(state);
        start();

        QCOMPARE(model().reportList().at(0).status, ReportStatus::ready);
        QCOMPARE(model().reportList().at(1).status, ReportStatus::analyzed);
        QCOMPARE(model().reportList().at(0).errorMessage, std::nullopt);
        QCOMPARE(model().reportList().at(1).errorMessage, std::nullopt);
        forgetCachedKey();
        // Reads the file instead of the model, because a reset made only in memory would have to
        // be repeated on each start.
        const OrvuState saved = LocalEncryptedStore(m_ports->dataFolder()).loadStateWithRecovery().state;
        QCOMPARE(saved.reports.at(0).status, ReportStatus::ready);
        QCOMPARE(saved.reports.at(1).status, ReportStatus::analyzed);
    }

    void storedDataWithoutItsKeyIsBlockedAndUntouched()
    {
        storeLibrary(sampleLibrary());
        // Adds a second sealed file to the folder, so the snapshots below cover more than the
        // library alone.
        LocalEncryptedStore(m_ports->dataFolder()).storeProfilePhoto(QByteArrayLiteral("photo"));
        // Removed outside the application, with the desktop's own tool.
        secrettool::clear(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount);
        // Without this the key could still be in memory, and the library would open although its
        // keyring item is gone.
        forgetCachedKey();
        const auto before = snapshot(m_ports->dataFolder());

        start();

        QVERIFY(!model().isLocalVaultReady());
        QCOMPARE(model().vaultStatusText(),
                 QStringLiteral("Encrypted Orvu data exists, but its original system keyring key is unavailable. "
                                "No replacement key was created."));
        QVERIFY(!model().showingProfileSetup());
        QVERIFY(model().reportList().isEmpty());
        // Creating a key here would be harmful: it could not open the existing files, and anything
        // saved with it would sit beside data sealed with another key. The creation count would
        // also show a key that was made and removed again.
        QCOMPARE(m_ports->keyring->keyCreations(), 0);
        QCOMPARE(vaultKeyItems(), 0);

        // Nothing that writes may replace the library that was not loaded.
        model().saveProfileName(QStringLiteral("Someone"));
        QVERIFY(!model().importProfilePhoto(QUrl::fromLocalFile(QStringLiteral(ORVU_FIXTURES_DIR "/none.png"))));
        // Compares the whole folder and not just the library, so a new file written beside it
        // would fail the test too.
        QCOMPARE(snapshot(m_ports->dataFolder()), before);
        QCOMPARE(vaultKeyItems(), 0);
    }

    void aDamagedLibraryRecoversFromItsPreviousCopy()
    {
        OrvuState first = sampleLibrary();
        storeLibrary(first);
        OrvuState second = first;
        second.profileName = QStringLiteral("Second");
        // The second save turns the first library into the previous copy. The recovery should
        // therefore bring back the name from the first one and not "Second".
        LocalEncryptedStore(m_ports->dataFolder()).saveState(second);
        forgetCachedKey();
        QByteArray damaged = fileBytes(m_ports->libraryPath());
        // XOR with a value other than zero always changes the byte, and the length stays the same,
        // so the file is damaged in content only.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5a);
        writeBytes(m_ports->libraryPath(), damaged);

        start();

        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().clientName(), first.profileName);
        // What the recovery replaced is kept beside the library, under a name of its own, which
        // the status names.
        const QDir root = QFileInfo(m_ports->libraryPath()).absoluteDir();
        // The wildcard stands for the part that gives each kept file its own name. Exactly one
        // match is expected, because a single start recovered once.
        const QStringList kept = root.entryList({QStringLiteral("library.damaged.*.orvu")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(model().vaultStatusText(),
                 QStringLiteral("Orvu recovered the encrypted library from its last known-good local state. The "
                                "library that could not be opened was kept as %1.")
                     .arg(kept.constFirst()));
        // The kept file has to hold the damaged bytes unchanged, not a repaired or newly sealed
        // version.
        QCOMPARE(fileBytes(root.filePath(kept.constFirst())), damaged);
    }

    // A start finishes what a killed run recorded and nothing else: the original of an import
    // whose record was never saved goes (no library ever named it, so also after a recovery), and
    // so does the original of a deletion whose save landed, whose previous copy is then made too.
    // An original that nothing recorded stays, whatever the library names. After a recovery from
    // the copy, the deleted record is back and keeps its original.
    void aStartFinishesWhatAKilledRunRecorded_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("library read cleanly") << false;
        QTest::newRow("library recovered from its copy") << true;
    }

    void aStartFinishesWhatAKilledRunRecorded()
    {
        QFETCH(bool, damaged);
        const LocalEncryptedStore store(m_ports->dataFolder());
        OrvuState library = sampleLibrary();
        // Each original is sealed before any save, so that every library saved below names its
        // real path on disk.
        for (HealthReport &report : library.reports)
            report.encryptedPath = store.storeReport("original of " + report.fileName.toUtf8(), report.id);
        OrvuState withDeleted = library;
        HealthReport deleted = orvu::test::report(QStringLiteral("deleted.pdf"));
        deleted.encryptedPath = store.storeReport("original of the deleted report", deleted.id);
        withDeleted.reports.append(deleted);
        // Named once and left out later by a save that recorded nothing (as an earlier version
        // saved): nothing proves it is not needed.
        OrvuState withUnrecorded = withDeleted;
        HealthReport unrecorded = orvu::test::report(QStringLiteral("unrecorded.pdf"));
        unrecorded.encryptedPath = store.storeReport("original nothing recorded", unrecorded.id);
        withUnrecorded.reports.append(unrecorded);
        // The order matters: after these two saves the library names the deleted report but not
        // the unrecorded one, which is then named only by the previous copy. The deletion's save
        // below replaces that copy as well, so in the end no library names the unrecorded
        // original.
        store.saveState(withUnrecorded);
        store.saveState(withDeleted);
        // An import killed after its seal.
        const QString neverSaved = store.storeReport("left by a killed import", QUuid::createUuid());
        // A deletion's save killed before the copy was replaced: the copy still names the report.
        const QByteArray before = fileBytes(m_ports->libraryPath());
        // The library loses the report, while the copy becomes the library as it was before this
        // save, which still names it. The path handed over records that this original is due to
        // go, and that record is what the next start has to finish.
        store.saveState(library, LocalEncryptedStore::PreviousCopy::keepLast, {deleted.encryptedPath});
        const QByteArray previous = fileBytes(vaultFolder() + QStringLiteral("/library.previous.orvu"));
        // Checks the set-up and not the start: if the copy were not the earlier library, the
        // recovery row would prove nothing.
        QCOMPARE(previous, before);
        if (damaged) {
            // Damaged only after the save, so the record of the deletion is intact and just the
            // library itself cannot be read.
            QByteArray bytes = fileBytes(m_ports->libraryPath());
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
            writeBytes(m_ports->libraryPath(), bytes);
        }
        forgetCachedKey();

        start();

        QVERIFY(model().isLocalVaultReady());
        // A clean start has no status text, even though it finished leftover work. Only the
        // recovery is reported to the user.
        QCOMPARE(model().vaultStatusText().has_value(), damaged);
        for (const HealthReport &kept : library.reports)
            QVERIFY(QFile::exists(kept.encryptedPath));
        QVERIFY(!QFile::exists(neverSaved));
        QVERIFY(QFile::exists(unrecorded.encryptedPath));
        // After a clean read the deletion is final and the original goes. After a recovery the
        // report is back in the library, so removing its original would leave an entry without a
        // file.
        QCOMPARE(QFile::exists(deleted.encryptedPath), damaged);
        // The record has to be gone in both rows, so that a later start does not act on it again.
        QVERIFY(!QFile::exists(vaultFolder() + QStringLiteral("/journal.orvu")));
        if (damaged) {
            // The copy was the only readable library, so the recovery must leave it byte for byte
            // as it was.
            QCOMPARE(fileBytes(vaultFolder() + QStringLiteral("/library.previous.orvu")), previous);
            // One report more than in the damaged library: the deleted one has returned with the
            // copy.
            QCOMPARE(model().reportList().size(), withDeleted.reports.size());
        } else {
            // Equal bytes mean that the copy has been renewed. A later recovery can then no longer
            // bring back a report whose original has been removed.
            QCOMPARE(fileBytes(vaultFolder() + QStringLiteral("/library.previous.orvu")), fileBytes(m_ports->libraryPath()));
            QCOMPARE(model().reportList().size(), library.reports.size());
        }
    }

    // A library that is missing beside its copy: nothing was there to keep aside.
    void aMissingLibraryRecoversWithoutKeepingAnything()
    {
        OrvuState first = sampleLibrary();
        storeLibrary(first);
        OrvuState second = first;
        second.profileName = QStringLiteral("Second");
        LocalEncryptedStore(m_ports->dataFolder()).saveState(second);
        forgetCachedKey();
        // Only the library is removed. Its previous copy, made by the second save, stays and is
        // what the start reads.
        QVERIFY(QFile::remove(m_ports->libraryPath()));

        start();

        QCOMPARE(model().clientName(), first.profileName);
        // The whole text is compared, so a sentence about a kept file, as in the damaged case,
        // would fail here.
        QCOMPARE(model().vaultStatusText(),
                 QStringLiteral("Orvu recovered the encrypted library from its last known-good local state."));
        QVERIFY(!QFileInfo::exists(QFileInfo(m_ports->libraryPath()).absolutePath()
                                   + QStringLiteral("/library.damaged.orvu")));
    }

    void anUnreadableLibraryWithoutAPreviousCopyBlocks_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("status");
        // The two rows fail at different steps, the first when the file is opened with the key and
        // the second when its decrypted content is decoded. Each has its own message.
        QTest::newRow("not a sealed file") << false << SecureStoreError::invalidCiphertext().message();
        QTest::newRow("sealed, but no library inside") << true << SecureStoreError::invalidState().message();
    }

    void anUnreadableLibraryWithoutAPreviousCopyBlocks()
    {
        QFETCH(bool, sealed);
        QFETCH(QString, status);
        // Saved only once, so there is no previous copy to fall back on.
        storeLibrary(sampleLibrary());
        const QByteArray content = QByteArrayLiteral("{\"reports\": \"not a list\"}");
        // The sealed row uses the real vault key, so decryption succeeds and the failure comes
        // from "reports" being a text instead of a list. The other row is 80 plain bytes that were
        // never sealed.
        writeBytes(m_ports->libraryPath(),
                   sealed ? LocalEncryptedStore(m_ports->dataFolder()).encrypt(content) : QByteArray(80, 'x'));
        forgetCachedKey();
        const auto before = snapshot(m_ports->dataFolder());

        start();

        QVERIFY(!model().isLocalVaultReady());
        // value_or turns a missing status into an empty text, so the comparison fails with a
        // readable message.
        QCOMPARE(model().vaultStatusText().value_or(QString()), status + QStringLiteral(" No data was overwritten."));
        QVERIFY(!model().showingProfileSetup());
        QVERIFY(model().reportList().isEmpty());
        QCOMPARE(snapshot(m_ports->dataFolder()), before);
        // The existing key stays the only one: an unreadable library is no reason to create
        // another.
        QCOMPARE(vaultKeyItems(), 1);
    }

    void aDamagedPhotoDoesNotBlockTheVault()
    {
        storeLibrary(sampleLibrary());
        // These bytes were never sealed, so the photo cannot be opened while the library beside it
        // is intact.
        writeBytes(vaultFolder() + QStringLiteral("/profile-photo.orvu"), QByteArray(64, 'p'));

        start();

        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().reportList().size(), sampleLibrary().reports.size());
        // The photo is absent and the reason is given through its own error property, so the rest
        // of the vault stays usable.
        QCOMPARE(model().settingsArea().profilePhotoBytes(), std::nullopt);
        QCOMPARE(model().profilePhotoError(),
                 QVariant(QStringLiteral("The encrypted profile photo could not be opened. Your health library is "
                                         "still available.")));
    }

    void thePrivacyLockKeepsTheVaultClosed()
    {
        storeLibrary(sampleLibrary());
        m_ports->settings->setValue(QStringLiteral("orvu.privacyLockEnabled"), true);
        auto counting = std::make_shared<CountingKeyring>(m_ports->keyring);
        Ports ports = m_ports->ports();
        ports.keyring = counting;
        startModel(ports);

        QVERIFY(model().isPrivacyLocked());
        // A library is on disk, yet not even its key is looked up while the lock holds. Compare
        // aFreshStartTouchesNeitherKeyringNorDisk, where the count is zero because nothing was
        // stored.
        QCOMPARE(counting->calls, 0);
        QVERIFY(model().reportList().isEmpty());
        QVERIFY(!model().isLoadingWorkspace());
    }

    void aLockDuringTheLoadPublishesNothing_data()
    {
        // Cancelling and moving the generation on are varied separately, so the rows without a
        // cancel show that the generation alone is enough to reject a late answer.
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("duringDecoding"); // else during the key probe
        QTest::newRow("key probe: work cancelled and generation moved on") << true << false;
        QTest::newRow("key probe: generation moved on only") << false << false;
        QTest::newRow("library read: work cancelled and generation moved on") << true << true;
        QTest::newRow("library read: generation moved on only") << false << true;
    }

    void aLockDuringTheLoadPublishesNothing()
    {
        QFETCH(bool, cancelled);
        QFETCH(bool, duringDecoding);
        // With a key and a flag in place, a probe that wrongly ran after the lock would have
        // something to show, so the empty set at the end means something.
        KeychainStore::saveCredential(QStringLiteral("sk-test"), AIProvider::openAI);
        m_ports->settings->setValue(QStringLiteral("orvu.openai.connectionVerified"), true);
        storeLibrary(sampleLibrary());
        // Held work runs only when the test asks for it, which lets the test stop the load between
        // two steps. It has to be set before the start, or the first step would already have run.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        start();
        m_ports->executor->runNext(); // stored-data check
        settle();
        QCOMPARE(m_ports->executor->heldCount(), 1); // the key probe waits
        if (duringDecoding) {
            m_ports->executor->runNext(); // the key is there
            settle();
            QCOMPARE(m_ports->executor->heldCount(), 1); // the library is read off the GUI thread
        }
        QVERIFY(model().isLoadingWorkspace());
        QVERIFY(model().reportList().isEmpty());

        if (cancelled)
            Access::cancelInFlightOperations(model());
        Access::bumpGeneration(model());
        // The first round delivers the late answer. The second runs whatever that answer may have
        // queued, so a follow-up step cannot publish anything unnoticed after the checks.
        m_ports->executor->runAll(); // the late answer: the key, or the whole library
        settle();
        m_ports->executor->runAll();
        settle();

        // The load must still be marked as over, although its result was dropped. Otherwise the
        // opening state would stay on screen.
        QVERIFY(!model().isLoadingWorkspace());
        QVERIFY(!Access::isWorkspaceLoaded(model()));
        QVERIFY(model().reportList().isEmpty());
        QCOMPARE(model().clientName(), QString());
        QVERIFY(model().providerArea().savedCredentialProviderSet().isEmpty());
    }

    // The library is read and decoded off the GUI thread and published in one step: while it is
    // read the opening text shows and nothing of it is published; then every saved value arrives
    // together and each is announced once.
    void theLibraryIsPublishedInOneStep()
    {
        const OrvuState library = sampleLibrary();
        storeLibrary(library);
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        start();
        m_ports->executor->runNext(); // stored-data check
        settle();
        m_ports->executor->runNext(); // key probe
        settle();
        QCOMPARE(m_ports->executor->heldCount(), 1); // the library read
        QVERIFY(model().isLoadingWorkspace());
        QCOMPARE(model().vaultStatusText(), QStringLiteral("Opening the encrypted local vault\u2026"));

        // The spies are attached after the opening text is up and before the read runs, so they
        // count only the signals of the publishing step.
        QSignalSpy reports(&model(), &AppModel::reportsChanged);
        QSignalSpy sheets(&model(), &AppModel::dataSheetsChanged);
        QSignalSpy records(&model(), &AppModel::recordsChanged);
        QSignalSpy selected(&model(), &AppModel::selectedReportIDChanged);
        QSignalSpy name(&model(), &AppModel::clientNameChanged);
        // Whichever is announced first, the whole library is already in place.
        bool wholeAtFirstSignal = false;
        // The model emits on the same thread, so the lambda runs inside the emit and sees the
        // state at that very moment. If the name were announced before the other values were set,
        // the flag would stay false.
        connect(&model(), &AppModel::clientNameChanged, this, [&] {
            wholeAtFirstSignal = model().reportList() == library.reports && model().dataSheetList() == library.dataSheets
                && model().measurementList() == library.measurements && model().selectedReportUuid().has_value();
        });
        // The checks follow without a settle() in between, so the whole library has to be
        // published by the time this call returns.
        m_ports->executor->runNext();
        QVERIFY(wholeAtFirstSignal);
        QVERIFY(!model().isLoadingWorkspace());
        QCOMPARE(Access::currentState(model()).reports, library.reports);
        QCOMPARE(model().clientName(), library.profileName);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(records.count(), 1);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(name.count(), 1);
        // An empty list is no change from the state before the load, so no signal is expected
        // then.
        QCOMPARE(sheets.count(), library.dataSheets.isEmpty() ? 0 : 1);
        m_ports->executor->runAll();
        settle();
    }

    // --- the saved-credential probe after a load ---------------------------------------------------

    void theProbeDecidesSavedAndConnected_data()
    {
        QTest::addColumn<QList<AIProvider>>("keys");
        // A provider in neither flag list has no setting at all, which differs from a stored false
        // left by a failed test.
        QTest::addColumn<QList<AIProvider>>("flagsTrue");
        QTest::addColumn<QList<AIProvider>>("flagsFalse");
        QTest::addColumn<QList<AIProvider>>("saved");
        QTest::addColumn<QList<AIProvider>>("connected");
        using P = AIProvider;
        QTest::newRow("cloud key with a failed last test: saved, not connected")
            << QList<P>{P::openAI} << QList<P>{} << QList<P>{P::openAI} << QList<P>{P::openAI} << QList<P>{};
        QTest::newRow("cloud flag without its key: neither")
            << QList<P>{} << QList<P>{P::claude} << QList<P>{} << QList<P>{} << QList<P>{};
        QTest::newRow("cloud key and flag: both")
            << QList<P>{P::gemini} << QList<P>{P::gemini} << QList<P>{} << QList<P>{P::gemini} << QList<P>{P::gemini};
        // Local runtimes can work without a token, so the flag alone makes them connected. For a
        // cloud provider the same input gives neither, as in the row for claude.
        QTest::newRow("local runtime flag without a token: connected, not saved")
            << QList<P>{} << QList<P>{P::ollama} << QList<P>{} << QList<P>{} << QList<P>{P::ollama};
        QTest::newRow("local token with a failed test: saved only")
            << QList<P>{P::lmStudio} << QList<P>{} << QList<P>{P::lmStudio} << QList<P>{P::lmStudio} << QList<P>{};
    }

    void theProbeDecidesSavedAndConnected()
    {
        QFETCH(QList<AIProvider>, keys);
        QFETCH(QList<AIProvider>, flagsTrue);
        QFETCH(QList<AIProvider>, flagsFalse);
        QFETCH(QList<AIProvider>, saved);
        QFETCH(QList<AIProvider>, connected);
        for (AIProvider provider : keys)
            KeychainStore::saveCredential(QStringLiteral("token-") + rawValue(provider), provider);
        for (AIProvider provider : flagsTrue)
            m_ports->settings->setValue(QStringLiteral("orvu.%1.connectionVerified").arg(rawValue(provider)), true);
        for (AIProvider provider : flagsFalse)
            m_ports->settings->setValue(QStringLiteral("orvu.%1.connectionVerified").arg(rawValue(provider)), false);
        storeLibrary(sampleLibrary());

        start();

        // Compared as sets, because the order in which the probe finds the providers does not
        // matter.
        QCOMPARE(model().providerArea().savedCredentialProviderSet(), QSet<AIProvider>(saved.cbegin(), saved.cend()));
        QCOMPARE(model().providerArea().connectedProviderSet(), QSet<AIProvider>(connected.cbegin(), connected.cend()));
        // With no connected provider the chat stays on openAI. In the ollama row it moves to
        // ollama, although no token is saved there.
        QCOMPARE(model().chatArea().selectedProvider(),
                 connected.isEmpty() ? AIProvider::openAI : connected.constFirst());
    }

    void aConnectedChatProviderStaysEvenWhenAnEarlierOneConnects()
    {
        KeychainStore::saveCredential(QStringLiteral("sk-test"), AIProvider::openAI);
        m_ports->settings->setValue(QStringLiteral("orvu.openai.connectionVerified"), true);
        m_ports->settings->setValue(QStringLiteral("orvu.llama_cpp.connectionVerified"), true);
        storeLibrary(sampleLibrary());
        start();
        // The extra parentheses keep the comma inside the braces from being read as a separator
        // between macro arguments.
        QCOMPARE(model().providerArea().connectedProviderSet(),
                 (QSet<AIProvider>{AIProvider::openAI, AIProvider::llamaCpp}));
        // Chosen from the settings before the probe ran, and still connected afterwards.
        QCOMPARE(model().chatArea().selectedProvider(), AIProvider::llamaCpp);
    }

    void aStaleProbeAppliesNothing()
    {
        // Key and flag together would make openAI both saved and connected, as the gemini row of
        // theProbeDecidesSavedAndConnected shows. The empty sets at the end can therefore only
        // come from the dropped answer.
        KeychainStore::saveCredential(QStringLiteral("sk-test"), AIProvider::openAI);
        m_ports->settings->setValue(QStringLiteral("orvu.openai.connectionVerified"), true);
        storeLibrary(sampleLibrary());
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        start();
        m_ports->executor->runNext(); // stored-data check
        settle();
        m_ports->executor->runNext(); // key probe
        settle();
        m_ports->executor->runNext(); // the library read
        settle();
        // The credential probe waits, and so does the review inbox of the library just read.
        QCOMPARE(m_ports->executor->heldCount(), 2);

        // A lock (or deleting all data) in the meantime moves the generation on.
        Access::cancelInFlightOperations(model());
        Access::bumpGeneration(model());
        // Both held pieces of work run after the generation has moved on, so their results belong
        // to a load that is no longer current.
        m_ports->executor->runAll();
        settle();
        QVERIFY(model().providerArea().savedCredentialProviderSet().isEmpty());
        QVERIFY(model().providerArea().connectedProviderSet().isEmpty());
    }
};

// Supplies the main function that runs the private slots as tests. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
