// Start-up when the keyring service does not answer or is locked. Runs in a keyring session of
// its own: it stops the service's process and locks its collection, which would disturb any
// other test using the same session.

#include "Records.h"
#include "SecretTool.h"
#include "TestPorts.h"
#include "app/RealPorts.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/SecretServiceBackend.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <libsecret/secret.h>

#include <csignal>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using namespace std::chrono_literals;

namespace {

// The process that owns the Secret Service name on this session's bus.
qint64 keyringDaemonPid()
{
    // Asks the bus itself, through a separate dbus-send process, so no connection of the test's
    // own is needed here. Each failure ends as -1, which init() rejects.
    QProcess process;
    process.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                   QStringLiteral("string:org.freedesktop.secrets")});
    if (!process.waitForFinished(10000))
        return -1;
    // The reply prints the pid as a typed value: "uint32 4711" is captured as "4711" and returned
    // as 4711. An error reply has no such text, so a session without the service also gives -1.
    const auto match = QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Maps each file's path to its bytes, hidden files and subfolders included, so comparing two
// snapshots shows a file added, removed or changed. A file that cannot be opened still gets an
// entry, with empty contents.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

// Puts a new backend in place of the one init() used to save the library, so the test does not go
// on with an object that has already talked to the service.
void forgetCachedKey() { KeychainStore::setBackend(std::make_shared<SecretServiceBackend>()); }

// True only if exactly one object was locked. No service, no default collection or a refused lock
// all give false, which the test treats as a failed set-up.
bool lockDefaultCollection()
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection *collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &error);
    bool done = false;
    // The lookup can give null without setting an error when the alias points nowhere, so the
    // pointer decides, not the error.
    if (collection) {
        GList *objects = g_list_append(nullptr, collection);
        done = secret_service_lock_sync(service, objects, nullptr, nullptr, &error) == 1;
        // Frees the list's cells only; the collection's own reference is released separately on
        // the next line.
        g_list_free(objects);
        g_object_unref(collection);
    }
    g_clear_error(&error);
    g_object_unref(service);
    return done;
}

