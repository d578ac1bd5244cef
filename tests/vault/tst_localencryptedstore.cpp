#include "PermissionChecks.h"
#include "SecretTool.h"
#include "VaultFiles.h"

#include "model/Json.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/VaultJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

using namespace orvu;
using namespace orvu::test;

// The vault on real files in a throw-away data folder, sealed under a vault key in the session's
// real keyring (scripts/with-test-services).
namespace {

unsigned modeOf(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// What stands under a name in the vault before loading.
enum class Entry { file, link, folder };

// Another process saving libraries of about `size` characters, `count` times (0: until killed).
void startSaver(QProcess &process, const QString &data, qsizetype size, int count)
{
    process.start(QStringLiteral(ORVU_VAULT_CHILD), {QStringLiteral("save-libraries"), data,
                                                     QString::number(size), QString::number(count)});
    QVERIFY(process.waitForStarted(10000));
}

// What stands in place of a library file before loading.
enum class Stand { unreadable, otherUsers, fifo, linkToGoodLibrary, linkToZero, overLimit };

// An account that is not ours, for files of another user (made only when running as root).
constexpr uid_t otherUser = 65534;

// Damage done to a sealed file before loading.
enum class Damage { none, flippedByte, truncatedHalf, truncatedShort, missing, foreign, notALibrary, notJson };

} // namespace

class LocalEncryptedStoreTest : public QObject
{
    Q_OBJECT

private:
    VaultFolders m_folders;
    // Its paths, each test's anew (init).
    const std::unique_ptr<QTemporaryDir> &m_dir = m_folders.dir;
    const QString &m_data = m_folders.data;
    const QString &m_root = m_folders.root;
    const QString &m_vault = m_folders.vault;
    const QString &m_library = m_folders.library;
    const QString &m_previous = m_folders.previous;

    LocalEncryptedStore store() const { return m_folders.store(); }

    // A box of `plaintext` sealed under the current vault key, as the store would seal it.
    QByteArray sealed(const QByteArray &plaintext) const { return store().encrypt(plaintext); }

    void damage(const QString &path, Damage kind)
    {
        QByteArray bytes = fileBytes(path);
        switch (kind) {
        case Damage::none: return;
        case Damage::flippedByte: bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20); break;
        case Damage::truncatedHalf: bytes.truncate(bytes.size() / 2); break;
        case Damage::truncatedShort: bytes.truncate(27); break;
        case Damage::missing: QVERIFY(QFile::remove(path)); return;
        case Damage::foreign: bytes = QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n"); break;
        case Damage::notALibrary: bytes = sealed(R"({"reports": 5})"); break;
        case Damage::notJson: bytes = sealed("profileName=Ann"); break;
        }
        writeFile(path, bytes);
    }

    // The damaged libraries kept in the root, by name.
    QStringList keptDamaged() const
    {
        return QDir(m_root).entryList({QStringLiteral("library.damaged.*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                                      QDir::Name);
    }
    QString inRoot(const QString &name) const { return m_folders.inRoot(name); }

    QStringList temporaryLeftovers() const
    {
        QStringList found;
        for (const QString &folder : {m_root, m_vault}) {
            for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                if (name.startsWith(QLatin1Char('.')))
                    found << name;
            }
        }
        return found;
    }

    // The journal as it stands on disk; none when there is none or it cannot be read.
    std::optional<VaultJournal> journalOnDisk() const
    {
        const QString path = inRoot(LocalEncryptedStore::journalFileName);
        if (!QFileInfo::exists(path))
            return std::nullopt;
        return VaultJournal::decode(store().decrypt(fileBytes(path)));
    }

    static HealthReport reportWithOriginal(const LocalEncryptedStore &vault, const QByteArray &original)
    {
        HealthReport report;
        report.id = QUuid::createUuid();
        report.fileName = QStringLiteral("panel.pdf");
        report.importedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
        report.encryptedPath = vault.storeReport(original, report.id);
        return report;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(VaultFolders::sessionKeyringPresent(), VaultFolders::needsSessionKeyring);
    }
    void init() { m_folders.startTest(); }
    void cleanupTestCase() { VaultFolders::endSuite(); }

    // --- documents ----------------------------------------------------------------------------

    void storedDocumentLayout()
    {
        QDir().mkpath(m_root);
        QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const QUuid id = QUuid::createUuid();
        const QByteArray document = QByteArray(5000, 'p') + "%%EOF";

        const QString path = store().storeReport(document, id);

        QCOMPARE(path, m_vault + QLatin1Char('/') + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".orvu"));
        QCOMPARE(modeOf(m_root), 0700u); // tightened
        QCOMPARE(modeOf(m_vault), 0700u);
        QCOMPARE(modeOf(path), 0600u);
        const QByteArray box = fileBytes(path);
        QCOMPARE(box.size(), document.size() + 28);
        QVERIFY(!box.contains("%%EOF"));
        QCOMPARE(store().loadReport(path), document);
        // The box opens under the key the keyring holds.
        QCOMPARE(secrettool::count(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount), 1);
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    void storingAgainReplacesTheFile()
    {
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        const QString a = store().storeReport("first", first);
        const QString b = store().storeReport("second", second);
        QVERIFY(a != b);
        QCOMPARE(store().storeReport("replaced", first), a);
        QCOMPARE(QDir(m_vault).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QCOMPARE(store().loadReport(a), QByteArray("replaced"));
        QCOMPARE(store().loadReport(b), QByteArray("second"));
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    void storedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("document") << "{vault}/DOC.orvu" << true;
        QTest::newRow("document in a subfolder") << "{vault}/sub/DOC.orvu" << true;
        QTest::newRow("back in through ..") << "{vault}/../Vault/DOC.orvu" << true;
        QTest::newRow("through a link to the data folder") << "{alias}/Orvu/Vault/DOC.orvu" << true;
        QTest::newRow("file already gone") << "{vault}/GONE.orvu" << true;
        QTest::newRow("upper-case extension") << "{vault}/UPPER.ORVU" << false;
        QTest::newRow("other extension") << "{vault}/DOC.pdf" << false;
        QTest::newRow("no name before the extension") << "{vault}/.orvu" << false;
        QTest::newRow("out through .. to the library") << "{vault}/../library.orvu" << false;
        QTest::newRow("the Vault folder itself") << "{vault}" << false;
        QTest::newRow("the Vault folder with a slash") << "{vault}/" << false;
        QTest::newRow("folder sharing the name's start") << "{root}/VaultX/DOC.orvu" << false;
        QTest::newRow("link out of the vault") << "{vault}/escape.orvu" << false;
        QTest::newRow("linked folder out of the vault") << "{vault}/elsewhere/DOC.orvu" << false;
        QTest::newRow("link reached back from a missing folder") << "{vault}/missing/../escape.orvu" << false;
        QTest::newRow(".. after a linked folder leaves with the link") << "{vault}/elsewhere/../DOC.orvu" << false;
        QTest::newRow("relative path") << "Orvu/Vault/DOC.orvu" << false;
        QTest::newRow("empty") << "" << false;
    }

    // Stored paths are accepted only for ".orvu" files inside the Vault folder, decided after
    // resolving "..", "." and links; a refused path reads and removes nothing.
    void storedPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);

        const QString document = store().storeReport("inside", QUuid::createUuid());
        QVERIFY(QFile::rename(document, m_vault + QStringLiteral("/DOC.orvu")));
        writeFile(m_vault + QStringLiteral("/sub/DOC.orvu"), fileBytes(m_vault + QStringLiteral("/DOC.orvu")));
        writeFile(m_vault + QStringLiteral("/UPPER.ORVU"), fileBytes(m_vault + QStringLiteral("/DOC.orvu")));
        writeFile(m_vault + QStringLiteral("/DOC.pdf"), fileBytes(m_vault + QStringLiteral("/DOC.orvu")));
        writeFile(m_vault + QStringLiteral("/.orvu"), fileBytes(m_vault + QStringLiteral("/DOC.orvu")));
        writeFile(m_root + QStringLiteral("/VaultX/DOC.orvu"), fileBytes(m_vault + QStringLiteral("/DOC.orvu")));
        store().saveState(libraryNamed(QStringLiteral("Ann")));
        const QString outside = m_dir->filePath(QStringLiteral("outside"));
        writeFile(outside + QStringLiteral("/DOC.orvu"), fileBytes(m_vault + QStringLiteral("/DOC.orvu")));
        QVERIFY(QFile::link(m_library, m_vault + QStringLiteral("/escape.orvu")));
        QVERIFY(QFile::link(outside, m_vault + QStringLiteral("/elsewhere")));
        const QString alias = m_dir->filePath(QStringLiteral("alias"));
        QVERIFY(QFile::link(m_data, alias));

        path.replace(QStringLiteral("{vault}"), m_vault)
            .replace(QStringLiteral("{root}"), m_root)
            .replace(QStringLiteral("{alias}"), alias);
        const bool exists = QFileInfo::exists(path);
        const QByteArray before = exists ? fileBytes(path) : QByteArray();

        if (accepted) {
            QVERIFY(store().validatedVaultFilePath(path).startsWith(m_vault + QLatin1Char('/')));
            if (exists)
                QCOMPARE(store().loadReport(path), QByteArray("inside"));
            store().deleteReport(path);
            QVERIFY(!QFileInfo::exists(path));
        } else {
            QCOMPARE(errorOf([&] { store().validatedVaultFilePath(path); }), QStringLiteral("invalidState"));
            QCOMPARE(errorOf([&] { store().loadReport(path); }), QStringLiteral("invalidState"));
            QCOMPARE(errorOf([&] { store().deleteReport(path); }), QStringLiteral("invalidState"));
            QCOMPARE(QFileInfo::exists(path), exists);
            if (exists)
                QCOMPARE(fileBytes(path), before);
        }
        QVERIFY(QFileInfo::exists(m_library));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/DOC.orvu")));
    }

    void missingDocumentIsAFileSystemError()
    {
        QCOMPARE(errorOf([&] { store().loadReport(m_vault + QStringLiteral("/GONE.orvu")); }),
                 QStringLiteral("file system: %1").arg(ENOENT));
    }

    void openingFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("27 bytes, no key") << "short" << "invalidCiphertext";
        QTest::newRow("good box, no key") << "no key" << "missingVaultKey";
        QTest::newRow("good box, another key") << "other key" << "invalidCiphertext";
        QTest::newRow("flipped byte") << "flipped" << "invalidCiphertext";
    }

