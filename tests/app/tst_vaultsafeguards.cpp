// The vault's safeguards as the coordinator meets them, on a real vault in a throw-away folder and
// the test session's keyring: a later version's library refuses every change and stays byte for
// byte; originals no record names are counted and kept; a journal that cannot be read is kept
// aside and the user told; deleting everything names what it could not remove, and a leftover
// never costs a later vault its key.

#include "CoordinatorTest.h"
#include "PermissionChecks.h"
#include "Records.h"
#include "SecretTool.h"
#include "VaultFiles.h"
#include "model/Json.h"
#include "model/RawEnum.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/SecretServiceBackend.h"
#include "vault/VaultJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

int vaultKeyItems()
{
    return secrettool::count(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount);
}

std::optional<QByteArray> storedVaultKey()
{
    return secrettool::lookup(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount);
}

QUrl fixture(const char *path)
{
    return QUrl::fromLocalFile(QStringLiteral(ORVU_FIXTURES_DIR "/") + QString::fromLatin1(path));
}

} // namespace

class TestVaultSafeguards : public QObject, CoordinatorTest
{
    Q_OBJECT

    QString root() const { return m_ports->dataFolder() + QStringLiteral("/Orvu"); }
    LocalEncryptedStore store() const { return LocalEncryptedStore(m_ports->dataFolder()); }

    void start()
    {
        m_model.reset();
        // As a new process would: the key is read from the keyring again.
        KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
        startModel();
    }

    // The sample library with a data sheet, each record with its sealed original, saved twice.
    OrvuState seed()
    {
        OrvuState library = sampleLibrary();
        for (HealthReport &report : library.reports)
            report.encryptedPath = store().storeReport("%PDF-1.4 original of " + report.fileName.toUtf8(), report.id);
        HealthDataSheet sheet = dataSheetWithOriginal(store());
        SheetBiomarker row;
        row.name = QStringLiteral("Glucose");
        row.resultText = QStringLiteral("95");
        row.sourceSheet = QStringLiteral("labs");
        row.sourceRow = 2;
        sheet.biomarkers = {row};
        library.dataSheets = {sheet};
        // The first report's local extraction read its ferritin with a doubt.
        LocalOCRScan scan;
        scan.scannedAt = QDateTime(QDate(2026, 2, 1), QTime(9, 5), Qt::UTC);
        scan.reportDate = QDateTime(QDate(2026, 1, 28), QTime(0, 0), Qt::UTC);
        OCRMarkerCandidate ferritin;
        ferritin.name = QStringLiteral("Ferritin");
        ferritin.resultText = QStringLiteral("1,250");
        ferritin.numericValue = 1250;
        ferritin.unit = QStringLiteral("\u00B5g/L");
        ferritin.rawLine = QStringLiteral("Ferritin 1,250 \u00B5g/L (30 - 400)");
        ferritin.needsReview = true;
        scan.markers = {ferritin};
        library.reports.first().localScan = scan;
        store().saveState(library);
        store().saveState(library);
        return library;
    }

