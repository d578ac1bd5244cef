// The library room: a library is judged by its content, never by its file's times or links, and
// one that a later version wrote is kept exactly as it is.

#include "VaultFiles.h"

#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/LibraryFile.h"
#include "vault/SecretServiceBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace orvu;
using namespace orvu::test;

namespace {

HealthReport sampleReport(const LocalEncryptedStore &store)
{
    HealthReport report;
    report.id = QUuid::createUuid();
    report.fileName = QStringLiteral("panel.pdf");
    report.importedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    report.pageCount = 1;
    report.byteCount = 9;
    report.encryptedPath = store.storeReport("%PDF-1.4 original", report.id);
    return report;
}

struct timespec modifiedTime(const QString &path)
{
    struct stat status{};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

} // namespace

class TestLibraryFile : public QObject
{
    Q_OBJECT

    VaultFolders m_folders;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "needs a session bus with a Secret Service: run through scripts/with-test-services");
        KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
    }

    void init()
    {
        KeychainStore::deleteVaultKey();
        m_folders.reset();
    }

    void cleanupTestCase() { KeychainStore::deleteVaultKey(); }

    // What backup tools, snapshots and permission changes do to the library file without changing
    // its content never refuses the next save (each moves the file's change time on).
    void metadataChangesNeverRefuseASave_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments"); // DATA, ROOT and LIBRARY stand for the paths
        QTest::newRow("touch -a") << "touch" << QStringList{"-a", "LIBRARY"};
        QTest::newRow("touch -m") << "touch" << QStringList{"-m", "LIBRARY"};
        QTest::newRow("chmod") << "chmod" << QStringList{"0640", "LIBRARY"};
        QTest::newRow("cp -al of the data folder") << "cp" << QStringList{"-al", "DATA", "DATA.snapshot"};
        QTest::newRow("tar --atime-preserve") << "tar" << QStringList{"--atime-preserve", "-cf", "DATA.tar", "-C", "ROOT", "."};
    }

    void metadataChangesNeverRefuseASave()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("the tool is not installed");
        const LocalEncryptedStore running = m_folders.store();
        running.saveState(libraryNamed(QStringLiteral("before")));
        (void)running.loadStateWithRecovery();
        const QByteArray before = fileBytes(m_folders.library);

        for (QString &argument : arguments)
            argument.replace(QStringLiteral("LIBRARY"), m_folders.library)
                .replace(QStringLiteral("DATA"), m_folders.data)
                .replace(QStringLiteral("ROOT"), m_folders.root);
        QProcess tool;
        tool.start(program, arguments);
        QCOMPARE(runToEnd(tool), 0);

        running.saveState(libraryNamed(QStringLiteral("after")));
        QCOMPARE(m_folders.store().loadStateWithRecovery().state.profileName, QStringLiteral("after"));
        QCOMPARE(fileBytes(m_folders.previous), before);
    }

    // Another library of the same size written where a file system keeps coarse times (the file's
    // times set back to what they were): the content tells, and the save refuses.
    void aSameSizeRewriteWithTheSameTimesIsSeen()
    {
        const LocalEncryptedStore running = m_folders.store();
        running.saveState(libraryNamed(QStringLiteral("ours")));
        (void)running.loadStateWithRecovery();
        const struct timespec modified = modifiedTime(m_folders.library);
        const QByteArray theirs = running.encrypt(libraryNamed(QStringLiteral("odds")).encode());
        QCOMPARE(theirs.size(), fileBytes(m_folders.library).size());
        QFile file(m_folders.library);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(theirs), theirs.size());
        file.close();
        const struct timespec times[2] = {modified, modified};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_folders.library).constData(), times, 0), 0);
        QCOMPARE(modifiedTime(m_folders.library).tv_nsec, modified.tv_nsec);

        QCOMPARE(errorOf([&] { running.saveState(libraryNamed(QStringLiteral("later"))); }),
                 QStringLiteral("changed by another program"));
        QCOMPARE(fileBytes(m_folders.library), theirs);
    }

    // The stamp is the content that was read and decoded, not what stands there once the read is
    // over: a library replaced while it is read is not overwritten by the next save.
    void aLibraryReplacedWhileItIsReadIsNotOverwritten()
    {
        LocalEncryptedStore running = m_folders.store();
        running.saveState(libraryNamed(QStringLiteral("read")));
        const QString replacement = m_folders.inRoot(QStringLiteral("replacement"));
        QVERIFY(writeFile(replacement, running.encrypt(libraryNamed(QStringLiteral("another program's")).encode())));
        const QByteArray theirs = fileBytes(replacement);
        bool replaced = false;
        running.setLibraryReadHookForTesting([&](const QString &path) {
            if (replaced || path != m_folders.library)
                return;
            replaced = true;
            QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()) == 0);
        });

        QCOMPARE(running.loadStateWithRecovery().state.profileName, QStringLiteral("read"));
        QVERIFY(replaced);
        QCOMPARE(errorOf([&] { running.saveState(libraryNamed(QStringLiteral("ours"))); }),
                 QStringLiteral("changed by another program"));
        QCOMPARE(fileBytes(m_folders.library), theirs);
    }

    // A library holding what only a later version knows opens, with what it holds, and is never
    // rewritten, moved aside, recovered over or tidied: every write refuses, and every file of the
    // vault stays byte for byte. Also when it is the previous copy that stands in for a damaged
    // library.
    void aLaterVersionsLibraryIsKeptAsItIs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("inTheCopy");
        QTest::newRow("an unknown key") << "unknown key" << false;
        QTest::newRow("an unknown enumeration value") << "unknown value" << false;
        QTest::newRow("an unknown value in the copy, beside a damaged library") << "unknown value" << true;
    }

    void aLaterVersionsLibraryIsKeptAsItIs()
    {
        QFETCH(QString, change);
        QFETCH(bool, inTheCopy);
        const LocalEncryptedStore writer = m_folders.store();
        OrvuState library = libraryNamed(QStringLiteral("later"));
        library.reports = {sampleReport(writer), sampleReport(writer)};
        writer.saveState(library);
        writer.saveState(library);
        writer.storeProfilePhoto("photo bytes");
        // An import this version recorded and never saved: the later library may name it.
        const QString unsaved = writer.storeReport("an import never saved", QUuid::createUuid());
        const QByteArray later = writer.encrypt(laterVersionsText(library, change));
        QVERIFY(writeFile(inTheCopy ? m_folders.previous : m_folders.library, later));
        if (inTheCopy)
            QVERIFY(writeFile(m_folders.library, "damaged beyond opening, and longer than a box's 28 bytes"));
        const QMap<QString, QByteArray> before = filesUnder(m_folders.data);

        const LocalEncryptedStore running = m_folders.store();
        const LocalEncryptedStore::StateLoadResult loaded = running.loadStateWithRecovery();
        QVERIFY(loaded.writtenByLaterVersion);
        QCOMPARE(loaded.recoveredFromBackup, inTheCopy);
        QVERIFY(loaded.keptDamagedLibrary.isEmpty());
        QCOMPARE(loaded.state.profileName, QStringLiteral("later"));
        QCOMPARE(loaded.state.reports.size(), 2);

        const QString original = library.reports.constFirst().encryptedPath;
        const QString refused = QStringLiteral("written by a later version");
        QCOMPARE(errorOf([&] { running.saveState(libraryNamed(QStringLiteral("ours"))); }), refused);
        QCOMPARE(errorOf([&] { running.storeReport("new", QUuid::createUuid()); }), refused);
        QCOMPARE(errorOf([&] { running.deleteReport(original); }), refused);
        QCOMPARE(errorOf([&] { running.storeProfilePhoto("new photo"); }), refused);
        QCOMPARE(errorOf([&] { running.deleteProfilePhoto(); }), refused);
        QCOMPARE(running.finishRecordedIntents().outcome,
                 inTheCopy ? LocalEncryptedStore::Finishing::Outcome::unreadableLibrary
                           : LocalEncryptedStore::Finishing::Outcome::writtenByLaterVersion);
        QVERIFY(QFileInfo::exists(unsaved));
        QCOMPARE(running.loadReport(original), QByteArray("%PDF-1.4 original"));
        (void)running.loadStateWithRecovery();
        QCOMPARE(filesUnder(m_folders.data), before);
    }

    // What this version itself writes, and an earlier version's library (without the fields added
    // since, with a key of an earlier form, with null values), is never taken for a later one.
    void anEarlierOrOwnLibraryIsNotALaterOne_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("as this version writes it") << libraryNamed(QStringLiteral("own")).encode();
        QTest::newRow("an empty object") << QByteArray("{}");
        QTest::newRow("a profile name alone") << QByteArray(R"({"profileName":"Ann"})");
        QTest::newRow("a null value") << QByteArray(R"({"profileName":"Ann","measurements":null})");
    }

    void anEarlierOrOwnLibraryIsNotALaterOne()
    {
        QFETCH(QByteArray, text);
        const LocalEncryptedStore running = m_folders.store();
        QVERIFY(writeFile(m_folders.library, running.encrypt(text)));
        QVERIFY(!running.loadStateWithRecovery().writtenByLaterVersion);
        running.saveState(libraryNamed(QStringLiteral("saved")));
        QCOMPARE(m_folders.store().loadStateWithRecovery().state.profileName, QStringLiteral("saved"));
    }

    // Content a later version may not have written either: a value of the wrong type is damage,
    // and the previous copy stands in for it as ever.
    void aLibraryThatIsNotALibraryIsStillDamage()
    {
        const LocalEncryptedStore running = m_folders.store();
        running.saveState(libraryNamed(QStringLiteral("good copy")));
        running.saveState(libraryNamed(QStringLiteral("soon damaged")));
        QVERIFY(writeFile(m_folders.library, running.encrypt(R"({"reports":[{"status":"archived"}]})")));
        const LocalEncryptedStore::StateLoadResult loaded = m_folders.store().loadStateWithRecovery();
        QVERIFY(loaded.recoveredFromBackup);
        QVERIFY(!loaded.writtenByLaterVersion);
        QCOMPARE(loaded.state.profileName, QStringLiteral("good copy"));
        QVERIFY(!loaded.keptDamagedLibrary.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLibraryFile)
#include "tst_libraryfile.moc"
