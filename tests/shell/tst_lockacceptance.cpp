// The privacy lock, the command palette and deleting everything, as a person meets them in the
// real window (the development program under Xvfb): the lock answered by the harness's scripted
// owner check and by PAM itself (through pam_wrapper and pam_matrix), the automatic lock after
// the application stops being active, the palette's search, and the delete-all question.

#include "Acceptance.h"

#include <QSettings>

#include <pwd.h>
#include <unistd.h>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

QString currentUser()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromUtf8(entry->pw_name) : QString();
}

QString pamMatrixModule()
{
    for (const char *path : {"/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so", "/usr/lib/pam_wrapper/pam_matrix.so"}) {
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    }
    return {};
}

bool hasNameStartingWith(const Dump &dump, const QString &prefix)
{
    for (const auto &line : dump.lines) {
        if (line.first.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

class LockAcceptance : public QObject, public Rig
{
    Q_OBJECT

private:
    // Stores a setting as the application reads it.
    void writeSetting(const QString &key, const QVariant &value)
    {
        QSettings settings(path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // Runs the steps, which end with a dump into "dump.txt", and reads the dump back.
    static void expectLocked(const Dump &dump)
    {
        QVERIFY(dump.has("lock.title", "Orvu is locked"));
        QVERIFY2(!hasNameStartingWith(dump, "nav."), "the workspace shows through the lock");
        QVERIFY(dump.named("pageHeader.title").isEmpty());
        QVERIFY(dump.named("sheetHeader.title").isEmpty());
        // The cover takes the whole window, the menu bar's strip too.
        QVERIFY2(dump.named("menu.title").isEmpty(), qPrintable(dump.named("menu.title").join(", ")));
    }

    static void expectOpen(const Dump &dump)
    {
        QVERIFY(dump.named("lock.title").isEmpty());
        QVERIFY(dump.has("nav.today.title", "Today"));
        QVERIFY(dump.has("sidebar.displayName", test::sampleLibrary().profileName));
        QCOMPARE(dump.named("menu.title"), (QStringList{"File", "Workspace"}));
    }

private Q_SLOTS:
    void init() { prepare(); }

    // With the lock on, the window opens locked. A refused check, or the prompt declined, shows
    // the refusal; the menu commands stay off meanwhile; an accepted one opens the workspace.
    void scriptedOwnerCheck_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("opens");
        const QStringList typed{"--click", "lock.unlock", "--type", "lock.password", "right", "--click", "lock.passwordOk"};
        QTest::newRow("refused") << "deny" << typed << false;
        QTest::newRow("declined") << "allow" << QStringList{"--click", "lock.unlock", "--keys", "Escape"} << false;
        QTest::newRow("accepted") << "allow" << typed << true;
    }
    void scriptedOwnerCheck()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, steps);
        QFETCH(bool, opens);
        writeSetting("orvu.privacyLockEnabled", true);
        const Dump dump = runAndDump(QStringList{"--owner-check", answer, "--wait-workspace", "--settle-ms", "300"}
                                     + steps + QStringList{"--settle-ms", "600", "--keys", "Ctrl+N"});
        if (opens) {
            expectOpen(dump);
            // Ctrl+N works again once the workspace is open.
            QCOMPARE(dump.named("sheetHeader.title"), QStringList{"Add a health record"});
            return;
        }
        expectLocked(dump);
        QCOMPARE(dump.named("lock.error"), QStringList{"Orvu remains locked."});
        QVERIFY(dump.named("lock.promptReason").isEmpty());
    }

    // Switching the lock on from the profile page: the prompt says what the password is for,
    // and a declined prompt or a refused password leaves the lock off and says so.
    void switchingTheLockOnThatDoesNotHappen_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("cancelled") << "allow" << QStringList{"--click", "lock.passwordCancel"};
        QTest::newRow("refused") << "deny"
                                 << QStringList{"--type", "lock.password", "wrong", "--click", "lock.passwordOk"};
    }
    void switchingTheLockOnThatDoesNotHappen()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, steps);
        const Dump dump = runAndDump(QStringList{"--owner-check", answer, "--wait-workspace", "--section", "privacy",
                                                 "--click", "lockCard.switch", "--settle-ms", "400",
                                                 "--dump-visible-text", path("prompt.txt"), "--settle-ms", "200"}
                                     + steps + QStringList{"--settle-ms", "600"});
        const Dump prompt = readDump(path("prompt.txt"));
        QCOMPARE(prompt.named("lock.promptReason"), QStringList{"Confirm it is you to turn on Privacy Lock"});
        QVERIFY(prompt.hasText("Cancel"));
        QVERIFY(!prompt.hasText("Keep Orvu locked"));

        QVERIFY2(dump.hasText("Privacy Lock stays off."), qPrintable(dump.named("toast.message").join(", ")));
        QVERIFY(dump.named("lock.promptReason").isEmpty());
        QVERIFY(dump.named("lockCard.status").isEmpty());
        expectOpen(dump);
        QVERIFY(!QSettings(path("config/Orvu/Orvu.conf"), QSettings::IniFormat).value("orvu.privacyLockEnabled").toBool());
    }

    // The real check: the login password goes to PAM (the "orvu" service of pam_wrapper's folder,
    // checked by pam_matrix against a password file); the right one opens the workspace, a wrong
    // one leaves PAM's refusal on the lock screen.
    void pamOwnerCheck_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right password") << "s3cret pass" << true;
        QTest::newRow("wrong password") << "guess" << false;
    }
    void pamOwnerCheck()
    {
        QFETCH(QString, password);
        QFETCH(bool, opens);
        const QString matrix = pamMatrixModule();
        if (matrix.isEmpty())
            QSKIP("pam_matrix.so (package libpam-wrapper) is not installed");
        QVERIFY(QDir().mkpath(path("pam")));
        QFile service(path("pam/orvu"));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(("auth required " + matrix + "\naccount required " + matrix + "\n").toUtf8());
        service.close();
        QFile passdb(path("passdb"));
        QVERIFY(passdb.open(QIODevice::WriteOnly));
        passdb.write((currentUser() + ":s3cret pass:orvu\n").toUtf8());
        passdb.close();

        extraEnvironment.insert("LD_PRELOAD", "libpam_wrapper.so");
        extraEnvironment.insert("PAM_WRAPPER", "1");
        extraEnvironment.insert("PAM_WRAPPER_SERVICE_DIR", path("pam"));
        extraEnvironment.insert("PAM_MATRIX_PASSWD", path("passdb"));
        writeSetting("orvu.privacyLockEnabled", true);
        const Dump dump = runAndDump({"--wait-workspace", "--settle-ms", "300", "--click", "lock.unlock", "--type",
                                      "lock.password", password, "--click", "lock.passwordOk", "--settle-ms", "3500"});
        if (opens) {
            expectOpen(dump);
            return;
        }
        expectLocked(dump);
        const QStringList refusal = dump.named("lock.error");
        QCOMPARE(refusal.size(), 1);
        QVERIFY(!refusal.first().isEmpty());
    }

    // Away from the application past the automatic lock's delay (two minutes, passed 120 times
    // faster here), the workspace locks; back before it, it stays open.
    void automaticLock_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("locks");
        QTest::newRow("away past the delay") << QStringList{"--app-state", "inactive", "--settle-ms", "2000"} << true;
        QTest::newRow("back before it")
            << QStringList{"--app-state", "inactive", "--settle-ms", "300", "--app-state", "active", "--settle-ms", "2000"}
            << false;
    }
    void automaticLock()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, locks);
        writeSetting("orvu.privacyLockEnabled", true);
        const QStringList unlock{"--click", "lock.unlock", "--type", "lock.password", "right", "--click",
                                 "lock.passwordOk", "--settle-ms", "600"};
        const Dump dump = runAndDump(QStringList{"--owner-check", "allow", "--clock-speed", "120", "--wait-workspace",
                                                 "--settle-ms", "300"}
                                     + unlock + QStringList{"--dump-visible-text", path("open.txt")} + steps);
        expectOpen(readDump(path("open.txt")));
        if (locks) {
            expectLocked(dump);
            QVERIFY(dump.named("lock.error").isEmpty());
        } else {
            expectOpen(dump);
        }
    }

    // Ctrl+K opens the palette; two typed characters list the matching records.
    void paletteSearch()
    {
        const Dump quick = runAndDump({"--wait-workspace", "--keys", "Ctrl+K", "--settle-ms", "300",
                                       "--dump-visible-text", path("quick.txt"), "--type", "palette.query", "ne"});
        const Dump actions = readDump(path("quick.txt"));
        QVERIFY(actions.has("palette.quickActionsHeader", "QUICK ACTIONS"));
        QVERIFY(actions.has("commandRow.title", "Add health record"));
        QVERIFY(actions.has("palette.shortcut", "Ctrl+K"));
        QVERIFY(quick.has("commandRow.title", "newest"));
        QVERIFY(quick.named("palette.quickActionsHeader").isEmpty());
    }

    // Deleting everything from the profile page, after its question: the workspace is emptied
    // and the first-run sheet asks for a name.
    void deleteEverything()
    {
        const Dump dump = runAndDump({"--wait-workspace", "--section", "privacy", "--click", "profile.deleteAll",
                                      "--dump-visible-text", path("question.txt"), "--click", "alert.confirm",
                                      "--settle-ms", "600"});
        const Dump question = readDump(path("question.txt"));
        QVERIFY(question.has("alert.title", "Delete all Orvu data?"));
        QVERIFY(question.hasText("This cannot be undone. The encrypted reports, analyses, profile, and all saved AI "
                                 "connections will be removed from this computer."));
        QVERIFY2(dump.hasText("All Orvu data was removed from this computer."),
                 qPrintable(dump.named("root.toast").join(", ")));
        bool welcome = false;
        for (const auto &line : dump.lines)
            welcome = welcome || line.second.startsWith("WELCOME");
        QVERIFY(welcome);
        QVERIFY(!QFile::exists(path("data/Orvu/library.orvu")));
    }
};

QTEST_GUILESS_MAIN(LockAcceptance)
#include "tst_lockacceptance.moc"
