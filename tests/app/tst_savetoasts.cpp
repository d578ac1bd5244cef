// A saved change says so only once its save is on disk. The library is written off the GUI
// thread; here the executor holds that write until the test lets it run, with the data folder
// made read-only or the library changed by another program meanwhile: the change's success toast
// never appears, only the failure's banner, and the change is rolled back.

#include "CoordinatorTest.h"
#include "Records.h"

#include "model/Json.h"
#include "vault/LocalEncryptedStore.h"

#include <QScopeGuard>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// Whether this process has mounts of its own (set before any thread starts).
bool privateMounts = false;

// Both texts are compared word for word with the toast at the end of the test, so a change to the
// application's wording has to be made here too.
const QString saveFailure = QStringLiteral("Orvu could not save the encrypted library.");
const QString changedElsewhere =
    QStringLiteral("Orvu's library was changed by another program. Quit and open Orvu again.");

// A file that can't be opened and an empty one both come back as empty bytes, so a caller must
// rule out emptiness before it takes two equal results as proof.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Each call makes a new id, so the test looks the sheet up in the library it loaded and doesn't
// call this again. No review mark is set, which leaves markDataSheetReviewed() something to
// change.
HealthDataSheet unreviewedSheet()
{
    HealthDataSheet sheet;
    sheet.id = QUuid::createUuid();
    sheet.fileName = QStringLiteral("labs.csv");
    sheet.importedAt = QDateTime(QDate(2026, 2, 5), QTime(7, 0), Qt::UTC);
    sheet.encryptedPath = QStringLiteral("/nowhere/sheet.orvu");
    SheetBiomarker row;
    row.name = QStringLiteral("Ferritin");
    row.resultText = QStringLiteral("42");
    row.numericValue = 42;
    row.hasNumericValue = true;
    row.unit = QStringLiteral("ng/mL");
    row.observedAt = QDateTime(QDate(2026, 1, 30), QTime(8, 0), Qt::UTC);
    row.sourceSheet = QStringLiteral("CSV");
    row.sourceRow = 2;
    sheet.biomarkers = {row};
    return sheet;
}

} // namespace

class TestSaveToasts : public QObject, CoordinatorTest
{
    Q_OBJECT

public:
    // Before the application and any thread: a mount namespace of this process's own, where a
    // test may mount a file system and make it read-only (only a privileged run may).
    static void initMain()
    {
        // CLONE_NEWNS moves only the calling thread, and threads started later inherit its
        // namespace; hence the call before any exist. MS_REC | MS_PRIVATE then keeps mounts made
        // here from spreading back to the system's own tree. If either call fails, the flag stays
        // false and the read-only rows are skipped.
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

    void theSuccessToastFollowsTheSave_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("outcome"); // saved, read-only, changed elsewhere
        QTest::addColumn<QString>("toast");
        const QList<std::pair<const char *, QString>> changes{
            {"profile name", QStringLiteral("Profile saved in the encrypted vault.")},
            {"new measurement", QStringLiteral("Measurement added to your timeline.")},
            {"removed measurement", QStringLiteral("Measurement removed.")},
            {"reviewed analysis", QStringLiteral("OpenAI values marked as reviewed against the original.")},
            {"reviewed sheet", QStringLiteral("Data rows marked as reviewed against the original sheet.")},
        };
        for (const auto &[change, toast] : changes) {
            // Five changes times three outcomes give 15 rows, named like "profile name,
            // read-only". The toast column holds the success text even in the failing rows, where
            // it is the text that must not appear.
            for (const char *outcome : {"saved", "read-only", "changed elsewhere"})
                QTest::addRow("%s, %s", change, outcome) << QString::fromLatin1(change) << QString::fromLatin1(outcome) << toast;
        }
    }

