// The privacy lock: switching it on and off, locking, the automatic lock and unlocking. The
// owner check is a gated fake except in the last cases, which run the real PAM check under
// pam_wrapper with pam_matrix in a child process; the vault and the keyring are the real ones.

#include "CoordinatorTest.h"
#include "Records.h"
#include "app/RealPorts.h"
#include "model/Json.h"
#include "vault/PrivacyUnlockError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

namespace {

// Set in the environment of the child process that theSystemsPasswordCheck() starts from this same
// executable. main() looks only at whether it is set, not at its value.
const char *const pamChildVariable = "ORVU_LOCK_PAM_CHILD";
// Tests that begin locked write this key into the settings before start(). The others read it back
// from the INI file through stored(), where a switch that was never stored gives an invalid
// QVariant.
const QString lockKey = QStringLiteral("orvu.privacyLockEnabled");

// A file that cannot be opened gives an empty array, so two missing files would compare as equal.
// A test that relies on unchanged bytes has to check first that there were some.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The name for the real user ID, needed for the password entry that pam_matrix looks up. It is a
// null string when the user has no passwd entry.
QString currentUser()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromUtf8(entry->pw_name) : QString();
}

QString text(const std::optional<QString> &value) { return value.value_or(QStringLiteral("<none>")); }

// The child: a coordinator on the real vault, the real keyring and the real owner check (PAM
// under pam_wrapper). Reads the password for switching the lock on and the one for unlocking from
// standard input and prints what happened.
int runPamChild(int argc, char **argv)
{
    // The child has its own application object because main() branches off before creating one.
    // The qWaitFor() calls below need it to process the events that carry the answers.
    QGuiApplication app(argc, argv);
    QTextStream in(stdin);
    // The parent writes both lines at once and then closes the channel, so both are read before
    // any work starts. A row without a password sends an empty line, which keeps the order intact.
    const QString enablePassword = in.readLine();
    const QString unlockPassword = in.readLine();

    TestPorts test;
    // The library has to be on disk before the coordinator exists: the wait after its construction
    // ends only once reports have been loaded from it.
    test.vault->saveState(sampleLibrary());
    Ports ports = test.ports();
    // Only the owner check is replaced, and before AppModel is built from the ports. The other
    // ports stay those of TestPorts.
    ports.ownerCheck = makeRealOwnerCheck();
    AppModel model(ports);
    (void)QTest::qWaitFor([&] { return model.isLocalVaultReady() && !model.reportList().isEmpty(); }, 20000);

    QStringList outcome;
    model.setPrivacyLockEnabled(true, enablePassword);
    (void)QTest::qWaitFor([&] { return !model.isConfiguringPrivacyLock(); }, 30000);
    outcome << QStringLiteral("enabled=%1 %2").arg(int(model.privacyLockEnabled())).arg(text(model.privacyUnlockError().isNull() ? std::nullopt : std::optional(model.privacyUnlockError().toString())));
    // lockPrivacy() does nothing while the switch is off, so a refused switch-on ends the output
    // after the first part, without a '|'.
    if (model.privacyLockEnabled()) {
        model.lockPrivacy();
        model.unlockPrivacy(unlockPassword);
        (void)QTest::qWaitFor([&] { return !model.isConfiguringPrivacyLock(); }, 30000);
        // The report count tells whether the library came back. Locking unloads it, so a refused
        // unlock prints reports=0, while a successful one loads the two reports of the sample
        // library again and prints reports=2.
        outcome << QStringLiteral("locked=%1 %2 reports=%3")
                       .arg(int(model.isPrivacyLocked()))
                       .arg(text(model.privacyUnlockError().isNull() ? std::nullopt
                                                                     : std::optional(model.privacyUnlockError().toString())))
                       .arg(model.reportList().size());
    }
    // The parent compares the whole of standard output, so there is no closing newline and nothing
    // else in the child may print there.
    std::fputs(outcome.join(QLatin1Char('|')).toUtf8().constData(), stdout);
    return 0;
}

} // namespace

// Tests of the privacy lock on a coordinator with fake ports. Each test first prepares disk,
// settings or keyring, then starts the model, and then answers the owner checks by hand, so the
// state between question and answer can be examined. QObject has to stay the first base class, as
// moc requires.
class TestPrivacyLock : public QObject, CoordinatorTest
{
    Q_OBJECT

    OrvuState m_library = sampleLibrary();

    // Each request that reaches the owner check adds its password to `passwords` and an open gate
    // to `checks`. The test resolves or fails the gate: last() is the newest request, at(0) the
    // oldest.
    FakeOwnerCheck &ownerCheck() { return *m_ports->ownerCheck; }

