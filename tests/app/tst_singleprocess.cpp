// The program itself: one process per vault, and the one line it reports with --vault-status.

#include "Records.h"
#include "app/ProcessGuards.h"
#include "model/Json.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "PermissionChecks.h"

#include <thread>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvu;
using namespace orvu::app;
using orvu::test::PermissionChecks;
using orvu::test::sampleLibrary;
using orvu::test::withSealedOriginals;

namespace {

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

// Every entry under `folder` (files, folders, links), with its bytes and its last change.
QMap<QString, QPair<QByteArray, qint64>> everything(const QString &folder)
{
    QMap<QString, QPair<QByteArray, qint64>> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray bytes = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        struct stat status{};
        ::lstat(QFile::encodeName(path).constData(), &status);
        entries.insert(path, {bytes, qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec});
    }
    return entries;
}

} // namespace

class TestSingleProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_data, m_config, m_runtime;

    struct Run
    {
        int exitCode = -1;
        QByteArray out, err;
    };

    // What a sync tool or a restore does to the lock file while a window runs: `how` is "renamed
    // over" (a new file written beside and renamed into its place), "removed", or "made again"
    // (removed, then a new empty file).
    void replaceLockFile(const QString &how) const
    {
        const QString lockFile = VaultProcessLock::lockPathFor(m_data);
        QVERIFY(QFileInfo::exists(lockFile));
        if (how == QLatin1String("renamed over")) {
            const QString written = m_data + QStringLiteral("/.Orvu.lock.synced");
            QFile file(written);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(::rename(QFile::encodeName(written).constData(), QFile::encodeName(lockFile).constData()), 0);
        } else {
            QVERIFY(QFile::remove(lockFile));
            if (how == QLatin1String("made again")) {
                QFile file(lockFile);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
    }

    static QProcessEnvironment environmentWith(const QStringList &environment)
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString &assignment : environment)
            variables.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
        return variables;
    }

    // Whether a process other than this test has the vault of `data` open.
    static bool heldElsewhere(const QString &data)
    {
        VaultProcessLock probe(data);
        return probe.lockToRead() == VaultProcessLock::Outcome::heldElsewhere;
    }

    // The program's window, started as the first process on the vault; running once it holds
    // the vault.
    void startWindow(QProcess &process, const QStringList &environment = {})
    {
        process.setProcessEnvironment(environmentWith(environment));
        process.start(QStringLiteral(ORVU_EXECUTABLE), QStringList());
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(heldElsewhere(m_data), 30000);
    }

    Run runProgram(const QStringList &environment = {})
    {
        QProcess process;
        process.setProcessEnvironment(environmentWith(environment));
        process.start(QStringLiteral(ORVU_EXECUTABLE), {QStringLiteral("--vault-status")});
        Run run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

private Q_SLOTS:
    void init()
    {
        // The program and this test look at the same folders.
        QVERIFY(m_home.isValid());
        m_data = m_home.filePath(QStringLiteral("data"));
        m_config = m_home.filePath(QStringLiteral("config"));
        m_runtime = m_home.filePath(QStringLiteral("runtime"));
        QDir(m_home.path()).removeRecursively();
        for (const QString &folder : {m_data, m_config, m_runtime})
            QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_DATA_HOME", m_data.toUtf8());
        qputenv("XDG_CONFIG_HOME", m_config.toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.toUtf8());
        KeychainStore::deleteVaultKey();
    }

    void cleanup() { KeychainStore::deleteVaultKey(); }

    // One process per vault, whatever path or session reaches it: a second start through a link
    // to the data folder, or from a session with another runtime folder, finds the vault open,
    // says so and leaves everything as it was.
    void aSecondStartOnAnOpenVaultSaysSoAndLeavesIt_data()
    {
        QTest::addColumn<bool>("throughALink");
        QTest::addColumn<bool>("otherRuntimeFolder");
        QTest::newRow("the same folders") << false << false;
        QTest::newRow("the data folder through a link") << true << false;
        QTest::newRow("another runtime folder") << false << true;
        QTest::newRow("both") << true << true;
        QTest::newRow("the lock file written anew") << false << false;
    }

    void aSecondStartOnAnOpenVaultSaysSoAndLeavesIt()
    {
        QFETCH(bool, throughALink);
        QFETCH(bool, otherRuntimeFolder);
        LocalEncryptedStore().saveState(sampleLibrary());
        VaultProcessLock running(m_data);
        QCOMPARE(running.lock(), VaultProcessLock::Outcome::locked);
        if (QByteArray(QTest::currentDataTag()) == "the lock file written anew")
            replaceLockFile(QStringLiteral("renamed over"));
        QStringList environment;
        if (throughALink) {
            const QString link = m_home.filePath(QStringLiteral("linked-data"));
            QVERIFY(QFile::link(m_data, link));
            environment << QStringLiteral("XDG_DATA_HOME=") + link;
        }
        if (otherRuntimeFolder) {
            const QString other = m_home.filePath(QStringLiteral("other-runtime"));
            QVERIFY(QDir().mkpath(other));
            QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment << QStringLiteral("XDG_RUNTIME_DIR=") + other;
        }
        // Everything of the user's, the running process's lock included.
        const auto before = snapshot(m_home.path());

        const Run run = runProgram(environment);

        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("Orvu is already open for this vault.\n"));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(snapshot(m_home.path()), before);
    }

    // The window started a second time, while the first one runs, shows the user that Orvu is
    // already open (a dialog on the desktop, not only a line on a terminal) and opens nothing;
    // the first window keeps running on the vault. Also when the lock file was written anew by
    // another program while the first window ran.
    void aSecondWindowShowsThatOrvuIsAlreadyOpen_data()
    {
        QTest::addColumn<bool>("lockFileReplaced");
        QTest::newRow("as the first window left it") << false;
        QTest::newRow("the lock file written anew meanwhile") << true;
    }

    void aSecondWindowShowsThatOrvuIsAlreadyOpen()
    {
        QFETCH(bool, lockFileReplaced);
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xvfbRun.isEmpty() || xwininfo.isEmpty())
            QSKIP("needs xvfb-run and xwininfo (scripts/install-deps installs them)");
        LocalEncryptedStore().saveState(sampleLibrary());
        QProcess first;
        const auto stopFirst = qScopeGuard([&first] {
            first.kill();
            first.waitForFinished(30000);
        });
        startWindow(first);
        if (lockFileReplaced)
            replaceLockFile(QStringLiteral("renamed over"));
        const QString link = m_home.filePath(QStringLiteral("linked-data"));
        QVERIFY(QFile::link(m_data, link));
        const QString otherRuntime = m_home.filePath(QStringLiteral("other-runtime"));
        QVERIFY(QDir().mkpath(otherRuntime));
        QFile::setPermissions(otherRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const auto vaultBefore = snapshot(m_data);

        // On a display of its own: the second window, then a look at the display's windows until
        // the dialog is there.
        const QString script = QStringLiteral(
            "\"$1\" & pid=$!; i=0; "
            "while [ $i -lt 300 ]; do "
            "  for id in $(xwininfo -root -tree | grep '\"Orvu\"' | awk '{print $1}'); do "
            "    if xwininfo -id $id | grep -q 'Map State: IsViewable'; then echo shown; xwininfo -id $id | grep -E 'Width|Height'; "
            "      sleep 1; if kill -0 $pid 2>/dev/null; then echo still-open; fi; kill $pid; wait $pid; exit 0; fi; "
            "  done; "
            "  if ! kill -0 $pid 2>/dev/null; then echo ended-without-a-window; exit 4; fi; "
            "  sleep 0.1; i=$((i+1)); "
            "done; kill $pid; exit 3");
        QProcess second;
        second.setProcessEnvironment(environmentWith({QStringLiteral("XDG_DATA_HOME=") + link,
                                                      QStringLiteral("XDG_RUNTIME_DIR=") + otherRuntime,
                                                      QStringLiteral("QT_QPA_PLATFORM=xcb")}));
        second.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                               QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                               QStringLiteral(ORVU_EXECUTABLE)});
        QVERIFY(second.waitForFinished(120000));
        const QByteArray out = second.readAllStandardOutput();
        const QByteArray err = second.readAllStandardError();
        QVERIFY2(second.exitCode() == 0, out.constData());
        // A window on the screen, the dialog, waiting for the user.
        QVERIFY2(out.startsWith("shown\n") && out.contains("still-open"), out.constData());
        QVERIFY2(err.contains("Orvu is already open for this vault."), err.constData());

        QCOMPARE(snapshot(m_data), vaultBefore);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(heldElsewhere(m_data));
    }

    // A status run only looks: whatever the vault holds (a library to recover, an import a run
    // left unsaved, a killed write's temporary file, a legacy name to adopt), it reports and
    // changes no file, makes no folder, no lock file and no key.
    void aStatusRunChangesNothing_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::newRow("intact") << "intact";
        QTest::newRow("to recover, with an unsaved import") << "to recover";
        QTest::newRow("empty, a legacy name to adopt") << "legacy name";
        QTest::newRow("no data folder at all") << "no data folder";
    }

    void aStatusRunChangesNothing()
    {
        QFETCH(QString, vault);
        const OrvuState sample = sampleLibrary();
        const bool empty = vault == QLatin1String("legacy name") || vault == QLatin1String("no data folder");
        QString line = empty ? QStringLiteral("Vault ready: 0 records, 0 data sheets, 0 measurements.")
                           : QStringLiteral("Vault ready: %1 records, %2 data sheets, %3 measurements.")
                                 .arg(sample.reports.size())
                                 .arg(sample.dataSheets.size())
                                 .arg(sample.measurements.size());
        if (vault == QLatin1String("to recover"))
            line += QStringLiteral(" Orvu recovered the encrypted library from its last known-good local state.");
        line += QLatin1Char('\n');
        const LocalEncryptedStore store;
        if (vault == QLatin1String("legacy name")) {
            QSettings settings(m_config + QStringLiteral("/Orvu/Orvu.conf"), QSettings::IniFormat);
            settings.setValue(QStringLiteral("orvu.clientName"), QStringLiteral("Ada"));
        } else if (vault == QLatin1String("no data folder")) {
            // Not even $XDG_DATA_HOME exists: the status run makes none.
            QVERIFY(QDir(m_data).removeRecursively());
        } else {
            OrvuState library = sample;
            for (HealthReport &report : library.reports)
                report.encryptedPath = store.storeReport("original of " + report.fileName.toUtf8(), report.id);
            library.reports.first().status = ReportStatus::analyzing; // a start would settle and save it
            store.saveState(library);
            store.saveState(library);
        }
        if (vault == QLatin1String("to recover")) {
            (void)store.storeReport("an import whose record was never saved", QUuid::createUuid());
            const QString libraryPath = m_data + QStringLiteral("/Orvu/library.orvu");
            QFile file(libraryPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
            QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
            file.close();
            QFile stale(m_data + QStringLiteral("/Orvu/.library.orvu.Ab12Cd"));
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("a killed write");
        }
        const bool hadKey = KeychainStore::existingVaultKey().has_value();
        const auto before = everything(m_home.path());

        const Run run = runProgram();

        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out), line);
        QCOMPARE(everything(m_home.path()), before);
        QCOMPARE(KeychainStore::existingVaultKey().has_value(), hadKey);
    }

    // A window's start waits for runs that only look (which hold the lock shared, and only while
    // they read), and only for them: a window holding the lock is "held elsewhere" at once.
    void aWindowWaitsForReadersOnly()
    {
        VaultProcessLock reader(m_data);
        // No lock file yet: the data folder is what a reader holds, shared, while it reads.
        QCOMPARE(reader.lockToRead(), VaultProcessLock::Outcome::locked);
        QVERIFY(reader.isLocked());
        QVERIFY(!QFileInfo::exists(VaultProcessLock::lockPathFor(m_data)));
        reader.unlock();
        VaultProcessLock window(m_data);
        QCOMPARE(window.lock(), VaultProcessLock::Outcome::locked);
        window.unlock();

        QCOMPARE(reader.lockToRead(), VaultProcessLock::Outcome::locked);
        QVERIFY(reader.isLocked());
        std::thread readerEnds([&reader] {
            QThread::msleep(300);
            reader.unlock();
        });
        const VaultProcessLock::Outcome waited = window.lock(std::chrono::hours(1));
        readerEnds.join();
        QCOMPARE(waited, VaultProcessLock::Outcome::locked);

        // Another window: no wait, however long readers would be waited for.
        VaultProcessLock second(m_data);
        QCOMPARE(second.lock(std::chrono::hours(1)), VaultProcessLock::Outcome::heldElsewhere);
        QCOMPARE(VaultProcessLock(m_data).lockToRead(), VaultProcessLock::Outcome::heldElsewhere);
    }

    // The lock file written anew, removed, or removed and made again while a window holds the
    // vault (a sync tool, a restore): the window still holds it, and another window or a run that
    // only looks finds it held, until the first lets go.
    void aReplacedLockFileKeepsTheVaultHeld_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"renamed over", "removed", "made again"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void aReplacedLockFileKeepsTheVaultHeld()
    {
        QFETCH(QString, how);
        VaultProcessLock window(m_data);
        QCOMPARE(window.lock(), VaultProcessLock::Outcome::locked);
        replaceLockFile(how);

        VaultProcessLock second(m_data);
        QCOMPARE(second.lock(std::chrono::milliseconds(300)), VaultProcessLock::Outcome::heldElsewhere);
        QVERIFY(!second.isLocked());
        QCOMPARE(VaultProcessLock(m_data).lockToRead(), VaultProcessLock::Outcome::heldElsewhere);
        QVERIFY(window.isLocked());

        window.unlock();
        QCOMPARE(second.lock(), VaultProcessLock::Outcome::locked);
    }

    // What keeps the lock from being taken at all is named, with the lock file's path: the window
    // then does not open the vault (main.cpp) and says so with this cause.
    void aLockThatCannotBeTakenSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link in its place") << "link" << "it is a symbolic link";
        QTest::newRow("a folder in its place") << "folder" << "Is a directory";
        QTest::newRow("a file that cannot be opened") << "unreadable" << "Permission denied";
        QTest::newRow("a data folder that cannot be made") << "no folder" << "Not a directory";
    }

    void aLockThatCannotBeTakenSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString data = m_data;
        const QString lockFile = VaultProcessLock::lockPathFor(m_data);
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(m_home.filePath(QStringLiteral("elsewhere")), lockFile));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lockFile));
        } else if (kind == QLatin1String("unreadable")) {
            QFile file(lockFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        } else {
            QFile file(m_home.filePath(QStringLiteral("a-file")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            data = file.fileName() + QStringLiteral("/data");
        }
        const PermissionChecks checks;
        VaultProcessLock lock(data);
        QCOMPARE(lock.lock(), VaultProcessLock::Outcome::unavailable);
        QVERIFY(!lock.isLocked());
        const QString where = kind == QLatin1String("no folder") ? m_home.filePath(QStringLiteral("a-file")) : lockFile;
        QCOMPARE(lock.problem(), where + QStringLiteral(": ") + reason);
        QCOMPARE(lockRefusalText(lock.problem()),
                 QStringLiteral("Orvu could not lock its data folder (%1: %2): it will not open the vault while another "
                                "copy might use it.")
                     .arg(where, reason));
    }

    void theProgramReportsTheVaultInOneLine()
    {
#ifdef NDEBUG
        // A release build logs nothing, even with every category of Qt's logging switched on.
        const Run fresh = runProgram({QStringLiteral("QT_LOGGING_RULES=*=true")});
        QCOMPARE(fresh.err, QByteArray());
#else
        const Run fresh = runProgram();
#endif
        QCOMPARE(fresh.exitCode, 0);
        QCOMPARE(fresh.out, QByteArray("Vault ready: 0 records, 0 data sheets, 0 measurements.\n"));

        LocalEncryptedStore().saveState(withSealedOriginals(sampleLibrary(), LocalEncryptedStore()));
        const Run stored = runProgram();
        QCOMPARE(stored.exitCode, 0);
        QCOMPARE(stored.out, QStringLiteral("Vault ready: %1 records, %2 data sheets, %3 measurements.\n")
                                 .arg(sampleLibrary().reports.size())
                                 .arg(sampleLibrary().dataSheets.size())
                                 .arg(sampleLibrary().measurements.size())
                                 .toUtf8());
        // No lock stays behind the process: a next start is not refused.
        VaultProcessLock next(m_data);
        QCOMPARE(next.lock(), VaultProcessLock::Outcome::locked);
    }

    // Originals the library names that the vault folder lacks (the library restored without
    // them): the status run says the vault needs attention, how many are missing, where they
    // belong and that a backup may hold them; never that the vault is ready. A stray file there
    // changes nothing of that, and nothing is removed.
    void theStatusRunNamesMissingOriginals()
    {
        const LocalEncryptedStore store;
        const OrvuState library = withSealedOriginals(sampleLibrary(), store);
        store.saveState(library);
        for (const HealthReport &report : library.reports)
            QVERIFY(QFile::remove(report.encryptedPath));
        QFile stray(m_data + QStringLiteral("/Orvu/Vault/notes.txt"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        const auto before = everything(m_home.path());

        const Run looked = runProgram();

        QCOMPARE(looked.exitCode, 0);
        QCOMPARE(QString::fromUtf8(looked.out),
                 QStringLiteral("Vault needs attention: %1 records, 0 data sheets, %2 measurements. The originals of "
                                "%1 records are missing from %3/Orvu/Vault, where they belong. A backup of that folder "
                                "may hold them: put them back there and open Orvu again.\n")
                     .arg(library.reports.size())
                     .arg(library.measurements.size())
                     .arg(m_data));
        QCOMPARE(everything(m_home.path()), before);
    }

    void theProgramKeepsItsSettingsInTheUsersConfigFolder()
    {
        const QString file = m_config + QStringLiteral("/Orvu/Orvu.conf");
        {
            // As an older version left it.
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("orvu.clientName"), QStringLiteral("Ada\nLovelace"));
        }

        // A status run reads the name and leaves it where it is.
        const Run looked = runProgram();
        QCOMPARE(looked.exitCode, 0);
        QCOMPARE(looked.out, QByteArray("Vault ready: 0 records, 0 data sheets, 0 measurements.\n"));
        QVERIFY(QSettings(file, QSettings::IniFormat).contains(QStringLiteral("orvu.clientName")));
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/Orvu")));

        // The window moves the name into a new vault and out of the settings.
        QProcess window;
        startWindow(window);
        QTRY_VERIFY_WITH_TIMEOUT(!QSettings(file, QSettings::IniFormat).contains(QStringLiteral("orvu.clientName")), 30000);
        window.kill();
        QVERIFY(window.waitForFinished(30000));
        QCOMPARE(LocalEncryptedStore().loadStateWithRecovery().state.profileName, QStringLiteral("Ada Lovelace"));

        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("orvu.privacyLockEnabled"), true);
        const Run locked = runProgram();
        QCOMPARE(locked.exitCode, 0);
        QCOMPARE(locked.out, QByteArray("Vault locked: the privacy lock is on.\n"));
    }

    // A crash of the program writes no core file (which would hold the vault key, provider keys
    // and decrypted records), even where the user allows core files. On start it also removes
    // the page images an OCR engine of a crashed run left in its private temporary folder.
    void theRunningProgramLeavesNoCoreAndNoOldPages()
    {
        const QString stale = m_runtime + QStringLiteral("/orvu-ocr-0F2B6A4C-1D3E-4F5A-8B7C-9D0E1F2A3B4C");
        QVERIFY(QDir().mkpath(stale));
        QFile page(stale + QStringLiteral("/tess_page_input.PNG"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("page of a lab report");
        page.close();

        QTemporaryDir workingFolder;
        rlimit previous = {};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &previous), 0);
        rlimit allowed = previous;
        allowed.rlim_cur = allowed.rlim_max; // the most this user may allow, inherited by the program
        QCOMPARE(::setrlimit(RLIMIT_CORE, &allowed), 0);
        QProcess process;
        process.setWorkingDirectory(workingFolder.path());
        process.start(QStringLiteral(ORVU_EXECUTABLE), QStringList());
        ::setrlimit(RLIMIT_CORE, &previous);
        QVERIFY(process.waitForStarted());
        // Running past its start: it holds the vault's lock.
        QTRY_VERIFY_WITH_TIMEOUT(heldElsewhere(m_data), 30000);

        QFile limits(QStringLiteral("/proc/%1/limits").arg(process.processId()));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        QByteArray coreLine;
        for (const QByteArray &line : limits.readAll().split('\n'))
            if (line.startsWith("Max core file size"))
                coreLine = line;
        QVERIFY2(coreLine.simplified().endsWith("0 0 bytes"), coreLine.constData());
        // Removed right after the lock is taken.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(stale), 30000);

        ::kill(pid_t(process.processId()), SIGSEGV);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QDir(workingFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The non-dumpable mark alone keeps a crash from being dumped, whatever the core-file limit:
    // a child that raised its limit as far as the user may crashes once without the mark (which
    // shows that this system dumps a crash here at all) and once with it. The guard itself leaves
    // the process marked and its limit at 0 (which the engines it starts inherit).
    void aGuardedProcessIsNotDumpedEvenWithACoreLimit()
    {
        rlimit hard = {};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &hard), 0);
        if (hard.rlim_max == 0)
            QSKIP("the hard core-file limit is 0 here: no process can be dumped");

        enum Exit { cannotEnter = 2, refused = 3, stillDumpable = 4, limitLeft = 5, cannotRaise = 6 };
        enum class Child { unmarked, marked, guarded };
        struct Ending
        {
            int status = -1;
            QStringList files;
        };
        const auto run = [&hard](Child what) {
            QTemporaryDir workingFolder;
            const QByteArray folder = QFile::encodeName(workingFolder.path());
            const pid_t child = ::fork();
            if (child == 0) {
                // Only system calls here: this process has other threads.
                if (::chdir(folder.constData()) != 0)
                    ::_exit(cannotEnter);
                if (what == Child::guarded) {
                    if (!forbidCoreDumps())
                        ::_exit(refused);
                    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
                        ::_exit(stillDumpable);
                    rlimit now = {};
                    if (::getrlimit(RLIMIT_CORE, &now) != 0 || now.rlim_cur != 0 || now.rlim_max != 0)
                        ::_exit(limitLeft);
                    ::_exit(0);
                }
                const rlimit allowed = {hard.rlim_max, hard.rlim_max};
                if (::setrlimit(RLIMIT_CORE, &allowed) != 0)
                    ::_exit(cannotRaise);
                if (what == Child::marked && !markNotDumpable())
                    ::_exit(refused);
                ::abort();
            }
            Ending ending;
            if (child > 0 && ::waitpid(child, &ending.status, 0) != child)
                ending.status = -1;
            ending.files = QDir(workingFolder.path()).entryList(QDir::Files | QDir::Hidden);
            return ending;
        };

        const Ending guarded = run(Child::guarded);
        QVERIFY(WIFEXITED(guarded.status));
        QCOMPARE(WEXITSTATUS(guarded.status), 0);

        const Ending unmarked = run(Child::unmarked);
        QVERIFY2(WIFSIGNALED(unmarked.status), qPrintable(QString::number(unmarked.status)));
        QCOMPARE(WTERMSIG(unmarked.status), SIGABRT);
        if (!WCOREDUMP(unmarked.status))
            QSKIP("this system dumps no core of a crashing process here (core pattern or crash collector)");

        const Ending marked = run(Child::marked);
        QVERIFY2(WIFSIGNALED(marked.status), qPrintable(QString::number(marked.status)));
        QCOMPARE(WTERMSIG(marked.status), SIGABRT);
        QVERIFY(!WCOREDUMP(marked.status));
        QCOMPARE(marked.files, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSingleProcess)
#include "tst_singleprocess.moc"