    // One change of the library through the coordinator, as a view would ask for it.
    void change(const QString &what, const OrvuState &library)
    {
        const QString report = json::uuidText(library.reports.constFirst().id);
        const QString analysed = json::uuidText(library.reports.constLast().id);
        const QString sheet = json::uuidText(library.dataSheets.constFirst().id);
        const QString row = library.dataSheets.constFirst().biomarkers.constFirst().id();
        if (what == QLatin1String("import a record"))
            (void)m_ports->executor->runUntilDone(model().importHealthRecord(fixture("intake/text-report.pdf")));
        else if (what == QLatin1String("import a data sheet"))
            (void)m_ports->executor->runUntilDone(model().importDataSheet(fixture("sheets/labs_excel.csv")));
        else if (what == QLatin1String("save the profile name"))
            model().saveProfileName(QStringLiteral("Someone Else"));
        else if (what == QLatin1String("remove the profile photo"))
            model().removeProfilePhoto();
        else if (what == QLatin1String("import a profile photo"))
            (void)model().importProfilePhoto(fixture("intake/lab-small.png"));
        else if (what == QLatin1String("complete a plan action"))
            model().toggleAction(QStringLiteral("high|Follow-up|Repeat the fasting glucose test"));
        else if (what == QLatin1String("add a measurement"))
            (void)model().addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("71"), QString(),
                                         QStringLiteral("kg"), m_ports->clock->now(), QString());
        else if (what == QLatin1String("delete a measurement"))
            model().deleteMeasurement(json::uuidText(library.measurements.constFirst().id));
        else if (what == QLatin1String("delete a report"))
            model().deleteReport(report);
        else if (what == QLatin1String("extract a report"))
            model().scanReport(report, AppModel::Section::Biomarkers);
        else if (what == QLatin1String("analyse a report"))
            model().requestAnalysis(report);
        else if (what == QLatin1String("choose the analysis shown"))
            model().selectAnalysisProvider(AppModel::Provider::OpenAI, analysed);
        else if (what == QLatin1String("verify an analysis"))
            model().verifyAnalysis(analysed, QVariant::fromValue(int(AppModel::Provider::OpenAI)));
        else if (what == QLatin1String("correct a marker"))
            (void)model().updateMarker(analysed, AppModel::Provider::OpenAI, QStringLiteral("glucose"),
                                       QStringLiteral("Glucose"), QStringLiteral("6.1"), QStringLiteral("6.1"),
                                       QStringLiteral("mmol/L"), QString(), QString(), QString(), QStringLiteral("1"));
        else if (what == QLatin1String("confirm a marked value"))
            (void)model().confirmLocalValue(report, library.reports.constFirst().localScan->markers.constFirst().id());
        else if (what == QLatin1String("correct a marked value"))
            (void)model().updateLocalValue(report, library.reports.constFirst().localScan->markers.constFirst().id(),
                                           QStringLiteral("Ferritin"), QStringLiteral("1250"), QStringLiteral("1250"),
                                           QStringLiteral("\u00B5g/L"), QStringLiteral("1"));
        else if (what == QLatin1String("mark a data sheet reviewed"))
            model().markDataSheetReviewed(sheet);
        else if (what == QLatin1String("correct a data sheet row"))
            (void)model().updateDataSheetMarker(sheet, row, QStringLiteral("Glucose"), QStringLiteral("96"),
                                                QStringLiteral("mg/dL"), QVariant());
        else if (what == QLatin1String("delete a data sheet"))
            model().deleteDataSheet(sheet);
        else if (what == QLatin1String("open the add-record sheet"))
            model().setShowingAddReport(true);
        else if (what == QLatin1String("open the add-data-sheet sheet"))
            model().setShowingAddDataSheet(true);
        else if (what == QLatin1String("open the measurement sheet"))
            model().setShowingQuickEntry(true);
        else if (what == QLatin1String("open a marker correction"))
            model().setMarkerCorrection(QVariantMap{{QStringLiteral("reportID"), analysed},
                                                    {QStringLiteral("provider"), QStringLiteral("openAI")},
                                                    {QStringLiteral("markerKey"), QStringLiteral("glucose")}});
        else if (what == QLatin1String("delete everything"))
            model().deleteAllData();
        else
            QFAIL(qPrintable(QStringLiteral("no such change: ") + what));
        settle();
    }

