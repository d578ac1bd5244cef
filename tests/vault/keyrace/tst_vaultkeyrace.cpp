#include "SecretTool.h"

#include "vault/KeychainStore.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <libsecret/secret.h>
#include <signal.h>

#include <memory>
#include <vector>

using namespace orvu;

// Several application processes on one vault and one real keyring, with the keyring service
// restarted between runs as at a new login. Runs in a keyring session of its own
// (scripts/with-test-services) because it stops and starts the session's keyring daemon.
namespace {

const QString vaultService = KeychainStore::vaultKeyService;
const QString vaultAccount = KeychainStore::vaultKeyAccount;
// The login password scripts/with-test-services gives the keyring.
const QByteArray keyringPassword = "orvu-test-password";
const QString secretsName = QStringLiteral("org.freedesktop.secrets");

struct Finished
{
    bool ok = false;
    QByteArray out;
    QByteArray err;
};

Finished finish(QProcess &process)
{
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    Finished result;
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Finished runChild(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(ORVU_VAULT_CHILD), arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    return finish(process);
}

QByteArray busCall(const QString &method, const QString &argument)
{
    QProcess process;
    process.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus.") + method, QStringLiteral("string:") + argument});
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

// Asks the bus, never the service: a call to the service while it is down would start one
// through bus activation, without the login password.
bool keyringRunning()
{
    return busCall(QStringLiteral("NameHasOwner"), secretsName).contains("boolean true");
}

qint64 keyringPid()
{
    const QByteArray reply = busCall(QStringLiteral("GetConnectionUnixProcessID"), secretsName);
    const qsizetype at = reply.indexOf("uint32 ");
    return at < 0 ? 0 : reply.mid(at + 7).trimmed().toLongLong();
}

bool waitFor(bool running)
{
    const QDeadlineTimer deadline(20000);
    while (keyringRunning() != running) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

QByteArray randomKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 8);
    return bytes;
}

// Stores two vault-key items, told apart by one further attribute, right after a second of the
// keyring's clock begins, through one open connection (no process to start between them), so
// the keyring gives both the same creation time. False when the keyring refused one.
bool storeTwoInOneSecond(const QByteArray &first, const QByteArray &second)
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    // The keyring runs on this machine's clock: start a few milliseconds into a new second.
    const qint64 intoSecond = QDateTime::currentMSecsSinceEpoch() % 1000;
    QThread::msleep(quint64(1000 - intoSecond + 5));
    bool stored = true;
    const QByteArray service8 = vaultService.toUtf8(), account8 = vaultAccount.toUtf8();
    for (const auto &[copy, key] : {std::pair{"1", first}, std::pair{"2", second}}) {
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"), const_cast<char *>(service8.constData()));
        g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>(account8.constData()));
        g_hash_table_insert(attributes, const_cast<char *>("copy"), const_cast<char *>(copy));
        SecretValue *value = secret_value_new(key.constData(), key.size(), "text/plain");
        stored = secret_service_store_sync(service, nullptr, attributes, SECRET_COLLECTION_DEFAULT, "outside tool",
                                           value, nullptr, &error)
                 && stored;
        g_clear_error(&error);
        secret_value_unref(value);
        g_hash_table_unref(attributes);
    }
    g_object_unref(service);
    return stored;
}

} // namespace

class VaultKeyRaceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_restarted = false;

    QString dataFolder(int round) const { return m_dir->filePath(QStringLiteral("data-%1").arg(round)); }

    // Stops the session's keyring daemon and starts a new one on the same keyring files, as a
    // new login does.
    void restartKeyring()
    {
        const qint64 pid = keyringPid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        QVERIFY(waitFor(false));
        m_restarted = true;
        QProcess daemon;
        daemon.setStandardOutputFile(QProcess::nullDevice());
        daemon.setStandardErrorFile(QProcess::nullDevice());
        daemon.start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--daemonize")});
        QVERIFY(daemon.waitForStarted(10000));
        daemon.write(keyringPassword);
        daemon.closeWriteChannel();
        QVERIFY(daemon.waitForFinished(20000));
        QVERIFY(waitFor(true));
        QVERIFY(keyringPid() != pid);
    }

    // Opens every document in a new process; each must give back its text.
    void verifyReadable(const QString &data, const QStringList &paths, const QList<QByteArray> &texts)
    {
        const Finished loaded = runChild(QStringList{QStringLiteral("load-reports"), data} + paths);
        QVERIFY2(loaded.ok, loaded.err.constData());
        QCOMPARE(loaded.out.split('\n').mid(0, texts.size()), texts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(keyringRunning(), "needs a keyring session of its own: run through scripts/with-test-services");
    }

    void init()
    {
        secrettool::clear(vaultService, vaultAccount);
        QCOMPARE(secrettool::count(vaultService, vaultAccount), 0);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanupTestCase()
    {
        secrettool::clear(vaultService, vaultAccount);
        // The daemon started here is not the one the session script stops.
        if (m_restarted) {
            if (const qint64 pid = keyringPid())
                ::kill(pid_t(pid), SIGTERM);
        }
    }

    void racingFirstRunsEndWithOneKey_data()
    {
        QTest::addColumn<int>("processes");
        QTest::newRow("two windows") << 2;
        QTest::newRow("eight processes") << 8;
    }

    // Processes started together on an empty keyring each store a document; whatever the
    // order, the keyring ends with one vault key and every document opens, also after the
    // keyring service restarts.
    void racingFirstRunsEndWithOneKey()
    {
        QFETCH(int, processes);
        for (int round = 0; round < 3; ++round) {
            secrettool::clear(vaultService, vaultAccount);
            const QString data = dataFolder(round);
            std::vector<std::unique_ptr<QProcess>> children;
            QList<QByteArray> texts;
            for (int i = 0; i < processes; ++i) {
                texts << QStringLiteral("document %1 of round %2").arg(i).arg(round).toUtf8();
                auto child = std::make_unique<QProcess>();
                child->start(QStringLiteral(ORVU_VAULT_CHILD),
                             {QStringLiteral("store-report"), data, QUuid::createUuid().toString(QUuid::WithoutBraces),
                              QString::fromUtf8(texts.last())});
                QVERIFY(child->waitForStarted(10000));
                children.push_back(std::move(child));
            }
            // Every process has found no key; then all go at once.
            for (const auto &child : children) {
                while (!child->canReadLine())
                    QVERIFY2(child->waitForReadyRead(30000), child->readAllStandardError().constData());
                QCOMPARE(child->readLine(), QByteArray("ready\n"));
            }
            // QProcess sends what is written only from its event loop or a wait: send it now.
            for (const auto &child : children) {
                child->write("go\n");
                QVERIFY(child->waitForBytesWritten(10000));
            }
            QStringList paths;
            for (const auto &child : children) {
                const Finished stored = finish(*child);
                QVERIFY2(stored.ok, stored.err.constData());
                paths << QString::fromUtf8(stored.out.trimmed());
            }

            QCOMPARE(secrettool::count(vaultService, vaultAccount), 1);
            verifyReadable(data, paths, texts);
            restartKeyring();
            QCOMPARE(secrettool::count(vaultService, vaultAccount), 1);
            verifyReadable(data, paths, texts);
        }
    }

    // Two vault-key items made in the same second (as by processes that raced without the
    // lock, or by outside tools): every process, in every run of the keyring service, reads
    // with the same one, so what one run sealed the next one opens. Neither item is removed.
    void tiedKeysReadTheSameAcrossRestarts()
    {
        bool tied = false;
        for (int attempt = 0; attempt < 5 && !tied; ++attempt) {
            secrettool::clear(vaultService, vaultAccount);
            QVERIFY(storeTwoInOneSecond(randomKey(), randomKey()));
            const QStringList created = secrettool::createdTimes(vaultService, vaultAccount);
            QCOMPARE(created.size(), 2);
            tied = created.first() == created.last();
        }
        QVERIFY2(tied, "two items created in the same second");

        const QString data = dataFolder(0);
        QStringList paths;
        QList<QByteArray> texts;
        for (int run = 0; run < 4; ++run) {
            if (run > 0)
                restartKeyring();
            texts << QStringLiteral("sealed in run %1").arg(run).toUtf8();
            const Finished stored = runChild({QStringLiteral("store-report"), data,
                                              QUuid::createUuid().toString(QUuid::WithoutBraces),
                                              QString::fromUtf8(texts.last())},
                                             "go\n");
            QVERIFY2(stored.ok, stored.err.constData());
            paths << QString::fromUtf8(stored.out.split('\n').value(1));
            verifyReadable(data, paths, texts);
        }
        QCOMPARE(secrettool::count(vaultService, vaultAccount), 2);
    }
};

QTEST_GUILESS_MAIN(VaultKeyRaceTest)
#include "tst_vaultkeyrace.moc"
