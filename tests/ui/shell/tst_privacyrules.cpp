/*
 * Checks the plain decision rules behind the shell's palette, lock card, vault card, notes and
 * texts by comparing what they return with fixed expected values, without opening any window. Most
 * checks come in pairs: Qt Test runs a slot once for each row that the slot of the same name with
 * the suffix _data has added, and QFETCH or QTEST reads the row's columns by name. The column
 * names and types in the two halves must therefore agree. Where a rule also has a wrapper in
 * PrivacyRules that takes or returns QML-friendly values, such as null, QVariantMap or an empty
 * string, some slots call both and hold them to the same answer.
 */
#include "model/Enumerations.h"
#include "ui/shell/PrivacyRules.h"
#include "ui/shell/ShellRules.h"

#include <QTest>

using namespace orvu;
using namespace orvu::ui;

// Lets the enumeration travel in a QVariant, which is how Qt Test stores a table column. It has to
// stand at global scope and before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(orvu::ui::rules::PaletteBlock)

class PrivacyRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix two decisions in order. First the query is trimmed and its user-perceived
    // characters counted: fewer than two give the quick actions, whatever the result count. From
    // two on, the result count decides between results and no matches.
    void paletteBlock_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("results");
        QTest::addColumn<rules::PaletteBlock>("block");

        using B = rules::PaletteBlock;
        QTest::newRow("empty") << "" << 0 << B::quickActions;
        // Five results are passed on purpose: a query that trims to nothing must still give the
        // quick actions, so the length test has to come before the look at the results.
        QTest::newRow("white space and line breaks only") << "  \t\n " << 5 << B::quickActions;
        QTest::newRow("one character between spaces") << "  p  " << 5 << B::quickActions;
        // One user-perceived character made of two code points (e + combining acute) and an
        // emoji flag (two surrogate pairs) count as one each.
        QTest::newRow("one grapheme of two code points") << "e\u0301" << 5 << B::quickActions;
        // The escapes are UTF-8 bytes, hence fromUtf8. The string holds four UTF-16 units, so a
        // rule that counted with QString::size() would see 4, pass the limit of two and wrongly
        // choose the results block.
        QTest::newRow("one flag") << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA") << 5 << B::quickActions;
        QTest::newRow("two characters with results") << "pa" << 1 << B::results;
        // Four characters come in and two are left after trimming, which is exactly the limit, so
        // the three results are shown.
        QTest::newRow("two characters after trimming") << " pa\n" << 3 << B::results;
        QTest::newRow("two characters, nothing found") << "zz" << 0 << B::noMatches;
        // The counterpart of the single accented letter above: four code points make two
        // graphemes, which is enough to search, and with 0 results the answer is no matches.
        QTest::newRow("two graphemes of four code points") << "e\u0301e\u0301" << 0 << B::noMatches;
        QTest::newRow("inner space counts") << "a b" << 2 << B::results;
        QTest::newRow("no case folding needed") << "PA" << 2 << B::results;
    }
    void paletteBlock()
    {
        QFETCH(QString, query);
        QFETCH(int, results);
        QFETCH(rules::PaletteBlock, block);
        QCOMPARE(rules::paletteBlock(query, results), block);
    }

    void reviewWaitingText_data()
    {
        // The column is qint64, and Qt Test demands the exact type from each value streamed into a
        // row. That is why the rows below write qint64(0) and not a bare 0, which would be an int
        // and stop the test.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // Only a count of exactly 1 takes the singular; zero reads like two and above.
        QTest::newRow("none takes the plural") << qint64(0) << "0 items waiting";
        QTest::newRow("one") << qint64(1) << "1 item waiting";
        QTest::newRow("two") << qint64(2) << "2 items waiting";
        // The comma is part of the fixed expected text, so grouping that followed a machine's
        // locale with another separator would fail here.
        QTest::newRow("grouped") << qint64(12345) << "12,345 items waiting";
    }
    void reviewWaitingText()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(rules::reviewWaitingText(count), text);
    }

    // The four actions in their order; the review count and the chat context fill two details.
    void quickActionsInOrder()
    {
        // A count of 1 makes the review detail below use the singular, and the context text is
        // expected back unchanged as the detail of the last action.
        const QList<rules::QuickAction> actions = rules::quickActions(1, QStringLiteral("Reviewed panel · OpenAI"));
        // Must come before the indexing below: a failed QCOMPARE leaves the slot, so actions[3] is
        // never read from a shorter list.
        QCOMPARE(actions.size(), 4);
        QStringList titles, keys;
        for (const auto &action : actions) {
            titles << action.title;
            keys << action.key;
        }
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between macro arguments.
        QCOMPARE(titles, (QStringList{"Add health record", "Add quick measurement", "Open review inbox", "Ask AI"}));
        QCOMPARE(keys, (QStringList{"addReport", "addMeasurement", "openReview", "askAI"}));
        QCOMPARE(actions[0].detail, QStringLiteral("PDF, image, text, CSV, JSON, or XLSX"));
        QCOMPARE(actions[1].symbol, QStringLiteral("gauge.with.dots.needle.33percent"));
        QCOMPARE(actions[2].detail, QStringLiteral("1 item waiting"));
        QCOMPARE(actions[3].detail, QStringLiteral("Reviewed panel · OpenAI"));
    }

    // The four rows are every combination of the two inputs. They show that the switch position,
    // the status line and the lock-now button follow enabled alone, while configuring alone turns
    // the progress on and the switch's input off.
    void lockCard_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("configuring");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("switchEnabled");
        QTest::addColumn<bool>("statusLine");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<bool>("lockNow");
        QTest::newRow("off") << false << false << false << true << false << false << false;
        // Switched on and waiting for the owner: the switch stays drawn off and takes no input.
        QTest::newRow("off, checking") << false << true << false << false << false << true << false;
        QTest::newRow("on") << true << false << true << true << true << false << true;
        QTest::newRow("on, checking") << true << true << true << false << true << true << true;
    }
    void lockCard()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, configuring);
        const rules::LockCardState state = rules::lockCard(enabled, configuring);
        // QTEST takes its expected value straight from the named column of the current row, so the
        // output columns need no QFETCH.
        QTEST(state.switchOn, "switchOn");
        QTEST(state.switchEnabled, "switchEnabled");
        QTEST(state.showsStatusLine, "statusLine");
        QTEST(state.showsProgress, "progress");
        QTEST(state.showsLockNow, "lockNow");
    }

    // The rows fix an order of precedence: not ready gives BLOCKED, then read-only gives
    // READ-ONLY, then a missing count above zero gives INCOMPLETE, and otherwise the card says
    // READY. Retry is shown only when the vault is not ready, and takes input only when no load is
    // running as well.
    void vaultCard_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("message"); // "" for none
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("shownMessage");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("retryEnabled");
        QTest::addColumn<int>("missing");    // originals the library names that the vault lacks
        QTest::addColumn<bool>("attention"); // drawn in the urgent colour though usable

        // Expected wherever no message is passed, in the blocked and incomplete states too; a
        // message that is passed replaces it whole.
        const QString fallback = QStringLiteral(
            "The library is encrypted with AES-GCM, protected by the original device-only keyring key, and keeps a "
            "last-known-good encrypted state for local recovery.");
        const QString recovered = QStringLiteral("Orvu recovered the encrypted library from its last known-good local state.");
        const QString blocked = QStringLiteral(
            "Encrypted Orvu data exists, but its original system keyring key is unavailable. No replacement key was created.");
        QTest::newRow("ready, no message") << true << false << "" << false << "Private vault is healthy" << "READY"
                                           << "checkmark.shield" << fallback << false << false << 0 << false;
        QTest::newRow("ready after recovery") << true << false << recovered << false << "Private vault is healthy" << "READY"
                                              << "checkmark.shield" << recovered << false << false << 0 << false;
        // A load running over a ready vault changes nothing on the card.
        QTest::newRow("ready, loading") << true << true << "" << false << "Private vault is healthy" << "READY"
                                        << "checkmark.shield" << fallback << false << false << 0 << false;
        QTest::newRow("blocked") << false << false << blocked << false << "Private vault needs attention" << "BLOCKED"
                                 << "exclamationmark.shield" << blocked << true << true << 0 << false;
        // Retry stays visible during the load but is disabled, so the card keeps its shape and a
        // second load can't be started from it.
        QTest::newRow("blocked while loading") << false << true << blocked << false << "Private vault needs attention"
                                               << "BLOCKED" << "exclamationmark.shield" << blocked << true << false << 0 << false;
        QTest::newRow("blocked, no message") << false << false << "" << false << "Private vault needs attention" << "BLOCKED"
                                             << "exclamationmark.shield" << fallback << true << true << 0 << false;
        const QString later = QStringLiteral(
            "A later version of Orvu wrote this library. Orvu opened it read-only and will not change anything in it.");
        QTest::newRow("read-only") << true << false << later << true << "Private vault is read-only" << "READ-ONLY"
                                   << "lock" << later << false << false << 0 << false;
        // A blocked vault is blocked, whatever it was before.
        QTest::newRow("blocked, was read-only") << false << false << blocked << true << "Private vault needs attention"
                                                << "BLOCKED" << "exclamationmark.shield" << blocked << true << true << 0 << false;
            // Originals the library names that are missing: never "healthy", but usable (no retry); a
        // read-only or blocked card is what it was.
        QTest::newRow("one original missing") << true << false << "" << false << "Private vault needs attention"
                                              << "INCOMPLETE" << "exclamationmark.shield" << fallback << false << false
                                              << 1 << true;
        // The count changes neither the title nor the message: 3 reads like 1 above, and the
        // recovery text is kept although the badge is now INCOMPLETE.
        QTest::newRow("three originals missing, after recovery")
            << true << false << recovered << false << "Private vault needs attention" << "INCOMPLETE"
            << "exclamationmark.shield" << recovered << false << false << 3 << true;
        // Attention stays false with two originals missing, because read-only is decided first.
        // The flag is true only for a ready, writable vault that lacks originals.
        QTest::newRow("read-only, originals missing") << true << false << later << true << "Private vault is read-only"
                                                      << "READ-ONLY" << "lock" << later << false << false << 2 << false;
        QTest::newRow("blocked, originals missing") << false << false << blocked << false << "Private vault needs attention"
                                                    << "BLOCKED" << "exclamationmark.shield" << blocked << true << true
                                                    << 2 << false;
    }

    void vaultCard()
    {
        QFETCH(bool, ready);
        QFETCH(bool, loading);
        QFETCH(QString, message);
        QFETCH(bool, readOnly);
        QFETCH(int, missing);
        // The table writes "" for no message, but the rule takes an optional, so the empty string
        // becomes nullopt here. Passed on as an empty text, it would not stand for the absent
        // message that the fallback rows describe.
        const rules::VaultCardState state = rules::vaultCard(
            ready, loading, message.isEmpty() ? std::nullopt : std::optional<QString>(message), readOnly, missing);
        QCOMPARE(state.ready, ready);
        QTEST(state.attention, "attention");
        QTEST(state.title, "title");
        QTEST(state.badge, "badge");
        QTEST(state.symbol, "symbol");
        QTEST(state.message, "shownMessage");
        QTEST(state.showsRetry, "retry");
        QTEST(state.retryEnabled, "retryEnabled");

        // QML passes the coordinator's null for no message.
        const QVariantMap map = PrivacyRules::vaultCard(
            ready, loading, message.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(message), readOnly, missing);
        // An absent key in a QVariantMap reads as an empty string or false. The rows that expect
        // text or true are thus the ones that prove the wrapper fills these keys.
        QCOMPARE(map.value("message").toString(), state.message);
        QCOMPARE(map.value("attention").toBool(), state.attention);
        QCOMPARE(map.value("title").toString(), state.title);
        QCOMPARE(map.value("badge").toString(), state.badge);
        QCOMPARE(map.value("retryEnabled").toBool(), state.retryEnabled);
    }

    // What the vault card says of the files in the Vault folder: those no record names, sealed or
    // not (how many, where, and that they are kept), and the originals the library names that are
    // not there (how many, where they belong, and that a backup may hold them); nothing for none.
    void originalsNotes_data()
    {
        // Chooses which of the two note rules a row exercises, so both share one table and one
        // slot.
        QTest::addColumn<bool>("missing"); // else: unnamed
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("note");
        QTest::newRow("none unnamed") << false << 0 << "";
        // With one file the verb and both pronouns change along with the noun: "is named", "keeps
        // it", "may name it".
        QTest::newRow("one unnamed") << false << 1
                                     << "1 file in /home/sam/.local/share/Orvu/Vault is named by no record. Orvu keeps "
                                        "it: a library restored from a backup may name it again.";
        QTest::newRow("two unnamed") << false << 2
                                     << "2 files in /home/sam/.local/share/Orvu/Vault are named by no record. Orvu "
                                        "keeps them: a library restored from a backup may name them again.";
        QTest::newRow("thousands unnamed, grouped")
            << false << 1234
            << "1,234 files in /home/sam/.local/share/Orvu/Vault are named by no record. Orvu keeps them: a library "
               "restored from a backup may name them again.";
        QTest::newRow("none missing") << true << 0 << "";
        // The singular here also covers "where it belongs" and "put it back", so a count of 1
        // needs its own sentence and not just another noun.
        QTest::newRow("one missing") << true << 1
                                     << "The original of 1 record is missing from /home/sam/.local/share/Orvu/Vault, "
                                        "where it belongs. A backup of that folder may hold it: put it back there and "
                                        "open Orvu again.";
        QTest::newRow("three missing") << true << 3
                                       << "The originals of 3 records are missing from "
                                          "/home/sam/.local/share/Orvu/Vault, where they belong. A backup of that "
                                          "folder may hold them: put them back there and open Orvu again.";
        QTest::newRow("thousands missing, grouped")
            << true << 1234
            << "The originals of 1,234 records are missing from /home/sam/.local/share/Orvu/Vault, where they belong. A "
               "backup of that folder may hold them: put them back there and open Orvu again.";
    }

    void originalsNotes()
    {
        QFETCH(bool, missing);
        QFETCH(int, count);
        QFETCH(QString, note);
        // Must be the same path as in the expected notes above, since the rules put the folder
        // into the sentence as given.
        const QString folder = QStringLiteral("/home/sam/.local/share/Orvu/Vault");
        QCOMPARE(missing ? PrivacyRules::missingOriginalsNote(count, folder) : PrivacyRules::unnamedOriginalsNote(count, folder),
                 note);
        // The rule itself answers with an optional and the wrapper with a plain string. For a
        // count of 0 the optional must be empty, not hold an empty text, while the wrapper gives
        // "".
        QCOMPARE((missing ? rules::missingOriginalsNote(count, folder) : rules::unnamedOriginalsNote(count, folder)).has_value(),
                 !note.isEmpty());
    }

    void canSaveName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and line breaks") << "  \n\t \r\n" << false;
        // These are white space outside ASCII, so a check that only looked for blanks, tabs and
        // line breaks would accept a name that shows as nothing.
        QTest::newRow("no-break and ideographic spaces") << "\u00A0\u3000\u2028" << false;
        QTest::newRow("word between spaces") << "  Ana  " << true;
        QTest::newRow("one letter") << "A" << true;
        // Only a name made up wholly of white space is refused; a line break between words doesn't
        // disable saving.
        QTest::newRow("line break inside") << "Ana\nLee" << true;
    }
    void canSaveName()
    {
        QFETCH(QString, name);
        QTEST(rules::canSaveName(name), "enabled");
    }

    // The error outranks the photo: with both set the title is the one for an unreadable photo,
    // and only with neither is there no title.
    void photoRemover_data()
    {
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("title"); // "" when hidden
        QTest::newRow("nothing") << false << false << "";
        QTest::newRow("photo") << true << false << "Remove photo";
        QTest::newRow("unreadable photo") << false << true << "Remove unreadable photo";
        QTest::newRow("photo and error") << true << true << "Remove unreadable photo";
    }
    void photoRemover()
    {
        QFETCH(bool, photo);
        QFETCH(bool, error);
        QFETCH(QString, title);
        // value_or turns the absent title into the "" that the table uses for a hidden button.
        QCOMPARE(rules::photoRemoverTitle(photo, error).value_or(QString()), title);
        // A QVariant holding nullptr stands for a null coming from QML. The wrapper receives the
        // values themselves, not flags, so it has to work out presence from null; the contents "x"
        // and "broken" don't appear in the title.
        const QVariant none = QVariant::fromValue(nullptr);
        QCOMPARE(PrivacyRules::photoRemoverTitle(photo ? QVariant(QByteArray("x")) : none,
                                                 error ? QVariant(QStringLiteral("broken")) : none),
                 title);
    }

    // The heading names the chosen preference, so the system setting has a heading and symbol of
    // its own and does not borrow those of light or dark.
    void appearance_data()
    {
        QTest::addColumn<AppearancePreference>("appearance");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("system") << AppearancePreference::system << "System appearance" << "circle.lefthalf.filled";
        QTest::newRow("light") << AppearancePreference::light << "Light appearance" << "sun.max";
        QTest::newRow("dark") << AppearancePreference::dark << "Dark appearance" << "moon";
    }
    void appearance()
    {
        QFETCH(AppearancePreference, appearance);
        QTEST(rules::appearanceHeading(appearance), "heading");
        QTEST(rules::appearanceSymbol(appearance), "symbol");
    }

    // The texts that name a part of the platform say what stands in for it here.
    void platformWording()
    {
        QCOMPARE(rules::lockExplanation(),
                 QStringLiteral("Your health workspace is hidden until the system confirms the current device owner."));
        QCOMPARE(rules::lockCardDescription(),
                 QStringLiteral("Require your login password when Orvu opens. If you leave the app, it locks after two "
                                "minutes away."));
        const QList<rules::FlowRow> rows = rules::dataFlowRows();
        // Guards the rows[2] access further down as well as fixing the number of rows.
        QCOMPARE(rows.size(), 6);
        QStringList numbers;
        for (const auto &row : rows) {
            numbers << row.number;
            // Checked for each row, with the offending text as the failure message, since the loop
            // would otherwise not tell which row failed. The search is case-sensitive and looks at
            // the detail only.
            QVERIFY2(!row.detail.contains("Mac") && !row.detail.contains("Keychain"), qPrintable(row.detail));
        }
        // The numbers are texts with a leading zero, so they are compared as strings and in list
        // order.
        QCOMPARE(numbers, (QStringList{"01", "02", "03", "04", "05", "06"}));
        // Index 2 is the row numbered "03". Only the ending is fixed here and in the next two
        // checks, so the words before it can change without touching this test.
        QVERIFY(rows[2].detail.endsWith("Secrets stay in the system keyring."));
        QVERIFY(rules::deleteAllAlertMessage().endsWith("will be removed from this computer."));
        QVERIFY(rules::deleteAllDescription().endsWith("saved AI connections from this computer."));
        QCOMPARE(rules::passwordPromptCancelTitle(), QStringLiteral("Keep Orvu locked"));
    }
};

// Runs the slots under a QCoreApplication, so the test needs no display, and a rule that came to
// need a QGuiApplication could not be tested here. The .moc include that follows supplies the
// meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(PrivacyRulesTest)
#include "tst_privacyrules.moc"