    // Kept apart from init() so that a test can store a library, switch the lock on in the
    // settings or break the keyring before the coordinator reads them. It does not check that a
    // workspace was loaded, because a locked start and a blocked vault load none.
    void start()
    {
        startModel();
    }
    // A coordinator whose library `state` is on disk and loaded.
    void startWith(const OrvuState &state)
    {
        // Remembered so that the test can later compare the model and the disk with what it
        // started from.
        m_library = state;
        m_ports->vault->saveState(state);
        start();
        // A failing QVERIFY in a helper returns from the helper only. The failure is recorded, but
        // the calling test runs on.
        QVERIFY(Access::isWorkspaceLoaded(model()));
    }
    // Switches the lock on through a successful owner check.
    void enableLock()
    {
        // Needs a started model and an available owner check. It leaves the toast "Privacy Lock
        // enabled." standing, so a test that finds no toast after locking also shows that the lock
        // took it away.
        model().setPrivacyLockEnabled(true, QStringLiteral("pw"));
        ownerCheck().checks.last().resolve({});
        // Lets the answer reach the model. Without it the switch would still be off when it is
        // checked below.
        settle();
        QVERIFY(model().privacyLockEnabled());
        QVERIFY(!model().isConfiguringPrivacyLock());
    }
    // The library on disk, as the next start would read it.
    OrvuState storedLibrary() { return m_ports->vault->loadStateWithRecovery().state; }
    // The settings file as another program reads it.
    QVariant stored(const QString &key) { return QSettings(m_ports->settingsPath(), QSettings::IniFormat).value(key); }
    // Turns the null QVariant for "no error" into nullopt, so a comparison tells a missing error
    // from an empty text.
    std::optional<QString> unlockError()
    {
        const QVariant error = model().privacyUnlockError();
        return error.isNull() ? std::nullopt : std::optional(error.toString());
    }
    // The lock's 120-second wait, when one is pending.
    bool automaticLockPending() { return m_ports->clock->pendingSleeps().contains(120s); }

private Q_SLOTS:
    // Runs before each test and each data row. The same test object serves them all, so the
    // library that startWith() replaced has to be set back here.
    void init()
    {
        QVERIFY(openPorts());
        m_library = sampleLibrary();
    }

    void cleanup()
    {
        closePorts();
    }

    // --- switching on and off ----------------------------------------------------------------

