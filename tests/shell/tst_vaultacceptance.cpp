// The vault's safeguards in the window, driven for real (the development program under Xvfb): a
// window that cannot lock its data folder opens nothing and writes nothing; a status run waiting
// for the keyring does not keep a window out; the vault card says what only a look at the folder
// would tell (originals no record names, a later version's library, a journal kept aside).

#include "Acceptance.h"

#include "vault/FileSystemError.h"

#include <QDirIterator>

#include <unistd.h>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under `folder` with its bytes (files) or its target (links).
QMap<QString, QByteArray> everything(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QFile file(path);
        entries.insert(path, info.isSymLink() ? info.symLinkTarget().toUtf8()
                             : info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                               : QByteArray("folder"));
    }
    return entries;
}

} // namespace

class VaultAcceptance : public QObject, public Rig
{
    Q_OBJECT

    QString lockFile() const { return path("data/.Orvu.lock"); }
    QString vaultFolder() const { return path("data/Orvu"); }
    LocalEncryptedStore store() const { return LocalEncryptedStore(path("data")); }

private Q_SLOTS:
    void init() { prepare(); }

    // The lock file cannot be locked (a link or a folder in its place, a file that cannot be
    // opened, a file system without locks): the window does not open the vault, says why where it
    // would have opened, and offers only to quit. Nothing under the home is written.
    void aWindowThatCannotLockItsDataFolderOpensNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link in its place") << "link" << "it is a symbolic link";
        QTest::newRow("a folder in its place") << "folder" << "Is a directory";
        QTest::newRow("a file that cannot be opened") << "unreadable" << "Permission denied";
        QTest::newRow("a file system without locks") << "no locks" << "No locks available";
    }

    void aWindowThatCannotLockItsDataFolderOpensNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(path("elsewhere.lock"), lockFile()));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lockFile()));
        } else {
            QFile file(lockFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            extraEnvironment.insert("LD_PRELOAD", QStringLiteral(ORVU_SYSCALL_SHIM));
            extraEnvironment.insert("ORVU_SHIM_RULES", kind == QLatin1String("unreadable") ? "open:/.Orvu.lock:EACCES"
                                                                                          : "flock:/.Orvu.lock:ENOLCK");
        }
        const QMap<QString, QByteArray> before = everything(m_home->path());

        // The commands' shortcuts (a new record, the palette, a measurement) open nothing.
        const Dump dump = runAndDump({"--settle-ms", "400", "--keys", "Ctrl+N", "--keys", "Ctrl+K", "--keys",
                                      "Ctrl+Shift+M"});

        const QString sentence =
            QStringLiteral("Orvu could not lock its data folder (%1: %2): it will not open the vault while another copy "
                           "might use it.")
                .arg(lockFile(), reason);
        QVERIFY2(dump.has("vaultOpening.title", "Orvu did not open your vault"),
                 qPrintable(dump.named("vaultOpening.title").join(", ")));
        QVERIFY2(dump.has("vaultOpening.detail", sentence), qPrintable(dump.named("vaultOpening.detail").join(", ")));
        QVERIFY(dump.hasText("Quit Orvu")); // the one control
        // Nothing beneath the cover shows: no section, no sidebar, no sheet, no keyring note, no
        // progress; only the menu bar's titles beside the cover.
        for (const auto &line : dump.lines)
            QVERIFY2(line.first.startsWith(QStringLiteral("vaultOpening.")) || line.first == QLatin1String("menu.title")
                         || line.second == QLatin1String("Quit Orvu"),
                     qPrintable(line.first + ": " + line.second));
        QVERIFY(dump.named("vaultOpening.keyringNote").isEmpty());
        QMap<QString, QByteArray> after = everything(m_home->path());
        after.remove(path("dump.txt")); // this test's own
        QCOMPARE(after.keys(), before.keys());
        QCOMPARE(after, before);
    }

    // A status run waiting for a slow keyring holds no lock meanwhile: a window started then opens
    // the vault (it does not say that Orvu is already open), and the status run still ends with
    // its line.
    void aStatusRunWaitingForTheKeyringDoesNotKeepAWindowOut()
    {
        QProcess status;
        startProgram(status, {"--keyring-delay-ms", "6000", "--vault-status"});
        QVERIFY(status.waitForStarted());
        QTest::qWait(1500);

        const Dump dump = runAndDump({"--wait-workspace"});
        QVERIFY2(!dump.named("nav.records.title").isEmpty(), "the window did not open the vault");

        QVERIFY(status.waitForFinished(60000));
        const Run looked = finished(status);
        QCOMPARE(looked.exitCode, 0);
        // "Vault ready: …" when it read before the window opened the vault or after it closed,
        // "Vault blocked: Orvu is already open for this vault. …" while the window had it.
        QVERIFY2(looked.out.startsWith(QStringLiteral("Vault ")), qPrintable(looked.out + looked.err));
    }

    // After a backup of the library is restored over a newer one, the originals it no longer names
    // stay in the vault, and the vault card says how many there are and where.
    void theVaultCardCountsOriginalsNoRecordNames()
    {
        OrvuState library = test::sampleLibrary();
        store().saveState(library);
        const QByteArray backup = fileBytes(vaultFolder() + QStringLiteral("/library.orvu"));
        for (int i = 0; i < 2; ++i) {
            HealthReport newer = library.reports.constFirst();
            newer.id = QUuid::createUuid();
            newer.encryptedPath = store().storeReport("%PDF-1.4 a newer report", newer.id);
            library.reports.prepend(newer);
        }
        store().saveState(library);
        QFile restored(vaultFolder() + QStringLiteral("/library.orvu"));
        QVERIFY(restored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(restored.write(backup), backup.size());
        restored.close();

        const Dump dump = runAndDump({"--wait-workspace", "--section", "privacy", "--settle-ms", "300"});
        const QString note = QStringLiteral("2 files in %1/Vault are named by no record. Orvu keeps them: a "
                                            "library restored from a backup may name them again.")
                                 .arg(vaultFolder());
        QVERIFY2(dump.has("vaultCard.unnamedOriginals", note), qPrintable(dump.named("vaultCard.unnamedOriginals").join(", ")));
        QCOMPARE(QDir(vaultFolder() + QStringLiteral("/Vault")).entryList(QDir::Files).size(), 2);
    }

    // The library restored without some of its originals (a copy of library.orvu alone), and a
    // text file put into the Vault folder by hand: the vault card does not call the vault
    // healthy, says how many originals are missing, where they belong and that a backup may hold
    // them, and counts the text file with the files no record names; the status run says the
    // same in its line; nothing is removed.
    void theVaultCardAndStatusRunNameMissingOriginals()
    {
        const LocalEncryptedStore vault = store();
        OrvuState library = test::withSealedOriginals(test::sampleLibrary(), vault);
        vault.saveState(library);
        for (const HealthReport &report : library.reports)
            QVERIFY(QFile::remove(report.encryptedPath));
        QFile stray(vaultFolder() + QStringLiteral("/Vault/notes.txt"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("a note kept beside the originals");
        stray.close();
        const QMap<QString, QByteArray> before = everything(vaultFolder());

        const Dump dump = runAndDump({"--wait-workspace", "--section", "privacy", "--settle-ms", "300"});
        const QString folder = vaultFolder() + QStringLiteral("/Vault");
        const QString missing = QStringLiteral("The originals of 2 records are missing from %1, where they belong. A "
                                               "backup of that folder may hold them: put them back there and open Orvu "
                                               "again.")
                                    .arg(folder);
        QVERIFY2(dump.has("vaultCard.missingOriginals", missing),
                 qPrintable(dump.named("vaultCard.missingOriginals").join(", ")));
        QVERIFY(dump.has("vaultCard.title", "Private vault needs attention"));
        QVERIFY(dump.has("vaultCard.badge", "INCOMPLETE"));
        QVERIFY(!dump.hasText(QStringLiteral("Private vault is healthy")));
        QVERIFY2(dump.has("vaultCard.unnamedOriginals",
                          QStringLiteral("1 file in %1 is named by no record. Orvu keeps it: a library restored from "
                                         "a backup may name it again.")
                              .arg(folder)),
                 qPrintable(dump.named("vaultCard.unnamedOriginals").join(", ")));

        QProcess status;
        startProgram(status, {"--vault-status"});
        QVERIFY(status.waitForFinished(60000));
        const Run looked = finished(status);
        QCOMPARE(looked.exitCode, 0);
        QCOMPARE(looked.out, QStringLiteral("Vault needs attention: 2 records, 0 data sheets, 1 measurements. ") + missing
                                 + QLatin1Char('\n'));
        QCOMPARE(everything(vaultFolder()), before);
    }

    // A later version's vault shows that it is read-only before the user does anything, and every
    // way of adding or deleting is refused as it opens, with the later-version sentence, never
    // after input: the add sheets, the measurement sheet, the delete question, Delete everything
    // and a drop. Files imported together are refused each with that sentence beside its name.
    // Nothing in the vault is tidied: the temporary files of killed writes stay.
    void aLaterVersionsVaultRefusesBeforeAnyInput_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("neverShown"); // how the names of what must not open begin
        QTest::addColumn<QString>("toast");
        // Every sheet shows a "sheetHeader." title, every question "alert." texts.
        const QStringList sheet{"sheetHeader.", "addReport."};
        const QStringList question{"alert."};
        const QString sentence = FileSystemError::laterVersionSentence;
        QTest::newRow("Add record") << QStringList{"--section", "Records", "--click", "records.addRecord"} << sheet
                                    << sentence;
        QTest::newRow("Add data sheet") << QStringList{"--section", "Records", "--click", "records.addDataSheet"} << sheet
                                        << sentence;
        QTest::newRow("Add measurement") << QStringList{"--section", "Records", "--click", "records.addMeasurement"}
                                         << sheet << sentence;
        QTest::newRow("the new-record command") << QStringList{"--keys", "Ctrl+N"} << sheet << sentence;
        QTest::newRow("the measurement command") << QStringList{"--keys", "Ctrl+Shift+M"} << sheet << sentence;
        QTest::newRow("Delete a report") << QStringList{"--section", "Records", "--click", "reportCard.newest.delete"}
                                         << question << sentence;
        QTest::newRow("Delete everything") << QStringList{"--section", "privacy", "--click", "profile.deleteAll"}
                                           << question << sentence;
        // "sources/…": files outside the data folder, written by the test.
        QTest::newRow("a record and a data sheet imported together")
            << QStringList{"--section", "Records", "--import", "sources/visit.txt", "sources/labs.csv"} << sheet
            << QStringLiteral("2 files were not imported: visit.txt: %1 labs.csv: %1").arg(sentence);
    }

    void aLaterVersionsVaultRefusesBeforeAnyInput()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, neverShown);
        QFETCH(QString, toast);
        QVERIFY(QDir().mkpath(path("sources")));
        for (QString &step : steps) {
            if (!step.startsWith(QLatin1String("sources/")))
                continue;
            step = path(step);
            QFile source(step);
            QVERIFY(source.open(QIODevice::WriteOnly));
            source.write(step.endsWith(QLatin1String(".csv")) ? "Test,Result\nGlucose,95\n" : "Visit note\nGlucose 5.4 mmol/L\n");
        }
        QByteArray text = test::sampleLibrary().encode();
        text.chop(1);
        text += R"(,"archivedReports":[]})";
        QFile file(vaultFolder() + QStringLiteral("/library.orvu"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray sealed = store().encrypt(text);
        QCOMPARE(file.write(sealed), sealed.size());
        file.close();
        // Temporary files a killed write left (of the later version's, maybe).
        for (const QString &left : {vaultFolder() + QStringLiteral("/.library.orvu.Ab12Cd"),
                                    vaultFolder() + QStringLiteral("/Vault/.0F2B6A4C-1D3E-4F5A-8B7C-9D0E1F2A3B4C.orvu.Xy34Zw")}) {
            QVERIFY(QDir().mkpath(QFileInfo(left).path()));
            QFile leftover(left);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("a killed write");
        }
        const QMap<QString, QByteArray> before = everything(path("data"));

        const Dump dump = runAndDump(QStringList{"--wait-workspace"} + steps + QStringList{"--settle-ms", "400"});

        for (const auto &line : dump.lines) {
            for (const QString &name : neverShown)
                QVERIFY2(!line.first.startsWith(name), qPrintable(line.first + ": " + line.second));
        }
        QVERIFY2(dump.has("toast.message", toast), qPrintable(dump.named("toast.message").join(", ")));
        QVERIFY(dump.has("topbar.vaultStatus", "READ-ONLY VAULT"));
        QMap<QString, QByteArray> after = everything(path("data"));
        after.remove(lockFile()); // the window's process lock, made by its start
        QCOMPARE(after, before);
    }

    // A library a later version wrote opens read-only: the card, the notice and the sidebar say
    // so, the name cannot be saved, and the library file is the same after the session.
    void aLaterVersionsLibraryShowsReadOnly()
    {
        QByteArray text = test::sampleLibrary().encode();
        text.chop(1);
        text += R"(,"archivedReports":[]})";
        const QString library = vaultFolder() + QStringLiteral("/library.orvu");
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray sealed = store().encrypt(text);
        QCOMPARE(file.write(sealed), sealed.size());
        file.close();
        const QMap<QString, QByteArray> before = everything(path("data"));

        // A name typed and "Save name" clicked: the button takes no click, so no refusal pops up.
        const Dump dump = runAndDump({"--wait-workspace", "--section", "privacy", "--type", "profile.name", "Ada",
                                      "--click", "profile.saveName", "--settle-ms", "300"});
        QVERIFY(dump.has("vaultCard.badge", "READ-ONLY"));
        QVERIFY2(dump.named("toast.message").isEmpty(), qPrintable(dump.named("toast.message").join(", ")));
        QVERIFY(dump.has("vaultCard.message", FileSystemError::laterVersionSentence));
        QVERIFY(dump.hasText(FileSystemError::laterVersionSentence));
        QVERIFY(dump.hasText(QStringLiteral("READ-ONLY VAULT")));
        QVERIFY(!dump.hasText(QStringLiteral("LOCAL VAULT READY")));
        QMap<QString, QByteArray> after = everything(path("data"));
        after.remove(lockFile()); // the window's process lock, made by its start
        QCOMPARE(after, before);
    }
};

QTEST_MAIN(VaultAcceptance)
#include "tst_vaultacceptance.moc"
