/*
 * Checks which answers a password check of the device owner gives, for accounts, PAM stacks and
 * password files set up by the tests. The executable has two roles: main runs the suite, but when
 * the probe variable is set it hands over to runProbe, which makes one call on the authenticator
 * and prints the outcome. Table rows pass through authenticate, which prepares a service folder
 * and environment, and then runChild, which feeds in the password and returns the child's output
 * for comparison as plain text. The test on the system's own stack calls runChild directly, as
 * other accounts. initTestCase must find pam_matrix before authenticate is used, and
 * cleanupTestCase deletes the accounts that addAccount recorded.
 */
#include "vault/DeviceOwnerAuthenticator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

using namespace orvu;

// Each case runs the authenticator in a child process of this test under pam_wrapper, which
// points PAM at a service folder the case writes, with pam_matrix checking the password against
// a small password file. The child reads the password on standard input and prints the outcome.
namespace {

// Its presence in the environment turns the program into the probe, and its value picks the call
// to make. A value that runProbe does not compare against, such as "async", ends in the last
// branch, the awaited authenticate.
const char *const probeVariable = "ORVU_PAM_PROBE";

// Looks up the real user id in the account database and gives an empty string when it has no
// entry. The password files are written for this name, so initTestCase refuses to go on without
// it.
QString currentUser()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromUtf8(entry->pw_name) : QString();
}

// The child's side of a case. It reads one line even in the modes that need no password, and
// returns 0 for a refusal as well as a success, so a non-zero exit code tells the parent that the
// probe itself broke down.
int runProbe(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    const QString password = in.readLine();
    DeviceOwnerAuthenticator authenticator;
    QString outcome;
    if (qgetenv(probeVariable) == "available-blocking") {
        outcome = authenticator.canConfirmOwnerBlocking() ? QStringLiteral("yes") : QStringLiteral("no");
    } else if (qgetenv(probeVariable) == "available") {
        QEventLoop loop;
        // The coroutine reaches its captures through this lambda object, so the lambda has to stay
        // a named local that outlives the coroutine.
        auto ask = [&]() -> QCoro::Task<void> {
            outcome = co_await authenticator.canConfirmOwner() ? QStringLiteral("yes") : QStringLiteral("no");
            loop.quit();
        };
        auto task = ask();
        // The coroutine may already have finished without suspending. Its quit() then came before
        // exec() and had no effect, and entering the loop now would wait for good. A filled
        // outcome shows that case.
        if (outcome.isEmpty())
            loop.exec();
    } else if (qgetenv(probeVariable) == "blocking") {
        // A buffer of its own that the call can change, so that what is left in it can be examined
        // afterwards.
        QByteArray bytes = password.toUtf8();
        try {
            authenticator.authenticateBlocking(bytes);
            outcome = QStringLiteral("success");
        } catch (const PrivacyUnlockError &error) {
            // Kind, reason and message joined by bars. A refusal with a reason gives
            // "0|Authentication failure|Authentication failure"; an empty reason leaves two bars
            // together, as in "0||Orvu remains locked."
            outcome = QStringLiteral("%1|%2|%3").arg(int(error.kind())).arg(error.reason(), error.message());
        }
        // Runs after success and refusal alike and replaces either outcome, so an expected
        // "success" or "0|…" also proves that the buffer came back empty.
        if (!bytes.isEmpty())
            outcome = QStringLiteral("password kept");
    } else {
        // Awaited from a coroutine the way the lock screen's caller does (QCoro::waitFor of this
        // QCoro version never returns when the task throws).
        QEventLoop loop;
        // Set at the end whether the call returned or threw, and serves the same purpose as the
        // outcome check in the "available" mode: the loop is entered only if the coroutine is
        // still waiting.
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
    // No newline is added, because the parent compares the whole of standard output with the
    // expected text.
    std::fputs(outcome.toUtf8().constData(), stdout);
    return 0;
}

} // namespace