    void switchingOnAsksTheOwner_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<std::optional<QString>>("toast");
        QTest::newRow("confirmed") << "success" << true << std::optional<QString>()
                                   << std::optional<QString>(QStringLiteral("Privacy Lock enabled."));
        // A refusal says that the lock stays off: the lock screen that would show the reason is
        // not there while the lock is off.
        const std::optional<QString> staysOff(QStringLiteral("Privacy Lock stays off."));
        // The reason from the check goes into the unlock error, while the toast only says what
        // became of the switch.
        QTest::newRow("wrong password")
            << "denied" << false << std::optional<QString>(QStringLiteral("Authentication failure")) << staysOff;
        // A refusal with an empty reason gets a general sentence, so the error is never an empty
        // text.
        QTest::newRow("refused without a reason")
            << "silent" << false << std::optional<QString>(QStringLiteral("Orvu remains locked.")) << staysOff;
        QTest::newRow("account without a password")
            << "unavailable" << false
            << std::optional<QString>(QStringLiteral("This computer cannot confirm the current device owner."))
            << staysOff;
        // A cancelled check counts as no answer: it sets neither error nor toast, and the switch
        // is not stored.
        QTest::newRow("check cancelled") << "cancelled" << false << std::optional<QString>() << std::optional<QString>();
    }

    void switchingOnAsksTheOwner()
    {
        QFETCH(QString, answer);
        QFETCH(bool, enabled);
        QFETCH(std::optional<QString>, error);
        QFETCH(std::optional<QString>, toast);
        startWith(m_library);

        model().setPrivacyLockEnabled(true, QStringLiteral("typed secret"));
        // Between question and answer the request is pending but the switch still reads off. It
        // turns on only after the owner is confirmed.
        QVERIFY(model().isConfiguringPrivacyLock());
        QVERIFY(!model().privacyLockEnabled());
        QCOMPARE(ownerCheck().passwords, QStringList{QStringLiteral("typed secret")});
        // A second switch while the first check runs asks nothing more.
        model().setPrivacyLockEnabled(true, QStringLiteral("again"));
        QCOMPARE(ownerCheck().checks.count(), 1);

        // Turns the word from the data row into an answer on the open gate. The last branch takes
        // "cancelled" and would also take a misspelt word.
        Gate<Done> &check = ownerCheck().checks.last();
        if (answer == QLatin1String("success"))
            check.resolve({});
        else if (answer == QLatin1String("denied"))
            check.fail(PrivacyUnlockError::denied(QStringLiteral("Authentication failure")));
        else if (answer == QLatin1String("silent"))
            check.fail(PrivacyUnlockError::denied({}));
        else if (answer == QLatin1String("unavailable"))
            check.fail(PrivacyUnlockError::unavailable());
        else
            check.fail(CancellationError());
        settle();

        QCOMPARE(model().privacyLockEnabled(), enabled);
        QVERIFY(!model().isConfiguringPrivacyLock());
        // Switching the lock on does not lock the workspace that is open. That takes a
        // lockPrivacy() call or the automatic lock.
        QVERIFY(!model().isPrivacyLocked());
        QCOMPARE(unlockError(), error);
        QCOMPARE(model().toastText(), toast);
        // Only a confirmed owner stores the switch; the workspace stays open either way.
        QCOMPARE(stored(lockKey), enabled ? QVariant(QStringLiteral("true")) : QVariant());
        QCOMPARE(model().reportList(), m_library.reports);
    }

    // The password question declined: the lock stays off and says so; asked while the lock is
    // already on or a check runs, it says nothing.
    void decliningTheQuestionSaysTheLockStaysOff()
    {
        startWith(m_library);
        // No request has been made at this point. Declining only shows the toast: it asks no owner
        // check and stores nothing, not even a "false".
        model().declinePrivacyLockEnabling();
        QVERIFY(!model().privacyLockEnabled());
        QCOMPARE(model().toastText(), QStringLiteral("Privacy Lock stays off."));
        QCOMPARE(ownerCheck().checks.count(), 0);
        QVERIFY(!stored(lockKey).isValid());

        // A marker toast. If declining during the running check said anything, it would replace
        // this text.
        model().showToast(QStringLiteral("earlier"));
        model().setPrivacyLockEnabled(true, QStringLiteral("pw"));
        model().declinePrivacyLockEnabling();
        QCOMPARE(model().toastText(), QStringLiteral("earlier"));
        ownerCheck().checks.last().resolve({});
        settle();
        // The lock is on by now, so declining must neither switch it off nor replace the toast
        // that the confirmation set.
        model().declinePrivacyLockEnabling();
        QVERIFY(model().privacyLockEnabled());
        QCOMPARE(model().toastText(), QStringLiteral("Privacy Lock enabled."));
    }

    void switchingOnWhereTheOwnerCannotBeConfirmed()
    {
        startWith(m_library);
        // With the check unavailable the request is refused within the call itself: there is no
        // gate to answer and no settle() before the results are read. The toast also differs from
        // the one shown when a check was asked and then failed as unavailable.
        ownerCheck().setAvailable(false);
        model().setPrivacyLockEnabled(true, QStringLiteral("pw"));
        QVERIFY(!model().privacyLockEnabled());
        QVERIFY(!model().isConfiguringPrivacyLock());
        QCOMPARE(unlockError(), QStringLiteral("This computer cannot confirm the current device owner."));
        QCOMPARE(model().toastText(), QStringLiteral("Privacy Lock is not available on this computer."));
        QCOMPARE(ownerCheck().checks.count(), 0);
        QVERIFY(!stored(lockKey).isValid());
    }

    void switchingOffBeforeTheAnswerIgnoresIt_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("late confirmation") << true;
        QTest::newRow("late refusal") << false;
    }

    void switchingOffBeforeTheAnswerIgnoresIt()
    {
        QFETCH(bool, confirmed);
        startWith(m_library);
        model().setPrivacyLockEnabled(true, QStringLiteral("pw"));
        // Switching off needs no owner check here because the workspace is open. It ends the
        // pending request at once and stores "false", whereas a refused request leaves the key
        // absent.
        model().setPrivacyLockEnabled(false);
        QVERIFY(!model().privacyLockEnabled());
        QVERIFY(!model().isConfiguringPrivacyLock());
        QCOMPARE(stored(lockKey), QVariant(QStringLiteral("false")));

        if (confirmed)
            ownerCheck().checks.last().resolve({});
        else
            ownerCheck().checks.last().fail(PrivacyUnlockError::denied(QStringLiteral("Authentication failure")));
        // The old gate can still be answered after its request has ended. Neither a confirmation
        // nor a refusal may then touch the switch, the error, the toast or the stored value.
        settle();
        QVERIFY(!model().privacyLockEnabled());
        QCOMPARE(unlockError(), std::nullopt);
        QCOMPARE(model().toastText(), std::nullopt);
        QCOMPARE(stored(lockKey), QVariant(QStringLiteral("false")));
    }

    void aNewerRequestReplacesTheOlder()
    {
        startWith(m_library);
        model().setPrivacyLockEnabled(true, QStringLiteral("first"));
        model().setPrivacyLockEnabled(false);
        model().setPrivacyLockEnabled(true, QStringLiteral("second"));
        // Switching off in between ended the first request, so the third call asks again. Two
        // switch-ons in a row without that would leave the count at 1.
        QCOMPARE(ownerCheck().checks.count(), 2);

        // The first check answers late: it belongs to a request that is gone.
        ownerCheck().checks.at(0).resolve({});
        settle();
        QVERIFY(!model().privacyLockEnabled());
        // The late success must not switch the lock on, and it must not end the wait of the second
        // request either.
        QVERIFY(model().isConfiguringPrivacyLock());

        ownerCheck().checks.at(1).fail(PrivacyUnlockError::denied(QStringLiteral("Authentication failure")));
        settle();
        QVERIFY(!model().privacyLockEnabled());
        QVERIFY(!model().isConfiguringPrivacyLock());
        QCOMPARE(unlockError(), QStringLiteral("Authentication failure"));
    }

    // --- locking ---------------------------------------------------------------------------------

    void lockingSavesSettledReportsAndUnloadsEverything()
    {
        // These runs are marked as analysing in the stored library, which the load settles. The
        // same state is put back into the running model further down, so that it is the lock that
        // has to settle it.
        OrvuState library = sampleLibrary();
        library.reports[0].status = ReportStatus::analyzing;
        library.reports[0].errorMessage = QStringLiteral("Still waiting");
        library.reports[1].status = ReportStatus::analyzing;
        library.reports[1].errorMessage = QStringLiteral("Still waiting");
        startWith(library);
        enableLock();
        // The load already settled what it read; runs that start later leave reports analysing.
        library = storedLibrary();
        library.reports[0].status = ReportStatus::analyzing;
        library.reports[1].status = ReportStatus::analyzing;
        library.reports[1].errorMessage = QStringLiteral("Provider timed out");
        Access::setReports(model(), library.reports);

        // Fills what the lock has to clear: decrypted bytes, a sheet, an analysis request, a
        // report, the chat draft and the clipboard. Without this the checks after locking would
        // pass on a model that never held any of it.
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.fileName = QStringLiteral("labs.csv");
        Access::presentSensitiveData(model(), QByteArray("%PDF-1.4 decrypted"), sheet,
                                     AnalysisRequest{library.reports[0], AIProvider::claude}, library.reports[1]);
        model().setChatDraft(QStringLiteral("What about my glucose?"));
        Access::copySensitiveText(model(), QStringLiteral("Clinician summary"));
        const qint64 generation = model().workspaceGeneration();

        model().lockPrivacy();

        QVERIFY(model().isPrivacyLocked());
        // The generation rises by exactly one for the lock. With the switch off it stays where it
        // was, as withTheSwitchOffNothingLocks() checks.
        QCOMPARE(model().workspaceGeneration(), generation + 1);
        QVERIFY(model().reportList().isEmpty());
        QVERIFY(model().measurementList().isEmpty());
        QVERIFY(model().completedActionIDSet().isEmpty());
        QCOMPARE(model().clientName(), QString());
        QCOMPARE(model().selectedReportUuid(), std::nullopt);
        QVERIFY(!Access::holdsPresentedData(model()));
        QCOMPARE(model().chatDraft(), QString());
        QCOMPARE(model().toastText(), std::nullopt);
        QVERIFY(!m_ports->clipboard->holdsSensitiveText());
        QVERIFY(!Access::isWorkspaceLoaded(model()));

        // Saved before unloading: the interrupted runs are settled on disk.
        const OrvuState saved = storedLibrary();
        QCOMPARE(saved.reports.size(), 2);
        // Neither report is saved as analysing. The first settles as ready, the second as analysed
        // with its error message removed.
        QCOMPARE(saved.reports[0].status, ReportStatus::ready);
        QCOMPARE(saved.reports[1].status, ReportStatus::analyzed);
        QCOMPARE(saved.reports[1].errorMessage, std::nullopt);
        QCOMPARE(saved.profileName, QStringLiteral("Ada"));
    }

    void aLockWritesAWaitingSaveBeforeUnloading()
    {
        startWith(m_library);
        enableLock();
        // From here on work is queued until the test runs it, which keeps the save of the new name
        // waiting at the moment of the lock.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        model().saveProfileName(QStringLiteral("Ada Lovelace"));
        // Handed to the writer, not yet on disk.
        QCOMPARE(storedLibrary().profileName, m_library.profileName);

        // The lock cannot leave the save to the queue, since the data it needs is about to be
        // unloaded. It writes the new name itself, before it returns.
        model().lockPrivacy();
        QCOMPARE(storedLibrary().profileName, QStringLiteral("Ada Lovelace"));
        // The write that was on its way finds nothing left to write.
        const int writes = m_ports->vault->calls(FailingVault::Operation::saveState);
        // Runs the queued write that the lock has overtaken. The count was taken after the lock's
        // own save, so any further write to the vault would show.
        m_ports->executor->runAll();
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), writes);
    }

    void aLockDuringAnImportDropsItAndLeavesNoSealedFile()
    {
        startWith(m_library);
        enableLock();
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        const QString vault = m_ports->folder.filePath(QStringLiteral("Orvu/Vault"));
        // The vault folder may already hold files, so the test compares the listing before and
        // after instead of expecting an empty folder.
        const QStringList sealedBefore = QDir(vault).entryList(QDir::Files);
        QTemporaryDir chosen;
        const QString path = chosen.filePath(QStringLiteral("labs.txt"));
        {
            // The inner block closes the file, which puts its content on disk before the import
            // reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Glucose 5.4 mmol/L (3.9-5.5)\n");
        }

        QCoro::Task<bool> import = model().importHealthRecord(QUrl::fromLocalFile(path));
        m_ports->executor->runNext(); // read and fingerprinted; the sealing waits
        model().lockPrivacy();
        // The sealing still runs (it cannot be called back), then the import finds its workspace
        // gone: the sealed file goes again, nothing is listed, saved or said.
        QVERIFY(!m_ports->executor->runUntilDone(std::move(import)));
        // Shows that the sealing did run. Only then do equal file lists mean that the sealed file
        // was removed, and not that it was never written.
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::storeReport), 1);
        QCOMPARE(QDir(vault).entryList(QDir::Files), sealedBefore);
        QCOMPARE(storedLibrary().reports.size(), m_library.reports.size());
        QVERIFY(model().reportList().isEmpty());
        QCOMPARE(model().toastText(), std::nullopt);
    }

    void lockingKeepsSettingsAndTheVaultState()
    {
        startWith(m_library);
        enableLock();
        model().setSelection(AppModel::Section::Trends);
        model().setSearchQuery(QStringLiteral("glucose"));
        model().lockPrivacy();
        // The chosen section and the search text stay as they were, while the reports, the chat
        // draft and the selected report are dropped.
        QCOMPARE(model().selection(), AppModel::Section::Trends);
        QCOMPARE(model().searchQuery(), QStringLiteral("glucose"));
        QVERIFY(model().privacyLockEnabled());
        QVERIFY(model().isLocalVaultReady());
        // Writing entry points find nothing loaded and write nothing.
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        // persist() has to refuse here. The model's reports are empty after the lock, and saving
        // that state would replace the library on disk with an empty one.
        QVERIFY(!Access::persist(model()));
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
    }

    void lockingABlockedVaultLeavesTheLibraryUntouched()
    {
        m_ports->vault->saveState(m_library);
        // Set before the start so that the vault never becomes ready. The lock can be switched on
        // all the same, since that depends on the owner check and not on the vault.
        m_ports->keyring->setKeyCheckFails(true);
        start();
        QVERIFY(!model().isLocalVaultReady());
        enableLock();
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        // Guards the comparison below, because fileBytes() returns the same empty array for a file
        // that cannot be read.
        QVERIFY(!onDisk.isEmpty());
        const int saves = m_ports->vault->calls(FailingVault::Operation::saveState);

        model().lockPrivacy();
        QVERIFY(model().isPrivacyLocked());
        // The count catches a save that happened to write identical bytes, which the comparison of
        // the file alone would miss.
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), saves);
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
    }

    void withTheSwitchOffNothingLocks()
    {
        startWith(m_library);
        model().lockPrivacy();
        model().schedulePrivacyLock();
        QVERIFY(!automaticLockPending());
        // Far beyond the 120-second wait, so a lock that had been armed in spite of the switch
        // would have struck by now.
        m_ports->clock->advance(10min);
        QVERIFY(!model().isPrivacyLocked());
        QCOMPARE(model().reportList(), m_library.reports);
        QCOMPARE(model().workspaceGeneration(), qint64(0));
    }

    // --- the automatic lock ------------------------------------------------------------------------

    void theAutomaticLockWaitsTwoMinutesInTheBackground()
    {
        startWith(m_library);
        enableLock();

        // Back within two minutes: no lock.
        model().schedulePrivacyLock();
        // One second short of the 120-second wait. The ten minutes after the cancel show that the
        // wait is gone and not merely postponed.
        m_ports->clock->advance(119s);
        model().cancelScheduledPrivacyLock();
        settle();
        m_ports->clock->advance(10min);
        QVERIFY(!model().isPrivacyLocked());
        QVERIFY(!model().reportList().isEmpty());

        // Resigning again starts the full wait afresh.
        model().schedulePrivacyLock();
        // The first wait would end at 120 s. The second call at 60 s moves the deadline to 180 s,
        // so the workspace is still open at 60 + 119 = 179 s and locks with the last second.
        m_ports->clock->advance(60s);
        model().schedulePrivacyLock();
        m_ports->clock->advance(119s);
        QVERIFY(!model().isPrivacyLocked());
        m_ports->clock->advance(1s);
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(model().reportList().isEmpty());
    }

    void aComputerThatSleepsPastTheDeadlineWakesLocked()
    {
        startWith(m_library);
        enableLock();
        model().schedulePrivacyLock();
        const auto before = m_ports->clock->sinceBoot();
        // One step of the boot-time clock: the hour the lid was closed.
        m_ports->clock->advance(1h);
        QCOMPARE(m_ports->clock->sinceBoot() - before, std::chrono::milliseconds(1h));
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(model().reportList().isEmpty());
        // Locked already: a later resign arms nothing.
        model().schedulePrivacyLock();
        QVERIFY(!automaticLockPending());
    }

    void becomingActiveAfterTheDeadlineLocks_data()
    {
        QTest::addColumn<int>("secondsAway");
        QTest::addColumn<bool>("locked");
        // The deadline itself counts as passed: 119 seconds leave the workspace open, 120 lock it.
        QTest::newRow("back just before the deadline") << 119 << false;
        QTest::newRow("back at the deadline") << 120 << true;
        QTest::newRow("woken an hour later") << 3600 << true;
    }

    // After a sleep the window can become active before the expired wait is handled: the
    // deadline, counted on the clock that runs on while asleep, decides.
    void becomingActiveAfterTheDeadlineLocks()
    {
        QFETCH(int, secondsAway);
        QFETCH(bool, locked);
        startWith(m_library);
        enableLock();
        model().schedulePrivacyLock();
        // Moves the clock without waking the pending wait, so nothing has locked yet.
        // cancelScheduledPrivacyLock() must therefore compare the time with the deadline itself
        // and lock if it has passed, instead of just dropping the wait.
        m_ports->clock->passWithoutWaking(std::chrono::seconds(secondsAway));
        model().cancelScheduledPrivacyLock();
        QCOMPARE(model().isPrivacyLocked(), locked);
        QCOMPARE(model().reportList().isEmpty(), locked);

        // The late wait changes nothing more; an open workspace stays open.
        m_ports->clock->advance(0ms);
        settle();
        QVERIFY(!automaticLockPending());
        m_ports->clock->advance(10min);
        QCOMPARE(model().isPrivacyLocked(), locked);
        // In the locked rows the lock saved the library before unloading it, and that save must
        // give back the same content.
        QCOMPARE(storedLibrary(), m_library);
    }

    // While locked every call that would change the workspace is refused quietly: nothing is
    // written, nothing is removed, and no failure is shown (nothing failed).
    void callsWhileLockedChangeNothingAndShowNoFailure_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call : {"save profile name", "import record", "import data sheet", "import photo",
                                 "remove photo", "add measurement", "delete measurement", "toggle action",
                                 "mark sheet reviewed"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }

    void callsWhileLockedChangeNothingAndShowNoFailure()
    {
        QFETCH(QString, call);
        const QString fixtures = QStringLiteral(ORVU_FIXTURES_DIR);
        startWith(m_library);
        // Puts a photo into the vault directly, so that removing or replacing it while locked
        // would show as a changed file.
        m_ports->vault->storeProfilePhoto(fileBytes(fixtures + QStringLiteral("/intake/lab-small.png")));
        enableLock();
        model().lockPrivacy();
        QVERIFY(model().isPrivacyLocked());
        const QString vault = m_ports->dataFolder() + QStringLiteral("/Orvu");
        // Maps each path below the vault folder to its content, hidden files and subfolders
        // included. Comparing two such maps reveals added, removed and altered files alike.
        const auto files = [&] {
            QMap<QString, QByteArray> found;
            QDirIterator it(vault, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                found.insert(path, fileBytes(path));
            }
            return found;
        };
        const auto before = files();
        // Taken from the test's own copy, because the locked model lists no measurements. It names
        // a measurement that does exist in the stored library, so a deletion that got through
        // would have something to delete.
        const QString anyID = json::uuidText(m_library.measurements.constFirst().id);

        // Calls that return a result must report false. The others return nothing, so only the
        // state and the files compared below can show that they were refused.
        if (call == QLatin1String("save profile name"))
            model().saveProfileName(QStringLiteral("Someone"));
        else if (call == QLatin1String("import record"))
            QVERIFY(!QCoro::waitFor(model().importHealthRecord(QUrl::fromLocalFile(fixtures + QStringLiteral("/intake/text-report.pdf")))));
        else if (call == QLatin1String("import data sheet"))
            QVERIFY(!QCoro::waitFor(model().importDataSheet(QUrl::fromLocalFile(fixtures + QStringLiteral("/sheets/labs_excel.csv")))));
        else if (call == QLatin1String("import photo"))
            QVERIFY(!model().importProfilePhoto(QUrl::fromLocalFile(fixtures + QStringLiteral("/intake/lab-small.png"))));
        else if (call == QLatin1String("remove photo"))
            model().removeProfilePhoto();
        else if (call == QLatin1String("add measurement"))
            QVERIFY(!model().addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("71"), QString(),
                                            QStringLiteral("kg"), m_ports->clock->now(), QString()));
        else if (call == QLatin1String("delete measurement"))
            model().deleteMeasurement(anyID);
        else if (call == QLatin1String("toggle action"))
            model().toggleAction(QStringLiteral("sleep"));
        else if (call == QLatin1String("mark sheet reviewed"))
            model().markDataSheetReviewed(anyID);
        settle();

        QCOMPARE(model().toastText(), std::nullopt);
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(model().reportList().isEmpty());
        QCOMPARE(files(), before);
    }

    // --- starting locked and unlocking -------------------------------------------------------------

    void aLockedStartTouchesNoKeyringBeforeTheOwnerIsConfirmed()
    {
        const OrvuState library = sampleLibrary();
        m_ports->vault->saveState(library);
        // Stored before the start, which makes the coordinator come up locked without a
        // lockPrivacy() call.
        m_ports->settings->setValue(lockKey, true);
        start();
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(model().reportList().isEmpty());
        // A locked start loads nothing, so it does not need the vault's key yet. A refused
        // password must leave this count at zero too.
        QCOMPARE(m_ports->keyring->calls(), 0);

        model().unlockPrivacy(QStringLiteral("guess"));
        QVERIFY(model().isConfiguringPrivacyLock());
        ownerCheck().checks.last().fail(PrivacyUnlockError::denied(QStringLiteral("Authentication failure")));
        settle();
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(!model().isConfiguringPrivacyLock());
        QCOMPARE(unlockError(), QStringLiteral("Authentication failure"));
        QCOMPARE(m_ports->keyring->calls(), 0);

        model().unlockPrivacy(QStringLiteral("right"));
        // A new attempt clears the error of the previous one as soon as it is asked, before its
        // own answer arrives.
        QCOMPARE(unlockError(), std::nullopt);
        QCOMPARE(m_ports->keyring->calls(), 0);
        ownerCheck().checks.last().resolve({});
        settle();
        QVERIFY(!model().isPrivacyLocked());
        QVERIFY(!model().isConfiguringPrivacyLock());
        QCOMPARE(model().reportList(), library.reports);
        QCOMPARE(model().clientName(), QStringLiteral("Ada"));
        // The keyring is first used after the owner is confirmed. This also shows that the zero
        // counts above come from the order of steps and not from a keyring that is never asked.
        QVERIFY(m_ports->keyring->calls() > 0);
        QCOMPARE(ownerCheck().passwords, (QStringList{QStringLiteral("guess"), QStringLiteral("right")}));
    }

    void unlockingWhenTheVaultDoesNotOpenStaysLocked_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("keyring refuses") << "refuses" << "could not release the existing Orvu keyring item";
        QTest::newRow("keyring does not answer") << "silent" << "did not respond within 8 seconds";
    }

    void unlockingWhenTheVaultDoesNotOpenStaysLocked()
    {
        QFETCH(QString, fault);
        QFETCH(QString, sentence);
        m_ports->vault->saveState(m_library);
        m_ports->settings->setValue(lockKey, true);
        start();
        // The fault can be set after the start, since a locked start has not touched the keyring.
        // For "silent" the executor holds the work back, so the keyring's answer never arrives by
        // itself.
        if (fault == QLatin1String("refuses"))
            m_ports->keyring->setKeyCheckFails(true);
        else
            m_ports->executor->setMode(TestExecutor::Mode::holdWork);

        model().unlockPrivacy(QStringLiteral("right"));
        ownerCheck().checks.last().resolve({});
        settle();
        if (fault == QLatin1String("silent")) {
            m_ports->executor->runNext(); // the stored-data check; the keyring never answers
            settle();
            QVERIFY(model().isConfiguringPrivacyLock());
            // Reaches the limit that the expected sentence names. Until then the unlock is still
            // pending, as the line before checks.
            m_ports->clock->advance(8s);
            settle();
        }
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(!model().isConfiguringPrivacyLock());
        QVERIFY(model().reportList().isEmpty());
        QVERIFY(model().vaultStatusText().has_value());
        QVERIFY2(model().vaultStatusText()->contains(sentence), qPrintable(*model().vaultStatusText()));
        // The owner was confirmed, but the vault did not open. Its status text then serves as the
        // unlock error, so the lock screen has a reason to show.
        QCOMPARE(unlockError(), model().vaultStatusText());

        // The keyring's late answer opens nothing.
        m_ports->executor->runAll();
        settle();
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(model().reportList().isEmpty());
    }

    void staleUnlockAnswersApplyNothing_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("locked again during the check") << "check";
        QTest::newRow("locked again during the load") << "load";
        QTest::newRow("coordinator gone during the check") << "gone";
    }

    void staleUnlockAnswersApplyNothing()
    {
        QFETCH(QString, when);
        m_ports->vault->saveState(m_library);
        m_ports->settings->setValue(lockKey, true);
        start();
        model().unlockPrivacy(QStringLiteral("right"));

        if (when == QLatin1String("gone")) {
            // Destroys the coordinator while its check is still open. The gate belongs to the
            // ports and outlives it, so the answer arrives with no model left and must not start a
            // load.
            m_model.reset();
            ownerCheck().checks.last().resolve({});
            settle();
            QCOMPARE(m_ports->keyring->calls(), 0);
            return;
        }
        if (when == QLatin1String("load")) {
            // Held work stops the unlock between the confirmed owner and the loaded library, which
            // is the moment this row is about.
            m_ports->executor->setMode(TestExecutor::Mode::holdWork);
            ownerCheck().checks.last().resolve({});
            settle();
            QVERIFY(model().isLoadingWorkspace());
        }
        // Locking again while still locked is not without effect: it ends the pending unlock,
        // whether that was waiting for the owner or for the load.
        model().lockPrivacy();
        QVERIFY(!model().isConfiguringPrivacyLock());
        // A new unlock is asked while the old answer is still out.
        model().unlockPrivacy(QStringLiteral("again"));
        // Delivers the outdated answer. In the "check" row this is the first gate, which is still
        // open; in the "load" row that gate was resolved earlier, and the held load is what comes
        // late.
        if (when == QLatin1String("check"))
            ownerCheck().checks.at(0).resolve({});
        else
            m_ports->executor->runAll();
        settle();
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(model().reportList().isEmpty());
        QVERIFY(!model().isLoadingWorkspace());
        QVERIFY(model().isConfiguringPrivacyLock()); // still the new request's
        QCOMPARE(unlockError(), std::nullopt);

        // Lets the load of the new unlock run through by itself. In the "load" row the executor
        // would otherwise still hold it back.
        m_ports->executor->setMode(TestExecutor::Mode::inlineWork);
        ownerCheck().checks.last().resolve({});
        settle();
        QVERIFY(!model().isPrivacyLocked());
        QCOMPARE(model().reportList(), m_library.reports);
    }

    void switchingOffWhileLockedIsIgnored()
    {
        m_ports->vault->saveState(m_library);
        m_ports->settings->setValue(lockKey, true);
        start();
        // With an open workspace this call switches the lock off without asking anyone. While
        // locked it has to be ignored, or it would be a way in without a password.
        model().setPrivacyLockEnabled(false);
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(model().privacyLockEnabled());
        QCOMPARE(stored(lockKey), QVariant(QStringLiteral("true")));

        // Nor while an unlock is being checked: only the owner's answer opens the workspace.
        model().unlockPrivacy(QStringLiteral("guess"));
        model().setPrivacyLockEnabled(false);
        QVERIFY(model().isConfiguringPrivacyLock());
        // The check is still there to be answered, so the ignored switch-off did not cancel it.
        // The refusal is then handled like any other.
        ownerCheck().checks.last().fail(PrivacyUnlockError::denied({}));
        settle();
        QVERIFY(model().isPrivacyLocked());
        QVERIFY(model().reportList().isEmpty());
        QCOMPARE(m_ports->keyring->calls(), 0);
        QCOMPARE(unlockError(), QStringLiteral("Orvu remains locked."));
    }

    // --- the real owner check ------------------------------------------------------------------------

    void theSystemsPasswordCheck_data()
    {
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<QString>("enablePassword");
        QTest::addColumn<QString>("unlockPassword");
        QTest::addColumn<QString>("expected");
        // Rows whose expected text has no '|' stop after switching on. Their unlock password is
        // never used and stays empty.
        QTest::newRow("right passwords")
            << "s3cret pass" << "s3cret pass" << "s3cret pass" << "enabled=1 <none>|locked=0 <none> reports=2";
        QTest::newRow("wrong password switching on")
            << "s3cret pass" << "guess" << "" << "enabled=0 Authentication failure";
        QTest::newRow("wrong password unlocking")
            << "s3cret pass" << "s3cret pass" << "guess" << "enabled=1 <none>|locked=1 Authentication failure reports=0";
        QTest::newRow("account without a password")
            << "" << "anything" << "" << "enabled=0 This computer cannot confirm the current device owner.";
    }

    void theSystemsPasswordCheck()
    {
        QFETCH(QString, storedPassword);
        QFETCH(QString, enablePassword);
        QFETCH(QString, unlockPassword);
        QFETCH(QString, expected);

        // The module lies in different folders depending on the system, so both are tried. If
        // neither has it, the test fails instead of being skipped, so a missing package cannot
        // pass unnoticed.
        QString pamMatrix = QStringLiteral("/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so");
        if (!QFile::exists(pamMatrix))
            pamMatrix = QStringLiteral("/usr/lib/pam_wrapper/pam_matrix.so");
        QVERIFY2(QFile::exists(pamMatrix), "pam_matrix.so (package libpam-wrapper) is not installed");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString services = dir.filePath(QStringLiteral("services"));
        QVERIFY(QDir().mkpath(services));
        // PAM picks the configuration by service name, which is the file name in this folder. The
        // password entry written below names the same service in its third field.
        QFile service(services + QStringLiteral("/orvu"));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(QStringLiteral("auth required %1\n").arg(pamMatrix).toUtf8());
        // Closing flushes the file. The child reads it as a separate process, so it has to be
        // complete on disk before the start; the same holds for the password file.
        service.close();
        QFile passdb(dir.filePath(QStringLiteral("passdb")));
        QVERIFY(passdb.open(QIODevice::WriteOnly));
        // One entry in the form user:password:service, for example "name:s3cret pass:orvu". An
        // empty stored password leaves the middle field empty, which stands for the account
        // without a password.
        passdb.write(QStringLiteral("%1:%2:orvu\n").arg(currentUser(), storedPassword).toUtf8());
        passdb.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The dynamic linker reads this only when a program starts. That is why the real check
        // needs a child process and cannot be switched on in the running test.
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libpam_wrapper.so"));
        env.insert(QStringLiteral("PAM_WRAPPER"), QStringLiteral("1"));
        env.insert(QStringLiteral("PAM_WRAPPER_SERVICE_DIR"), services);
        // The wrapper libraries may load others with RTLD_DEEPBIND, which AddressSanitizer does
        // not support. Both switches turn that off.
        env.insert(QStringLiteral("PAM_WRAPPER_DISABLE_DEEPBIND"), QStringLiteral("1"));
        env.insert(QStringLiteral("UID_WRAPPER_DISABLE_DEEPBIND"), QStringLiteral("1"));
        // Appended to the options already set, so those are kept. The preloaded wrapper comes
        // before the sanitizer's runtime, which the link order check would reject, and leak
        // reports would otherwise make the child exit with an error.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0:detect_leaks=0"));
        env.insert(QStringLiteral("PAM_MATRIX_PASSWD"), passdb.fileName());
        // Sends the child into runPamChild(). Without it the child would run this whole test
        // program again, including this test.
        env.insert(QString::fromLatin1(pamChildVariable), QStringLiteral("1"));

        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        child.write((enablePassword + QLatin1Char('\n') + unlockPassword + QLatin1Char('\n')).toUtf8());
        // The end of input keeps the child from waiting for more, should it read beyond the two
        // lines.
        child.closeWriteChannel();
        if (!child.waitForFinished(60000)) {
            child.kill();
            // Collects the killed process, so that the QProcess is not destroyed while its child
            // is still running.
            child.waitForFinished();
            QFAIL("the child hung");
        }
        // Checked before the output, so a crash or a library that cannot be preloaded is reported
        // with the child's own error text and not as a puzzling mismatch.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected);
    }
};

// Written out in place of QTEST_MAIN because the same program also serves as the PAM child. The
// branch comes before the QGuiApplication, since runPamChild() creates its own and a process may
// have only one.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(pamChildVariable))
        return runPamChild(argc, argv);
    QGuiApplication app(argc, argv);
    TestPrivacyLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_privacylock.moc"