    void openingFailures()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        const QString path = store().storeReport("results", QUuid::createUuid());
        if (situation == QLatin1String("short")) {
            writeFile(path, QByteArray(27, 'x'));
            KeychainStore::deleteVaultKey();
        } else if (situation == QLatin1String("no key")) {
            KeychainStore::deleteVaultKey();
        } else if (situation == QLatin1String("other key")) {
            KeychainStore::deleteVaultKey();
            KeychainStore::vaultKey();
        } else {
            damage(path, Damage::flippedByte);
        }
        const QByteArray before = fileBytes(path);
        QCOMPARE(errorOf([&] { store().loadReport(path); }), expected);
        QCOMPARE(fileBytes(path), before);
        if (situation != QLatin1String("other key")) // opening never creates a key
            QCOMPARE(KeychainStore::existingVaultKey().has_value(), situation == QLatin1String("flipped"));
    }

    void profilePhoto()
    {
        QCOMPARE(store().loadProfilePhoto(), std::nullopt);
        store().deleteProfilePhoto(); // nothing there: fine
        store().storeProfilePhoto("\x89PNG photo");
        const QString path = m_root + QStringLiteral("/profile-photo.orvu");
        QCOMPARE(modeOf(path), 0600u);
        QCOMPARE(store().loadProfilePhoto(), QByteArray("\x89PNG photo"));
        store().storeProfilePhoto("second photo");
        QCOMPARE(store().loadProfilePhoto(), QByteArray("second photo"));
        store().deleteProfilePhoto();
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(store().loadProfilePhoto(), std::nullopt);
    }

    // --- the library --------------------------------------------------------------------------

    void emptyVaultThenFirstAndSecondSave()
    {
        const auto empty = store().loadStateWithRecovery();
        QVERIFY(empty.state == OrvuState::empty());
        QVERIFY(!empty.recoveredFromBackup);
        QVERIFY(!QFileInfo::exists(m_root));

        store().saveState(libraryNamed(QStringLiteral("first")));
        QVERIFY(QFileInfo::exists(m_library));
        QVERIFY(!QFileInfo::exists(m_previous));
        QCOMPARE(modeOf(m_library), 0600u);
        const QByteArray firstFile = fileBytes(m_library);

        store().saveState(libraryNamed(QStringLiteral("second")));
        QCOMPARE(fileBytes(m_previous), firstFile);
        QCOMPARE(modeOf(m_previous), 0600u);
        const auto loaded = store().loadStateWithRecovery();
        QCOMPARE(loaded.state.profileName, QStringLiteral("second"));
        QVERIFY(!loaded.recoveredFromBackup);
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    void recoveryFromThePreviousCopy_data()
    {
        QTest::addColumn<Damage>("libraryDamage");
        QTest::newRow("flipped byte") << Damage::flippedByte;
        QTest::newRow("truncated to half") << Damage::truncatedHalf;
        QTest::newRow("truncated below a box") << Damage::truncatedShort;
        QTest::newRow("missing") << Damage::missing;
        QTest::newRow("foreign file") << Damage::foreign;
        QTest::newRow("opens, but not a library") << Damage::notALibrary;
        QTest::newRow("opens, but not JSON") << Damage::notJson;
    }

    // The copy stands in and is put back; the damaged library is kept aside, owner-only, byte
    // for byte, so that nothing that was there is lost.
    void recoveryFromThePreviousCopy()
    {
        QFETCH(Damage, libraryDamage);
        store().saveState(libraryNamed(QStringLiteral("good")));
        store().saveState(libraryNamed(QStringLiteral("newer")));
        damage(m_library, libraryDamage);
        const bool present = libraryDamage != Damage::missing;
        if (present)
            QCOMPARE(::chmod(QFile::encodeName(m_library).constData(), 0644), 0);
        const QByteArray damagedBytes = fileBytes(m_library);
        const QByteArray copy = fileBytes(m_previous);

        const auto loaded = store().loadStateWithRecovery();

        QVERIFY(loaded.recoveredFromBackup);
        QVERIFY(loaded.state == libraryNamed(QStringLiteral("good")));
        QCOMPARE(fileBytes(m_library), copy); // restored byte for byte
        QCOMPARE(fileBytes(m_previous), copy);
        QCOMPARE(modeOf(m_library), 0600u);
        QCOMPARE(!loaded.keptDamagedLibrary.isEmpty(), present);
        QCOMPARE(keptDamaged(), present ? QStringList{loaded.keptDamagedLibrary} : QStringList());
        if (present) {
            QCOMPARE(fileBytes(inRoot(loaded.keptDamagedLibrary)), damagedBytes);
            QCOMPARE(modeOf(inRoot(loaded.keptDamagedLibrary)), 0600u);
        }
        QVERIFY(temporaryLeftovers().isEmpty());
        const auto again = store().loadStateWithRecovery();
        QVERIFY(!again.recoveredFromBackup);
        QVERIFY(again.keptDamagedLibrary.isEmpty());
        QCOMPARE(again.state.profileName, QStringLiteral("good"));
    }

    // Every damaged library is kept under its own name with the date and time of its recovery:
    // a later one, even in the same second, replaces none kept before (nor anything else that
    // already has its name).
    void aLaterDamagedLibraryKeepsTheEarlierOnes()
    {
        const QDateTime start = QDateTime::currentDateTimeUtc();
        store().saveState(libraryNamed(QStringLiteral("first")));
        store().saveState(libraryNamed(QStringLiteral("second")));
        damage(m_library, Damage::flippedByte);
        const QByteArray earlier = fileBytes(m_library);
        const QString earlierName = store().loadStateWithRecovery().keptDamagedLibrary;
        // Something of another origin under the name the next recovery in this second would take.
        const QString taken = LocalEncryptedStore::damagedLibraryName(QDateTime::currentDateTimeUtc(), 2);
        writeFile(inRoot(taken), "kept by someone else");
        store().saveState(libraryNamed(QStringLiteral("third")));
        damage(m_library, Damage::notJson);
        const QByteArray later = fileBytes(m_library);

        const auto loaded = store().loadStateWithRecovery();
        const QDateTime end = QDateTime::currentDateTimeUtc();
        QVERIFY(loaded.recoveredFromBackup);
        QCOMPARE(loaded.state.profileName, QStringLiteral("first"));
        QVERIFY(loaded.keptDamagedLibrary != earlierName && loaded.keptDamagedLibrary != taken);
        QCOMPARE(fileBytes(inRoot(earlierName)), earlier);
        QCOMPARE(fileBytes(inRoot(loaded.keptDamagedLibrary)), later);
        QCOMPARE(fileBytes(inRoot(taken)), QByteArray("kept by someone else"));
        QCOMPARE(keptDamaged().size(), 3);
        // The date and time of the recovery, in UTC, in each kept name.
        static const QRegularExpression form(QStringLiteral("^library\\.damaged\\.(\\d{8}T\\d{6}Z)(-\\d+)?\\.orvu$"));
        for (const QString &name : {earlierName, loaded.keptDamagedLibrary}) {
            const QRegularExpressionMatch match = form.match(name);
            QVERIFY2(match.hasMatch(), qPrintable(name));
            QDateTime when = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            when.setTimeSpec(Qt::UTC);
            QVERIFY2(when.isValid() && when >= start.addSecs(-1) && when <= end, qPrintable(name));
        }
    }

    // Where the damaged library cannot be kept aside (every name it could take for the next
    // seconds is taken), it is not overwritten either: the copy is used, and the next load
    // recovers again.
    void aLibraryThatCannotBeKeptAsideStays()
    {
        store().saveState(libraryNamed(QStringLiteral("good")));
        store().saveState(libraryNamed(QStringLiteral("newer")));
        damage(m_library, Damage::flippedByte);
        const QByteArray damagedBytes = fileBytes(m_library);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int second = 0; second < 5; ++second)
            for (int attempt = 1; attempt <= LocalEncryptedStore::damagedLibraryAttempts; ++attempt)
                QVERIFY(QDir().mkpath(inRoot(LocalEncryptedStore::damagedLibraryName(now.addSecs(second), attempt))));
        const QStringList taken = keptDamaged();

        const auto loaded = store().loadStateWithRecovery();
        QVERIFY(loaded.recoveredFromBackup);
        QVERIFY(loaded.keptDamagedLibrary.isEmpty());
        QCOMPARE(loaded.state.profileName, QStringLiteral("good"));
        QCOMPARE(fileBytes(m_library), damagedBytes);
        QCOMPARE(keptDamaged(), taken);
        QVERIFY(store().loadStateWithRecovery().recoveredFromBackup);
    }

    void failuresWithoutAUsableCopy_data()
    {
        QTest::addColumn<Damage>("libraryDamage");
        QTest::addColumn<Damage>("copyDamage"); // missing: there is no copy
        QTest::addColumn<QString>("expected");
        QTest::newRow("damaged library, no copy") << Damage::flippedByte << Damage::missing << "invalidCiphertext";
        QTest::newRow("truncated library, no copy") << Damage::truncatedShort << Damage::missing << "invalidCiphertext";
        QTest::newRow("not a library, no copy") << Damage::notALibrary << Damage::missing << "invalidState";
        QTest::newRow("both damaged: the copy's error")
            << Damage::notALibrary << Damage::flippedByte << "invalidCiphertext";
        QTest::newRow("both damaged, the other way") << Damage::flippedByte << Damage::notJson << "invalidState";
    }

    // Loading throws without writing anything: every file stays as it was.
    void failuresWithoutAUsableCopy()
    {
        QFETCH(Damage, libraryDamage);
        QFETCH(Damage, copyDamage);
        QFETCH(QString, expected);
        store().saveState(libraryNamed(QStringLiteral("one")));
        store().saveState(libraryNamed(QStringLiteral("two")));
        damage(m_library, libraryDamage);
        damage(m_previous, copyDamage);
        const QByteArray library = fileBytes(m_library);
        const QByteArray copy = fileBytes(m_previous);

        QCOMPARE(errorOf([&] { store().loadStateWithRecovery(); }), expected);
        QCOMPARE(fileBytes(m_library), library);
        QCOMPARE(fileBytes(m_previous), copy);
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    void noVaultKeyIsTheCopysError()
    {
        store().saveState(libraryNamed(QStringLiteral("one")));
        store().saveState(libraryNamed(QStringLiteral("two")));
        KeychainStore::deleteVaultKey();
        QCOMPARE(errorOf([&] { store().loadStateWithRecovery(); }), QStringLiteral("missingVaultKey"));
        QCOMPARE(KeychainStore::existingVaultKey(), std::nullopt);
    }

    void goodLibraryNeverReadsTheCopy()
    {
        store().saveState(libraryNamed(QStringLiteral("one")));
        store().saveState(libraryNamed(QStringLiteral("two")));
        writeFile(m_previous, "garbage");
        const auto loaded = store().loadStateWithRecovery();
        QVERIFY(!loaded.recoveredFromBackup);
        QCOMPARE(loaded.state.profileName, QStringLiteral("two"));
        QCOMPARE(fileBytes(m_previous), QByteArray("garbage"));
    }

    // The damaged library is already aside when the copy cannot be written back: the next load
    // recovers again from the copy, and the kept file stays as it is.
    void failedRestoreIsIgnoredAndRecoveredAgain()
    {
        store().saveState(libraryNamed(QStringLiteral("good")));
        store().saveState(libraryNamed(QStringLiteral("newer")));
        damage(m_library, Damage::flippedByte);
        const QByteArray damaged = fileBytes(m_library);

        LocalEncryptedStore failing(m_data);
        failing.setWriteFaultForTesting([&](const QString &path) -> std::optional<qint64> {
            return path == m_library ? std::optional<qint64>(10) : std::nullopt;
        });
        const auto loaded = failing.loadStateWithRecovery();
        QVERIFY(loaded.recoveredFromBackup);
        QVERIFY(!loaded.keptDamagedLibrary.isEmpty());
        QCOMPARE(loaded.state.profileName, QStringLiteral("good"));
        QVERIFY(!QFileInfo::exists(m_library));
        QCOMPARE(fileBytes(inRoot(loaded.keptDamagedLibrary)), damaged);
        QVERIFY(temporaryLeftovers().isEmpty());
        const auto again = store().loadStateWithRecovery();
        QVERIFY(again.recoveredFromBackup);
        QVERIFY(again.keptDamagedLibrary.isEmpty());
        QCOMPARE(keptDamaged(), QStringList{loaded.keptDamagedLibrary});
        QCOMPARE(fileBytes(inRoot(loaded.keptDamagedLibrary)), damaged);
        QCOMPARE(fileBytes(m_library), fileBytes(m_previous));
    }

    void failedSaveLeavesTheLibrary_data()
    {
        QTest::addColumn<QString>("failingFile");
        QTest::addColumn<qint64>("bytesWritten");
        QTest::newRow("new library, part-way") << "library.orvu" << qint64(40);
        QTest::newRow("new library, nothing written") << "library.orvu" << qint64(0);
        QTest::newRow("copy, part-way") << "library.previous.orvu" << qint64(40);
    }

    // A save that fails while writing leaves the current library as it was: loading after it
    // gives the library saved before.
    void failedSaveLeavesTheLibrary()
    {
        QFETCH(QString, failingFile);
        QFETCH(qint64, bytesWritten);
        store().saveState(libraryNamed(QStringLiteral("one")));
        store().saveState(libraryNamed(QStringLiteral("two")));
        const QByteArray library = fileBytes(m_library);
        const QByteArray copy = fileBytes(m_previous);

        LocalEncryptedStore failing(m_data);
        const QString target = m_root + QLatin1Char('/') + failingFile;
        failing.setWriteFaultForTesting([&](const QString &path) -> std::optional<qint64> {
            return path == target ? std::optional<qint64>(bytesWritten) : std::nullopt;
        });
        QCOMPARE(errorOf([&] { failing.saveState(libraryNamed(QStringLiteral("three"))); }),
                 QStringLiteral("file system: %1").arg(ENOSPC));

        QCOMPARE(fileBytes(m_library), library);
        if (failingFile == QLatin1String("library.orvu"))
            QCOMPARE(fileBytes(m_previous), library); // the copy step ran before
        else
            QCOMPARE(fileBytes(m_previous), copy);
        QVERIFY(temporaryLeftovers().isEmpty());
        const auto loaded = store().loadStateWithRecovery();
        QVERIFY(!loaded.recoveredFromBackup);
        QCOMPARE(loaded.state.profileName, QStringLiteral("two"));
    }

    void unwritableLibraryValueChangesNothing()
    {
        store().saveState(libraryNamed(QStringLiteral("one")));
        const QByteArray library = fileBytes(m_library);
        OrvuState state = libraryNamed(QStringLiteral("two"));
        ManualMeasurement measurement;
        measurement.id = QUuid::createUuid();
        measurement.value = std::nan("");
        measurement.unit = QStringLiteral("kg");
        measurement.observedAt = QDateTime::currentDateTimeUtc();
        measurement.createdAt = measurement.observedAt;
        state.measurements.append(measurement);
        QVERIFY(errorOf([&] { store().saveState(state); }).startsWith(QStringLiteral("other: ")));
        QCOMPARE(fileBytes(m_library), library);
        QVERIFY(!QFileInfo::exists(m_previous));
    }

    // The first key of a new installation, before anything is stored: the data folder is made
    // for the owner-only lock file beside the vault, and the key is the one in the keyring.
    void vaultKeyOnANewDataFolder()
    {
        QVERIFY(!QFileInfo::exists(m_data));
        QVERIFY(!KeychainStore::existingVaultKey());
        const SymmetricKey key = store().vaultKey();
        QCOMPARE(secrettool::lookup(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount),
                 key.bytes().toByteArray());
        const QString lock = m_data + QLatin1Char('/') + LocalEncryptedStore::vaultKeyLockFileName;
        QCOMPARE(modeOf(lock), 0600u);
        QVERIFY(!QFileInfo::exists(m_root));
        QCOMPARE(store().vaultKey(), key);
    }

    // --- temporary files of interrupted writes -------------------------------------------------

    // A save killed part-way leaves its temporary file behind; the next load removes it and
    // reads the library that was last saved in full.
    void killedSavesLeaveNothingAfterTheNextLoad()
    {
        store().saveState(libraryNamed(QStringLiteral("before")));
        for (int attempt = 0; attempt < 50 && temporaryLeftovers().size() < 2; ++attempt) {
            const QStringList before = temporaryLeftovers();
            QProcess saver;
            startSaver(saver, m_data, 8'000'000, 0);
            while (!saver.canReadLine())
                QVERIFY2(saver.waitForReadyRead(60000), saver.readAllStandardError().constData());
            // Kill it as soon as one of its writes is under way.
            for (int look = 0; look < 20000; ++look) {
                const QStringList now = temporaryLeftovers();
                if (std::any_of(now.begin(), now.end(), [&](const QString &name) { return !before.contains(name); }))
                    break;
                saver.waitForFinished(0);
            }
            saver.kill();
            QVERIFY(saver.waitForFinished(10000));
        }
        const QStringList leftovers = temporaryLeftovers();
        QVERIFY2(leftovers.size() >= 2, "killed saves left their temporary files");
        for (const QString &name : leftovers) {
            QVERIFY2(name.startsWith(QStringLiteral(".library.orvu.")) || name.startsWith(QStringLiteral(".library.previous.orvu.")),
                     qPrintable(name));
        }

        const auto loaded = store().loadStateWithRecovery();
        QCOMPARE(temporaryLeftovers(), QStringList());
        QVERIFY(!loaded.recoveredFromBackup);
        QVERIFY2(loaded.state.profileName.startsWith(QStringLiteral("round ")), qPrintable(loaded.state.profileName.left(20)));
    }

    // Loading removes only what a write of this vault leaves behind.
    void onlyLeftoversOfOurWritesAreRemoved_data()
    {
        QTest::addColumn<QString>("name"); // relative to the Orvu folder
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("removed");
        const QString document = json::uuidText(QUuid::createUuid()) + QStringLiteral(".orvu");
        QTest::newRow("library") << ".library.orvu.Ab12Cd" << Entry::file << true;
        QTest::newRow("copy") << ".library.previous.orvu.x9Y8z7" << Entry::file << true;
        QTest::newRow("photo") << ".profile-photo.orvu.QQQQQQ" << Entry::file << true;
        QTest::newRow("document") << "Vault/." + document + ".a1B2c3" << Entry::file << true;
        QTest::newRow("document named otherwise") << "Vault/.report.orvu.a1B2c3" << Entry::file << false;
        QTest::newRow("document in lower case") << "Vault/." + document.toLower() + ".a1B2c3" << Entry::file << false;
        QTest::newRow("document beside the library") << "." + document + ".a1B2c3" << Entry::file << false;
        QTest::newRow("library in the Vault folder") << "Vault/.library.orvu.Ab12Cd" << Entry::file << false;
        QTest::newRow("five characters") << ".library.orvu.Ab12C" << Entry::file << false;
        QTest::newRow("seven characters") << ".library.orvu.Ab12Cde" << Entry::file << false;
        QTest::newRow("other characters") << ".library.orvu.Ab-2Cd" << Entry::file << false;
        QTest::newRow("no leading dot") << "library.orvu.Ab12Cd" << Entry::file << false;
        QTest::newRow("another file's") << ".notes.txt.Ab12Cd" << Entry::file << false;
        QTest::newRow("a link") << ".library.orvu.Ab12Cd" << Entry::link << false;
        QTest::newRow("a folder") << ".library.orvu.Ab12Cd" << Entry::folder << false;
    }

    void onlyLeftoversOfOurWritesAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(Entry, entry);
        QFETCH(bool, removed);
        store().saveState(libraryNamed(QStringLiteral("kept")));
        QDir().mkpath(m_vault);
        const QString path = m_root + QLatin1Char('/') + name;
        const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
        writeFile(outside, "not ours");
        switch (entry) {
        case Entry::file: writeFile(path, "partial"); break;
        case Entry::link: QVERIFY(QFile::link(outside, path)); break;
        case Entry::folder: QVERIFY(QDir().mkpath(path)); break;
        }

        QCOMPARE(store().loadStateWithRecovery().state.profileName, QStringLiteral("kept"));
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
        QCOMPARE(fileBytes(outside), QByteArray("not ours"));
    }

    // A load in one process while another saves: the saving process's temporary files are in
    // use, and every one of its saves succeeds.
    void runningSavesKeepTheirTemporaryFiles()
    {
        store().saveState(libraryNamed(QStringLiteral("before")));
        QProcess saver;
        startSaver(saver, m_data, 2'000'000, 25);
        int seen = 0;
        while (!saver.waitForFinished(1)) {
            if (!temporaryLeftovers().isEmpty())
                ++seen;
            store().removeStaleTemporaryFiles();
        }
        QVERIFY2(saver.exitStatus() == QProcess::NormalExit && saver.exitCode() == 0,
                 saver.readAllStandardError().constData());
        QCOMPARE(saver.readAllStandardOutput().count("saved\n"), 25);
        QVERIFY2(seen > 0, "a write was under way while the leftovers were removed");
        QCOMPARE(store().loadStateWithRecovery().state.profileName.left(9), QStringLiteral("round 25 "));
    }

    // --- files and folders that are not what they should be ----------------------------------

    void strangeLibraryFiles_data()
    {
        QTest::addColumn<bool>("onTheCopy"); // else on the library; the library is damaged then
        QTest::addColumn<Stand>("stand");
        QTest::addColumn<QString>("expected"); // the error, or "recovered"
        QTest::newRow("unreadable library") << false << Stand::unreadable << QStringLiteral("file system: %1").arg(EACCES);
        QTest::newRow("another user's library") << false << Stand::otherUsers << QStringLiteral("file system: %1").arg(EACCES);
        QTest::newRow("FIFO library") << false << Stand::fifo << "not a regular file";
        QTest::newRow("library linked to a good one") << false << Stand::linkToGoodLibrary << "symbolic link";
        QTest::newRow("library linked to /dev/zero") << false << Stand::linkToZero << "symbolic link";
        // Bytes no save writes: damage, so the copy stands in.
        QTest::newRow("library over the read limit") << false << Stand::overLimit << "recovered";
        QTest::newRow("FIFO copy") << true << Stand::fifo << "not a regular file";
        QTest::newRow("copy linked to a good one") << true << Stand::linkToGoodLibrary << "symbolic link";
        QTest::newRow("unreadable copy") << true << Stand::unreadable << QStringLiteral("file system: %1").arg(EACCES);
        QTest::newRow("copy over the read limit") << true << Stand::overLimit << "too large";
    }

    // Only bytes that were read and are not a library let the copy stand in; anything that could
    // not be read is an error, and nothing is written (nor read through a link, nor waited on).
    void strangeLibraryFiles()
    {
        QFETCH(bool, onTheCopy);
        QFETCH(Stand, stand);
        QFETCH(QString, expected);
        if (stand == Stand::otherUsers && !PermissionChecks::runsAsRoot())
            QSKIP("files of another user can only be made as root");
        store().saveState(libraryNamed(QStringLiteral("older")));
        store().saveState(libraryNamed(QStringLiteral("newest")));
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.orvu"));
        QVERIFY(QFile::copy(m_library, elsewhere));
        const QString target = onTheCopy ? m_previous : m_library;
        if (onTheCopy)
            damage(m_library, Damage::flippedByte);
        const QByteArray encodedTarget = QFile::encodeName(target);
        switch (stand) {
        case Stand::unreadable:
            QCOMPARE(::chmod(encodedTarget.constData(), 0), 0);
            break;
        case Stand::otherUsers:
            QCOMPARE(::chown(encodedTarget.constData(), otherUser, otherUser), 0);
            break;
        case Stand::fifo:
            QVERIFY(QFile::remove(target));
            QCOMPARE(::mkfifo(encodedTarget.constData(), 0600), 0);
            break;
        case Stand::linkToGoodLibrary:
            QVERIFY(QFile::remove(target));
            QVERIFY(QFile::link(elsewhere, target));
            break;
        case Stand::linkToZero:
            QVERIFY(QFile::remove(target));
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), target));
            break;
        case Stand::overLimit: {
            QFile file(target);
            QVERIFY(file.resize(LocalEncryptedStore::libraryReadLimit + 1)); // sparse: nothing to read
            break;
        }
        }
        const QByteArray elsewhereBytes = fileBytes(elsewhere);
        const QByteArray otherBytes = fileBytes(onTheCopy ? m_library : m_previous);
        const auto standsAsItWas = [&] {
            QFileInfo info(target);
            if (stand == Stand::fifo)
                return info.isFile() == false && !info.isSymLink() && info.exists();
            if (stand == Stand::linkToGoodLibrary || stand == Stand::linkToZero)
                return info.isSymLink();
            return info.isFile() && !info.isSymLink();
        };

        {
            const PermissionChecks checked;
            if (expected == QLatin1String("recovered")) {
                const auto loaded = store().loadStateWithRecovery();
                QVERIFY(loaded.recoveredFromBackup);
                QCOMPARE(loaded.state.profileName, QStringLiteral("older"));
            } else {
                QCOMPARE(errorOf([&] { store().loadStateWithRecovery(); }), expected);
                QVERIFY(standsAsItWas());
                QCOMPARE(fileBytes(onTheCopy ? m_library : m_previous), otherBytes);
            }
        }
        QCOMPARE(fileBytes(elsewhere), elsewhereBytes);
        if (expected == QLatin1String("recovered")) {
            QCOMPARE(fileBytes(m_library), fileBytes(m_previous)); // the copy, put back
            QCOMPARE(keptDamaged().size(), 1);
            QCOMPARE(QFileInfo(inRoot(keptDamaged().constFirst())).size(), LocalEncryptedStore::libraryReadLimit + 1); // kept aside
        } else {
            QVERIFY(keptDamaged().isEmpty());
        }
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    // A save never reads a library through a link or waits on a FIFO: it fails, and the files
    // stay as they are.
    void savingOverAStrangeLibraryFails_data()
    {
        QTest::addColumn<Stand>("stand");
        QTest::addColumn<QString>("expected");
        QTest::newRow("FIFO") << Stand::fifo << "not a regular file";
        QTest::newRow("link") << Stand::linkToGoodLibrary << "symbolic link";
    }

    void savingOverAStrangeLibraryFails()
    {
        QFETCH(Stand, stand);
        QFETCH(QString, expected);
        store().saveState(libraryNamed(QStringLiteral("older")));
        store().saveState(libraryNamed(QStringLiteral("newest")));
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.orvu"));
        QVERIFY(QFile::rename(m_library, elsewhere));
        if (stand == Stand::fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(m_library).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(elsewhere, m_library));
        const QByteArray copy = fileBytes(m_previous);
        const QByteArray target = fileBytes(elsewhere);

        QCOMPARE(errorOf([&] { store().saveState(libraryNamed(QStringLiteral("third"))); }), expected);
        QCOMPARE(fileBytes(m_previous), copy);
        QCOMPARE(fileBytes(elsewhere), target);
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    void vaultFolderThatCannotBeSearched_data()
    {
        QTest::addColumn<QString>("folder"); // "root" or "documents"
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherUsers");
        QTest::newRow("root, mode 000") << "root" << 0 << false;
        QTest::newRow("root, mode 600") << "root" << 0600 << false;
        QTest::newRow("root of another user") << "root" << 0700 << true;
        QTest::newRow("documents, mode 000") << "documents" << 0 << false;
    }

    // Not being able to look is not "nothing stored": it throws, naming the folder.
    void vaultFolderThatCannotBeSearched()
    {
        QFETCH(QString, folder);
        QFETCH(int, mode);
        QFETCH(bool, otherUsers);
        if (otherUsers && !PermissionChecks::runsAsRoot())
            QSKIP("folders of another user can only be made as root");
        store().storeReport("document", QUuid::createUuid());
        const QString path = folder == QLatin1String("root") ? m_root : m_vault;
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        if (otherUsers)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), otherUser, otherUser), 0);

        QString message;
        {
            const PermissionChecks checked;
            try {
                (void)store().hasStoredData();
            } catch (const FileSystemError &error) {
                message = error.message();
            }
        }
        QCOMPARE(message, QStringLiteral("Orvu cannot read its vault folder “%1”: %2.")
                              .arg(path, QString::fromLocal8Bit(strerror(EACCES))));
        QCOMPARE(modeOf(path), unsigned(mode));
        ::chown(QFile::encodeName(path).constData(), ::getuid(), ::getgid());
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }

    // A vault folder that is a link is refused by everything, and the folder it leads to keeps
    // its files and its permissions.
    void linkedVaultFolderIsRefused()
    {
        const QString real = m_dir->filePath(QStringLiteral("real"));
        {
            const LocalEncryptedStore elsewhere(real);
            elsewhere.saveState(libraryNamed(QStringLiteral("one")));
            elsewhere.saveState(libraryNamed(QStringLiteral("two")));
        }
        const QString target = real + QStringLiteral("/Orvu");
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0755), 0);
        QDir().mkpath(m_data);
        QVERIFY(QFile::link(target, m_root));
        const QMap<QString, QByteArray> before = {{QStringLiteral("library"), fileBytes(target + QStringLiteral("/library.orvu"))},
                                                  {QStringLiteral("copy"), fileBytes(target + QStringLiteral("/library.previous.orvu"))}};

        QCOMPARE(errorOf([&] { store().hasStoredData(); }), QStringLiteral("symbolic link"));
        QCOMPARE(errorOf([&] { store().loadStateWithRecovery(); }), QStringLiteral("symbolic link"));
        QCOMPARE(errorOf([&] { store().saveState(libraryNamed(QStringLiteral("three"))); }), QStringLiteral("symbolic link"));
        QCOMPARE(errorOf([&] { store().storeProfilePhoto("photo"); }), QStringLiteral("symbolic link"));
        QCOMPARE(errorOf([&] { store().storeReport("document", QUuid::createUuid()); }), QStringLiteral("symbolic link"));
        QCOMPARE(errorOf([&] { store().deleteAllLocalData(); }), QStringLiteral("symbolic link"));

        QCOMPARE(modeOf(target), 0755u);
        QCOMPARE(fileBytes(target + QStringLiteral("/library.orvu")), before.value(QStringLiteral("library")));
        QCOMPARE(fileBytes(target + QStringLiteral("/library.previous.orvu")), before.value(QStringLiteral("copy")));
        QVERIFY(QFileInfo(m_root).isSymLink());
    }

    // A save that removes records leaves the copy equal to the new library: a later recovery
    // cannot bring back what was deleted.
    void saveAfterRemovalKeepsNoCopyOfTheRemoved()
    {
        store().saveState(libraryNamed(QStringLiteral("with the report")));
        store().saveState(libraryNamed(QStringLiteral("with the report, later")));
        store().saveState(libraryNamed(QStringLiteral("deleted")), LocalEncryptedStore::PreviousCopy::sameAsNew);
        QCOMPARE(fileBytes(m_previous), fileBytes(m_library));
        QCOMPARE(modeOf(m_previous), 0600u);

        damage(m_library, Damage::flippedByte);
        const auto loaded = store().loadStateWithRecovery();
        QVERIFY(loaded.recoveredFromBackup);
        QCOMPARE(loaded.state.profileName, QStringLiteral("deleted"));
    }

    // When the copy cannot be replaced, it goes rather than keep what was removed.
    void saveAfterRemovalRemovesACopyItCannotReplace()
    {
        store().saveState(libraryNamed(QStringLiteral("one")));
        store().saveState(libraryNamed(QStringLiteral("two")));
        LocalEncryptedStore failing(m_data);
        int copies = 0;
        failing.setWriteFaultForTesting([&](const QString &path) -> std::optional<qint64> {
            // The first write of the copy (the library before) goes through; the second fails.
            if (path == m_previous && ++copies == 2)
                return 0;
            return std::nullopt;
        });
        failing.saveState(libraryNamed(QStringLiteral("removed")), LocalEncryptedStore::PreviousCopy::sameAsNew);
        QVERIFY(!QFileInfo::exists(m_previous));
        QCOMPARE(store().loadStateWithRecovery().state.profileName, QStringLiteral("removed"));
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    // --- the journal ---------------------------------------------------------------------------

    // An import is recorded before its original is written and stays recorded until a save names
    // its record; a removal is recorded by the save that leaves its record out and goes when its
    // original is removed (or a save names it again). A save that fails leaves the record of the
    // import as it was. Nothing of a record's content is in the journal, and it is sealed.
    void theJournalFollowsImportsAndRemovals()
    {
        OrvuState library = libraryNamed(QStringLiteral("journal"));
        store().saveState(library);
        QVERIFY(!journalOnDisk());

        const HealthReport report = reportWithOriginal(store(), "%PDF-1.4 panel of Ann Example");
        QCOMPARE(journalOnDisk(), VaultJournal({{{report.id, false}}, {}}));
        const QByteArray journalBytes = fileBytes(inRoot(LocalEncryptedStore::journalFileName));
        QVERIFY(!journalBytes.contains("Ann") && !journalBytes.contains(json::uuidText(report.id).toLatin1()));
        QCOMPARE(modeOf(inRoot(LocalEncryptedStore::journalFileName)), 0600u);

        // A save that cannot write the library keeps the import as not yet saved.
        library.reports = {report};
        LocalEncryptedStore failing(m_data);
        failing.setWriteFaultForTesting([&](const QString &path) -> std::optional<qint64> {
            return path == m_library ? std::optional<qint64>(0) : std::nullopt;
        });
        QCOMPARE(errorOf([&] { failing.saveState(library); }), QStringLiteral("file system: %1").arg(ENOSPC));
        QCOMPARE(journalOnDisk(), VaultJournal({{{report.id, false}}, {}}));

        store().saveState(library);
        QVERIFY(!QFileInfo::exists(inRoot(LocalEncryptedStore::journalFileName)));

        // A second import whose save never comes, then dropped by its caller.
        const HealthReport dropped = reportWithOriginal(store(), "dropped original");
        store().saveState(library);
        QCOMPARE(journalOnDisk(), VaultJournal({{{dropped.id, false}}, {}}));
        store().deleteReport(dropped.encryptedPath);
        QVERIFY(!QFileInfo::exists(inRoot(LocalEncryptedStore::journalFileName)));

        // A deletion: recorded with the library its save wrote, cleared once the original goes.
        const OrvuState without = libraryNamed(QStringLiteral("journal"));
        store().saveState(without, LocalEncryptedStore::PreviousCopy::sameAsNew, {report.encryptedPath});
        const QByteArray written = QCryptographicHash::hash(fileBytes(m_library), QCryptographicHash::Sha256);
        QCOMPARE(journalOnDisk(),
                 VaultJournal({{}, {{VaultJournal::documentFileName(report.id), written}}}));
        QVERIFY(QFileInfo::exists(report.encryptedPath));
        store().deleteReport(report.encryptedPath);
        QVERIFY(!QFileInfo::exists(report.encryptedPath));
        QVERIFY(!QFileInfo::exists(inRoot(LocalEncryptedStore::journalFileName)));
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    // What the start finishes, for each way a run can have ended: only what the journal proves.
    // "x" is an original the journal names, "r" the original of a record the library keeps, "z"
    // an original nothing records.
    void theStartFinishesOnlyWhatTheJournalProves_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("removed");   // of x, r, z
        QTest::addColumn<QString>("journal");       // afterwards: "gone", "stays" or "kept aside"
        QTest::addColumn<bool>("copyIsTheLibrary"); // afterwards; false: the copy as it was

        QTest::newRow("import never saved") << "import" << QStringList{"x"} << "gone" << false;
        // The library is still the one that save found, and neither it nor its copy names it:
        // the save that was to name it never landed.
        QTest::newRow("import whose save never landed") << "import, saving" << QStringList{"x"} << "gone" << false;
        // The library is another one (the save landed, then a backup was put back): kept.
        QTest::newRow("import whose save landed, an older library put back")
            << "import, saving, older library" << QStringList() << "gone" << false;
        // An earlier version's entry holds no digests: nothing tells whether its save landed.
        QTest::newRow("import being saved, recorded by an earlier version")
            << "import, saving, first format" << QStringList() << "gone" << false;
        QTest::newRow("import saved") << "import, saved" << QStringList() << "gone" << false;
        QTest::newRow("import named by another record's stored path") << "import, named by path" << QStringList() << "gone" << false;
        QTest::newRow("import never saved, no library file") << "import, no library" << QStringList() << "stays" << false;
        QTest::newRow("removal saved, copy not yet replaced") << "removal" << QStringList{"x"} << "gone" << true;
        QTest::newRow("removal, library written again since") << "removal, later library" << QStringList{"x"} << "gone" << false;
        QTest::newRow("removal whose record is back") << "removal, named" << QStringList() << "gone" << false;
        QTest::newRow("nothing recorded") << "none" << QStringList() << "gone" << false;
        QTest::newRow("journal damaged") << "import, damaged journal" << QStringList() << "kept aside" << false;
        QTest::newRow("journal of a later format") << "import, later journal" << QStringList() << "kept aside" << false;
        QTest::newRow("library with a list this version does not know") << "import, unknown list" << QStringList() << "stays" << false;
        QTest::newRow("library damaged") << "import, damaged library" << QStringList() << "stays" << false;
        QTest::newRow("library missing beside its copy") << "import, only the copy" << QStringList() << "stays" << false;
        QTest::newRow("a link under the recorded name") << "import, link" << QStringList() << "gone" << false;
    }

    void theStartFinishesOnlyWhatTheJournalProves()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, removed);
        QFETCH(QString, journal);
        QFETCH(bool, copyIsTheLibrary);

        // A library keeping one record ("r") with its copy, an original nothing records ("z"),
        // and the original the situation is about ("x").
        OrvuState library = libraryNamed(QStringLiteral("kept"));
        const HealthReport kept = reportWithOriginal(store(), "kept original");
        library.reports = {kept};
        store().saveState(library);
        store().saveState(library);
        const QString unrecorded = store().storeReport("nobody's original", QUuid::createUuid());
        const HealthReport subject = reportWithOriginal(LocalEncryptedStore(m_data), "the original in question");
        // What the journal says is set below, for each situation.
        QVERIFY(QFile::remove(inRoot(LocalEncryptedStore::journalFileName)));

        VaultJournal recorded;
        if (situation.startsWith(QLatin1String("import"))) {
            recorded.imports = {{subject.id, false}};
            OrvuState withIt = library;
            withIt.reports.prepend(subject);
            // What a save marking the import records: the library it writes, and the one it
            // found in place (the library on disk now).
            const QByteArray neverWritten(32, '\x5a');
            const QByteArray found = QCryptographicHash::hash(fileBytes(m_library), QCryptographicHash::Sha256);
            if (situation == QLatin1String("import, saving")) {
                recorded.imports = {{subject.id, true, neverWritten, found}};
            } else if (situation == QLatin1String("import, saving, older library")) {
                // The save landed, and its entry was left; then the library before it was put back.
                const QByteArray older = fileBytes(m_previous);
                store().saveState(withIt);
                recorded.imports = {{subject.id, true, QCryptographicHash::hash(fileBytes(m_library), QCryptographicHash::Sha256), found}};
                writeFile(m_library, older);
            } else if (situation == QLatin1String("import, saving, first format")) {
                recorded.imports = {{subject.id, true}}; // written in the first format below
            } else if (situation == QLatin1String("import, saved")) {
                store().saveState(withIt);
                recorded.imports = {{subject.id, true}};
            } else if (situation == QLatin1String("import, named by path")) {
                HealthReport other = kept;
                other.id = QUuid::createUuid();
                other.encryptedPath = QStringLiteral("/elsewhere/Orvu/Vault/") + VaultJournal::documentFileName(subject.id);
                withIt.reports = {kept, other};
                store().saveState(withIt);
            } else if (situation == QLatin1String("import, no library")) {
                QVERIFY(QFile::remove(m_library));
                QVERIFY(QFile::remove(m_previous));
            } else if (situation == QLatin1String("import, unknown list")) {
                // A later version's library: its own list names the original.
                QByteArray text = library.encode();
                text.chop(1);
                text += ",\"archivedReports\":[{\"id\":\"" + json::uuidText(subject.id).toLatin1() + "\"}]}";
                writeFile(m_library, sealed(text));
            } else if (situation == QLatin1String("import, damaged library")) {
                QVERIFY(QFile::remove(m_previous));
                damage(m_library, Damage::flippedByte);
            } else if (situation == QLatin1String("import, only the copy")) {
                QVERIFY(QFile::remove(m_library));
            } else if (situation == QLatin1String("import, link")) {
                QVERIFY(QFile::remove(subject.encryptedPath));
                QVERIFY(QFile::link(kept.encryptedPath, subject.encryptedPath));
            }
        } else if (situation.startsWith(QLatin1String("removal"))) {
            OrvuState withIt = library;
            withIt.reports.prepend(subject);
            store().saveState(withIt);
            // The removing save: library written, its copy still the library before.
            const QByteArray before = fileBytes(m_library);
            store().saveState(library);
            writeFile(m_previous, before);
            recorded.removals = {{VaultJournal::documentFileName(subject.id),
                                 QCryptographicHash::hash(fileBytes(m_library), QCryptographicHash::Sha256)}};
            if (situation == QLatin1String("removal, later library")) {
                OrvuState later = library;
                later.profileName = QStringLiteral("renamed since");
                store().saveState(later);
                writeFile(m_previous, before);
            } else if (situation == QLatin1String("removal, named")) {
                store().saveState(withIt);
            }
        }
        const QString journalPath = inRoot(LocalEncryptedStore::journalFileName);
        if (situation.endsWith(QLatin1String("damaged journal"))) {
            writeFile(journalPath, sealed(recorded.encode()));
            damage(journalPath, Damage::flippedByte);
        } else if (situation.endsWith(QLatin1String("later journal"))) {
            QByteArray text = recorded.encode();
            text.replace("\"format\":" + QByteArray::number(VaultJournal::format),
                         "\"format\":" + QByteArray::number(VaultJournal::format + 1));
            writeFile(journalPath, sealed(text));
        } else if (situation.endsWith(QLatin1String("first format"))) {
            writeFile(journalPath, sealed(R"({"format":1,"imports":[{"id":")" + json::uuidText(subject.id).toLatin1()
                                          + R"(","saving":true}],"removals":[]})"));
        } else if (!recorded.isEmpty()) {
            writeFile(journalPath, sealed(recorded.encode()));
        }
        const QByteArray journalBefore = fileBytes(journalPath);
        const QByteArray copyBefore = fileBytes(m_previous);
        const QByteArray keptBox = fileBytes(kept.encryptedPath);

        const LocalEncryptedStore::Finishing done = store().finishRecordedIntents();

        const QMap<QString, QString> paths = {{"x", subject.encryptedPath}, {"r", kept.encryptedPath}, {"z", unrecorded}};
        for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
            const bool gone = !QFileInfo(it.value()).exists() && !QFileInfo(it.value()).isSymLink();
            QVERIFY2(gone == removed.contains(it.key()), qPrintable(it.key()));
        }
        QCOMPARE(fileBytes(kept.encryptedPath), keptBox);
        QCOMPARE(done.removedDocuments.size(), removed.size());
        if (journal == QLatin1String("stays")) {
            QCOMPARE(fileBytes(journalPath), journalBefore);
            QVERIFY(done.outcome != LocalEncryptedStore::Finishing::Outcome::finished);
        } else if (journal == QLatin1String("kept aside")) {
            QVERIFY(!QFileInfo::exists(journalPath));
            QCOMPARE(done.outcome, LocalEncryptedStore::Finishing::Outcome::unreadableJournal);
            QVERIFY(done.keptJournal.startsWith(QStringLiteral("journal.unreadable.")));
            QCOMPARE(fileBytes(inRoot(done.keptJournal)), journalBefore);
        } else {
            QVERIFY(!QFileInfo::exists(journalPath));
        }
        if (copyIsTheLibrary) {
            QCOMPARE(fileBytes(m_previous), fileBytes(m_library));
            QVERIFY(done.completedPreviousCopy);
        } else {
            QCOMPARE(fileBytes(m_previous), copyBefore);
        }
        QVERIFY(temporaryLeftovers().isEmpty());
    }

    // A save never replaces a library file that another program changed since this store read or
    // wrote it; the library stays as the other program left it. A store that opens the vault
    // again saves as usual.
    void aLibraryChangedByAnotherProgramIsNotOverwritten_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("replaced by another program's save") << "replaced";
        QTest::newRow("written over in place, the same size") << "in place";
        QTest::newRow("restored from its previous copy") << "copy back";
        QTest::newRow("removed") << "removed";
        QTest::newRow("made where there was none") << "made";
    }

    void aLibraryChangedByAnotherProgramIsNotOverwritten()
    {
        QFETCH(QString, change);
        const LocalEncryptedStore running(m_data);
        if (change != QLatin1String("made")) {
            store().saveState(libraryNamed(QStringLiteral("first")));
            store().saveState(libraryNamed(QStringLiteral("second")));
        }
        QCOMPARE(running.loadStateWithRecovery().state.profileName,
                 change == QLatin1String("made") ? QString() : QStringLiteral("second"));
        running.saveState(libraryNamed(QStringLiteral("ours")));

        if (change == QLatin1String("replaced") || change == QLatin1String("made")) {
            store().saveState(libraryNamed(QStringLiteral("theirs")));
        } else if (change == QLatin1String("in place")) {
            // Another library of the same length, written into the same file.
            const QByteArray other = sealed(libraryNamed(QStringLiteral("odds")).encode());
            QFile file(m_library);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.size(), other.size());
            QCOMPARE(file.write(other), other.size());
        } else if (change == QLatin1String("copy back")) {
            QVERIFY(QFile::remove(m_library));
            QVERIFY(QFile::copy(m_previous, m_library));
        } else if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(m_library));
        }
        const QByteArray theirs = fileBytes(m_library);

        try {
            running.saveState(libraryNamed(QStringLiteral("ours, later")));
            QFAIL("the save went through");
        } catch (const FileSystemError &error) {
            QCOMPARE(error.problem(), FileSystemError::Problem::changedByAnotherProgram);
            QCOMPARE(error.message(), QStringLiteral("Orvu's library was changed by another program. Quit and open Orvu again."));
        }
        QCOMPARE(fileBytes(m_library), theirs);

        const LocalEncryptedStore reopened(m_data);
        (void)reopened.loadStateWithRecovery();
        reopened.saveState(libraryNamed(QStringLiteral("after reopening")));
        QCOMPARE(store().loadStateWithRecovery().state.profileName, QStringLiteral("after reopening"));
    }

    // Reading without changes gives what a start would read and leaves every file as it was:
    // no recovery written back, no damaged library kept aside, no temporary file of a killed
    // write removed, nothing the journal records finished.
    void readingWithoutChangesWritesNothing()
    {
        store().saveState(libraryNamed(QStringLiteral("good copy")));
        store().saveState(libraryNamed(QStringLiteral("damaged next")));
        damage(m_library, Damage::flippedByte);
        (void)reportWithOriginal(store(), "import that never landed");
        writeFile(inRoot(QStringLiteral(".library.orvu.Ab12Cd")), "a killed write");
        const auto snapshot = [this] {
            QMap<QString, QPair<QByteArray, qint64>> files;
            QDirIterator it(m_data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                files.insert(path, {fileBytes(path), QFileInfo(path).lastModified().toMSecsSinceEpoch()});
            }
            return files;
        };
        const auto before = snapshot();

        const LocalEncryptedStore::StateLoadResult read = store().readStateWithoutChanges();

        QVERIFY(read.recoveredFromBackup);
        QCOMPARE(read.state.profileName, QStringLiteral("good copy"));
        QVERIFY(read.keptDamagedLibrary.isEmpty());
        QCOMPARE(snapshot(), before);
    }

    // Deleting everything moves the vault aside in one rename, then removes it; a run that ended
    // after the rename leaves a deletion that says whether its keyring step is still to come.
    void deletingEverythingMovesTheVaultAsideFirst()
    {
        store().saveState(libraryNamed(QStringLiteral("one")));
        const QString document = store().storeReport("doc", QUuid::createUuid());
        const auto states = [this](const QString &prefix) {
            return QDir(m_data).entryList({prefix + QStringLiteral(".*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        QCOMPARE(store().unfinishedDeletion(), LocalEncryptedStore::UnfinishedDeletion::none);

        store().beginDeletingAll();
        QVERIFY(!QFileInfo::exists(m_root));
        const QStringList moved = states(LocalEncryptedStore::deletingFolderName);
        QCOMPARE(moved.size(), 1);
        QVERIFY(QFileInfo::exists(m_data + QLatin1Char('/') + moved.constFirst() + QStringLiteral("/Vault/")
                                  + QFileInfo(document).fileName()));
        QVERIFY(!store().hasStoredData());
        QCOMPARE(store().unfinishedDeletion(), LocalEncryptedStore::UnfinishedDeletion::keyringPending);

        // A new vault may start beside it: its keyring step is then over for good, and finishing
        // takes only what was moved aside.
        store().saveState(libraryNamed(QStringLiteral("new")));
        QCOMPARE(store().unfinishedDeletion(), LocalEncryptedStore::UnfinishedDeletion::filesPending);
        store().keyringStepDone();
        QVERIFY(states(LocalEncryptedStore::deletingFolderName).isEmpty());
        QCOMPARE(states(LocalEncryptedStore::deletedFolderName).size(), 1);
        QCOMPARE(store().finishDeletingAll(), QStringList());
        QVERIFY(states(LocalEncryptedStore::deletedFolderName).isEmpty());
        QCOMPARE(store().unfinishedDeletion(), LocalEncryptedStore::UnfinishedDeletion::none);
        QCOMPARE(store().loadStateWithRecovery().state.profileName, QStringLiteral("new"));
    }

    // An original whose stored path lies under another folder (the data folder moved, or the
    // vault restored under another home) is the file of that name in this Vault folder; only an
    // original's own name is taken that way, never through a link out of the vault.
    void originalsStoredUnderAnotherFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("found");
        QTest::newRow("another home") << "/home/someone-else/.local/share/Orvu/Vault/{name}" << true;
        QTest::newRow("a relative path") << "Orvu/Vault/{name}" << true;
        QTest::newRow("the name in lower case") << "/old/Orvu/Vault/{lower}" << false;
        QTest::newRow("another name") << "/old/Orvu/Vault/panel.orvu" << false;
        QTest::newRow("the name, a link here leading out") << "/old/Orvu/Vault/{linked}" << false;
    }

    void originalsStoredUnderAnotherFolder()
    {
        QFETCH(QString, stored);
        QFETCH(bool, found);
        const QUuid id = QUuid::createUuid();
        const QString here = store().storeReport("moved original", id);
        const QString outside = m_dir->filePath(QStringLiteral("outside.orvu"));
        writeFile(outside, fileBytes(here));
        const QByteArray outsideBytes = fileBytes(outside);
        const QString linkedName = VaultJournal::documentFileName(QUuid::createUuid());
        QVERIFY(QFile::link(outside, m_vault + QLatin1Char('/') + linkedName));
        stored.replace(QStringLiteral("{name}"), VaultJournal::documentFileName(id))
            .replace(QStringLiteral("{lower}"), VaultJournal::documentFileName(id).toLower())
            .replace(QStringLiteral("{linked}"), linkedName);

        if (found) {
            QCOMPARE(store().validatedVaultFilePath(stored), here);
            QCOMPARE(store().loadReport(stored), QByteArray("moved original"));
            store().deleteReport(stored);
            QVERIFY(!QFileInfo::exists(here));
        } else {
            QCOMPARE(errorOf([&] { store().loadReport(stored); }), QStringLiteral("invalidState"));
            QCOMPARE(errorOf([&] { store().deleteReport(stored); }), QStringLiteral("invalidState"));
            QVERIFY(QFileInfo::exists(here));
        }
        QCOMPARE(fileBytes(outside), outsideBytes); // untouched either way
    }

    // Every library a save writes can be read again: a larger one is refused before anything is
    // written.
    void libraryOverTheLargestSizeIsNotWritten()
    {
        store().saveState(libraryNamed(QStringLiteral("small")));
        const QByteArray library = fileBytes(m_library);
        OrvuState huge = libraryNamed(QStringLiteral("huge"));
        huge.profileName = QString(qsizetype(LocalEncryptedStore::largestLibraryJSON), QLatin1Char('x'));
        QCOMPARE(errorOf([&] { store().saveState(huge); }), QStringLiteral("too large"));
        QCOMPARE(fileBytes(m_library), library);
        QVERIFY(!QFileInfo::exists(m_previous));
    }

    // --- stored data and deletion -------------------------------------------------------------

    void hasStoredData_data()
    {
        QTest::addColumn<QStringList>("files"); // relative to the data folder
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << QStringList() << false;
        QTest::newRow("empty vault folders") << QStringList({"Orvu/Vault/"}) << false;
        QTest::newRow("one document") << QStringList({"Orvu/Vault/A.orvu"}) << true;
        QTest::newRow("only other names") << QStringList({"Orvu/Vault/A.pdf", "Orvu/Vault/B.ORVU", "Orvu/Vault/.C.orvu.tmp"})
                                          << false;
        QTest::newRow("document in a subfolder only") << QStringList({"Orvu/Vault/sub/A.orvu"}) << false;
        QTest::newRow("library") << QStringList({"Orvu/library.orvu"}) << true;
        QTest::newRow("copy only") << QStringList({"Orvu/library.previous.orvu"}) << true;
        QTest::newRow("photo only") << QStringList({"Orvu/profile-photo.orvu"}) << true;
    }

    void hasStoredData()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, expected);
        for (const QString &file : files) {
            if (file.endsWith(QLatin1Char('/')))
                QDir().mkpath(m_data + QLatin1Char('/') + file);
            else
                writeFile(m_data + QLatin1Char('/') + file, "x");
        }
        QCOMPARE(store().hasStoredData(), expected);
    }

    void hasStoredDataWhenTheDataFolderCannotBeMade()
    {
        writeFile(m_dir->filePath(QStringLiteral("plain-file")), "x");
        const LocalEncryptedStore unusable(m_dir->filePath(QStringLiteral("plain-file/data")));
        QVERIFY(!unusable.hasStoredData());
        QCOMPARE(errorOf([&] { unusable.loadStateWithRecovery(); }), QStringLiteral("file system: %1").arg(ENOTDIR));
    }

    void deleteAllLocalData()
    {
        store().deleteAllLocalData(); // no vault yet: fine
        store().saveState(libraryNamed(QStringLiteral("one")));
        const QString document = store().storeReport("doc", QUuid::createUuid());
        store().storeProfilePhoto("photo");
        const QString outside = m_dir->filePath(QStringLiteral("keep-me"));
        writeFile(outside + QStringLiteral("/file.txt"), "kept");
        QVERIFY(QFile::link(outside, m_vault + QStringLiteral("/linked")));

        store().deleteAllLocalData();
        QVERIFY(!QFileInfo::exists(m_root));
        QVERIFY(QFileInfo::exists(m_data));
        QCOMPARE(fileBytes(outside + QStringLiteral("/file.txt")), QByteArray("kept"));
        QVERIFY(!store().hasStoredData());
        // The keyring item stays: deleting it is a separate step.
        QVERIFY(KeychainStore::existingVaultKey().has_value());
        Q_UNUSED(document);
    }
};

QTEST_GUILESS_MAIN(LocalEncryptedStoreTest)
#include "tst_localencryptedstore.moc"
