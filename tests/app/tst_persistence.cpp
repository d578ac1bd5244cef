// Saving the workspace after a change, and the rollback when a save fails: against the real
// vault on disk and the test session's keyring.

#include "CoordinatorTest.h"
#include "Records.h"
#include "app/RealPorts.h"
#include "model/Json.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/SecureStoreError.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QUuid firstAnalysedOrFirst(const OrvuState &state)
{
    for (const HealthReport &report : state.reports)
        if (!report.analyses.isEmpty())
            return report.id;
    return state.reports.isEmpty() ? QUuid() : state.reports.constFirst().id;
}

const QString outOfSpaceToast =
    QStringLiteral("There is not enough free space to save the encrypted library. Free some disk space and try again.");

// Whether this process has mounts of its own (set before any thread starts): a file system
// mounted here is seen by nobody else and goes with the process.
bool privateMounts = false;

// Fills the file system holding `folder` until it has no room left; the filler's path.
QString fillUp(const QString &folder)
{
    const QString path = folder + QStringLiteral("/filler");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // Smaller pieces until not one byte more fits.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
    return path;
}

} // namespace

class TestPersistence : public QObject, CoordinatorTest
{
    Q_OBJECT

    // A coordinator whose library `state` was loaded (and is on disk).
    void startWith(const OrvuState &state)
    {
        startModel();
        loadLibrary(state);
    }

public:
    // Before the application and any thread: a mount namespace of this process's own, where a
    // test may mount a small file system to fill (only a privileged run may).
    static void initMain()
    {
        privateMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
    }

