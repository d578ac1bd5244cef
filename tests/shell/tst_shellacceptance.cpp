// The application window, started for real (the development program under Xvfb) on a vault made
// by the real store, with the keyring kept in a file. Each run drives the window by its harness
// steps and reads back the texts on screen.

#include "Acceptance.h"

using namespace orvu;
using namespace orvu::acceptance;

class ShellAcceptance : public QObject, public Rig
{
    Q_OBJECT

private Q_SLOTS:
    void init() { prepare(); }

    // Every section is reached by its sidebar entry and by --section; its title is what the
    // screen area shows, and the entry is the one highlighted.
    void everySectionIsReachable()
    {
        QStringList steps{"--wait-workspace", "--settle-ms", "120"};
        for (const auto &[key, section] : sections()) {
            steps << "--click" << "nav." + key << "--dump-visible-text" << path("click-" + key + ".txt");
            steps << "--section" << "today";
            steps << "--section" << rawValue(section) << "--dump-visible-text" << path("arg-" + key + ".txt");
            steps << "--section" << "today";
        }
        const Run run = runProgram(steps + QStringList{"--quit-after", "0"});
        expectClean(run);
        for (const auto &[key, section] : sections()) {
            for (const QString &how : {QStringLiteral("click-"), QStringLiteral("arg-")}) {
                const Dump dump = readDump(path(how + key + ".txt"));
                // A built page shows its own header; the others their title.
                const QStringList titles = dump.named("screen.title");
                const bool shown = section == OrvuSection::privacy ? dump.has("pageHeader.kicker", "PROFILE & PRIVACY")
                                   : section == OrvuSection::records ? dump.has("pageHeader.title", "Your source of truth.")
                                   : titles == QStringList{rawValue(section)}
                                         || (titles.isEmpty() && dump.named("pageHeader.title").size() == 1);
                QVERIFY2(shown, qPrintable(how + key + ": " + titles.join(", ")));
                // The top bar and the sidebar stay in view whichever section is shown.
                QVERIFY(dump.has("topbar.vaultStatus", "ENCRYPTED LOCAL VAULT"));
                QVERIFY(dump.has("nav." + key + ".title", rawValue(section)));
            }
        }
    }

