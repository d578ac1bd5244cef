// The deletion room: deleting everything as states that are each one name on disk. A leftover that
// cannot be removed never leads back to the keyring, a vault made afterwards is never touched, and
// a file system without the no-replace rename (as network file systems are) still deletes.

#include "PermissionChecks.h"
#include "VaultFiles.h"

#include "vault/KeychainStore.h"
#include "vault/VaultDeletion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace orvu;
using namespace orvu::test;

class TestVaultDeletion : public QObject
{
    Q_OBJECT

    VaultFolders m_folders;

    VaultDeletion deletion() const { return VaultDeletion(VaultFolder(m_folders.data)); }

    // The names in the data folder that are states of a deletion.
    QStringList states() const
    {
        return QDir(m_folders.data).entryList({QStringLiteral(".Orvu.delet*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                                              QDir::Name);
    }

    void seedVault(const QString &name) const
    {
        const LocalEncryptedStore store = m_folders.store();
        store.saveState(libraryNamed(name));
        (void)store.storeReport("original of " + name.toUtf8(), QUuid::createUuid());
        store.storeProfilePhoto("photo");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(VaultFolders::sessionKeyringPresent(), VaultFolders::needsSessionKeyring);
    }
    void init() { m_folders.startTest(); }
    void cleanupTestCase() { VaultFolders::endSuite(); }

    // Each step renames one folder; each state has one name, of its own deletion.
    void eachStateIsOneNameOnDisk()
    {
        seedVault(QStringLiteral("doomed"));
        const QMap<QString, QByteArray> vault = filesUnder(m_folders.root);
        QCOMPARE(deletion().pending(), VaultDeletion::Pending::none);

        deletion().begin();
        const QRegularExpression deleting(QStringLiteral("^\\.Orvu\\.deleting\\.([0-9a-f]{32})$"));
        QCOMPARE(states().size(), 1);
        const QRegularExpressionMatch moved = deleting.match(states().constFirst());
        QVERIFY2(moved.hasMatch(), qPrintable(states().constFirst()));
        QVERIFY(!QFileInfo::exists(m_folders.root));
        QCOMPARE(filesUnder(m_folders.data + QLatin1Char('/') + states().constFirst()), vault);
        QCOMPARE(deletion().pending(), VaultDeletion::Pending::keyringStep);

        deletion().keyringStepDone();
        QCOMPARE(states(), QStringList{QStringLiteral(".Orvu.deleted.") + moved.captured(1)});
        QCOMPARE(deletion().pending(), VaultDeletion::Pending::filesOnly);

        QCOMPARE(deletion().removeDeleted(), QStringList());
        QCOMPARE(states(), QStringList());
        QCOMPARE(deletion().pending(), VaultDeletion::Pending::none);
    }

    // A leftover that cannot be removed (here a folder in it that may not be changed) is named,
    // stays a state that never leads to the keyring, with or without a vault beside it, and is
    // removed by the first try after it can be; a vault made meanwhile is left whole.
    void aLeftoverThatCannotBeRemovedNeverLeadsToTheKeyring()
    {
        seedVault(QStringLiteral("doomed"));
        deletion().begin();
        deletion().keyringStepDone();
        const QString leftover = m_folders.data + QLatin1Char('/') + states().constFirst();
        const QString stuck = leftover + QStringLiteral("/Vault");
        QVERIFY(QFile::setPermissions(stuck, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            const PermissionChecks checks;
            QCOMPARE(deletion().removeDeleted(), QStringList{leftover});
            QCOMPARE(deletion().pending(), VaultDeletion::Pending::filesOnly);

            seedVault(QStringLiteral("new"));
            const QMap<QString, QByteArray> newVault = filesUnder(m_folders.root);
            deletion().keyringStepDone();
            QCOMPARE(deletion().removeDeleted(), QStringList{leftover});
            QCOMPARE(deletion().pending(), VaultDeletion::Pending::filesOnly);
            QCOMPARE(filesUnder(m_folders.root), newVault);
        }
        QVERIFY(QFile::setPermissions(stuck, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(deletion().removeDeleted(), QStringList());
        QCOMPARE(deletion().pending(), VaultDeletion::Pending::none);
        QCOMPARE(m_folders.store().loadStateWithRecovery().state.profileName, QStringLiteral("new"));
    }

    // A vault moved aside whose keyring step never ran, with a vault standing in its place (made
    // since, or put back by the user): the keyring step is not due, and finishing moves, renames
    // and removes only what was moved aside. A second deletion has a state of its own.
    void aVaultMadeAfterwardsIsNeverTouched()
    {
        seedVault(QStringLiteral("first"));
        deletion().begin();
        const QString first = states().constFirst();
        seedVault(QStringLiteral("second"));
        const QMap<QString, QByteArray> second = filesUnder(m_folders.root);
        QCOMPARE(deletion().pending(), VaultDeletion::Pending::filesOnly);

        deletion().keyringStepDone();
        QCOMPARE(filesUnder(m_folders.root), second);
        QCOMPARE(states().size(), 1);
        QVERIFY(states().constFirst() != first);
        QCOMPARE(deletion().removeDeleted(), QStringList());
        QCOMPARE(filesUnder(m_folders.root), second);

        deletion().begin();
        QCOMPARE(states().size(), 1);
        QVERIFY(states().constFirst().startsWith(QStringLiteral(".Orvu.deleting.")) && states().constFirst() != first);
        QCOMPARE(deletion().pending(), VaultDeletion::Pending::keyringStep);
    }

    // Where the no-replace rename is not supported (EINVAL on network file systems, ENOSYS on old
    // kernels), deleting everything still moves the vault aside and removes it; where the plain
    // rename then fails too, the vault stays whole and the error names the cause.
    void withoutTheNoReplaceRename_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("cause");
        QTest::newRow("EINVAL, as on NFS") << "renameat2::EINVAL" << true << "";
        QTest::newRow("ENOSYS, as on an old kernel") << "renameat2::ENOSYS" << true << "";
        QTest::newRow("no rename at all") << "renameat2::EINVAL;rename::EXDEV"
                                          << false << "“Orvu” could not be moved: Invalid cross-device link.";
    }

    void withoutTheNoReplaceRename()
    {
        QFETCH(QString, rules);
        QFETCH(bool, deleted);
        QFETCH(QString, cause);
        seedVault(QStringLiteral("on a share"));
        const QMap<QString, QByteArray> vault = filesUnder(m_folders.root);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVU_SYSCALL_SHIM));
        environment.insert(QStringLiteral("ORVU_SHIM_RULES"), rules);
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(ORVU_VAULT_CHILD), {QStringLiteral("delete-all"), m_folders.data});
        const int exitCode = runToEnd(child);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());

        if (deleted) {
            QCOMPARE(exitCode, 0);
            QCOMPARE(out, QStringLiteral("deleted\n"));
            QVERIFY(!QFileInfo::exists(m_folders.root));
            QCOMPARE(states(), QStringList());
        } else {
            QCOMPARE(exitCode, 1);
            QCOMPARE(err.trimmed(), cause);
            QCOMPARE(filesUnder(m_folders.root), vault);
            QCOMPARE(states(), QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestVaultDeletion)
#include "tst_vaultdeletion.moc"