class DeviceOwnerAuthenticatorTest : public QObject
{
    Q_OBJECT

private:
    // Full path of pam_matrix.so, put in place of the word MATRIX in the service texts.
    QString pamMatrix;
    QStringList accounts; // throw-away accounts this test made

    // The ids stay 0 when the account could not be made. 0 is root's id, so it cannot be mistaken
    // for a new account.
    struct Account
    {
        uid_t uid = 0;
        gid_t gid = 0;
    };

    // A new local account without a home; `password` empty leaves its password field empty.
    Account addAccount(const QString &name, const QString &password)
    {
        if (QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                                                          QStringLiteral("/usr/sbin/nologin"), name})
            != 0)
            return {};
        // Recorded before the password is set, so the account is still deleted at the end if that
        // next step fails.
        accounts.append(name);
        QProcess set;
        if (password.isEmpty()) {
            set.start(QStringLiteral("passwd"), {QStringLiteral("--delete"), name});
        } else {
            // chpasswd reads "name:password" lines from standard input and works until the input
            // ends, hence the closed channel.
            set.start(QStringLiteral("chpasswd"), {});
            set.write((name + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8());
            set.closeWriteChannel();
        }
        if (!set.waitForFinished(30000) || set.exitCode() != 0)
            return {};
        const passwd *entry = getpwnam(name.toUtf8().constData());
        return entry ? Account{entry->pw_uid, entry->pw_gid} : Account{};
    }

    // Runs the authenticator in a child process; `serviceFiles` maps file names in the PAM
    // service folder to their text, `passdb` is the password file (none: not configured).
    QString authenticate(const QMap<QString, QString> &serviceFiles, const std::optional<QString> &passdb,
                         const QString &password, const QByteArray &mode = "async")
    {
        // Deleted with its contents when this method returns, which is after runChild has waited
        // for the child to end.
        QTemporaryDir dir;
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString services = dir.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        for (auto it = serviceFiles.cbegin(); it != serviceFiles.cend(); ++it) {
            QFile file(services + QLatin1Char('/') + it.key());
            if (!file.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write service file");
            // The rows are built before they know where the module lies: "auth required MATRIX
            // verbose" becomes the same line with the full path in the middle.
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
        // Appended to the options already set, so those are kept.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0:detect_leaks=0"));
        // A value inherited from the caller's environment would otherwise give the "no password
        // database" rows a database.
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
        return runChild(env, password);
    }

    // Runs this test's executable (or `program`, a copy of it) as the probe with `env`,
    // optionally as another account.
    static QString runChild(const QProcessEnvironment &env, const QString &password, uid_t uid = 0, gid_t gid = 0,
                            const QString &program = QCoreApplication::applicationFilePath())
    {
        QProcess child;
        child.setProcessEnvironment(env);
        // The default of 0 means staying the current user, not switching to root.
        if (uid != 0) {
            // Runs in the forked child before the program starts. The order matters: once setuid
            // has given up root, the process may no longer change its groups. If one step fails
            // the child exits at once, so the probe never runs with more rights than the test
            // meant.
            child.setChildProcessModifier([uid, gid] {
                if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                    _exit(3);
            });
        }
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(program, {});
        if (!child.waitForStarted(10000))
            return QStringLiteral("child did not start");
        // The newline ends the line that the probe reads. An empty password arrives as a blank
        // line.
        child.write(password.toUtf8() + '\n');
        child.closeWriteChannel();
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            return QStringLiteral("child hung");
        }
        // The error text takes the place of an outcome, so a crashed probe shows up in the failed
        // comparison.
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
        // Kind 1 with an empty reason: the check could not be made at all, as opposed to kind 0,
        // where it was made and refused.
        const QString unavailable = QStringLiteral("1||This computer cannot confirm the current device owner.");

        QTest::addColumn<QString>("serviceName");
        QTest::addColumn<QString>("service");
        QTest::addColumn<std::optional<QString>>("passdb");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");

        // One pam_matrix entry, user:password:service. With the password "s3cret" it reads
        // "<user>:s3cret:orvu".
        const auto passdb = [&](const QString &password) {
            return std::optional<QString>(user + QLatin1Char(':') + password + QStringLiteral(":orvu\n"));
        };

        QTest::newRow("right password") << "orvu" << matrix << passdb("s3cret pass") << "s3cret pass" << "success";
        QTest::newRow("non-ascii password") << "orvu" << matrix << passdb("pässwörd") << "pässwörd" << "success";
        QTest::newRow("wrong password")
            << "orvu" << matrix << passdb("s3cret") << "guess" << "0|Authentication failure|Authentication failure";
        // Only the module's option differs from the row above, yet the expected reason changes
        // from "Authentication failure" to "Authentication failed": the module's own words win
        // over PAM's general text.
        QTest::newRow("module's own message")
            << "orvu" << verboseMatrix << passdb("s3cret") << "guess" << "0|Authentication failed|Authentication failed";
        // The typed password does occur in the file, but under another name, so this passes only
        // if the entry is matched by user.
        QTest::newRow("another user's password")
            << "orvu" << matrix << std::optional<QString>(QStringLiteral("someone-else:guess:orvu\n")) << "guess"
            << "0|Authentication failure|Authentication failure";
        QTest::newRow("no password database") << "orvu" << matrix << std::optional<QString>() << "s3cret" << unavailable;
        // The stored password is empty: whatever is typed, the account's password confirms nobody.
        QTest::newRow("account without a password")
            << "orvu" << matrix << passdb(QString()) << "anything" << unavailable;
        // An empty field is refused before PAM is asked, even where the module would admit it.
        QTest::newRow("empty field, account without a password")
            << "orvu" << matrix << passdb(QString()) << "" << "0||Orvu remains locked.";
        QTest::newRow("empty field") << "orvu" << matrix << passdb("s3cret") << "" << "0||Orvu remains locked.";
        // pam_permit accepts everybody, so a refusal here can only come from the check made before
        // PAM.
        QTest::newRow("empty field, stack that admits anyone")
            << "orvu" << QStringLiteral("auth required pam_permit.so\n") << passdb("s3cret") << ""
            << "0||Orvu remains locked.";
        // PAM uses the service file "other" when the requested service has none. The password
        // entry still names "orvu", the service that was asked for.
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

    // Asked before the privacy lock switches on.
    void ownerCanBeConfirmed_data()
    {
        const QString user = currentUser();
        QTest::addColumn<QString>("service");
        QTest::addColumn<std::optional<QString>>("passdb");
        QTest::addColumn<QString>("expected");
        const QString matrix = QStringLiteral("auth required MATRIX\n");
        const auto passdb = [&](const QString &password) {
            return std::optional<QString>(user + QLatin1Char(':') + password + QStringLiteral(":orvu\n"));
        };
        QTest::newRow("account with a password") << matrix << passdb(QStringLiteral("s3cret")) << "yes";
        QTest::newRow("account without a password") << matrix << passdb(QString()) << "no";
        // A stack that accepts everybody proves nothing about the owner, so the answer has to be
        // no although the account has a password.
        QTest::newRow("stack that admits anyone") << QStringLiteral("auth required pam_permit.so\n")
                                                  << passdb(QStringLiteral("s3cret")) << "no";
        QTest::newRow("no password database") << matrix << std::optional<QString>() << "no";
    }

    void ownerCanBeConfirmed()
    {
        QFETCH(QString, service);
        QFETCH(std::optional<QString>, passdb);
        QFETCH(QString, expected);
        // The awaited and the blocking form must give the same answer for the same setup.
        QCOMPARE(authenticate({{QStringLiteral("orvu"), service}}, passdb, QString(), "available"), expected);
        QCOMPARE(authenticate({{QStringLiteral("orvu"), service}}, passdb, QString(), "available-blocking"), expected);
    }

    // The system's own pam_unix, as an unprivileged user checks their own account through it.
    // Needs root to make throw-away accounts; the PAM service falls back to "other".
    void systemStackWithThrowAwayAccounts()
    {
        if (getuid() != 0)
            QSKIP("making throw-away accounts needs root");
        // Such a file would be used instead of "other", and the expected results below hold only
        // for the fallback.
        if (QFile::exists(QStringLiteral("/etc/pam.d/orvu")))
            QSKIP("this machine configures its own \"orvu\" PAM service");
        if (QStandardPaths::findExecutable(QStringLiteral("useradd"), {QStringLiteral("/usr/sbin")}).isEmpty())
            QSKIP("useradd is not installed");
        // The process id keeps the names apart from those of another run on the same machine.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        const Account withPassword = addAccount(QStringLiteral("orvu-pw") + suffix, QStringLiteral("s3cret pass"));
        const Account withoutPassword = addAccount(QStringLiteral("orvu-np") + suffix, QString());
        // Going on with uid 0 would make runChild skip the switch and run the probe as root.
        QVERIFY(withPassword.uid != 0 && withoutPassword.uid != 0);

        // The accounts may not reach the build folder (a build under a private home): they run a
        // copy of this program from a folder everyone can read.
        QTemporaryDir shared(QStringLiteral("/tmp/orvu-owner-check-XXXXXX"));
        QVERIFY(shared.isValid());
        const QString program = shared.filePath(QStringLiteral("probe"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        // The execute bits matter for the folder too: a temporary folder starts out open to its
        // owner only, and other accounts need them to reach the program inside.
        const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(shared.path(), readable) && QFile::setPermissions(program, readable));

        const QString unavailable = QStringLiteral("1||This computer cannot confirm the current device owner.");
        const QString locked = QStringLiteral("0||Orvu remains locked.");
        // Adds no wrapper variables, so PAM reads the machine's real configuration. The runtime
        // folder belongs to the user running the tests, and the new accounts have no home, so both
        // variables are changed.
        const auto as = [&](const Account &account, const QString &password, const QByteArray &mode = "async") {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("HOME"), QStringLiteral("/"));
            env.insert(QString::fromLatin1(probeVariable), QString::fromLatin1(mode));
            return runChild(env, password, account.uid, account.gid, program);
        };
        if (as(withPassword, QString(), "available") == QLatin1String("child did not start"))
            QSKIP("the throw-away accounts cannot run a program from /tmp (mounted noexec?)");
        QCOMPARE(as(withPassword, QStringLiteral("s3cret pass")), QStringLiteral("success"));
        // Only the kind is compared, since the wording of the reason depends on the machine's PAM
        // stack.
        QVERIFY(as(withPassword, QStringLiteral("wrong")).startsWith(QStringLiteral("0|")));
        QCOMPARE(as(withPassword, QString()), locked);
        QCOMPARE(as(withPassword, QString(), "available"), QStringLiteral("yes"));

        QCOMPARE(as(withoutPassword, QStringLiteral("anything")), unavailable);
        QCOMPARE(as(withoutPassword, QString()), locked);
        QCOMPARE(as(withoutPassword, QString(), "available"), QStringLiteral("no"));
    }

    // Qt Test calls this after the last test wherever it is declared, also after a failure. The
    // list is empty when the account test was skipped.
    void cleanupTestCase()
    {
        for (const QString &name : std::as_const(accounts))
            QProcess::execute(QStringLiteral("userdel"), {name});
    }

    void blockingCallWipesThePassword()
    {
        const QString user = currentUser();
        const auto passdb = std::optional<QString>(user + QStringLiteral(":s3cret:orvu\n"));
        const QString service = QStringLiteral("auth required MATRIX\n");
        // A success and a refusal are both tried, as the buffer must be emptied on either way out.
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
    // Has to come before the suite starts: the child is this same executable, and without the
    // branch it would run all the tests again and start children of its own.
    if (qEnvironmentVariableIsSet(probeVariable))
        return runProbe(argc, argv);
    QCoreApplication app(argc, argv);
    DeviceOwnerAuthenticatorTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deviceownerauthenticator.moc"
