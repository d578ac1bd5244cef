// The window as a desktop user meets it, driven for real (the development program under Xvfb):
// the sidebar fits at the default and the minimum size and follows the keyboard, sheets come
// one at a time, and a keyring that does not answer reaches the window with its message, a hint
// and a retry.

#include "Acceptance.h"

using namespace orvu;
using namespace orvu::acceptance;

class WindowAcceptance : public QObject, public Rig
{
    Q_OBJECT

private Q_SLOTS:
    void init() { prepare(); }

    // At the default and at the minimum size every section entry is on screen whole, in the
    // sidebar's order, without scrolling, whichever entry is selected (selecting the last one
    // does not push the first out of view), and the status card and version line below the list
    // are too.
    void everyEntryFits_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("selected");
        QTest::newRow("default") << "1320x860" << "today";
        QTest::newRow("minimum") << "1080x726" << "today";
        QTest::newRow("minimum, last entry selected") << "1080x726" << "privacy";
        QTest::newRow("minimum, middle entry selected") << "1080x726" << "progress";
        // 700 high with the menu bar included.
        QTest::newRow("700 high in all") << "1080x700" << "privacy";
    }
    void everyEntryFits()
    {
        QFETCH(QString, size);
        QFETCH(QString, selected);
        const Run run = runProgram({"--wait-workspace", "--resize", size, "--settle-ms", "300", "--click",
                                    "nav." + selected, "--settle-ms", "300", "--dump-visible-text", path("shown.txt"),
                                    "--dump-geometry", path("geometry.txt"), "--quit-after", "0"});
        expectClean(run);

        const Dump dump = readDump(path("shown.txt"));
        const Geometry geometry = readGeometry(path("geometry.txt"));
        QCOMPARE(QStringLiteral("%1x%2").arg(geometry.windowSize.width()).arg(geometry.windowSize.height()), size);
        const QList<Geometry::Item> lists = geometry.named("sidebar.navigation");
        QCOMPARE(lists.size(), 1);
        const QRect list = lists.constFirst().shown;
        int previousBottom = -1;
        // The sidebar's order: Review before Records.
        for (const char *name : {"today", "review", "records", "biomarkers", "trends", "history", "timeline", "plan",
                                 "coach", "progress", "careTeam", "modelSettings", "privacy"}) {
            const QString key = QString::fromLatin1(name);
            const auto section = std::find_if(sections().cbegin(), sections().cend(),
                                              [&](const auto &entry) { return entry.first == key; });
            QVERIFY2(dump.has("nav." + key + ".title", rawValue(section->second)),
                     qPrintable(key + ": " + dump.named("nav." + key + ".title").join(", ")));
            const QList<Geometry::Item> entries = geometry.named("nav." + key);
            QVERIFY2(entries.size() == 1, qPrintable(key + " is not on screen"));
            const Geometry::Item entry = entries.constFirst();
            QVERIFY2(entry.whole() && list.contains(entry.box),
                     qPrintable(QStringLiteral("%1 is cut: %2,%3 %4x%5 in a list of %6,%7 %8x%9")
                                    .arg(key)
                                    .arg(entry.box.x())
                                    .arg(entry.box.y())
                                    .arg(entry.box.width())
                                    .arg(entry.box.height())
                                    .arg(list.x())
                                    .arg(list.y())
                                    .arg(list.width())
                                    .arg(list.height())));
            QVERIFY2(entry.box.top() >= previousBottom, qPrintable(key + " is out of order"));
            previousBottom = entry.box.top() + entry.box.height();
        }
        QVERIFY2(geometry.named("sidebar.moreBelow").isEmpty(), "the list shows a cue for more entries");
        QCOMPARE(dump.named("sidebar.statusTitle").size(), 1);
        QCOMPARE(dump.named("sidebar.version").size(), 1);
        QVERIFY(!dump.named("sidebar.version").constFirst().endsWith("[elided]"));
        for (const QString &name : {QStringLiteral("sidebar.statusTitle"), QStringLiteral("sidebar.version")}) {
            const QList<Geometry::Item> items = geometry.named(name);
            QVERIFY2(items.size() == 1 && items.constFirst().whole(), qPrintable(name + " is cut"));
        }
    }

    // At the minimum size Tab reaches every entry in order, each in view when it takes the focus.
    // The keyboard starts in the page (its keys scroll it), so Tab first walks the Today page's
    // controls and then goes on to the sidebar.
    void tabReachesEveryEntryAtTheMinimumSize()
    {
        QStringList steps{"--wait-workspace", "--resize", "1080x726", "--settle-ms", "150",
                          "--dump-visible-text", path("minimum.txt")};
        const int presses = int(sections().size()) + 40;
        for (int i = 0; i < presses; ++i)
            steps << "--keys" << "Tab" << "--dump-visible-text" << path(QStringLiteral("tab-%1.txt").arg(i));
        const Run run = runProgram(steps + QStringList{"--quit-after", "0"});
        expectClean(run);

        const Dump minimum = readDump(path("minimum.txt"));
        // The minimum: 1080 wide, 700 of content below the menu bar.
        QCOMPARE(minimum.windowSize, QSize(1080, 726));
        QStringList reached;
        for (int i = 0; i < presses; ++i) {
            const Dump dump = readDump(path(QStringLiteral("tab-%1.txt").arg(i)));
            if (!dump.focus.startsWith("nav."))
                continue;
            const QString key = dump.focus.mid(4);
            QVERIFY2(!dump.named(dump.focus + ".title").isEmpty(),
                     qPrintable(dump.focus + " has the focus but is not in view"));
            if (!reached.contains(key))
                reached.append(key);
        }
        QStringList expected;
        // The sidebar's order: Review before Records.
        for (const char *key : {"today", "review", "records", "biomarkers", "trends", "history", "timeline", "plan",
                                   "coach", "progress", "careTeam", "modelSettings", "privacy"})
            expected.append(QString::fromLatin1(key));
        QCOMPARE(reached, expected);
    }

    // Ctrl+N then Ctrl+K: one sheet shows, the add-record sheet; the search sheet waits and comes
    // up when the first is closed.
    void sheetsComeOneAtATime()
    {
        const Run run = runProgram({"--wait-workspace", "--settle-ms", "300", "--keys", "Ctrl+N", "--keys", "Ctrl+K",
                                    "--wait-visible", "sheetHeader.title", "--dump-visible-text", path("both.txt"),
                                    "--keys", "Escape", "--wait-visible", "palette.quickActionsHeader",
                                    "--dump-visible-text", path("second.txt"), "--keys", "Escape",
                                    "--dump-visible-text", path("none.txt"), "--quit-after", "0"});
        expectClean(run);
        QCOMPARE(readDump(path("both.txt")).named("sheetHeader.title"), QStringList{"Add a health record"});
        QVERIFY(readDump(path("second.txt")).named("sheetHeader.title").isEmpty());
        QCOMPARE(readDump(path("second.txt")).named("palette.quickActionsHeader"), QStringList{"QUICK ACTIONS"});
        QVERIFY(readDump(path("none.txt")).named("sheetHeader.title").isEmpty());
    }

    // The window quits while a sheet, a question or a prompt is open: it goes with the window,
    // without a QML error on the way out.
    void quitWithASheetOpen_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::newRow("add record") << QStringList{"--keys", "Ctrl+N"} << "sheetHeader.title";
        QTest::newRow("add data sheet") << QStringList{"--keys", "Ctrl+Shift+N"} << "sheetHeader.title";
        QTest::newRow("add measurement") << QStringList{"--keys", "Ctrl+Shift+M"} << "sheetHeader.title";
        QTest::newRow("ask AI") << QStringList{"--keys", "Ctrl+/"} << "sheetHeader.title";
        QTest::newRow("search") << QStringList{"--keys", "Ctrl+K"} << "palette.quickActionsHeader";
        QTest::newRow("delete question") << QStringList{"--section", "Records", "--click", "reportCard.older.delete"}
                                         << "alert.title";
        QTest::newRow("marker correction") << QStringList{"--section", "Trends", "--click", "markerTable.row1.edit"}
                                           << "sheetHeader.title";
        QTest::newRow("delete all data") << QStringList{"--section", "privacy", "--click", "profile.deleteAll"}
                                         << "alert.title";
        QTest::newRow("privacy lock password")
            << QStringList{"--section", "privacy", "--click", "lockCard.switch"} << "lock.promptKicker";
    }

    void quitWithASheetOpen()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        const Run run = runProgram(QStringList{"--wait-workspace"} + steps
                                   + QStringList{"--wait-visible", shown, "--settle-ms", "300", "--quit-after", "0"});
        expectClean(run);
    }

    // With no Secret Service on the session bus and a vault on disk, the window says what the
    // coordinator says (the sentence --vault-status prints), adds the keyring hint, and retrying
    // opens the vault again (still blocked here).
    void keyringFailureReachesTheWindow()
    {
        fileKeyring = false;
        extraEnvironment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("no-bus"));

        QProcess status;
        startProgram(status, {"--vault-status"});
        QVERIFY(status.waitForFinished(60000));
        const QString statusLine = QString::fromUtf8(status.readAllStandardOutput()).trimmed();
        QVERIFY2(statusLine.startsWith("Vault blocked: "), qPrintable(statusLine));
        const QString sentence = statusLine.mid(QStringLiteral("Vault blocked: ").size());

        const Run run = runProgram({"--wait-workspace", "--settle-ms", "500", "--dump-visible-text", path("blocked.txt"),
                                    "--click", "vaultNotice.retry", "--wait-workspace", "--settle-ms", "500",
                                    "--dump-visible-text", path("retried.txt"), "--quit-after", "0"});
        expectClean(run);
        for (const QString &file : {QStringLiteral("blocked.txt"), QStringLiteral("retried.txt")}) {
            const Dump dump = readDump(path(file));
            QVERIFY2(dump.has("vaultNotice.title", "LOCAL VAULT UNAVAILABLE"), qPrintable(file));
            QVERIFY2(dump.has("vaultNotice.message", sentence),
                     qPrintable(file + ": " + dump.named("vaultNotice.message").join(", ")));
            QCOMPARE(dump.named("vaultNotice.hint").size(), 1);
            QVERIFY(dump.named("vaultNotice.hint").constFirst().contains("GNOME Keyring or KWallet"));
            QVERIFY(dump.has("topbar.vaultStatus", "LOCAL VAULT UNAVAILABLE"));
        }
    }

    // A library whose bytes no longer open: the window opens on its previous copy, the vault card
    // says so and where the damaged library was kept, and that file holds what was there.
    void damagedLibraryIsKeptWhenTheCopyOpens()
    {
        // The sample library with its originals, then a newer one: the copy is the sample.
        const LocalEncryptedStore vault(path("data"));
        const OrvuState sample = test::withSealedOriginals(test::sampleLibrary(), vault);
        vault.saveState(sample);
        OrvuState newer = sample;
        newer.profileName = QStringLiteral("Newer Name");
        vault.saveState(newer);
        const QString library = path("data/Orvu/library.orvu");
        QFile file(library);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray damaged = file.readAll();
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x20);
        QVERIFY(file.seek(0) && file.write(damaged) == damaged.size());
        file.close();

        const Dump dump = runAndDump({"--wait-workspace", "--section", "privacy", "--click", "vaultCard.message"});
        // The damaged library is kept under a dated name of its own, and the card names that file.
        const QStringList keptFiles = QDir(path("data/Orvu")).entryList({"library.damaged.*.orvu"}, QDir::Files);
        QCOMPARE(keptFiles.size(), 1);
        QVERIFY2(dump.has("vaultCard.message",
                          "Orvu recovered the encrypted library from its last known-good local state. The library "
                          "that could not be opened was kept as " + keptFiles.constFirst() + "."),
                 qPrintable(dump.named("vaultCard.message").join(", ")));
        QVERIFY(dump.has("vaultCard.badge", "READY"));
        QVERIFY(dump.has("sidebar.displayName", test::sampleLibrary().profileName));
        QFile kept(path("data/Orvu/" + keptFiles.constFirst()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
        QCOMPARE(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                       | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // A ready vault shows no notice.
    void readyVaultShowsNoNotice()
    {
        const Run run = runProgram({"--wait-workspace", "--settle-ms", "300", "--dump-visible-text", path("ready.txt"),
                                    "--quit-after", "0"});
        expectClean(run);
        const Dump dump = readDump(path("ready.txt"));
        QVERIFY(dump.named("vaultNotice.title").isEmpty());
        QVERIFY(dump.has("topbar.vaultStatus", "ENCRYPTED LOCAL VAULT"));
    }
};

QTEST_GUILESS_MAIN(WindowAcceptance)
#include "tst_windowacceptance.moc"
