// A run of the coordinator over the real vault and keyring, killed or quit at one step of a
// deletion, an import or deleting everything (orvu_interrupted_run), then the coordinator started
// again as the program starts it: the vault then holds every original the library names, no
// original this program wrote for a record that was never saved or has been deleted, and no
// previous copy holding a deleted record. A quit after a deletion's save has already removed its
// original before the process ended. And what a user or a tool does to the vault's files between
// runs (a restored backup, a recovered library, a folder moved away, a later version's library)
// never makes a start remove an original the user may still need.

#include "Records.h"
#include "model/Json.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/SecretServiceBackend.h"
#include "vault/SecureStoreError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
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

    // `shimRules`: file-system calls the run makes that fail, or end it (the preloaded syscall
    // shim's ORVU_SHIM_RULES); none when empty.
    Finished run(const QString &program, const QStringList &arguments, const QString &shimRules = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!shimRules.isEmpty()) {
            environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVU_SYSCALL_SHIM));
            environment.insert(QStringLiteral("ORVU_SHIM_RULES"), shimRules);
        }
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        return finish(process);
    }

    QString libraryPath() const { return m_root + QLatin1Char('/') + LocalEncryptedStore::libraryFileName; }
    QString previousPath() const { return m_root + QLatin1Char('/') + LocalEncryptedStore::previousLibraryFileName; }
    QString journalPath() const { return m_root + QLatin1Char('/') + LocalEncryptedStore::journalFileName; }

    // The coordinator's start, as the program makes it; its status line (and its toast's).
    QByteArray startAgain(const QString &shimRules = {})
    {
        const Finished started = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {QStringLiteral("open")}, shimRules);
        if (started.crashed || started.exitCode != 0)
            return "failed: " + started.err;
        return started.out;
    }

    // Every sealed original in the Vault folder.
    QMap<QString, QByteArray> originals() const
    {
        QMap<QString, QByteArray> files;
        for (const QString &name : vaultFiles())
            files.insert(name, fileBytes(m_root + QStringLiteral("/Vault/") + name));
        return files;
    }

    static void damage(const QString &path)
    {
        QByteArray bytes = fileBytes(path);
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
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

    void cleanup()
    {
        KeychainStore::deleteVaultKey();
        KeychainStore::deleteCredential(AIProvider::openAI);
    }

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
        QTest::addRow("PDF import, kill while the library naming it is written")
            << "importRecord" << "namingWrite" << "kill" << pdf;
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

        const QByteArray started = startAgain();
        QVERIFY2(started.startsWith("ready "), started.constData());
        QVERIFY(!QFileInfo::exists(journalPath()));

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
        } else if ((step == QLatin1String("sealed") || step == QLatin1String("namingWrite"))
                   && ending == QLatin1String("kill")) {
            // Killed before its library landed (while the library naming it was about to be
            // written, neither library copy names it): the import and its original are gone.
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

    // Files the user or a tool changed between runs, then a start (or two): every original the
    // user may still need is there, and so is the file that names it.
    //  - a backup of library.orvu restored over a newer library: the previous copy, which names
    //    a later import, is not overwritten, and copying it back brings the import back whole;
    //  - the library damaged right after an import (recovered from its copy, which lacks it),
    //    then a second start, then the kept damaged library moved away and a third start;
    //  - only Vault/ restored (no library, no copy), the profile saved, then a start.
    void changedFilesNeverCostAnOriginal_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a backup of the library restored") << "backup";
        QTest::newRow("a recovery, then the kept damaged library moved away") << "recovery";
        QTest::newRow("only the Vault folder restored, then the profile saved") << "vault only";
    }

    void changedFilesNeverCostAnOriginal()
    {
        QFETCH(QString, change);
        const OrvuState seeded = seed();
        const QByteArray backup = fileBytes(libraryPath());
        const QString pdf = QStringLiteral(ORVU_FIXTURES_DIR "/intake/text-report.pdf");
        // An import that lands: its save is done (and recorded as done) when the run quits.
        const Finished imported = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {"importRecord", "saved", "quit", pdf});
        QVERIFY2(!imported.crashed && imported.exitCode == 0, imported.err.constData());
        if (change == QLatin1String("backup")) {
            // A later change: the previous copy now names the import too.
            const Finished renamed = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {"saveProfile", "saved", "quit", "Sam"});
            QVERIFY2(!renamed.crashed && renamed.exitCode == 0, renamed.err.constData());
        }
        const OrvuState withImport = store().loadStateWithRecovery().state;
        QCOMPARE(withImport.reports.size(), seeded.reports.size() + 1);
        const QMap<QString, QByteArray> before = originals();
        QCOMPARE(before.size(), int(seeded.reports.size() + seeded.dataSheets.size()) + 1);

        if (change == QLatin1String("backup")) {
            QFile restored(libraryPath());
            QVERIFY(restored.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(restored.write(backup), backup.size());
            restored.close();
            const QByteArray copy = fileBytes(previousPath());
            for (int start = 0; start < 2; ++start) {
                QVERIFY(startAgain().startsWith("ready "));
                QCOMPARE(originals(), before);
                QCOMPARE(fileBytes(previousPath()), copy);
            }
            // The previous copy, put back, is the library with the import, and its original opens.
            QFile::remove(libraryPath());
            QVERIFY(QFile::copy(previousPath(), libraryPath()));
            QVERIFY(startAgain().startsWith("ready "));
            const OrvuState back = store().loadStateWithRecovery().state;
            QCOMPARE(recordIDs(back), recordIDs(withImport));
            QCOMPARE(store().loadReport(back.reports.constFirst().encryptedPath), fileBytes(pdf));
        } else if (change == QLatin1String("recovery")) {
            damage(libraryPath());
            QByteArray started = startAgain();
            QVERIFY2(started.startsWith("ready ") && started.contains("recovered"), started.constData());
            QCOMPARE(recordIDs(store().loadStateWithRecovery().state), recordIDs(seeded));
            QCOMPARE(originals(), before);
            started = startAgain();
            QVERIFY2(started.startsWith("ready ") && !started.contains("recovered"), started.constData());
            QCOMPARE(originals(), before);
            const QStringList kept = QDir(m_root).entryList({QStringLiteral("library.damaged.*.orvu")}, QDir::Files);
            QCOMPARE(kept.size(), 1);
            QVERIFY(QFile::rename(m_root + QLatin1Char('/') + kept.constFirst(), m_home->filePath(kept.constFirst())));
            QVERIFY(startAgain().startsWith("ready "));
            QCOMPARE(originals(), before);
        } else {
            QVERIFY(QFile::remove(libraryPath()));
            QVERIFY(QFile::remove(previousPath()));
            const Finished saved = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {"saveProfile", "saved", "quit", "Ann"});
            QVERIFY2(!saved.crashed && saved.exitCode == 0, saved.err.constData());
            QCOMPARE(store().loadStateWithRecovery().state.profileName, QStringLiteral("Ann"));
            for (int start = 0; start < 2; ++start) {
                QVERIFY(startAgain().startsWith("ready 0 records"));
                QCOMPARE(originals(), before);
            }
        }
    }

    // A library written by a later version, holding a list this version does not know that names
    // an original this version's journal holds as never saved: the start leaves both the original
    // and the journal as they are.
    void aLaterVersionsLibraryIsNotTidied()
    {
        (void)seed();
        const QString pdf = QStringLiteral(ORVU_FIXTURES_DIR "/intake/text-report.pdf");
        const Finished interrupted = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {"importRecord", "sealed", "kill", pdf});
        QVERIFY2(interrupted.crashed, interrupted.err.constData());
        const QMap<QString, QByteArray> before = originals();
        QString sealedName;
        const OrvuState library = store().loadStateWithRecovery().state;
        QSet<QString> named;
        for (const HealthReport &report : library.reports)
            named.insert(report.encryptedPath.section(QLatin1Char('/'), -1));
        for (const HealthDataSheet &sheet : library.dataSheets)
            named.insert(sheet.encryptedPath.section(QLatin1Char('/'), -1));
        for (const QString &name : before.keys())
            if (!named.contains(name))
                sealedName = name;
        QVERIFY(!sealedName.isEmpty());
        // As the later version wrote it: the same library with a list of its own.
        QByteArray text = library.encode();
        text.chop(1);
        text += ",\"archivedReports\":[{\"encryptedPath\":\"" + (m_root + QStringLiteral("/Vault/") + sealedName).toUtf8()
                + "\"}]}";
        store().saveState(OrvuState::decode(text)); // rotates the copy as that version's save would
        QFile rewritten(libraryPath());
        QVERIFY(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray box = store().encrypt(text);
        QCOMPARE(rewritten.write(box), box.size());
        rewritten.close();
        const QByteArray journal = fileBytes(journalPath());
        QVERIFY(!journal.isEmpty());

        QVERIFY(startAgain().startsWith("ready "));
        QCOMPARE(originals(), before);
        QCOMPARE(fileBytes(journalPath()), journal);
    }

    // Deleting everything killed at each step: before the vault is moved aside (the whole vault
    // and its key stay), after it (the next start finishes: no original, no key, no credential,
    // nothing moved aside left), after the key's deletion (the same).
    void deletingEverythingIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("killed before the vault is moved aside") << "movingAside" << false;
        QTest::newRow("killed after the vault is moved aside") << "movedAside" << true;
        QTest::newRow("killed after the key is deleted") << "keyDeleted" << true;
    }

    void deletingEverythingIsAllOrNothing()
    {
        QFETCH(QString, step);
        QFETCH(bool, deleted);
        const OrvuState seeded = seed();
        KeychainStore::saveCredential(QStringLiteral("sk-test-credential"), AIProvider::openAI);
        const QMap<QString, QByteArray> before = originals();
        const QByteArray library = fileBytes(libraryPath());

        const Finished interrupted = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {"deleteAll", step, "kill"});
        QVERIFY2(interrupted.crashed, interrupted.err.constData());
        const QString settingsFile = m_home->filePath(QStringLiteral("config/Orvu/Orvu.conf"));
        if (deleted) {
            // The privacy lock, switched on before everything was deleted, does not hold the
            // finishing back: deleting everything switches it off.
            QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("orvu.privacyLockEnabled"), true);
        }

        const QByteArray started = startAgain();
        // Asked of the keyring itself, past this process's copy of the key.
        const bool keyStored = KeychainStore::backend()->read(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount).status
                              == keychainstatus::success;
        const QStringList left = QDir(m_data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (deleted) {
            QVERIFY2(started.startsWith("ready 0 records"), started.constData());
            QVERIFY2(started.contains("All Orvu data was removed"), started.constData());
            QVERIFY2(!left.contains(LocalEncryptedStore::folderName)
                         && left.filter(QRegularExpression(QStringLiteral("^\\.Orvu\\.delet"))).isEmpty(),
                     qPrintable(left.join(QLatin1Char(' '))));
            QVERIFY(!keyStored);
            QCOMPARE(KeychainStore::credential(AIProvider::openAI), std::nullopt);
            QVERIFY(!QSettings(settingsFile, QSettings::IniFormat).contains(QStringLiteral("orvu.privacyLockEnabled")));
        } else {
            QVERIFY2(started.startsWith("ready "), started.constData());
            QCOMPARE(originals(), before);
            QCOMPARE(fileBytes(libraryPath()), library);
            QVERIFY(keyStored);
            QCOMPARE(recordIDs(store().loadStateWithRecovery().state), recordIDs(seeded));
            QCOMPARE(KeychainStore::credential(AIProvider::openAI), QStringLiteral("sk-test-credential"));
            KeychainStore::deleteCredential(AIProvider::openAI);
        }
    }

    // A run killed at the very rename that puts the library naming a new import in place (the
    // library never landed): the next start leaves no original behind, and the library is the one
    // before the import.
    void aKillAtTheLibraryRenameLeavesNoOriginalBehind_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::newRow("PDF import") << "importRecord" << QStringLiteral(ORVU_FIXTURES_DIR "/intake/text-report.pdf");
        QTest::newRow("sheet import") << "importSheet" << QStringLiteral(ORVU_FIXTURES_DIR "/sheets/labs_excel.csv");
    }

    void aKillAtTheLibraryRenameLeavesNoOriginalBehind()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        const OrvuState seeded = seed();
        const QByteArray library = fileBytes(libraryPath());
        const QMap<QString, QByteArray> before = originals();

        const Finished interrupted = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {action, QStringLiteral("saved"),
                                                                                 QStringLiteral("quit"), file},
                                         QStringLiteral("rename:/Orvu/library.orvu:kill"));
        QVERIFY2(interrupted.crashed, interrupted.err.constData());
        QCOMPARE(vaultFiles().size(), before.size() + 1); // its original was sealed
        QCOMPARE(fileBytes(libraryPath()), library);

        const QByteArray started = startAgain();
        QVERIFY2(started.startsWith("ready "), started.constData());
        QCOMPARE(originals(), before);
        QCOMPARE(recordIDs(store().loadStateWithRecovery().state), recordIDs(seeded));
        QVERIFY(!QFileInfo::exists(journalPath()));
    }

    // Deleting everything when what it moved aside cannot be removed (here no file in it may be
    // unlinked, at every start too): the keys go once, the run names what is left; a vault set up
    // afterwards keeps its new key through every later start and opens, the leftover named again
    // each time, until it can be removed.
    void anUndeletableLeftoverNeverCostsALaterVaultItsKey()
    {
        (void)seed();
        KeychainStore::saveCredential(QStringLiteral("sk-test-credential"), AIProvider::openAI);
        const QString stuck = QStringLiteral("unlink:/.Orvu.deleted.:EBUSY");
        const auto storedKey = [] {
            return KeychainStore::backend()->read(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount).data;
        };

        const Finished deleted = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {"deleteAll", "keyDeleted", "quit"}, stuck);
        QVERIFY2(!deleted.crashed && deleted.exitCode == 0, deleted.err.constData());
        const QStringList states = QDir(m_data).entryList({QStringLiteral(".Orvu.delet*")}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(states.size(), 1);
        QVERIFY(states.constFirst().startsWith(QStringLiteral(".Orvu.deleted.")));
        const QByteArray named = "toast: Orvu could not remove " + (m_data + QLatin1Char('/') + states.constFirst()).toUtf8()
                                 + ". Remove it by hand; your keys are already gone.\n";
        QCOMPARE(deleted.out, named);
        QVERIFY(!storedKey());
        QCOMPARE(KeychainStore::credential(AIProvider::openAI), std::nullopt);

        // A new set-up: a profile saved into a new vault under a new key.
        const Finished setUp = run(QStringLiteral(ORVU_INTERRUPTED_RUN), {"saveProfile", "saved", "quit", "Ann"}, stuck);
        QVERIFY2(!setUp.crashed && setUp.exitCode == 0, setUp.err.constData());
        const std::optional<QByteArray> newKey = storedKey();
        QVERIFY(newKey);

        // This process still holds the deleted key in memory: read the new one from the keyring.
        KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
        for (int start = 0; start < 2; ++start) {
            const QByteArray started = startAgain(stuck);
            QCOMPARE(started, "ready 0 records\n" + named.mid(int(strlen("toast: "))));
            QCOMPARE(storedKey(), newKey);
            QCOMPARE(store().loadStateWithRecovery().state.profileName, QStringLiteral("Ann"));
        }
        const QByteArray started = startAgain();
        QCOMPARE(started, QByteArray("ready 0 records\n"));
        QCOMPARE(QDir(m_data).entryList({QStringLiteral(".Orvu.delet*")}, QDir::Dirs | QDir::Hidden), QStringList());
        QCOMPARE(storedKey(), newKey);
    }
};

QTEST_GUILESS_MAIN(TestInterruptedRuns)
#include "tst_interruptedruns.moc"
