#include "vault/DeviceOwnerAuthenticator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

using namespace orvu;

// Each case runs the authenticator in a child process of this test under pam_wrapper, which
// points PAM at a service folder the case writes, with pam_matrix checking the password against
// a small password file. The child reads the password on standard input and prints the outcome.
namespace {

const char *const probeVariable = "ORVU_PAM_PROBE";

QString currentUser()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromUtf8(entry->pw_name) : QString();
}

int runProbe(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    const QString password = in.readLine();
    DeviceOwnerAuthenticator authenticator;
    QString outcome;
    if (qgetenv(probeVariable) == "blocking") {
        QByteArray bytes = password.toUtf8();
        try {
            authenticator.authenticateBlocking(bytes);
            outcome = QStringLiteral("success");
        } catch (const PrivacyUnlockError &error) {
            outcome = QStringLiteral("%1|%2|%3").arg(int(error.kind())).arg(error.reason(), error.message());
        }
        if (!bytes.isEmpty())
            outcome = QStringLiteral("password kept");
    } else {
        // Awaited from a coroutine the way the lock screen's caller does (QCoro::waitFor of this
        // QCoro version never returns when the task throws).
        QEventLoop loop;
        bool finished = false;
        auto await = [&]() -> QCoro::Task<void> {
            try {
                co_await authenticator.authenticate(password);
                outcome = QStringLiteral("success");
            } catch (const PrivacyUnlockError &error) {
                outcome = QStringLiteral("%1|%2|%3").arg(int(error.kind())).arg(error.reason(), error.message());
            }
            finished = true;
            loop.quit();
        };
        auto task = await();
        if (!finished)
            loop.exec();
    }
    std::fputs(outcome.toUtf8().constData(), stdout);
    return 0;
}

} // namespace

class DeviceOwnerAuthenticatorTest : public QObject
{
    Q_OBJECT

private:
    QString pamMatrix;

    // Runs the authenticator in a child process; `serviceFiles` maps file names in the PAM
    // service folder to their text, `passdb` is the password file (none: not configured).
    QString authenticate(const QMap<QString, QString> &serviceFiles, const std::optional<QString> &passdb,
                         const QString &password, const QByteArray &mode = "async")
    {
        QTemporaryDir dir;
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString services = dir.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        for (auto it = serviceFiles.cbegin(); it != serviceFiles.cend(); ++it) {
            QFile file(services + QLatin1Char('/') + it.key());
            if (!file.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write service file");
            file.write(QString(it.value()).replace(QStringLiteral("MATRIX"), pamMatrix).toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libpam_wrapper.so"));
        env.insert(QStringLiteral("PAM_WRAPPER"), QStringLiteral("1"));
        env.insert(QStringLiteral("PAM_WRAPPER_SERVICE_DIR"), services);
        // Lets a sanitizer build run with the wrapper preloaded in front of its runtime.
        // (pam_wrapper 1.1.4 reads the second name.)
        env.insert(QStringLiteral("PAM_WRAPPER_DISABLE_DEEPBIND"), QStringLiteral("1"));
        env.insert(QStringLiteral("UID_WRAPPER_DISABLE_DEEPBIND"), QStringLiteral("1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0:detect_leaks=0"));
        env.remove(QStringLiteral("PAM_MATRIX_PASSWD"));
        if (passdb) {
            const QString path = dir.filePath(QStringLiteral("passdb"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write password file");
            file.write(passdb->toUtf8());
            env.insert(QStringLiteral("PAM_MATRIX_PASSWD"), path);
        }
        env.insert(QString::fromLatin1(probeVariable), QString::fromLatin1(mode));

        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForStarted(10000))
            return QStringLiteral("child did not start");
        child.write(password.toUtf8() + '\n');
        child.closeWriteChannel();
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            return QStringLiteral("child hung");
        }
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return QStringLiteral("child failed: ") + QString::fromUtf8(child.readAllStandardError());
        return QString::fromUtf8(child.readAllStandardOutput());
    }

private Q_SLOTS:
    void initTestCase()
    {
        pamMatrix = QStringLiteral("/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so");
        if (!QFile::exists(pamMatrix)) {
            const QString alternative = QStringLiteral("/usr/lib/pam_wrapper/pam_matrix.so");
            QVERIFY2(QFile::exists(alternative), "pam_matrix.so (package libpam-wrapper) is not installed");
            pamMatrix = alternative;
        }
        QVERIFY(!currentUser().isEmpty());
    }

    void outcomes_data()
    {
        const QString user = currentUser();
        const QString matrix = QStringLiteral("auth required MATRIX\n");
        const QString verboseMatrix = QStringLiteral("auth required MATRIX verbose\n");
        const QString unavailable = QStringLiteral("1||This computer cannot confirm the current device owner.");

        QTest::addColumn<QString>("serviceName");
        QTest::addColumn<QString>("service");
        QTest::addColumn<std::optional<QString>>("passdb");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");

        const auto passdb = [&](const QString &password) {
            return std::optional<QString>(user + QLatin1Char(':') + password + QStringLiteral(":orvu\n"));
        };

        QTest::newRow("right password") << "orvu" << matrix << passdb("s3cret pass") << "s3cret pass" << "success";
        QTest::newRow("non-ascii password") << "orvu" << matrix << passdb("pässwörd") << "pässwörd" << "success";
        QTest::newRow("wrong password")
            << "orvu" << matrix << passdb("s3cret") << "guess" << "0|Authentication failure|Authentication failure";
        QTest::newRow("module's own message")
            << "orvu" << verboseMatrix << passdb("s3cret") << "guess" << "0|Authentication failed|Authentication failed";
        QTest::newRow("another user's password")
            << "orvu" << matrix << std::optional<QString>(QStringLiteral("someone-else:guess:orvu\n")) << "guess"
            << "0|Authentication failure|Authentication failure";
        QTest::newRow("no password database") << "orvu" << matrix << std::optional<QString>() << "s3cret" << unavailable;
        QTest::newRow("no service falls back to the default stack")
            << "other" << matrix << passdb("s3cret") << "s3cret" << "success";
        QTest::newRow("no stack at all") << "unrelated" << matrix << passdb("s3cret") << "s3cret" << unavailable;
    }

    void outcomes()
    {
        QFETCH(QString, serviceName);
        QFETCH(QString, service);
        QFETCH(std::optional<QString>, passdb);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QCOMPARE(authenticate({{serviceName, service}}, passdb, password), expected);
    }

    void blockingCallWipesThePassword()
    {
        const QString user = currentUser();
        const auto passdb = std::optional<QString>(user + QStringLiteral(":s3cret:orvu\n"));
        const QString service = QStringLiteral("auth required MATRIX\n");
        QCOMPARE(authenticate({{QStringLiteral("orvu"), service}}, passdb, QStringLiteral("s3cret"), "blocking"),
                 QStringLiteral("success"));
        QCOMPARE(authenticate({{QStringLiteral("orvu"), service}}, passdb, QStringLiteral("wrong"), "blocking"),
                 QStringLiteral("0|Authentication failure|Authentication failure"));
    }

    void deniedWithoutReasonKeepsTheLockSentence()
    {
        QCOMPARE(PrivacyUnlockError::denied({}).message(), QStringLiteral("Orvu remains locked."));
        QCOMPARE(PrivacyUnlockError::denied(QStringLiteral("Too many attempts")).message(),
                 QStringLiteral("Too many attempts"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(probeVariable))
        return runProbe(argc, argv);
    QCoreApplication app(argc, argv);
    DeviceOwnerAuthenticatorTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deviceownerauthenticator.moc"