    void theSuccessToastFollowsTheSave()
    {
        QFETCH(QString, change);
        QFETCH(QString, outcome);
        QFETCH(QString, toast);

        QByteArray mountPoint;
        // Set up before the mount, and by reference, so that it sees the path filled in later and
        // runs on every way out, a failed check included. An empty path means nothing was mounted.
        // MNT_DETACH lets the unmount succeed while files there are still open, since cleanup()
        // runs only after this function returns.
        const auto unmount = qScopeGuard([&mountPoint] {
            if (!mountPoint.isEmpty())
                ::umount2(mountPoint.constData(), MNT_DETACH);
        });
        if (outcome == QLatin1String("read-only")) {
            if (!privateMounts)
                QSKIP("a read-only data folder needs a mount namespace of the test's own (a privileged run)");
            mountPoint = QFile::encodeName(m_ports->dataFolder());
            // Mounted writable at first: the library has to be written into it before the folder
            // turns read-only.
            QVERIFY2(::mount("orvu-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") == 0,
                     qPrintable(qt_error_string(errno)));
        }

        OrvuState library = sampleLibrary();
        // Without a verified provider on this report, "reviewed analysis" is a real change and not
        // a repeat of one already stored.
        library.reports[1].verifiedProviders.clear();
        library.dataSheets = {unreviewedSheet()};
        startModel();
        loadLibrary(library);
        // Shows that the loaded library did reach the disk; otherwise the last comparison could
        // pass with two empty results.
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        QVERIFY(!onDisk.isEmpty());

        if (outcome == QLatin1String("read-only")) {
            // A remount changes the flags and keeps the files. Permission bits would not do here,
            // as a privileged process can write past them.
            QVERIFY2(::mount("orvu-test", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0,
                     qPrintable(qt_error_string(errno)));
        } else if (outcome == QLatin1String("changed elsewhere")) {
            // A second store on the same folder plays the other program, and the model isn't told
            // of its write.
            OrvuState theirs = library;
            theirs.profileName = QStringLiteral("Another program's library");
            LocalEncryptedStore(m_ports->dataFolder()).saveState(theirs);
        }
        // Read after the outcome is prepared: for "changed elsewhere" this is the other program's
        // library, which the refused save must leave byte for byte.
        const QByteArray before = fileBytes(m_ports->libraryPath());

        // Every toast put up from here on, in order.
        QStringList shown;
        // Connected after loading, so earlier toasts are not listed. A toast being cleared is
        // listed as an empty string.
        connect(&model(), &AppModel::toastChanged, this,
                [this, &shown] { shown.append(model().toastText().value_or(QString())); });
        // Switched on only now, so that loading the library above is not held back as well.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);

        if (change == QLatin1String("profile name")) {
            model().saveProfileName(QStringLiteral("Grace"));
        } else if (change == QLatin1String("new measurement")) {
            QVERIFY(model().addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("71"), QString(),
                                           QStringLiteral("kg"), m_ports->clock->now(), QString()));
        } else if (change == QLatin1String("removed measurement")) {
            model().deleteMeasurement(json::uuidText(library.measurements.constFirst().id));
        } else if (change == QLatin1String("reviewed analysis")) {
            model().verifyAnalysis(json::uuidText(library.reports[1].id), QVariant());
        } else {
            model().markDataSheetReviewed(json::uuidText(library.dataSheets.constFirst().id));
        }
        // Not said while the write may still fail.
        if (m_ports->executor->heldCount() > 0)
            QVERIFY2(!shown.contains(toast), qPrintable(shown.join(QLatin1String(" | "))));
        m_ports->executor->runAll();
        settle();

        if (outcome == QLatin1String("saved")) {
            QCOMPARE(model().toastText(), std::optional(toast));
            // The state in memory, the one the model counts as persisted and the one read back
            // from disk must all agree.
            QCOMPARE(Access::persistedState(model()), Access::currentState(model()));
            QCOMPARE(m_ports->vault->loadStateWithRecovery().state, Access::currentState(model()));
            return;
        }
        // The whole list is searched, not just the last toast, so a success message that was shown
        // briefly and then replaced is caught too.
        QVERIFY2(!shown.contains(toast), qPrintable(shown.join(QLatin1String(" | "))));
        QCOMPARE(model().toastText(), std::optional(outcome == QLatin1String("read-only") ? saveFailure : changedElsewhere));
        // Rolled back to the library as this model loaded it, even where the file now holds
        // another program's.
        QCOMPARE(Access::currentState(model()), library);
        QCOMPARE(fileBytes(m_ports->libraryPath()), before);
    }
};

QTEST_MAIN(TestSaveToasts)
#include "tst_savetoasts.moc"
