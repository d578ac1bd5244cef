// The journal room: a journal this version cannot read is kept aside, never written over; an
// import whose save never landed (neither library copy names it) loses its original at the next
// start, and one a copy may still name keeps it.

#include "VaultFiles.h"

#include "vault/KeychainStore.h"
#include "vault/SecretServiceBackend.h"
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
            return store.encrypt(journal.encode().replace("\"format\":1", "\"format\":2"));
        return store.encrypt("not a journal at all");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "needs a session bus with a Secret Service: run through scripts/with-test-services");
        KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
    }

    void init()
    {
        KeychainStore::deleteVaultKey();
        m_folders.reset();
    }

    void cleanupTestCase() { KeychainStore::deleteVaultKey(); }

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

    // A kill between "being saved" and the library write leaves an import that was being saved.
    // Its original goes at the next start when neither the library nor its previous copy names it
    // (that save never landed); it stays while either may, or while the copy cannot be read.
    void anImportWhoseSaveNeverLandedLosesItsOriginal_data()
    {
        QTest::addColumn<QString>("copy"); // what the previous copy holds
        QTest::addColumn<bool>("removed");
        QTest::newRow("neither copy names it") << "the library" << true;
        QTest::newRow("no previous copy, the library does not name it") << "none" << true;
        QTest::newRow("the previous copy names it") << "naming it" << false;
        QTest::newRow("the previous copy cannot be read") << "damaged" << false;
        QTest::newRow("the library names it") << "library names it" << false;
    }

    void anImportWhoseSaveNeverLandedLosesItsOriginal()
    {
        QFETCH(QString, copy);
        QFETCH(bool, removed);
        const LocalEncryptedStore store = m_folders.store();
        OrvuState library = libraryNamed(QStringLiteral("before the import"));
        store.saveState(library);
        store.saveState(library);
        HealthReport report;
        report.id = QUuid::createUuid();
        report.fileName = QStringLiteral("panel.pdf");
        report.importedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
        report.encryptedPath = store.storeReport("%PDF-1.4 the import", report.id);
        OrvuState naming = library;
        naming.reports = {report};
        if (copy == QLatin1String("none"))
            QVERIFY(QFile::remove(m_folders.previous));
        else if (copy == QLatin1String("naming it"))
            QVERIFY(writeFile(m_folders.previous, store.encrypt(naming.encode())));
        else if (copy == QLatin1String("damaged"))
            QVERIFY(writeFile(m_folders.previous, "not a sealed library, though longer than a box's overhead"));
        else if (copy == QLatin1String("library names it"))
            QVERIFY(writeFile(m_folders.library, store.encrypt(naming.encode())));
        // As a run killed between the "being saved" mark and the library write leaves it.
        QVERIFY(writeFile(journalPath(), store.encrypt(VaultJournal({{{report.id, true}}, {}}).encode())));

        const LocalEncryptedStore::Finishing done = store.finishRecordedIntents();

        QCOMPARE(done.outcome, LocalEncryptedStore::Finishing::Outcome::finished);
        QCOMPARE(QFileInfo::exists(report.encryptedPath), !removed);
        QCOMPARE(done.removedDocuments, removed ? QStringList{VaultJournal::documentFileName(report.id)} : QStringList());
        QVERIFY(!QFileInfo::exists(journalPath()));
    }
};

QTEST_GUILESS_MAIN(TestVaultJournalFile)
#include "tst_vaultjournalfile.moc"
