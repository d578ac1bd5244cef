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

#include <sys/prctl.h>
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
