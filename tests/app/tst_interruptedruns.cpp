// A run of the coordinator over the real vault and keyring, killed or quit at one step of a
// deletion or an import (orvu_interrupted_run), then the program started again: the vault then
// holds no original that the library does not name, no previous copy holding a record the library
// does not, and every original the library names is still there. A quit after a deletion's save
// has already removed its original before the process ended.

#include "Records.h"
#include "model/Json.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/SecureStoreError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace orvu;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSet<QUuid> recordIDs(const OrvuState &state)
{
    QSet<QUuid> ids;
    for (const HealthReport &report : state.reports)
        ids.insert(report.id);
    for (const HealthDataSheet &sheet : state.dataSheets)
        ids.insert(sheet.id);
    for (const ManualMeasurement &measurement : state.measurements)
        ids.insert(measurement.id);
    return ids;
}

struct Finished
{
    bool crashed = false;
    int exitCode = -1;
    QByteArray out, err;
};

Finished finish(QProcess &process)
{
    Finished run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not end";
        return run;
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestInterruptedRuns : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_data;
    QString m_root;

    LocalEncryptedStore store() const { return LocalEncryptedStore(m_data); }

    // A library of two reports and a data sheet, each with its sealed original, and a measurement;
    // saved twice, so that the previous copy holds all of it too.
    OrvuState seed()
    {
        OrvuState state = test::sampleLibrary();
        for (HealthReport &report : state.reports)
            report.encryptedPath = store().storeReport("%PDF-1.4 stand-in original of " + report.fileName.toUtf8(), report.id);
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.fileName = QStringLiteral("labs.csv");
        sheet.importedAt = QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
        sheet.byteCount = 24;
        sheet.encryptedPath = store().storeReport("Test,Result\nGlucose,95\n", sheet.id);
        state.dataSheets = {sheet};
        store().saveState(state);
        store().saveState(state);
        return state;
    }

    QStringList vaultFiles() const
    {
        return QDir(m_root + QStringLiteral("/Vault")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    Finished run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        return finish(process);
    }

    // What must hold after every start: nothing in Vault/ that the library does not name, every
    // original it names present, and no record in the previous copy that the library lacks.
    void expectTidy(const OrvuState &library)
    {
        QSet<QString> named;
        for (const HealthReport &report : library.reports) {
            named.insert(report.encryptedPath.section(QLatin1Char('/'), -1));
            QVERIFY2(QFile::exists(report.encryptedPath), qPrintable(report.fileName));
        }
        for (const HealthDataSheet &sheet : library.dataSheets) {
            named.insert(sheet.encryptedPath.section(QLatin1Char('/'), -1));
            QVERIFY2(QFile::exists(sheet.encryptedPath), qPrintable(sheet.fileName));
        }
        for (const QString &file : vaultFiles())
            QVERIFY2(named.contains(file), qPrintable(QStringLiteral("%1 is named by no record").arg(file)));
        const QString previous = m_root + QLatin1Char('/') + LocalEncryptedStore::previousLibraryFileName;
        if (QFile::exists(previous)) {
            const OrvuState copy = OrvuState::decode(store().decrypt(fileBytes(previous)));
            QVERIFY(recordIDs(library).contains(recordIDs(copy)));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A keyring service just started may not store anything yet: wait until it does.
        QDeadlineTimer deadline(30000);
        for (;;) {
            try {
                (void)KeychainStore::vaultKey();
                break;
            } catch (const SecureStoreError &) {
                if (deadline.hasExpired())
                    QFAIL("the keyring stores nothing");
                QThread::msleep(200);
            }
        }
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_data = m_home->filePath(QStringLiteral("data"));
        m_root = m_data + QLatin1Char('/') + LocalEncryptedStore::folderName;
        const QString runtime = m_home->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        KeychainStore::deleteVaultKey();
    }

    void cleanup() { KeychainStore::deleteVaultKey(); }

    void startingAgainAfterAnInterruptedStep_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("file");

        const QString pdf = QStringLiteral(ORVU_FIXTURES_DIR "/intake/text-report.pdf");
        const QString sheet = QStringLiteral(ORVU_FIXTURES_DIR "/sheets/labs_excel.csv");
        for (const char *ending : {"kill", "quit"}) {
            for (const char *step : {"confirmed", "libraryWritten", "saved", "removed"})
                QTest::addRow("report deletion, %s at %s", ending, step) << "deleteReport" << step << ending << QString();
            for (const char *step : {"confirmed", "saved", "removed"})
                QTest::addRow("sheet deletion, %s at %s", ending, step) << "deleteSheet" << step << ending << QString();
            for (const char *step : {"sealed", "saved"}) {
                QTest::addRow("PDF import, %s at %s", ending, step) << "importRecord" << step << ending << pdf;
                QTest::addRow("sheet import, %s at %s", ending, step) << "importSheet" << step << ending << sheet;
            }
        }
    }

    void startingAgainAfterAnInterruptedStep()
    {
        QFETCH(QString, action);
        QFETCH(QString, step);
        QFETCH(QString, ending);
        QFETCH(QString, file);
        const OrvuState seeded = seed();
        const bool deleting = action.startsWith(QLatin1String("delete"));
        const QUuid deleted = action == QLatin1String("deleteReport") ? seeded.reports.constFirst().id
                                                                        : seeded.dataSheets.constFirst().id;
        const QString deletedOriginal = action == QLatin1String("deleteReport")
                                            ? seeded.reports.constFirst().encryptedPath
                                            : seeded.dataSheets.constFirst().encryptedPath;

        QStringList arguments{action, step, ending};
        if (!file.isEmpty())
            arguments.append(file);
        const Finished interrupted = run(QStringLiteral(ORVU_INTERRUPTED_RUN), arguments);
        if (ending == QLatin1String("kill")) {
            QVERIFY2(interrupted.crashed, interrupted.err.constData());
        } else {
            QVERIFY2(!interrupted.crashed && interrupted.exitCode == 0,
                     qPrintable(QStringLiteral("crashed %1, status %2: %3").arg(interrupted.crashed).arg(interrupted.exitCode).arg(QString::fromLocal8Bit(interrupted.err))));
            // A quit after the deletion was asked for (its save waiting, running or done) leaves
            // neither the record nor its original, before any later start.
            if (deleting) {
                QVERIFY(!recordIDs(store().loadStateWithRecovery().state).contains(deleted));
                QVERIFY(!QFile::exists(deletedOriginal));
            }
        }

        const Finished started = run(QStringLiteral(ORVU_EXECUTABLE), {QStringLiteral("--vault-status")});
        QCOMPARE(started.exitCode, 0);
        QVERIFY2(started.out.startsWith("Vault ready: ") && !started.out.contains("recovered"), started.out.constData());

        const OrvuState library = store().loadStateWithRecovery().state;
        expectTidy(library);
        if (QTest::currentTestFailed())
            return;
        if (deleting && step == QLatin1String("confirmed") && ending == QLatin1String("kill")) {
            // Killed before or while its save ran: the record is there with its original, or gone
            // with it (checked above).
        } else if (deleting) {
            // The library was written at every step: the record is gone, and so is its original.
            QVERIFY(!recordIDs(library).contains(deleted));
            QVERIFY(!QFile::exists(deletedOriginal));
            QCOMPARE(recordIDs(library).size(), recordIDs(seeded).size() - 1);
        } else if (step == QLatin1String("sealed") && ending == QLatin1String("kill")) {
            QCOMPARE(recordIDs(library), recordIDs(seeded));
        } else if (step == QLatin1String("sealed") && recordIDs(library) == recordIDs(seeded)) {
            // Quit before the import was added: its original went at the next start (checked
            // above). An import that was added before the quit took effect is saved by the quit,
            // as below.
        } else {
            // Saved: the new record is there with its original, which opens to the file.
            QCOMPARE(recordIDs(library).size(), recordIDs(seeded).size() + 1);
            const QString stored = action == QLatin1String("importRecord") ? library.reports.constFirst().encryptedPath
                                                                           : library.dataSheets.constFirst().encryptedPath;
            QCOMPARE(store().loadReport(stored), fileBytes(file));
        }
    }

    // A start that recovers the library from its previous copy proves nothing about what is
    // unnamed: the original of an import whose save was lost with the damaged library stays, also
    // on later starts, while the damaged library is kept.
    void aRecoveredLibraryRemovesNothing()
    {
        const OrvuState seeded = seed();
        const QString pdf = QStringLiteral(ORVU_FIXTURES_DIR "/intake/text-report.pdf");
        const Finished interrupted = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {"importRecord", "saved", "kill", pdf});
        QVERIFY2(interrupted.crashed, interrupted.err.constData());
        const QStringList before = vaultFiles();
        QCOMPARE(before.size(), 4);
        // The library holding the import is damaged: the copy, without it, stands in.
        const QString library = m_root + QLatin1Char('/') + LocalEncryptedStore::libraryFileName;
        QByteArray damaged = fileBytes(library);
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x20);
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(damaged), damaged.size());
        file.close();

        const Finished started = run(QStringLiteral(ORVU_EXECUTABLE), {QStringLiteral("--vault-status")});
        QCOMPARE(started.exitCode, 0);
        QVERIFY2(started.out.contains("recovered"), started.out.constData());
        QCOMPARE(recordIDs(store().loadStateWithRecovery().state), recordIDs(seeded));
        QCOMPARE(vaultFiles(), before);

        // The library now reads cleanly, but the damaged one kept aside names that original.
        const Finished again = run(QStringLiteral(ORVU_EXECUTABLE), {QStringLiteral("--vault-status")});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(!again.out.contains("recovered"), again.out.constData());
        QCOMPARE(vaultFiles(), before);
    }
};

QTEST_GUILESS_MAIN(TestInterruptedRuns)
#include "tst_interruptedruns.moc"