private Q_SLOTS:
    void initTestCase() { KeychainStore::setBackend(std::make_shared<SecretServiceBackend>()); }

    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
    }

    // A library a later version wrote (a key or an enumeration value this version does not know)
    // opens read-only and says so; every change of what it holds is refused with that sentence,
    // and the vault stays byte for byte, through a second start too: never rewritten, never moved
    // aside as damaged, never tidied.
    void aLaterVersionsLibraryRefusesEveryChange_data()
    {
        QTest::addColumn<QString>("later");
        QTest::addColumn<QString>("change");
        const char *changes[] = {"import a record", "import a data sheet", "save the profile name",
                                 "import a profile photo", "remove the profile photo", "complete a plan action",
                                 "add a measurement", "delete a measurement", "delete a report", "extract a report",
                                 "analyse a report", "choose the analysis shown", "verify an analysis",
                                 "correct a marker", "confirm a marked value", "correct a marked value",
                                 "mark a data sheet reviewed", "correct a data sheet row",
                                 "delete a data sheet", "open the add-record sheet", "open the add-data-sheet sheet",
                                 "open the measurement sheet", "open a marker correction", "delete everything"};
        for (const char *later : {"unknown key", "unknown value"})
            for (const char *change : changes)
                QTest::addRow("%s: %s", later, change) << later << change;
    }

    void aLaterVersionsLibraryRefusesEveryChange()
    {
        QFETCH(QString, later);
        QFETCH(QString, change);
        const OrvuState library = seed();
        store().storeProfilePhoto("photo");
        QVERIFY(writeFile(root() + QStringLiteral("/library.orvu"), store().encrypt(laterVersionsText(library, later))));
        const QMap<QString, QByteArray> before = filesUnder(m_ports->dataFolder());

        start();
        QVERIFY(model().isLocalVaultReady());
        QVERIFY(model().isLibraryReadOnly());
        QCOMPARE(model().vaultStatusText().value_or(QString()), FileSystemError::laterVersionSentence);
        QCOMPARE(model().reportList().size(), library.reports.size());
        QVERIFY(!model().showingProfileSetup());

        this->change(change, library);
        QCOMPARE(model().toastText(), FileSystemError::laterVersionSentence);
        // Refused as it opens: no sheet takes input that would be refused afterwards.
        QVERIFY(!model().showingAddReport());
        QVERIFY(!model().showingAddDataSheet());
        QVERIFY(!model().showingQuickEntry());
        QVERIFY(model().markerCorrection().isNull());
        QCOMPARE(model().reportList().size(), library.reports.size());
        QCOMPARE(model().dataSheetList().size(), library.dataSheets.size());
        QCOMPARE(model().measurementList().size(), library.measurements.size());
        QVERIFY(m_ports->providers->analysisInputs.isEmpty());
        QCOMPARE(filesUnder(m_ports->dataFolder()), before);

        start();
        QVERIFY(model().isLibraryReadOnly());
        m_model.reset();
        QCOMPARE(filesUnder(m_ports->dataFolder()), before);
    }

    // Files dropped or chosen together into a later version's library: each one is refused with
    // the later-version sentence as its own reason (the batch names it beside the file), never a
    // generic failure, and nothing is written.
    void aLaterVersionsLibraryRefusesEachImportOfABatchWithItsSentence()
    {
        const OrvuState library = seed();
        QVERIFY(writeFile(root() + QStringLiteral("/library.orvu"),
                          store().encrypt(laterVersionsText(library, QStringLiteral("unknown key")))));
        const QMap<QString, QByteArray> before = filesUnder(m_ports->dataFolder());
        start();
        QVERIFY(model().isLibraryReadOnly());

        const std::shared_ptr<AppModel::ImportBatch> batch = model().beginImportBatch();
        const AppModel::ImportOutcome record =
            m_ports->executor->runUntilDone(model().importForBatch(fixture("intake/text-report.pdf"), false, batch));
        const AppModel::ImportOutcome sheet =
            m_ports->executor->runUntilDone(model().importForBatch(fixture("sheets/labs_excel.csv"), true, batch));
        QVERIFY(!record.imported);
        QCOMPARE(record.refusal, FileSystemError::laterVersionSentence);
        QVERIFY(!sheet.imported);
        QCOMPARE(sheet.refusal, FileSystemError::laterVersionSentence);
        QCOMPARE(filesUnder(m_ports->dataFolder()), before);
    }

    // A batch whose library save fails names that failure beside each file it cost, in the words
    // of the save's banner (which the batch's summary replaces), never a generic sentence: a
    // library that appeared since a fresh start refuses every file's save; a failing disk the
    // one save it broke, the next file landing.
    void aBatchNamesTheSaveFailureBesideEachFile_data()
    {
        QTest::addColumn<bool>("libraryAppeared"); // else: the first save fails as a disk does
        QTest::addColumn<QStringList>("refusals");
        const QString changed = QStringLiteral("Orvu's library was changed by another program. Quit and open Orvu again.");
        QTest::newRow("a library appeared after a fresh start") << true << QStringList{changed, changed};
        QTest::newRow("the first save fails")
            << false << QStringList{QStringLiteral("Orvu could not save the encrypted library."), QString()};
    }

    void aBatchNamesTheSaveFailureBesideEachFile()
    {
        QFETCH(bool, libraryAppeared);
        QFETCH(QStringList, refusals);
        if (!libraryAppeared)
            seed();
        start();
        QVERIFY(model().isLocalVaultReady());
        const qsizetype records = model().reportList().size();
        const qsizetype sheets = model().dataSheetList().size();
        if (libraryAppeared) {
            OrvuState restored = sampleLibrary();
            restored.profileName = QStringLiteral("From the backup");
            store().saveState(restored);
        } else {
            m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        }
        const QString library = root() + QStringLiteral("/library.orvu");
        const QByteArray libraryBefore = fileBytes(library);

        const std::shared_ptr<AppModel::ImportBatch> batch = model().beginImportBatch();
        const AppModel::ImportOutcome record =
            m_ports->executor->runUntilDone(model().importForBatch(fixture("intake/text-report.pdf"), false, batch));
        const AppModel::ImportOutcome sheet =
            m_ports->executor->runUntilDone(model().importForBatch(fixture("sheets/labs_excel.csv"), true, batch));
        settle();

        QCOMPARE(record.imported, refusals.at(0).isEmpty());
        QCOMPARE(record.refusal, refusals.at(0));
        QCOMPARE(sheet.imported, refusals.at(1).isEmpty());
        QCOMPARE(sheet.refusal, refusals.at(1));
        QCOMPARE(model().reportList().size(), records);
        QCOMPARE(model().dataSheetList().size(), sheets + (sheet.imported ? 1 : 0));
        if (libraryAppeared)
            QCOMPARE(fileBytes(library), libraryBefore);
        // The refused files' sealed originals went with their saves.
        const QStringList sealed = QDir(root() + QStringLiteral("/Vault")).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(sealed.size(), records + sheets + (sheet.imported ? 1 : 0));
    }

    // A start on an empty data folder remembers that there is no library: one that appears before
    // the first save (a backup restored, a sync tool) is not replaced by that save, which says
    // the library was changed on disk; both library files stay as they came.
    void aLibraryWrittenAfterAFreshStartIsNotReplaced()
    {
        start();
        QVERIFY(model().isLocalVaultReady());
        QVERIFY(model().showingProfileSetup());
        // The backup's library, with two records, put in place while the window runs.
        OrvuState restored = sampleLibrary();
        restored.profileName = QStringLiteral("From the backup");
        store().saveState(restored);
        store().saveState(restored);
        const QByteArray library = fileBytes(root() + QStringLiteral("/library.orvu"));
        const QByteArray previous = fileBytes(root() + QStringLiteral("/library.previous.orvu"));

        model().saveProfileName(QStringLiteral("Grace"));
        settle();

        const QString changed = QStringLiteral("Orvu's library was changed by another program. Quit and open Orvu again.");
        QCOMPARE(model().toastText(), changed);
        QCOMPARE(model().vaultStatusText().value_or(QString()), changed);
        QCOMPARE(fileBytes(root() + QStringLiteral("/library.orvu")), library);
        QCOMPARE(fileBytes(root() + QStringLiteral("/library.previous.orvu")), previous);
        start();
        QCOMPARE(model().clientName(), QStringLiteral("From the backup"));
        QCOMPARE(model().reportList().size(), restored.reports.size());
    }

    // A recovery that cannot put the recovered library back says so; the next changes fail with
    // the system's reason, not with another program's, and once the library can be written, the
    // change is saved over the recovered library and the damaged one is kept aside.
    void aRecoveryThatCannotWriteBackSaysSo()
    {
        const OrvuState library = seed();
        const QString libraryPath = root() + QStringLiteral("/library.orvu");
        QByteArray damaged = fileBytes(libraryPath);
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x20);
        QVERIFY(writeFile(libraryPath, damaged));
        // Immutable: the damaged library cannot be moved aside (as where the folder refuses).
        const auto setImmutable = [&](bool immutable) {
            QProcess chattr;
            chattr.start(QStringLiteral("chattr"), {immutable ? QStringLiteral("+i") : QStringLiteral("-i"), libraryPath});
            return runToEnd(chattr) == 0;
        };
        if (!setImmutable(true))
            QSKIP("files cannot be made immutable here (needs chattr, root and a file system that has the flag)");
        auto mutableAgain = qScopeGuard([&] { setImmutable(false); });

        start();
        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().reportList().size(), library.reports.size());
        const QString status = model().vaultStatusText().value_or(QString());
        QVERIFY2(status.startsWith(QStringLiteral("Orvu recovered the encrypted library from its last known-good local "
                                                  "state. The recovered library could not be written back: ")),
                 qPrintable(status));
        QVERIFY2(status.endsWith(QStringLiteral(" Orvu tries again at the next save.")), qPrintable(status));

        for (int i = 0; i < 2; ++i) {
            model().deleteMeasurement(json::uuidText(library.measurements.constFirst().id));
            settle();
            QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
            const QString failure = model().vaultStatusText().value_or(QString());
            QVERIFY2(!failure.contains(QStringLiteral("another program")), qPrintable(failure));
            QVERIFY2(failure.contains(QStringLiteral("library.orvu")), qPrintable(failure));
            QCOMPARE(model().measurementList().size(), library.measurements.size());
        }

        mutableAgain.dismiss();
        QVERIFY(setImmutable(false));
        model().deleteMeasurement(json::uuidText(library.measurements.constFirst().id));
        settle();
        QCOMPARE(model().measurementList().size(), library.measurements.size() - 1);
        QCOMPARE(QDir(root()).entryList({QStringLiteral("library.damaged.*.orvu")}, QDir::Files).size(), 1);
        start();
        QCOMPARE(model().measurementList().size(), library.measurements.size() - 1);
        QCOMPARE(model().reportList().size(), library.reports.size());
    }

    // Originals the library names but the Vault folder lacks (the library restored without them)
    // are counted where they belong, a stray file beside them with the unnamed ones; nothing is
    // removed, and a record deleted since no longer counts.
    void missingOriginalsAreCounted()
    {
        const OrvuState library = seed();
        QVERIFY(QFile::remove(library.reports.constFirst().encryptedPath));
        QVERIFY(QFile::remove(library.dataSheets.constFirst().encryptedPath));
        QVERIFY(writeFile(root() + QStringLiteral("/Vault/notes.txt"), "a text file left here by hand"));
        const QMap<QString, QByteArray> originals = filesUnder(root() + QStringLiteral("/Vault"));

        start();
        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().missingOriginalCount(), 2);
        QCOMPARE(model().unnamedOriginalCount(), 1);
        QCOMPARE(model().unnamedOriginalsFolder(), root() + QStringLiteral("/Vault"));
        QCOMPARE(filesUnder(root() + QStringLiteral("/Vault")), originals);

        QSignalSpy announced(&model(), &AppModel::missingOriginalsChanged);
        model().deleteDataSheet(json::uuidText(library.dataSheets.constFirst().id));
        settle();
        QCOMPARE(model().dataSheetList().size(), 0);
        QCOMPARE(model().missingOriginalCount(), 1);
        QVERIFY(!announced.isEmpty());
    }

    // Originals that no record of the library names (a backup of the library restored over a newer
    // one, files copied in by hand) stay where they are, and the coordinator says how many there
    // are and where; an import whose save never landed is not among them: it is removed.
    void originalsNoRecordNamesAreCountedAndKept()
    {
        const OrvuState library = seed();
        const QByteArray backup = fileBytes(root() + QStringLiteral("/library.orvu"));
        start();
        QCOMPARE(model().unnamedOriginalCount(), 0);
        QVERIFY(m_ports->executor->runUntilDone(model().importHealthRecord(fixture("intake/text-report.pdf"))));
        settle();
        QCOMPARE(model().reportList().size(), library.reports.size() + 1);
        m_model.reset();
        // The backup restored, and an original of another vault copied in.
        QVERIFY(writeFile(root() + QStringLiteral("/library.orvu"), backup));
        const QString copied = root() + QStringLiteral("/Vault/") + VaultJournal::documentFileName(QUuid::createUuid());
        QVERIFY(writeFile(copied, store().encrypt("an original of another vault")));
        const QMap<QString, QByteArray> originals = filesUnder(root() + QStringLiteral("/Vault"));

        start();
        QCOMPARE(model().reportList().size(), library.reports.size());
        QCOMPARE(model().unnamedOriginalCount(), 2);
        QCOMPARE(model().unnamedOriginalsFolder(), root() + QStringLiteral("/Vault"));
        QCOMPARE(filesUnder(root() + QStringLiteral("/Vault")), originals);
        start();
        QCOMPARE(model().unnamedOriginalCount(), 2);
        QCOMPARE(filesUnder(root() + QStringLiteral("/Vault")), originals);
    }

    // A journal this version cannot read is kept aside, never written over by the next import, and
    // the vault's status says that some removals could not be finished, and where it is.
    void anUnreadableJournalIsKeptAndTheUserTold()
    {
        seed();
        const QByteArray unreadable = store().encrypt(R"({"format":2,"imports":[],"removals":[],"tombstones":[]})");
        QVERIFY(writeFile(root() + QStringLiteral("/journal.orvu"), unreadable));

        start();
        const QStringList kept = QDir(root()).entryList({QStringLiteral("journal.unreadable.*.orvu")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(root() + QLatin1Char('/') + kept.constFirst()), unreadable);
        QCOMPARE(model().vaultStatusText().value_or(QString()),
                 QStringLiteral("Orvu could not read its record of removals under way, so some removals could not be "
                                "finished. It was kept as %1 in %2.")
                     .arg(kept.constFirst(), root()));
        QVERIFY(m_ports->executor->runUntilDone(model().importHealthRecord(fixture("intake/text-report.pdf"))));
        QCOMPARE(fileBytes(root() + QLatin1Char('/') + kept.constFirst()), unreadable);
    }

    // Deleting everything when part of the vault cannot be removed: the keys go once, the toast
    // names what is left and where instead of saying "removed", and no later start goes back to
    // the keyring for it: a vault set up afterwards keeps its key and opens, and the leftover is
    // named again until it can be removed.
    void aLeftoverOfDeletingEverythingNeverCostsALaterVaultItsKey()
    {
        seed();
        start();
        const QString stuck = root() + QStringLiteral("/Vault");
        QVERIFY(QFile::setPermissions(stuck, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QString leftover;
        {
            const PermissionChecks checks;
            model().deleteAllData();
            const QStringList states = QDir(m_ports->dataFolder()).entryList({QStringLiteral(".Orvu.deleted.*")},
                                                                             QDir::Dirs | QDir::Hidden);
            QCOMPARE(states.size(), 1);
            leftover = m_ports->dataFolder() + QLatin1Char('/') + states.constFirst();
            const QString named =
                QStringLiteral("Orvu could not remove %1. Remove it by hand; your keys are already gone.").arg(leftover);
            QCOMPARE(model().toastText(), named);
            QCOMPARE(vaultKeyItems(), 0);

            model().saveProfileName(QStringLiteral("Grace"));
            settle();
            const std::optional<QByteArray> newKey = storedVaultKey();
            QVERIFY(newKey);

            start();
            QVERIFY(model().isLocalVaultReady());
            QCOMPARE(model().clientName(), QStringLiteral("Grace"));
            QCOMPARE(model().toastText(), named);
            QCOMPARE(storedVaultKey(), newKey);
            QVERIFY(QFileInfo::exists(leftover));
            m_model.reset();
        }
        QVERIFY(QFile::setPermissions(leftover + QStringLiteral("/Vault"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const std::optional<QByteArray> key = storedVaultKey();
        start();
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(model().toastText(), std::nullopt);
        QCOMPARE(storedVaultKey(), key);
        QCOMPARE(model().clientName(), QStringLiteral("Grace"));
    }

    // A deletion caught after its vault was moved aside, with a vault in its place again (put back
    // by the user): the start does not go to the keyring for it, and removes only what was moved
    // aside; the vault in its place opens with its key.
    void aVaultInThePlaceOfOneMovedAsideKeepsItsKey()
    {
        const OrvuState library = seed();
        const std::optional<QByteArray> key = storedVaultKey();
        store().beginDeletingAll();
        const QString moved = QDir(m_ports->dataFolder())
                                  .entryList({QStringLiteral(".Orvu.deleting.*")}, QDir::Dirs | QDir::Hidden)
                                  .value(0);
        QVERIFY(!moved.isEmpty());
        QVERIFY(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), m_ports->dataFolder() + QLatin1Char('/') + moved,
                                                          root()})
                == 0);

        start();
        QVERIFY(model().isLocalVaultReady());
        QCOMPARE(model().reportList().size(), library.reports.size());
        QCOMPARE(storedVaultKey(), key);
        QCOMPARE(QDir(m_ports->dataFolder()).entryList({QStringLiteral(".Orvu.delet*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }
};

QTEST_MAIN(TestVaultSafeguards)
#include "tst_vaultsafeguards.moc"
