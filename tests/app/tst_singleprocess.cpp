// The program itself: one process per vault, and the one line it reports with --vault-status.

#include "Records.h"
#include "app/ProcessGuards.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvu;
using namespace orvu::app;
using orvu::test::sampleLibrary;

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

    Run runProgram(const QStringList &environment = {})
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString &assignment : environment)
            variables.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(variables);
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

    void aSecondStartOnAnOpenVaultSaysSoAndLeavesIt()
    {
        LocalEncryptedStore().saveState(sampleLibrary());
        VaultProcessLock running(m_data + QStringLiteral("/Orvu"));
        QVERIFY(running.tryLock());
        // Everything of the user's, the running process's lock included.
        const auto before = snapshot(m_home.path());

        const Run run = runProgram();

        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("Orvu is already open for this vault.\n"));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(snapshot(m_home.path()), before);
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

        LocalEncryptedStore().saveState(sampleLibrary());
        const Run stored = runProgram();
        QCOMPARE(stored.exitCode, 0);
        QCOMPARE(stored.out, QStringLiteral("Vault ready: %1 records, %2 data sheets, %3 measurements.\n")
                                 .arg(sampleLibrary().reports.size())
                                 .arg(sampleLibrary().dataSheets.size())
                                 .arg(sampleLibrary().measurements.size())
                                 .toUtf8());
        // The lock went with the process: a next start is not refused.
        VaultProcessLock next(m_data + QStringLiteral("/Orvu"));
        QVERIFY(next.tryLock());
    }

    void theProgramKeepsItsSettingsInTheUsersConfigFolder()
    {
        const QString file = m_config + QStringLiteral("/Orvu/Orvu.conf");
        {
            // As an older version left it.
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("orvu.clientName"), QStringLiteral("Ada\nLovelace"));
        }

        const Run adopted = runProgram();
        QCOMPARE(adopted.exitCode, 0);
        QCOMPARE(adopted.out, QByteArray("Vault ready: 0 records, 0 data sheets, 0 measurements.\n"));
        // The name moved into the new vault and left the settings.
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains(QStringLiteral("orvu.clientName")));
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
        const QString lock = VaultProcessLock::lockPathFor(m_data + QStringLiteral("/Orvu"), m_runtime);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 30000);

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

    // The non-dumpable mark alone already keeps a crash from being dumped, whatever the limit.
    void aGuardedProcessIsNotDumpedEvenWithACoreLimit_data()
    {
        QTest::addColumn<bool>("guarded");
        QTest::newRow("unguarded (the system dumps here)") << false;
        QTest::newRow("guarded") << true;
    }

    void aGuardedProcessIsNotDumpedEvenWithACoreLimit()
    {
        QFETCH(bool, guarded);
        QTemporaryDir workingFolder;
        const QByteArray folder = QFile::encodeName(workingFolder.path());
        rlimit hard = {};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &hard), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Only system calls here: this process has other threads.
            if (::chdir(folder.constData()) != 0)
                ::_exit(2);
            if (guarded && !forbidCoreDumps())
                ::_exit(3);
            rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_CORE, &unlimited) != 0) {
                // Only a privileged process may raise its hard limit again.
                rlimit back = {hard.rlim_max, hard.rlim_max};
                ::setrlimit(RLIMIT_CORE, &back);
            }
            ::abort();
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);
        if (!guarded) {
            if (!WCOREDUMP(status))
                QSKIP("this system dumps no core of a crashing process here (core pattern or limit)");
            return;
        }
        QVERIFY(!WCOREDUMP(status));
        QCOMPARE(QDir(workingFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSingleProcess)
#include "tst_singleprocess.moc"
