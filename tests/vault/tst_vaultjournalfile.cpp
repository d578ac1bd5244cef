// The journal room: a journal this version cannot read is kept aside, never written over; an
// import whose save never landed (the library is still the one that save found, and neither
// library copy names it) loses its original at the next start, and one whose save may have landed
// keeps it; an entry left after its save landed never costs the original when an older library is
// put back. And what the Vault folder then holds against the library: every file no record names,
// sealed or not (never removed), and every record whose original is not there.

#include "VaultFiles.h"

#include "vault/KeychainStore.h"
#include "vault/LibraryFile.h"
#include "vault/VaultJournal.h"
#include "vault/VaultJournalFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace orvu;
using namespace orvu::test;

class TestVaultJournalFile : public QObject
{
    Q_OBJECT

    VaultFolders m_folders;

    QString journalPath() const { return m_folders.inRoot(VaultJournalFile::journalFileName); }
    QStringList keptJournals() const
    {
        return QDir(m_folders.root).entryList({QStringLiteral("journal.unreadable.*.orvu")}, QDir::Files, QDir::Name);
    }

    // What stands as journal.orvu for each kind of journal this version cannot read.
    QByteArray unreadableJournal(const QString &kind) const
    {
        const LocalEncryptedStore store = m_folders.store();
        VaultJournal journal;
        journal.imports = {{QUuid::createUuid(), false}};
        if (kind == QLatin1String("damaged")) {
            QByteArray box = store.encrypt(journal.encode());
            box[box.size() / 2] = char(box[box.size() / 2] ^ 0x01);
            return box;
        }
        if (kind == QLatin1String("later format"))
            return store.encrypt(journal.encode().replace("\"format\":" + QByteArray::number(VaultJournal::format),
                                                          "\"format\":" + QByteArray::number(VaultJournal::format + 1)));
        return store.encrypt("not a journal at all");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(VaultFolders::sessionKeyringPresent(), VaultFolders::needsSessionKeyring);
    }
    void init() { m_folders.startTest(); }
    void cleanupTestCase() { VaultFolders::endSuite(); }