// Unlocks the login collection again with the session's password, the way the desktop's own
// unlock does when there is no display for a prompt: over the service's own interface, with a
// plain-text transport session opened on the same connection.
bool unlockLoginCollection()
{
    // Every call below goes over this one connection, because a Secret Service session belongs to
    // the connection that opened it.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.secrets");
    const QString root = QStringLiteral("/org/freedesktop/secrets");
    QDBusMessage open = QDBusMessage::createMethodCall(service, root, QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("OpenSession"));
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = bus.call(open);
    // A good reply carries two values, the algorithm's output and the session's object path; the
    // path is the second.
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2)
        return false;
    const QDBusObjectPath session = opened.arguments().at(1).value<QDBusObjectPath>();

    QDBusMessage unlock = QDBusMessage::createMethodCall(
        service, root, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"));
    // The Secret Service's secret structure, in its fixed order: session path, transport
    // parameters (none for plain text), the value, its content type. The service matches the
    // signature, so the order and types must stay.
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << QByteArray("orvu-test-password") << QStringLiteral("text/plain");
    secret.endStructure();
    unlock << QVariant::fromValue(QDBusObjectPath(root + QStringLiteral("/collection/login")))
           << QVariant::fromValue(secret);
    const QDBusMessage reply = bus.call(unlock);
    // The session is closed whether or not the unlock worked, and the result of closing is
    // ignored: only the unlock's reply decides what is returned.
    bus.call(QDBusMessage::createMethodCall(service, session.path(), QStringLiteral("org.freedesktop.Secret.Session"),
                                            QStringLiteral("Close")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Counts keyring calls that came back, on whatever thread they ran.
class AnswerCounter : public KeyringPort
{
public:
    explicit AnswerCounter(std::shared_ptr<KeyringPort> inner) : m_inner(std::move(inner)) {}
    // Atomic because the executor's worker thread raises it while the test's thread polls it.
    std::atomic<int> vaultKeyAnswers{0};
    bool hasExistingVaultKey() override
    {
        // The destructor counts when the function is left, by return or by exception, so a call
        // still waiting on the keyring is not counted yet. That difference is what the silent
        // keyring test relies on.
        struct Count { std::atomic<int> &n; ~Count() { ++n; } } count{vaultKeyAnswers};
        return m_inner->hasExistingVaultKey();
    }
    void ensureVaultKey() override
    {
        struct Count { std::atomic<int> &n; ~Count() { ++n; } } count{vaultKeyAnswers};
        m_inner->ensureVaultKey();
    }
    void deleteVaultKey() override { m_inner->deleteVaultKey(); }
    std::optional<QString> credential(AIProvider provider) override { return m_inner->credential(provider); }
    void saveCredential(const QString &credential, AIProvider provider) override { m_inner->saveCredential(credential, provider); }
    void deleteCredential(AIProvider provider) override { m_inner->deleteCredential(provider); }
    std::optional<QByteArray> read(const QString &service, const QString &account) override
    {
        return m_inner->read(service, account);
    }

private:
    std::shared_ptr<KeyringPort> m_inner;
};

// Compared in full, both at the timeout and after the late answer. Its 8 seconds must agree with
// the 8000 ms sleep the test expects on the fake clock.
const QString timedOutText = QStringLiteral(
    "The system keyring did not respond within 8 seconds. Unlock the login keyring if needed, then retry. "
    "No data was overwritten.");

} // namespace

// Before each test a library is saved under a key in the real keyring; afterwards the service is
// running and unlocked again and the key is gone, so the tests do not depend on their order.
class TestKeyringOutage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestPorts> m_ports;
    qint64 m_daemon = -1;

private Q_SLOTS:
    void init()
    {
        m_daemon = keyringDaemonPid();
        // kill() takes 0 and negative numbers as groups of processes, so a test body must not send
        // SIGSTOP without a real pid.
        QVERIFY(m_daemon > 0);
        // The old key goes before the library is saved, so the keyring holds just the one key that
        // belongs to this library, which both tests count at the end.
        KeychainStore::deleteVaultKey();
        m_ports = std::make_unique<TestPorts>();
        LocalEncryptedStore(m_ports->dataFolder()).saveState(sampleLibrary());
        forgetCachedKey();
    }

    void cleanup()
    {
        ::kill(pid_t(m_daemon), SIGCONT);
        m_ports.reset();
        // Comes after SIGCONT, since a stopped service would not answer, and before the deletion,
        // which needs an unlocked collection.
        QVERIFY(unlockLoginCollection());
        KeychainStore::deleteVaultKey();
    }

    void aSilentKeyringTimesOutAndARetryLoadsLater()
    {
        // The keyring call really waits on a worker thread; only the 8 seconds are the test's.
        auto keyring = std::make_shared<AnswerCounter>(m_ports->keyring);
        // Only the keyring and the executor are replaced. The clock stays the test's, so the time
        // limit passes when the test says so while the keyring call blocks for real.
        Ports ports = m_ports->ports();
        ports.keyring = keyring;
        ports.executor = makeRealExecutor();
        const auto before = snapshot(m_ports->dataFolder());

        // Stopped before the model is made, because its construction starts the load. A stopped
        // process keeps its bus name, so calls to it hang instead of failing at once.
        QCOMPARE(::kill(pid_t(m_daemon), SIGSTOP), 0);
        AppModel model(ports);
        QVERIFY(model.isLoadingWorkspace());
        // Waits until the time limit is registered; advancing the clock earlier would miss it.
        QTRY_COMPARE(m_ports->clock->pendingSleeps(), (QList<std::chrono::milliseconds>{8000ms}));
        // Checks the limit to the millisecond: at 7999 ms the load is still running, and 1 ms more
        // makes 8000 and ends it.
        m_ports->clock->advance(7999ms);
        settle();
        QVERIFY(model.isLoadingWorkspace());
        m_ports->clock->advance(1ms);
        settle();

        QVERIFY(!model.isLoadingWorkspace());
        QVERIFY(!model.isLocalVaultReady());
        QCOMPARE(model.vaultStatusText(), timedOutText);
        QVERIFY(model.reportList().isEmpty());
        // Zero answers proves that the model gave up while the keyring call was still waiting, not
        // because the call failed.
        QCOMPARE(keyring->vaultKeyAnswers.load(), 0);

        // The late answer finds the vault blocked and changes nothing.
        QCOMPARE(::kill(pid_t(m_daemon), SIGCONT), 0);
        // The woken service answers in real time, so this wait is longer than the usual one. The
        // settle() after it lets the model handle the answer before the checks.
        QTRY_COMPARE_WITH_TIMEOUT(keyring->vaultKeyAnswers.load(), 1, 30000);
        settle();
        QVERIFY(!model.isLocalVaultReady());
        QCOMPARE(model.vaultStatusText(), timedOutText);
        QVERIFY(model.reportList().isEmpty());
        QCOMPARE(snapshot(m_ports->dataFolder()), before);

        // "Retry vault access".
        model.beginWorkspaceLoad();
        // The keyring is now asked on a real worker thread, so the end of the load is polled for.
        // The fake clock is not advanced again, so a limit set on it cannot expire.
        QTRY_VERIFY(!model.isLoadingWorkspace());
        QVERIFY(model.isLocalVaultReady());
        QCOMPARE(model.vaultStatusText(), std::nullopt);
        QCOMPARE(model.reportList().size(), sampleLibrary().reports.size());
        QCOMPARE(snapshot(m_ports->dataFolder()), before);
        QCOMPARE(secrettool::count(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount), 1);
    }

    // A locked keyring answers at once with a refusal, so this test needs neither the clock nor a
    // worker thread of its own.
    void aLockedKeyringBlocksUntouchedUntilUnlockedAndRetried()
    {
        const auto before = snapshot(m_ports->dataFolder());
        // Locks the collection behind the default alias, while unlockLoginCollection() opens the
        // one named login; the test needs both to be the same collection.
        QVERIFY(lockDefaultCollection());

        AppModel model(m_ports->ports());
        settle();

        QVERIFY(!model.isLocalVaultReady());
        QCOMPARE(model.vaultStatusText(),
                 QStringLiteral("The system could not release the existing Orvu keyring item. The secure "
                                "keyring item could not be accessed. No data was overwritten."));
        QVERIFY(model.reportList().isEmpty());
        // The model must not even ask for a new key: one made now could not open the library
        // already on disk.
        QCOMPARE(m_ports->keyring->keyCreations(), 0);
        QCOMPARE(snapshot(m_ports->dataFolder()), before);

        // Still the one key, never replaced.
        QCOMPARE(secrettool::count(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount), 1);

        // Unlocked, then "Retry vault access": the library opens with its own key.
        QVERIFY(unlockLoginCollection());
        model.beginWorkspaceLoad();
        settle();
        QVERIFY(model.isLocalVaultReady());
        QCOMPARE(model.vaultStatusText(), std::nullopt);
        QCOMPARE(model.reportList().size(), sampleLibrary().reports.size());
        QCOMPARE(m_ports->keyring->keyCreations(), 0);
        QCOMPARE(snapshot(m_ports->dataFolder()), before);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TestKeyringOutage)
#include "tst_keyringoutage.moc"