    void aSaveWritesTheCurrentStateAndRemembersIt()
    {
        startWith(sampleLibrary());
        Access::setClientName(model(), QStringLiteral("Grace"));
        QVERIFY(Access::persist(model()));

        const OrvuState saved = Access::currentState(model());
        QCOMPARE(Access::persistedState(model()), saved);
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.profileName, QStringLiteral("Grace"));
        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().toastText(), std::nullopt);
    }

    void aFailedSaveRollsEverySavedValueBack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("an imported record") << "report";
        QTest::newRow("a corrected marker") << "marker";
        QTest::newRow("a new measurement") << "measurement";
        QTest::newRow("a profile name") << "name";
        QTest::newRow("everything at once") << "all";
    }

    void aFailedSaveRollsEverySavedValueBack()
    {
        QFETCH(QString, change);
        const OrvuState library = sampleLibrary();
        startWith(library);
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());

        QList<HealthReport> reports = model().reportList();
        if (change == QLatin1String("report") || change == QLatin1String("all"))
            reports.prepend(report(QStringLiteral("new.pdf"), true));
        if (change == QLatin1String("marker") || change == QLatin1String("all"))
            reports.last().analyses.first().analysis.markers.first().resultText = QStringLiteral("9.9");
        Access::setReports(model(), reports);
        if (change == QLatin1String("measurement") || change == QLatin1String("all"))
            Access::setMeasurements(model(), model().measurementList() + QList{measurement(80)});
        if (change == QLatin1String("name") || change == QLatin1String("all"))
            Access::setClientName(model(), QStringLiteral("Someone else"));
        // The user looks at another report than the one the rollback selects.
        model().setSelectedReportID(json::uuidText(library.reports.first().id));

        QSignalSpy toastSpy(&model(), &AppModel::toastChanged);
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        QVERIFY(!Access::persist(model()));

        QCOMPARE(Access::currentState(model()), library);
        QCOMPARE(Access::persistedState(model()), library);
        QCOMPARE(model().selectedReportUuid(), firstAnalysedOrFirst(library));
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
        QCOMPARE(toastSpy.count(), 1);
        QVERIFY(model().vaultStatusText().has_value());
        QVERIFY(model().vaultStatusText()->contains(QStringLiteral("Input/output error")));
        QVERIFY(model().isLocalVaultReady());
    }

    void theVaultStaysReadyUnlessDataIsLockedAwayWithoutAKey_data()
    {
        QTest::addColumn<bool>("storedData");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ready");
        QTest::newRow("no stored data, no key") << false << "none" << true;
        QTest::newRow("no stored data, keyring failing") << false << "failing" << true;
        QTest::newRow("stored data with its key") << true << "present" << true;
        QTest::newRow("stored data, key gone") << true << "none" << false;
        QTest::newRow("stored data, keyring failing") << true << "failing" << false;
    }

    void theVaultStaysReadyUnlessDataIsLockedAwayWithoutAKey()
    {
        QFETCH(bool, storedData);
        QFETCH(QString, key);
        QFETCH(bool, ready);

        startModel();
        if (storedData)
            m_ports->vault->saveState(sampleLibrary());
        if (key != QLatin1String("present"))
            KeychainStore::deleteVaultKey();
        m_ports->keyring->setKeyCheckFails(key == QLatin1String("failing"));
        Access::load(model(), OrvuState::empty());
        Access::setClientName(model(), QStringLiteral("Ada"));

        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        QVERIFY(!Access::persist(model()));
        QCOMPARE(model().isLocalVaultReady(), ready);
        QCOMPARE(model().clientName(), QString());
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
        QVERIFY(model().vaultStatusText().has_value());
        // The check never creates a key.
        QCOMPARE(m_ports->keyring->keyCreations(), 0);
    }

    void aVaultFailureShowsItsOwnSentence()
    {
        startWith(sampleLibrary());
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1,
                                [] { throw SecureStoreError::keychain(keychainstatus::interactionNotAllowed); });
        QVERIFY(!Access::persist(model()));
        QCOMPARE(model().vaultStatusText(), SecureStoreError::keychain(0).message());
    }

    void aNonFiniteNumberIsAFailedSaveNeverANull_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }

    void aNonFiniteNumberIsAFailedSaveNeverANull()
    {
        QFETCH(double, value);
        const OrvuState library = sampleLibrary();
        startWith(library);
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());

        Access::setMeasurements(model(), {measurement(value)});
        QVERIFY(!Access::persist(model()));

        QCOMPARE(Access::currentState(model()), library);
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        const OrvuState reread = m_ports->vault->loadStateWithRecovery().state;
        QCOMPARE(reread.measurements.size(), 1);
        QVERIFY(std::isfinite(reread.measurements.first().value));
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
        QVERIFY(model().isLocalVaultReady());
    }

    void theSaveFailureToastStaysUntilAnotherReplacesIt()
    {
        startWith(sampleLibrary());
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        QVERIFY(!Access::persist(model()));
        m_ports->clock->advance(10min);
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));

        model().showToast(QStringLiteral("Measurement saved."));
        QCOMPARE(model().toastText(), QStringLiteral("Measurement saved."));
        m_ports->clock->advance(2600ms);
        QCOMPARE(model().toastText(), std::nullopt);
    }

    // A save that fails for want of room says what to do about it; any other failure keeps the
    // plain sentence. Either way the state rolls back and the status names the system's reason.
    void aSaveWithoutRoomSaysHowToMakeRoom_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << ENOSPC << outOfSpaceToast << "No space left on device";
        QTest::newRow("quota used up") << EDQUOT << outOfSpaceToast << "Disk quota exceeded";
        QTest::newRow("disk failing") << EIO << "Orvu could not save the encrypted library." << "Input/output error";
        QTest::newRow("not allowed") << EACCES << "Orvu could not save the encrypted library." << "Permission denied";
    }

    void aSaveWithoutRoomSaysHowToMakeRoom()
    {
        QFETCH(int, error);
        QFETCH(QString, toast);
        QFETCH(QString, reason);
        const OrvuState library = sampleLibrary();
        startWith(library);
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1, [error] {
            throw FileSystemError(FileSystemError::Operation::write, QStringLiteral("library.orvu"), error);
        });

        Access::setClientName(model(), QStringLiteral("Grace"));
        QVERIFY(!Access::persist(model()));
        QCOMPARE(model().toastText(), toast);
        const QString status = model().vaultStatusText().value_or(QString());
        QVERIFY2(status.contains(reason), qPrintable(status));
        QCOMPARE(Access::currentState(model()), library);
        // Like every save failure's banner, it stays until another toast replaces it.
        m_ports->clock->advance(10min);
        QCOMPARE(model().toastText(), toast);
    }

    // The vault on a small file system that fills up: the real write fails for want of room,
    // the user is told to free space, and once there is room again the next save lands.
    void aFullDiskIsNamedAndTheSaveAfterFreeingSpaceLands()
    {
        if (!privateMounts)
            QSKIP("mounting a small file system needs a mount namespace of the test's own (a privileged run)");
        const QByteArray folder = QFile::encodeName(m_ports->dataFolder());
        QVERIFY2(::mount("orvu-test", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0700") == 0,
                 qPrintable(qt_error_string(errno)));
        const auto unmount = qScopeGuard([&folder] { ::umount2(folder.constData(), MNT_DETACH); });

        const OrvuState library = sampleLibrary();
        startWith(library);
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        QVERIFY(!onDisk.isEmpty());
        const QString filler = fillUp(m_ports->dataFolder());
        QVERIFY(!filler.isEmpty());

        Access::setClientName(model(), QStringLiteral("Grace"));
        QVERIFY(!Access::persist(model()));
        QCOMPARE(model().toastText(), outOfSpaceToast);
        QVERIFY(model().vaultStatusText().value_or(QString()).contains(QStringLiteral("No space left on device")));
        QCOMPARE(Access::currentState(model()), library);
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        QVERIFY(model().isLocalVaultReady());

        QVERIFY(QFile::remove(filler));
        Access::setClientName(model(), QStringLiteral("Grace"));
        QVERIFY(Access::persist(model()));
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.profileName, QStringLiteral("Grace"));
    }

    // An import on a full disk (the vault on a small file system that fills up) says what to do
    // about it, not which internal file could not be written, and leaves nothing behind; once
    // there is room again the same file imports.
    void aFullDiskWhileImportingSaysHowToMakeRoom()
    {
        if (!privateMounts)
            QSKIP("mounting a small file system needs a mount namespace of the test's own (a privileged run)");
        const QByteArray folder = QFile::encodeName(m_ports->dataFolder());
        QVERIFY2(::mount("orvu-test", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0700") == 0,
                 qPrintable(qt_error_string(errno)));
        const auto unmount = qScopeGuard([&folder] { ::umount2(folder.constData(), MNT_DETACH); });
        const OrvuState library = sampleLibrary();
        startWith(library);
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        QTemporaryDir chosen;
        const QString report = chosen.filePath(QStringLiteral("lipids.txt"));
        {
            QFile file(report);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Lipid panel\nLDL cholesterol 3.1 mmol/L\nHDL cholesterol 1.4 mmol/L\n");
        }
        const QString filler = fillUp(m_ports->dataFolder());
        QVERIFY(!filler.isEmpty());
        const auto vaultEntries = [this] {
            return QDir(m_ports->folder.filePath(QStringLiteral("Orvu/Vault"))).entryList(QDir::Files | QDir::Hidden) +
                   QDir(m_ports->folder.filePath(QStringLiteral("Orvu"))).entryList(QDir::Files | QDir::Hidden);
        };
        const QStringList before = vaultEntries();

        QVERIFY(!m_ports->executor->runUntilDone(model().importHealthRecord(QUrl::fromLocalFile(report))));
        QCOMPARE(model().toastText(),
                 QStringLiteral("There is not enough free space to import this file. Free some disk space and try again."));
        QCOMPARE(Access::currentState(model()), library);
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        QCOMPARE(vaultEntries(), before);
        QVERIFY(model().isLocalVaultReady());

        QVERIFY(QFile::remove(filler));
        QVERIFY(m_ports->executor->runUntilDone(model().importHealthRecord(QUrl::fromLocalFile(report))));
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.reports.size(), library.reports.size() + 1);
    }

    // A library file another program changed since this run read it is never overwritten: the
    // save is refused with the sentence that says what to do, the change rolls back, and so does
    // every later save until Orvu is opened again.
    void aLibraryChangedByAnotherProgramIsNotOverwritten()
    {
        const OrvuState library = sampleLibrary();
        startWith(library);
        OrvuState theirs = library;
        theirs.profileName = QStringLiteral("Another program's library");
        theirs.reports.removeFirst();
        LocalEncryptedStore(m_ports->dataFolder()).saveState(theirs);
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        const QString sentence = QStringLiteral("Orvu's library was changed by another program. Quit and open Orvu again.");

        for (const QString &name : {QStringLiteral("Grace"), QStringLiteral("Grace, again")}) {
            Access::setClientName(model(), name);
            QVERIFY(!Access::persist(model()));
            QCOMPARE(model().toastText(), sentence);
            QCOMPARE(model().vaultStatusText(), sentence);
            QCOMPARE(Access::currentState(model()), library);
            QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        }
        QCOMPARE(LocalEncryptedStore(m_ports->dataFolder()).loadStateWithRecovery().state, theirs);
    }

    void aSuccessfulSaveAfterAFailureMarksTheVaultReadyAgain()
    {
        startWith(sampleLibrary());
        KeychainStore::deleteVaultKey();
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        QVERIFY(!Access::persist(model()));
        QVERIFY(!model().isLocalVaultReady());
        // The key is back (another process restored it).
        KeychainStore::vaultKey();
        Access::setClientName(model(), QStringLiteral("Grace"));
        // The library on disk was sealed under the deleted key: the next save seals under the
        // new one, replacing it, and the vault counts as ready again.
        QVERIFY(Access::persist(model()));
        QVERIFY(model().isLocalVaultReady());
    }

    void everyRestoreMovesTheSelection_data()
    {
        QTest::addColumn<QList<bool>>("analysed");
        QTest::addColumn<int>("expected"); // index, -1 for none
        QTest::newRow("no reports") << QList<bool>{} << -1;
        QTest::newRow("none analysed: the first") << QList<bool>{false, false} << 0;
        QTest::newRow("the first analysed one") << QList<bool>{false, true, true} << 1;
        QTest::newRow("the newest analysed") << QList<bool>{true, false} << 0;
    }

    void everyRestoreMovesTheSelection()
    {
        QFETCH(QList<bool>, analysed);
        QFETCH(int, expected);
        startModel();
        OrvuState state;
        for (qsizetype i = 0; i < analysed.size(); ++i)
            state.reports.append(report(QStringLiteral("r%1.pdf").arg(i), analysed.at(i)));
        model().setSelectedReportID(json::uuidText(QUuid::createUuid()));
        QSignalSpy selectionSpy(&model(), &AppModel::selectedReportIDChanged);
        Access::applyState(model(), state);
        QCOMPARE(selectionSpy.count(), 1);
        if (expected < 0)
            QCOMPARE(model().selectedReportUuid(), std::nullopt);
        else
            QCOMPARE(model().selectedReportUuid(), state.reports.at(expected).id);
    }

    void applyingAStateAnnouncesEachSavedValueThatChanged()
    {
        startModel();
        QSignalSpy name(&model(), &AppModel::clientNameChanged);
        QSignalSpy reports(&model(), &AppModel::reportsChanged);
        QSignalSpy sheets(&model(), &AppModel::dataSheetsChanged);
        QSignalSpy measurements(&model(), &AppModel::measurementsChanged);
        QSignalSpy ids(&model(), &AppModel::completedActionIDsChanged);
        QSignalSpy dates(&model(), &AppModel::completedActionDatesChanged);
        QSignalSpy derived(&model(), &AppModel::recordsChanged);
        const OrvuState library = sampleLibrary();
        Access::applyState(model(), library);
        for (QSignalSpy *spy : {&name, &reports, &measurements, &ids, &dates})
            QCOMPARE(spy->count(), 1);
        QCOMPARE(sheets.count(), 0); // the sample has no data sheets, as before
        QVERIFY(derived.count() > 0);

        // The same library again: nothing changed, so nothing is announced or recomputed.
        derived.clear();
        Access::applyState(model(), library);
        for (QSignalSpy *spy : {&name, &reports, &measurements, &ids, &dates})
            QCOMPARE(spy->count(), 1);
        QCOMPARE(derived.count(), 0);
    }

    // --- the writer off the GUI thread ---------------------------------------------------------------

    void aBurstOfChangesIsOneWriteOfTheNewest()
    {
        startWith(sampleLibrary());
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        const int writesBefore = m_ports->vault->calls(FailingVault::Operation::saveState);

        for (const QString &name : {QStringLiteral("Grace"), QStringLiteral("Grace H"), QStringLiteral("Grace Hopper")}) {
            Access::setClientName(model(), name);
            QVERIFY(Access::persist(model()));
        }
        // Nothing written on the GUI thread: one write waits on the executor.
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        QCOMPARE(m_ports->executor->heldCount(), 1);

        m_ports->executor->runAll();
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), writesBefore + 1);
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.profileName, QStringLiteral("Grace Hopper"));
        QCOMPARE(Access::persistedState(model()), Access::currentState(model()));
    }

    void aChangeDuringAWriteIsWrittenAfterIt()
    {
        startWith(sampleLibrary());
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        Access::setClientName(model(), QStringLiteral("First"));
        QVERIFY(Access::persist(model()));
        // The write takes "First"; "Second" is handed over while it runs (inside the held work,
        // as the GUI thread would while the executor writes).
        m_ports->vault->duringNextSave([this] {
            Access::setClientName(model(), QStringLiteral("Second"));
            QVERIFY(Access::persist(model()));
        });
        m_ports->executor->runNext();
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.profileName, QStringLiteral("First"));
        // The newer state follows in a write of its own, never the other way round.
        QCOMPARE(m_ports->executor->heldCount(), 1);
        m_ports->executor->runAll();
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.profileName, QStringLiteral("Second"));
        QCOMPARE(Access::persistedState(model()).profileName, QStringLiteral("Second"));
    }

    void quittingRightAfterAChangeLeavesItOnDisk_data()
    {
        QTest::addColumn<bool>("threads");
        QTest::newRow("the write has not started") << false;
        QTest::newRow("the write runs on a worker thread") << true;
    }

    void quittingRightAfterAChangeLeavesItOnDisk()
    {
        QFETCH(bool, threads);
        const OrvuState library = sampleLibrary();
        m_ports->vault->saveState(library);
        Ports ports = m_ports->ports();
        if (threads)
            ports.executor = makeRealExecutor();
        else
            m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        m_model = std::make_unique<AppModel>(ports);
        Access::load(model(), library);

        Access::setMeasurements(model(), model().measurementList() + QList{measurement(82)});
        QVERIFY(Access::persist(model()));
        m_model.reset();

        const OrvuState stored = m_ports->vault->loadStateWithRecovery().state;
        QCOMPARE(stored.measurements.size(), library.measurements.size() + 1);
        QCOMPARE(stored.measurements.last().value, 82.0);
    }

    void aWriteThatFailsLaterIsReportedAndRolledBack()
    {
        const OrvuState library = sampleLibrary();
        startWith(library);
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);

        Access::setClientName(model(), QStringLiteral("Failing"));
        QVERIFY(Access::persist(model())); // on its way
        QCOMPARE(model().toastText(), std::nullopt);
        QCOMPARE(model().clientName(), QStringLiteral("Failing"));

        m_ports->executor->runAll();
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
        QVERIFY(model().vaultStatusText().value_or(QString()).contains(QStringLiteral("Input/output error")));
        // As a failed save always did: the published values are the last saved ones, and the disk
        // holds what it held.
        QCOMPARE(Access::currentState(model()), library);
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        QVERIFY(model().isLocalVaultReady());

        // The next change saves normally.
        Access::setClientName(model(), QStringLiteral("Later"));
        QVERIFY(Access::persist(model()));
        m_ports->executor->runAll();
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.profileName, QStringLiteral("Later"));
    }

    void deletingEverythingDropsAWaitingSave()
    {
        startWith(sampleLibrary());
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        Access::setClientName(model(), QStringLiteral("Gone soon"));
        QVERIFY(Access::persist(model()));

        model().deleteAllData();
        m_ports->executor->runAll();
        // The held write found nothing to write: the library stays deleted.
        QVERIFY(!QFile::exists(m_ports->libraryPath()));
        QVERIFY(!m_ports->vault->hasStoredData());
    }

    // --- a library that was never loaded is never replaced ------------------------------------------

    void nothingIsWrittenWhileNoLibraryIsLoaded()
    {
        // A library sealed under a key that has since gone: the vault is blocked.
        m_ports->vault->saveState(sampleLibrary());
        KeychainStore::deleteVaultKey();
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        QVERIFY(!onDisk.isEmpty());

        startModel();
        Access::setWorkspaceLoaded(model(), false);
        Access::setClientName(model(), QStringLiteral("Typed while blocked"));
        Access::setMeasurements(model(), {measurement(70)});
        const OrvuState typed = Access::currentState(model());

        QVERIFY(!Access::persist(model()));
        // Nothing written, no key created, and no rollback either: nothing was saved to roll
        // back to.
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), 1);
        QVERIFY(!KeychainStore::existingVaultKey().has_value());
        QCOMPARE(Access::currentState(model()), typed);

        // Writing entry points refuse with the vault's status.
        QVERIFY(!Access::requireLoadedWorkspace(model()));
        QVERIFY(model().toastText().has_value());
    }
};

QTEST_MAIN(TestPersistence)
#include "tst_persistence.moc"