    // Whether the start or the next import meets it first, an unreadable journal goes aside under
    // a name of its own, byte for byte, and a new one is begun; what it recorded is not acted on.
    void anUnreadableJournalIsKeptAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("atStart"); // else: met by the next import
        for (const char *kind : {"damaged", "later format", "not a journal"}) {
            QTest::addRow("%s, at the start", kind) << kind << true;
            QTest::addRow("%s, by the next import", kind) << kind << false;
        }
    }

    void anUnreadableJournalIsKeptAside()
    {
        QFETCH(QString, kind);
        QFETCH(bool, atStart);
        const LocalEncryptedStore store = m_folders.store();
        store.saveState(libraryNamed(QStringLiteral("kept")));
        const QString unsaved = store.storeReport("an import the unreadable journal may name", QUuid::createUuid());
        const QByteArray unreadable = unreadableJournal(kind);
        QVERIFY(writeFile(journalPath(), unreadable));

        QString kept;
        if (atStart) {
            const LocalEncryptedStore::Finishing done = store.finishRecordedIntents();
            QCOMPARE(done.outcome, LocalEncryptedStore::Finishing::Outcome::unreadableJournal);
            QVERIFY(done.removedDocuments.isEmpty());
            kept = done.keptJournal;
            QVERIFY(!QFileInfo::exists(journalPath()));
        }
        const QUuid next = QUuid::createUuid();
        (void)store.storeReport("the next import", next);
        if (!atStart)
            kept = keptJournals().value(0);

        QCOMPARE(keptJournals(), QStringList{kept});
        QCOMPARE(fileBytes(m_folders.inRoot(kept)), unreadable);
        QVERIFY(QFileInfo::exists(unsaved));
        // The new journal records the next import, and only it.
        QCOMPARE(VaultJournal::decode(store.decrypt(fileBytes(journalPath()))), VaultJournal({{{next, false}}, {}}));
        // A second unreadable journal is kept beside the first, never over it.
        QVERIFY(writeFile(journalPath(), unreadableJournal(kind)));
        QCOMPARE(store.finishRecordedIntents().outcome, LocalEncryptedStore::Finishing::Outcome::unreadableJournal);
        QCOMPARE(keptJournals().size(), 2);
        QCOMPARE(fileBytes(m_folders.inRoot(kept)), unreadable);
    }

    // A kill between "being saved" and the library write leaves an import that was being saved,
    // with the digest of the library its save found in place. Its original goes at the next start
    // while the library is still that one and its previous copy does not name it either (that
    // save never landed); it stays while either names it, while the copy cannot be read, when the
    // library is another one, or when the entry holds no digests (an earlier version's).
    void anImportWhoseSaveNeverLandedLosesItsOriginal_data()
    {
        QTest::addColumn<QString>("copy"); // what the previous copy holds, or what else differs
        QTest::addColumn<bool>("removed");
        QTest::newRow("neither copy names it") << "the library" << true;
        QTest::newRow("no previous copy, the library does not name it") << "none" << true;
        QTest::newRow("the previous copy names it") << "naming it" << false;
        QTest::newRow("the previous copy cannot be read") << "damaged" << false;
        QTest::newRow("the library names it") << "library names it" << false;
        QTest::newRow("another library stands there") << "another library" << false;
        QTest::newRow("an entry without digests") << "no digests" << false;
    }

    void anImportWhoseSaveNeverLandedLosesItsOriginal()
    {
        QFETCH(QString, copy);
        QFETCH(bool, removed);
        const LocalEncryptedStore store = m_folders.store();
        OrvuState library = libraryNamed(QStringLiteral("before the import"));
        store.saveState(library);
        store.saveState(library);
        const HealthReport report = reportWithOriginal(store);
        OrvuState naming = library;
        naming.reports = {report};
        // The save marking the import found this library in place.
        const QByteArray found = LibraryFile::digestOf(fileBytes(m_folders.library));
        if (copy == QLatin1String("none"))
            QVERIFY(QFile::remove(m_folders.previous));
        else if (copy == QLatin1String("naming it"))
            QVERIFY(writeFile(m_folders.previous, store.encrypt(naming.encode())));
        else if (copy == QLatin1String("damaged"))
            QVERIFY(writeFile(m_folders.previous, "not a sealed library, though longer than a box's overhead"));
        else if (copy == QLatin1String("library names it"))
            QVERIFY(writeFile(m_folders.library, store.encrypt(naming.encode())));
        else if (copy == QLatin1String("another library"))
            QVERIFY(writeFile(m_folders.library, store.encrypt(libraryNamed(QStringLiteral("restored")).encode())));
        // As a run killed between the "being saved" mark and the library write leaves it.
        const VaultJournal::Import entry = copy == QLatin1String("no digests")
                                               ? VaultJournal::Import(report.id, true)
                                               : VaultJournal::Import(report.id, true, QByteArray(32, '\x07'), found);
        QVERIFY(writeFile(journalPath(), store.encrypt(VaultJournal({{entry}, {}}).encode())));

        const LocalEncryptedStore::Finishing done = store.finishRecordedIntents();

        QCOMPARE(done.outcome, LocalEncryptedStore::Finishing::Outcome::finished);
        QCOMPARE(QFileInfo::exists(report.encryptedPath), !removed);
        QCOMPARE(done.removedDocuments, removed ? QStringList{VaultJournal::documentFileName(report.id)} : QStringList());
        QVERIFY(!QFileInfo::exists(journalPath()));
    }

    // A save's "being saved" entry records the library the save writes and the one it found, and
    // is gone once that library is on disk; a run that ends right after the library write (its
    // journal not yet cleared) leaves it, and when an older library is put back before the next
    // start, the original that the lost library named stays, counted with the unnamed ones.
    void anEntryLeftAfterItsSaveLandedKeepsTheOriginal()
    {
        const LocalEncryptedStore store = m_folders.store();
        const OrvuState library = libraryNamed(QStringLiteral("before the import"));
        store.saveState(library);
        store.saveState(library);
        const QByteArray older = fileBytes(m_folders.previous);
        const HealthReport report = reportWithOriginal(store);
        OrvuState naming = library;
        naming.reports = {report};
        const QByteArray found = LibraryFile::digestOf(fileBytes(m_folders.library));

        // The journal as it stood between the library write and its clearing: kept by reading it
        // from inside the save, at the moment the library is renamed into place.
        QByteArray journalAtWrite;
        LocalEncryptedStore saving = m_folders.store();
        saving.setWriteFaultForTesting([&](const QString &path) -> std::optional<qint64> {
            if (path == m_folders.library)
                journalAtWrite = fileBytes(journalPath());
            return std::nullopt;
        });
        saving.saveState(naming);
        QVERIFY(!QFileInfo::exists(journalPath())); // cleared once the library landed
        const std::optional<VaultJournal> marked = VaultJournal::decode(store.decrypt(journalAtWrite));
        QVERIFY(marked);
        QCOMPARE(marked->imports.size(), 1);
        QCOMPARE(marked->imports.constFirst().id, report.id);
        QVERIFY(marked->imports.constFirst().saving);
        QCOMPARE(marked->imports.constFirst().library, LibraryFile::digestOf(fileBytes(m_folders.library)));
        QCOMPARE(marked->imports.constFirst().replaced, std::optional<QByteArray>(found));

        // The run ended before the clearing; then an older library was put back.
        QVERIFY(writeFile(journalPath(), journalAtWrite));
        QVERIFY(writeFile(m_folders.library, older));
        const LocalEncryptedStore next = m_folders.store();
        const LocalEncryptedStore::StateLoadResult loaded = next.loadStateWithRecovery();
        QCOMPARE(loaded.state.reports.size(), 0);
        const LocalEncryptedStore::Finishing done = next.finishRecordedIntents();

        QCOMPARE(done.outcome, LocalEncryptedStore::Finishing::Outcome::finished);
        QVERIFY(done.removedDocuments.isEmpty());
        QCOMPARE(done.keptDocuments, QStringList{VaultJournal::documentFileName(report.id)});
        QCOMPARE(next.loadReport(report.encryptedPath), QByteArray("%PDF-1.4 panel.pdf"));
        QCOMPARE(next.originalsInVault(loaded.state).unnamed, QStringList{VaultJournal::documentFileName(report.id)});
        QVERIFY(!QFileInfo::exists(journalPath()));
    }

    // With only the library restored (or the Vault folder lost), the records whose originals are
    // gone are named, reports and data sheets alike; a stray file of any kind in the folder is
    // counted with the sealed originals no record names; a write in progress is not; nothing is
    // removed or created.
    void missingAndUnnamedFilesAreCounted_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("missing");     // of the three records (two reports, one sheet)
        QTest::addColumn<QStringList>("stray"); // names put into the Vault folder besides
        QTest::newRow("everything in place") << "in place" << 0 << QStringList();
        QTest::newRow("two originals gone") << "two gone" << 2 << QStringList();
        QTest::newRow("a stray text file and a sealed original nobody names")
            << "in place" << 0 << QStringList{QStringLiteral("notes.txt"), QStringLiteral("SEALED")};
        QTest::newRow("the Vault folder gone")
            << "folder gone" << 3 << QStringList();
        QTest::newRow("a write's temporary file, a hidden file")
            << "in place" << 0 << QStringList{QStringLiteral(".TEMPORARY"), QStringLiteral(".hidden")};
        QTest::newRow("stored under another data folder, still found by name") << "moved" << 0 << QStringList();
    }

    void missingAndUnnamedFilesAreCounted()
    {
        QFETCH(QString, situation);
        const LocalEncryptedStore store = m_folders.store();
        OrvuState library = libraryNamed(QStringLiteral("counted"));
        library.reports = {reportWithOriginal(store, QStringLiteral("first.pdf")),
                           reportWithOriginal(store, QStringLiteral("second.pdf"))};
        library.dataSheets = {dataSheetWithOriginal(store)};
        if (situation == QLatin1String("moved")) {
            for (HealthReport &report : library.reports)
                report.encryptedPath = QStringLiteral("/home/someone-else/.local/share/Orvu/Vault/")
                                       + QFileInfo(report.encryptedPath).fileName();
        }
        store.saveState(library);
        QList<QUuid> gone;
        if (situation == QLatin1String("two gone")) {
            QVERIFY(QFile::remove(library.reports.constLast().encryptedPath));
            QVERIFY(QFile::remove(library.dataSheets.constFirst().encryptedPath));
            gone = {library.reports.constLast().id, library.dataSheets.constFirst().id};
        } else if (situation == QLatin1String("folder gone")) {
            QVERIFY(QDir(m_folders.vault).removeRecursively());
            gone = {library.reports.constFirst().id, library.reports.constLast().id, library.dataSheets.constFirst().id};
        }
        QFETCH(QStringList, stray);
        QStringList expectedUnnamed;
        for (const QString &name : stray) {
            QString file = name;
            if (name == QLatin1String("SEALED"))
                file = VaultJournal::documentFileName(QUuid::createUuid());
            else if (name == QLatin1String(".TEMPORARY"))
                file = QLatin1Char('.') + VaultJournal::documentFileName(QUuid::createUuid()) + QStringLiteral(".Ab12Cd");
            QVERIFY(writeFile(m_folders.vault + QLatin1Char('/') + file, "left here by hand"));
            if (name != QLatin1String(".TEMPORARY"))
                expectedUnnamed.append(file);
        }
        expectedUnnamed.sort();
        const QMap<QString, QByteArray> before = filesUnder(m_folders.data);

        const LocalEncryptedStore::OriginalsInVault found = store.originalsInVault(library);

        QFETCH(int, missing);
        QCOMPARE(found.folder, m_folders.vault);
        QCOMPARE(found.missing.size(), missing);
        QCOMPARE(QSet<QUuid>(found.missing.cbegin(), found.missing.cend()), QSet<QUuid>(gone.cbegin(), gone.cend()));
        QCOMPARE(found.unnamed, expectedUnnamed);
        QCOMPARE(filesUnder(m_folders.data), before);
        QCOMPARE(QFileInfo::exists(m_folders.vault), situation != QLatin1String("folder gone") || !stray.isEmpty());
    }

    // Without a data folder there is nothing to count, and nothing is made.
    void noDataFolderCountsNothing()
    {
        const LocalEncryptedStore store(m_folders.data + QStringLiteral("/not-made"));
        OrvuState library = libraryNamed(QStringLiteral("elsewhere"));
        HealthReport report;
        report.id = QUuid::createUuid();
        report.encryptedPath = QStringLiteral("/nowhere/Orvu/Vault/") + VaultJournal::documentFileName(report.id);
        library.reports = {report};
        const LocalEncryptedStore::OriginalsInVault found = store.originalsInVault(library);
        QVERIFY(found.unnamed.isEmpty());
        QVERIFY(found.missing.isEmpty());
        QVERIFY(!QFileInfo::exists(m_folders.data + QStringLiteral("/not-made")));
    }
};

QTEST_GUILESS_MAIN(TestVaultJournalFile)
#include "tst_vaultjournalfile.moc"