    // The menu commands' shortcuts open their sheets (Escape closes each); "Lock Orvu" does
    // nothing while the privacy lock is off.
    void menuShortcuts_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("name"); // the text that shows the sheet is open
        QTest::addColumn<QString>("text");
        QTest::newRow("add health record") << "Ctrl+N" << "sheetHeader.title" << "Add a health record";
        QTest::newRow("add data sheet") << "Ctrl+Shift+N" << "sheetHeader.title" << "Add a health data sheet";
        QTest::newRow("add measurement") << "Ctrl+Shift+M" << "sheetHeader.title" << "Add a measurement";
        QTest::newRow("search") << "Ctrl+K" << "palette.quickActionsHeader" << "QUICK ACTIONS";
        QTest::newRow("ask AI") << "Ctrl+/" << "sheetHeader.title" << "Ask with calm context";
    }
    void menuShortcuts()
    {
        QFETCH(QString, keys);
        QFETCH(QString, name);
        QFETCH(QString, text);
        const Run run = runProgram({"--wait-workspace", "--settle-ms", "250", "--keys", keys, "--dump-visible-text",
                                    path("open.txt"), "--keys", "Escape", "--dump-visible-text", path("closed.txt"),
                                    "--quit-after", "0"});
        expectClean(run);
        const Dump open = readDump(path("open.txt"));
        QVERIFY2(open.has(name, text), qPrintable(open.named(name).join(", ")));
        QCOMPARE(open.named(name).size(), 1);
        const Dump closed = readDump(path("closed.txt"));
        QVERIFY(closed.named(name).isEmpty());
        QVERIFY(closed.has("pageHeader.title", "Good to see you, Ada."));
    }

    // Each menu, opened by its mnemonic, lists its commands in order with their shortcuts; opening
    // it again shows each command once.
    void menusListTheirCommands()
    {
        const Run run = runProgram({"--wait-workspace", "--settle-ms", "250", "--keys", "Alt+F", "--settle-ms", "250",
                                    "--dump-visible-text", path("file.txt"), "--keys", "Escape", "--keys", "Alt+F",
                                    "--settle-ms", "250", "--dump-visible-text", path("file-again.txt"), "--keys",
                                    "Escape", "--keys", "Alt+W", "--settle-ms", "250", "--dump-visible-text",
                                    path("workspace.txt"), "--quit-after", "0"});
        expectClean(run);
        // The entries' lines, in the order the dump lists them.
        const auto entries = [](const Dump &dump) {
            QStringList shown;
            for (const auto &[name, text] : dump.lines) {
                if (name.startsWith(QLatin1String("menu.")) && name.contains(QLatin1String(".item.")))
                    shown.append(text);
            }
            return shown;
        };
        const QStringList file{"Add Health Record…", "Ctrl+N", "Add Data Sheet…", "Ctrl+Shift+N",
                               "Add Measurement…", "Ctrl+Shift+M", "Quit Orvu", "Ctrl+Q"};
        QCOMPARE(entries(readDump(path("file.txt"))), file);
        QCOMPARE(entries(readDump(path("file-again.txt"))), file);
        QCOMPARE(entries(readDump(path("workspace.txt"))),
                 (QStringList{"Search Orvu…", "Ctrl+K", "Ask AI…", "Ctrl+/", "Lock Orvu", "Ctrl+Shift+L", "Today",
                              "Review", "Records"}));
    }

    void lockCommandIsOffWhileTheLockIsOff()
    {
        const Run run = runProgram({"--wait-workspace", "--keys", "Ctrl+Shift+L", "--settle-ms", "400",
                                    "--dump-visible-text", path("after.txt"), "--quit-after", "0"});
        expectClean(run);
        const Dump after = readDump(path("after.txt"));
        QVERIFY(after.named("lock.title").isEmpty());
        QVERIFY(after.has("pageHeader.title", "Good to see you, Ada."));
    }

    // While the keyring is slow to answer, the opening cover shows and the panel is gone; when it
    // answers the cover goes and the workspace shows.
    void openingCoverWhileTheKeyringIsSlow()
    {
        const Run run = runProgram({"--keyring-delay-ms", "5000", "--settle-ms", "50", "--dump-visible-text",
                                    path("opening.txt"), "--wait-workspace", "--settle-ms", "600",
                                    "--dump-visible-text", path("open.txt"), "--quit-after", "0"});
        expectClean(run);
        const Dump opening = readDump(path("opening.txt"));
        QVERIFY2(opening.has("vaultOpening.title", "Opening Orvu"), qPrintable(run.err));
        QVERIFY(opening.hasText("Decrypting your private health workspace on this computer."));
        QVERIFY(opening.named("pageHeader.title").isEmpty());
        QVERIFY(opening.named("nav.today.title").isEmpty());
        QVERIFY(opening.named("topbar.vaultStatus").isEmpty());

        const Dump open = readDump(path("open.txt"));
        QVERIFY(open.named("vaultOpening.title").isEmpty());
        QVERIFY(open.has("pageHeader.title", "Good to see you, Ada."));
        QVERIFY(open.has("sidebar.displayName", test::sampleLibrary().profileName));
    }

    // The window opens at its default size and tells the window manager its minimum: 1080 wide
    // and 700 of content below the menu bar (the X server itself enforces nothing, so the test
    // reads the hints the window manager would get).
    void windowSizes()
    {
        QProcess process;
        startProgram(process, {"--wait-workspace", "--dump-visible-text", path("default.txt"), "--settle-ms", "3000",
                               "--quit-after", "0"});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("default.txt")), 60000);
        QTest::qWait(100);
        const Dump dump = readDump(path("default.txt"));
        QCOMPARE(dump.windowSize, QSize(1320, 860));
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {"-id", dump.windowId, "WM_NORMAL_HINTS"});
        QVERIFY(xprop.waitForFinished(10000));
        const QString hints = QString::fromUtf8(xprop.readAllStandardOutput());
        static const QRegularExpression minimum(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
        const QRegularExpressionMatch match = minimum.match(hints);
        QVERIFY2(match.hasMatch(), qPrintable(hints));
        QCOMPARE(match.captured(1).toInt(), 1080);
        const int menuBar = match.captured(2).toInt() - 700;
        QVERIFY2(menuBar >= 20 && menuBar <= 40, qPrintable(hints));
        QVERIFY(process.waitForFinished(60000));
        expectClean(finished(process));
    }
};

QTEST_GUILESS_MAIN(ShellAcceptance)
#include "tst_shellacceptance.moc"
