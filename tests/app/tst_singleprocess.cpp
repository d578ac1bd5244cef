// The program itself: one process per vault, and the one line it reports with --vault-status.

#include "Records.h"
#include "app/ProcessGuards.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestSingleProcess)
#include "tst_singleprocess.moc"
