// The library room: a library is judged by its content, never by its file's times or links, and
// one that a later version wrote is kept exactly as it is.

#include "VaultFiles.h"

#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/LibraryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace orvu;
using namespace orvu::test;

namespace {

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
        QVERIFY2(VaultFolders::sessionKeyringPresent(), VaultFolders::needsSessionKeyring);
    }
    void init() { m_folders.startTest(); }
    void cleanupTestCase() { VaultFolders::endSuite(); }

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
        library.reports = {reportWithOriginal(writer, QStringLiteral("original")),
                           reportWithOriginal(writer, QStringLiteral("original"))};
        writer.saveState(library);
        writer.saveState(library);
        writer.storeProfilePhoto("photo bytes");
        // An import this version recorded and never saved: the later library may name it.
        const QString unsaved = writer.storeReport("an import never saved", QUuid::createUuid());
        // What writes of a killed process left (of the later version's, maybe): not tidied either.
        QVERIFY(writeFile(m_folders.inRoot(QStringLiteral(".library.orvu.Ab12Cd")), "a killed write"));
        QVERIFY(writeFile(m_folders.vault + QLatin1Char('/') + QLatin1Char('.') + QFileInfo(unsaved).fileName()
                              + QStringLiteral(".Xy34Zw"),
                          "a killed write of an original"));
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

    // A start that finds no library remembers that: a library written into the folder before its
    // first save (a backup restored, a sync tool) is refused with the changed-on-disk sentence and
    // replaced by nothing, in neither file. Without one, the first save writes the library.
    void aLibraryThatAppearedAfterAFreshStartIsNotReplaced_data()
    {
        QTest::addColumn<bool>("appears");
        QTest::newRow("a library appeared") << true;
        QTest::newRow("none appeared") << false;
    }

    void aLibraryThatAppearedAfterAFreshStartIsNotReplaced()
    {
        QFETCH(bool, appears);
        const LocalEncryptedStore running = m_folders.store();
        QVERIFY(!running.hasStoredData());
        running.rememberNoLibrary();
        QByteArray theirs;
        if (appears) {
            const LocalEncryptedStore other = m_folders.store();
            other.saveState(libraryNamed(QStringLiteral("restored")));
            other.saveState(libraryNamed(QStringLiteral("restored")));
            theirs = fileBytes(m_folders.library);
        }
        const QByteArray previousBefore = fileBytes(m_folders.previous);

        const QString error = errorOf([&] { running.saveState(libraryNamed(QStringLiteral("first save"))); });

        if (appears) {
            QCOMPARE(error, QStringLiteral("changed by another program"));
            QCOMPARE(fileBytes(m_folders.library), theirs);
            QCOMPARE(fileBytes(m_folders.previous), previousBefore);
            QCOMPARE(m_folders.store().loadStateWithRecovery().state.profileName, QStringLiteral("restored"));
            try {
                running.saveState(libraryNamed(QStringLiteral("first save")));
            } catch (const FileSystemError &refused) {
                QCOMPARE(refused.message(),
                         QStringLiteral("Orvu's library was changed by another program. Quit and open Orvu again."));
            }
        } else {
            QCOMPARE(error, QStringLiteral("no error"));
            QCOMPARE(m_folders.store().loadStateWithRecovery().state.profileName, QStringLiteral("first save"));
            QVERIFY(!QFileInfo::exists(m_folders.previous));
        }
    }

    // A recovery that cannot write the recovered library back says why, and the next saves do not
    // take the damaged library still in place for another program's: they fail with the system's
    // reason while the write-back still cannot be made, keep the good copy as it is, and once it
    // can, the save puts the damaged library aside and writes the new one over the copy's place.
    void aRecoveryThatCannotWriteBackDoesNotBlameAnotherProgram_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("error");
        QTest::newRow("the library cannot be written") << "write" << QStringLiteral("file system: %1").arg(ENOSPC);
        QTest::newRow("the damaged library cannot be moved aside") << "move" << QStringLiteral("file system: %1").arg(EPERM);
    }

    void aRecoveryThatCannotWriteBackDoesNotBlameAnotherProgram()
    {
        QFETCH(QString, failing);
        QFETCH(QString, error);
        const LocalEncryptedStore writer = m_folders.store();
        writer.saveState(libraryNamed(QStringLiteral("good copy")));
        writer.saveState(libraryNamed(QStringLiteral("soon damaged")));
        const QByteArray copy = fileBytes(m_folders.previous);
        const QByteArray damaged = "damaged beyond opening, and longer than a box's 28 bytes";
        QVERIFY(writeFile(m_folders.library, damaged));

        LocalEncryptedStore running = m_folders.store();
        bool failWrites = failing == QLatin1String("write");
        running.setWriteFaultForTesting([&](const QString &path) -> std::optional<qint64> {
            return failWrites && path == m_folders.library ? std::optional<qint64>(0) : std::nullopt;
        });
        // The damaged library cannot be renamed while it is immutable (as on a file system that
        // refuses, or a file another tool holds).
        const auto setImmutable = [&](bool immutable) {
            QProcess chattr;
            chattr.start(QStringLiteral("chattr"), {immutable ? QStringLiteral("+i") : QStringLiteral("-i"), m_folders.library});
            return runToEnd(chattr) == 0;
        };
        if (failing == QLatin1String("move") && !setImmutable(true))
            QSKIP("files cannot be made immutable here (needs chattr, root and a file system that has the flag)");
        auto mutableAgain = qScopeGuard([&] {
            if (failing == QLatin1String("move"))
                setImmutable(false);
        });

        LocalEncryptedStore::StateLoadResult loaded;
        QCOMPARE(errorOf([&] { loaded = running.loadStateWithRecovery(); }), QStringLiteral("no error"));
        QVERIFY(loaded.recoveredFromBackup);
        QCOMPARE(loaded.state.profileName, QStringLiteral("good copy"));
        QVERIFY(!loaded.writeBackFailure.isEmpty());
        QVERIFY2(!loaded.writeBackFailure.contains(QStringLiteral("another program")), qPrintable(loaded.writeBackFailure));

        // Twice: a failed attempt leaves nothing that the next one takes for another program's.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(errorOf([&] { running.saveState(libraryNamed(QStringLiteral("changed"))); }), error);
        QCOMPARE(fileBytes(m_folders.previous), copy);
        if (failing == QLatin1String("move"))
            QCOMPARE(fileBytes(m_folders.library), damaged);

        failWrites = false;
        mutableAgain.dismiss();
        if (failing == QLatin1String("move"))
            QVERIFY(setImmutable(false));
        running.saveState(libraryNamed(QStringLiteral("changed")));
        QCOMPARE(m_folders.store().loadStateWithRecovery().state.profileName, QStringLiteral("changed"));
        QCOMPARE(fileBytes(m_folders.previous), copy);
        const QStringList kept = QDir(m_folders.root).entryList({QStringLiteral("library.damaged.*.orvu")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(m_folders.inRoot(kept.constFirst())), damaged);
        running.saveState(libraryNamed(QStringLiteral("changed again")));
        QCOMPARE(m_folders.store().loadStateWithRecovery().state.profileName, QStringLiteral("changed again"));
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
