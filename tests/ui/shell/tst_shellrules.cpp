/*
 * Checks the texts, colours, enabled states and pictures the shell shows, by calling rules,
 * ShellRules and ProfilePhotoProvider directly with no window or workspace. A slot with a partner
 * ending in _data runs once per row of that table: the partner declares the columns and fills
 * them, and the slot fetches the inputs by column name, makes the call and compares. Slots without
 * a partner run once and build their own input. Nothing is kept in members between slots, so any
 * of them can run alone or in another order. The two helpers at the top build navigation counts
 * and encoded pictures in memory.
 */
#include "model/Enumerations.h"
#include "ui/kit/ProfilePhotoProvider.h"
#include "ui/kit/ViewRules.h"
#include "ui/shell/ShellRules.h"

#include <QBuffer>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QTest>

using namespace orvu;
using namespace orvu::ui;

namespace {

// The parameters are ordered for short rows, not as the struct is: dataSheets comes last here but
// second in the result. counts(3, 0, 0, 0, {}, 1) therefore gives three reports, one data sheet
// and zeros elsewhere.
rules::NavCounts counts(qint64 reports, qint64 reviewItems, qint64 sourceValues, qint64 reportsWithResults,
                        QHash<QString, qint64> sourcePoints = {}, qint64 dataSheets = 0)
{
    // Filled by position. The first five values are all qint64, so a swapped pair still compiles
    // and shows up only as wrong badges.
    return {reports, dataSheets, reviewItems, sourceValues, reportsWithResults, std::move(sourcePoints)};
}

// Gives the bytes of a picture file without touching the disk. The format is a Qt image format
// name such as PNG or JPEG.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    // The buffer writes straight into the array it points to, so the array is declared first and
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each with its data function by
// name alone. Renaming one of a pair without the other leaves the slot without its rows.
class ShellRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Review comes before Records, and every section is listed exactly once.
    void navigationGroupsListEverySectionOnce()
    {
        const QList<QList<OrvuSection>> groups = rules::navigationGroups();
        // A failed comparison leaves the slot at once, so this also guards the indexing of the
        // groups below.
        QCOMPARE(groups.size(), 3);
        // Only the first three places are fixed. Sections added later in the first group do not
        // disturb this check.
        QCOMPARE(groups[0].mid(0, 3), (QList<OrvuSection>{OrvuSection::today, OrvuSection::review, OrvuSection::records}));
        QList<OrvuSection> listed;
        for (const auto &group : groups)
            listed += group;
        // The total and the single counts work together: a section listed twice in place of a
        // missing one keeps the total right but fails the count, while a stray extra entry fails
        // the total.
        QCOMPARE(listed.size(), allCases<OrvuSection>().size());
        for (OrvuSection section : allCases<OrvuSection>())
            QCOMPARE(listed.count(section), 1);
        QCOMPARE(groups[2].last(), OrvuSection::privacy);
    }

    // Values are streamed in the order of the columns: section, counts, badge, meaning. An absent
    // badge is written as an empty string.
    void navBadge_data()
    {
        QTest::addColumn<OrvuSection>("section");
        QTest::addColumn<rules::NavCounts>("counts");
        QTest::addColumn<QString>("badge");   // "" for none
        QTest::addColumn<QString>("meaning"); // what it counts, "" for none

        const rules::NavCounts empty = counts(0, 0, 0, 0);
        // One row per section, taken from the enumeration, so a new section is covered without an
        // edit here. All counts are zero, and a zero shows no badge rather than "0".
        for (OrvuSection section : allCases<OrvuSection>())
            QTest::addRow("empty workspace: %s", qPrintable(rawValue(section))) << section << empty << QString() << QString();
        QTest::newRow("first report: records") << OrvuSection::records << counts(1, 0, 0, 0) << "1" << "1 report";
        QTest::newRow("a thousand grouped") << OrvuSection::records << counts(1024, 0, 0, 0) << "1,024"
                                            << "1,024 reports";
        // Records lists data sheets too: its badge counts them.
        QTest::newRow("records of data sheets only") << OrvuSection::records << counts(0, 0, 0, 0, {}, 2) << "2"
                                                     << "2 data sheets";
        // The badge is the sum, 3 + 1 = 4, while the meaning names the two parts, each with its
        // own singular or plural.
        QTest::newRow("records of both") << OrvuSection::records << counts(3, 0, 0, 0, {}, 1) << "4"
                                         << "3 reports and 1 data sheet";
        QTest::newRow("review counts inbox items") << OrvuSection::review << counts(0, 3, 0, 0) << "3"
                                                   << "3 items to review";
        // The 272 is the third argument, sourceValues. Reports stay at zero, so the number cannot
        // come from them.
        QTest::newRow("biomarkers: the page's source values") << OrvuSection::biomarkers << counts(0, 0, 272, 0)
                                                              << "272" << "272 source values";
        QTest::newRow("biomarkers of a large library") << OrvuSection::biomarkers << counts(1000, 0, 19999, 0)
                                                       << "19,999" << "19,999 source values";
        // Three reports, of which two have results: the badge must take the 2, not the 3.
        QTest::newRow("trends: reports with results") << OrvuSection::trends << counts(3, 0, 0, 2) << "2"
                                                      << "2 reports with an analysis or a local extraction";
        // History counts the values of the source it opens on: local extraction while it has
        // values, else measurements, reviewed sheets, then the providers in their order.
        QTest::newRow("history: local extraction first")
            << OrvuSection::history << counts(2, 0, 9, 2, {{"ocr", 6}, {"sheet", 3}}) << "6"
            << "6 values from Local extraction \u00B7 no AI";
        // With only one source in the map, the search passes the empty ones and ends at the sheet.
        // The meaning names the source by its display title, not by its key.
        QTest::newRow("history: a reviewed sheet when nothing else has values")
            << OrvuSection::history << counts(1, 0, 3, 1, {{"sheet", 3}}) << "3" << "3 values from Reviewed data sheets";
        // Measurements win with 2 values against 3, so the order of the sources decides and not
        // the larger count. The total of 5 source values is not used either.
        QTest::newRow("history: measurements before sheets")
            << OrvuSection::history << counts(0, 0, 5, 0, {{"sheet", 3}, {"manual", 2}}) << "2"
            << "2 values from Manual measurements";
        // Claude's 3 is shown although gemini has 4 and is written first. The result must not
        // depend on size or on the order of a QHash, which is unspecified.
        QTest::newRow("history: the first provider with values")
            << OrvuSection::history << counts(2, 0, 7, 2, {{"gemini", 4}, {"claude", 3}}) << "3"
            << "3 values from Claude";
        // A reviewed sheet whose rows give no value (no unit) leaves History on local extraction,
        // which has none: no badge, as the page has nothing to show.
        QTest::newRow("history of a sheet without values") << OrvuSection::history << counts(1, 0, 0, 1) << QString()
                                                           << QString();
        // Every count is set, so an empty badge can only come from the section itself. The row for
        // plan works the same way.
        QTest::newRow("today never has a badge") << OrvuSection::today << counts(9, 9, 9, 9, {{"ocr", 9}}, 9) << QString()
                                                 << QString();
        QTest::newRow("plan never has a badge") << OrvuSection::plan << counts(9, 9, 9, 9, {{"ocr", 9}}, 9) << QString()
                                                << QString();
        QTest::newRow("a negative count shows nothing") << OrvuSection::records << counts(-1, 0, 0, 0) << QString()
                                                        << QString();
    }
    void navBadge()
    {
        QFETCH(OrvuSection, section);
        QFETCH(rules::NavCounts, counts);
        QFETCH(QString, badge);
        QFETCH(QString, meaning);
        // The badge is optional. Reading none as an empty string lets one text column hold both
        // outcomes, so this comparison does not tell an absent badge from an empty one.
        QCOMPARE(rules::navBadge(section, counts).value_or(QString()), badge);
        QCOMPARE(rules::navBadgeMeaning(section, counts), meaning);
    }

    void sidebarStatus_data()
    {
        QTest::addColumn<bool>("vaultReady");
        QTest::addColumn<int>("connected");
        QTest::addColumn<bool>("readOnly");
        // Set for both states in which work is not saved, vault unavailable and read-only. A
        // missing provider alone is not urgent.
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString readOnlyMessage =
            QStringLiteral("A later version of Orvu wrote this library: nothing you do here is saved.");
        const QString keyringMessage =
            QStringLiteral("Orvu cannot save reports until system keyring access is available.");
        // This row and the next four fix the precedence: an unavailable vault beats read-only, and
        // read-only beats the number of providers. With two providers connected and no vault, the
        // title still speaks of the vault.
        QTest::newRow("vault unavailable, nothing connected") << false << 0 << false << true << "VAULT UNAVAILABLE" << keyringMessage;
        QTest::newRow("vault unavailable wins over providers") << false << 2 << false << true << "VAULT UNAVAILABLE" << keyringMessage;
        QTest::newRow("vault unavailable wins over read-only") << false << 0 << true << true << "VAULT UNAVAILABLE" << keyringMessage;
        QTest::newRow("read-only, nothing connected") << true << 0 << true << true << "READ-ONLY VAULT" << readOnlyMessage;
        QTest::newRow("read-only wins over providers") << true << 3 << true << true << "READ-ONLY VAULT" << readOnlyMessage;
        QTest::newRow("one provider: no singular form")
            << true << 1 << false << false << "1 AI CONNECTED" << "Cloud disclosure or local processing is confirmed per report.";
        QTest::newRow("six providers")
            << true << 6 << false << false << "6 AI CONNECTED" << "Cloud disclosure or local processing is confirmed per report.";
        QTest::newRow("ready, none connected")
            << true << 0 << false << false << "LOCAL VAULT READY" << "Reports remain encrypted here until you connect a provider.";
    }
    void sidebarStatus()
    {
        QFETCH(bool, vaultReady);
        QFETCH(int, connected);
        QFETCH(bool, readOnly);
        const rules::SidebarStatus status = rules::sidebarStatus(vaultReady, connected, readOnly);
        // QTEST compares with the named column of the current row, so expected values need no
        // fetch of their own. Fetched variables serve only as inputs.
        QTEST(status.urgent, "urgent");
        QTEST(status.title, "title");
        QTEST(status.message, "message");
    }

    // The two texts are independent: the vault text depends on the two flags, the AI text on the
    // number of providers alone.
    void topBarTexts_data()
    {
        QTest::addColumn<bool>("vaultReady");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("connected");
        QTest::addColumn<QString>("vault");
        QTest::addColumn<QString>("ai");
        QTest::newRow("ready, none") << true << false << 0 << "ENCRYPTED LOCAL VAULT" << "AI NOT CONNECTED";
        QTest::newRow("one provider") << true << false << 1 << "ENCRYPTED LOCAL VAULT"
                                      << QStringLiteral("1 AI READY \u00B7 CONSENT REQUIRED");
        QTest::newRow("providers count while the vault is unavailable")
            << false << false << 3 << "LOCAL VAULT UNAVAILABLE" << QStringLiteral("3 AI READY \u00B7 CONSENT REQUIRED");
        // A later version's library says so before anything is tried.
        QTest::newRow("a later version's library") << true << true << 0 << "READ-ONLY VAULT" << "AI NOT CONNECTED";
        // Unavailable is tested before read-only, the same precedence as in the sidebar, so the
        // two places agree.
        QTest::newRow("unavailable, whatever it was") << false << true << 0 << "LOCAL VAULT UNAVAILABLE"
                                                      << "AI NOT CONNECTED";
    }
    void topBarTexts()
    {
        QFETCH(bool, vaultReady);
        QFETCH(bool, readOnly);
        QFETCH(int, connected);
        QTEST(rules::vaultStatusText(vaultReady, readOnly), "vault");
        // The same answer is asked of ShellRules as of the rules namespace, so the two entry
        // points cannot drift apart.
        QTEST(ShellRules::vaultStatusText(vaultReady, readOnly), "vault");
        QTEST(rules::aiStatusText(connected), "ai");
    }

    void appearanceButton_data()
    {
        QTest::addColumn<AppearancePreference>("appearance");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("help");
        // Symbol and help describe the preference in force, not the one a click would lead to.
        QTest::newRow("system") << AppearancePreference::system << "circle.lefthalf.filled"
                                << "Appearance: System. Click to toggle light and dark.";
        QTest::newRow("light") << AppearancePreference::light << "sun.max"
                               << "Appearance: Light. Click to toggle light and dark.";
        QTest::newRow("dark") << AppearancePreference::dark << "moon"
                              << "Appearance: Dark. Click to toggle light and dark.";
    }
    void appearanceButton()
    {
        QFETCH(AppearancePreference, appearance);
        QTEST(rules::appearanceSymbol(appearance), "symbol");
        QTEST(rules::appearanceHelp(appearance), "help");
    }

    void versionLabel_data()
    {
        // A QVariant column lets a row hold no version at all, which is different from an empty
        // text.
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QString>("label");
        QTest::newRow("a version") << QVariant(QStringLiteral("1.4")) << QStringLiteral("ORVU 1.4 \u00B7 PRIVATE PILOT");
        QTest::newRow("no version") << QVariant() << QStringLiteral("ORVU DEV \u00B7 PRIVATE PILOT");
        // The blanks of the value add to those of the label: "ORVU " followed by " 2.0 " gives two
        // blanks on either side of the number.
        QTest::newRow("used untrimmed") << QVariant(QStringLiteral(" 2.0 ")) << QStringLiteral("ORVU  2.0  \u00B7 PRIVATE PILOT");
    }
    void versionLabel()
    {
        QFETCH(QVariant, version);
        // Only an invalid variant becomes nullopt and so gives DEV. A valid variant with empty
        // text would still be passed on as a given version.
        const std::optional<QString> given = version.isValid() ? std::optional<QString>(version.toString()) : std::nullopt;
        QTEST(rules::versionLabel(given), "label");
    }

    // Menu commands are all off while locked; "Lock Orvu" also while the lock is switched off.
    void commandEnabling_data()
    {
        QTest::addColumn<bool>("lockEnabled");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<bool>("lock");
        // The four rows are the full truth table. Workspace commands need only an unlocked window;
        // the lock command needs the lock switched on as well.
        QTest::newRow("lock off, unlocked") << false << false << true << false;
        QTest::newRow("lock on, unlocked") << true << false << true << true;
        QTest::newRow("lock on, locked") << true << true << false << false;
        QTest::newRow("lock off, locked") << false << true << false << false;
    }
    void commandEnabling()
    {
        QFETCH(bool, lockEnabled);
        QFETCH(bool, locked);
        QTEST(rules::workspaceCommandEnabled(locked), "workspace");
        QTEST(rules::lockCommandEnabled(lockEnabled, locked), "lock");
    }

    // The command line and object names use case names; titles work as well.
    void sectionNames_data()
    {
        QTest::addColumn<QString>("name");
        // The position within allCases, or -1 when nothing matches. The expected positions are
        // looked up, so reordering the enumeration does not break the rows.
        QTest::addColumn<int>("section");
        QTest::newRow("case name") << "careTeam" << int(allCases<OrvuSection>().indexOf(OrvuSection::careTeam));
        QTest::newRow("title") << "Profile & privacy" << int(allCases<OrvuSection>().indexOf(OrvuSection::privacy));
        QTest::newRow("any letter case") << "AI MODELS" << int(allCases<OrvuSection>().indexOf(OrvuSection::modelSettings));
        // Also the tail of the case name modelSettings: a name has to match as a whole, not in
        // part.
        QTest::newRow("unknown") << "settings" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void sectionNames()
    {
        QFETCH(QString, name);
        QFETCH(int, section);
        QCOMPARE(ShellRules::sectionNamed(name), section);
        // The round trip from index to key and back is tried only for a section that was found, as
        // -1 has no key to ask for.
        if (section >= 0)
            QCOMPARE(ShellRules::sectionNamed(ShellRules::sectionKey(section)), section);
    }

    // The selected entry's fill stays visible on its surface and its label readable on the fill.
    void selectionColours_data()
    {
        QTest::addColumn<AppSkin>("skin");
        QTest::addColumn<bool>("drawnDark");
        // Each skin is checked in both schemes, so a new skin has to meet the contrast limits
        // below without a row being written for it.
        for (AppSkin skin : allCases<AppSkin>()) {
            QTest::addRow("%s, light", qPrintable(rawValue(skin))) << skin << false;
            QTest::addRow("%s, dark", qPrintable(rawValue(skin))) << skin << true;
        }
    }
    void selectionColours()
    {
        QFETCH(AppSkin, skin);
        QFETCH(bool, drawnDark);
        const rules::AccentFill colours = rules::selectionColours(skin, drawnDark);
        // The label has to be read, so it needs a ratio of 3 against the fill. The fill only has
        // to stand out from its ground, where 1.5 is enough.
        QVERIFY(rules::contrastRatio(colours.label, colours.fill) >= 3);
        // Against the panel's own ground: the dark navy in the dark scheme, white in the light one.
        const QColor ground = drawnDark ? rules::ambientColours(AppSkin::glass, true).last() : QColor(Qt::white);
        QVERIFY2(rules::contrastRatio(colours.fill, ground) >= 1.5,
                 qPrintable(colours.fill.name() + " on " + ground.name()));
        // In the light scheme the skin's accent, or a shade deeper where that lets a white label read.
        if (!drawnDark)
            QVERIFY(rules::contrastRatio(colours.fill, rules::skinColours(skin).blue) < 1.35);
    }

    // Menu titles underline their mnemonic only while Alt is held; "&&" is an ampersand.
    void mnemonicTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("expected");
        // With the mnemonic hidden the result is plain text; with it shown the result is rich
        // text.
        QTest::newRow("hidden") << "&File" << false << "File";
        QTest::newRow("shown") << "&File" << true << "<u>F</u>ile";
        QTest::newRow("inside the word") << "Work&space" << true << "Work<u>s</u>pace";
        QTest::newRow("literal ampersand, hidden") << "Save && &Quit" << false << "Save & Quit";
        // Because the shown form is rich text, the literal ampersand must be escaped in it. The
        // hidden form in the row above keeps it bare.
        QTest::newRow("literal ampersand, shown") << "Save && &Quit" << true << "Save &amp; <u>Q</u>uit";
        // The second marker is dropped but B is not underlined: a title has one mnemonic.
        QTest::newRow("only the first mnemonic") << "&A&B" << true << "<u>A</u>B";
        QTest::newRow("markup in a title is text") << "<b>&x" << true << "&lt;b&gt;<u>x</u>";
        // No letter follows the ampersand, so it marks nothing and is kept as text.
        QTest::newRow("trailing ampersand stays") << "Tools&" << false << "Tools&";
        QTest::newRow("no mnemonic") << "View" << true << "View";
    }
    void mnemonicTitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, show);
        QTEST(rules::mnemonicTitle(title, show), "expected");
    }

    // Shortcut hints as the desktop writes them, from key-sequence texts and standard keys.
    void shortcutText_data()
    {
        QTest::addColumn<QVariant>("shortcut");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QVariant(QStringLiteral("Ctrl+Shift+N")) << "Ctrl+Shift+N";
        QTest::newRow("slash") << QVariant(QStringLiteral("Ctrl+/")) << "Ctrl+/";
        // No shortcut and an empty one both give an empty hint, so a caller needs a single test
        // for "nothing to show".
        QTest::newRow("none") << QVariant() << "";
        QTest::newRow("empty text") << QVariant(QString()) << "";
    }
    void shortcutText()
    {
        QFETCH(QVariant, shortcut);
        QTEST(rules::shortcutText(shortcut), "expected");
    }

    // The blocked-vault notice: the coordinator's sentence when it has one, and the keyring hint
    // only when no Secret Service answers.
    void vaultNotice_data()
    {
        QTest::addColumn<QVariant>("message");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("expectedMessage");
        QTest::addColumn<bool>("hint");
        // Taken from the sidebar rule instead of being written out again, so both places must give
        // the same sentence when the coordinator has none.
        const QString fallback = rules::sidebarStatus(false, 0).message;
        const QString sentence = QStringLiteral("The system keyring did not respond within 8 seconds.");
        // Message and hint vary independently over the four rows: the sentence depends only on the
        // message given, the hint only on whether the keyring answers.
        QTest::newRow("coordinator sentence, keyring answers") << QVariant(sentence) << true << sentence << false;
        QTest::newRow("coordinator sentence, no keyring") << QVariant(sentence) << false << sentence << true;
        QTest::newRow("no sentence") << QVariant() << true << fallback << false;
        // A valid variant holding an empty string counts as no sentence, like the invalid variant
        // in the row above.
        QTest::newRow("empty sentence, no keyring") << QVariant(QString()) << false << fallback << true;
    }
    void vaultNotice()
    {
        QFETCH(QVariant, message);
        QFETCH(bool, answers);
        QFETCH(QString, expectedMessage);
        QFETCH(bool, hint);
        const QVariantMap notice = ShellRules::vaultNotice(message, answers);
        QCOMPARE(notice.value("title").toString(), QStringLiteral("LOCAL VAULT UNAVAILABLE"));
        QCOMPARE(notice.value("message").toString(), expectedMessage);
        // A missing key reads as an empty string, so leaving the hint out and setting it empty
        // both count as no hint.
        QCOMPARE(!notice.value("hint").toString().isEmpty(), hint);
        if (hint)
            QVERIFY(notice.value("hint").toString().contains(QStringLiteral("GNOME Keyring or KWallet")));
    }

    void skinsInCaseOrder()
    {
        const QVariantList skins = ShellRules::skins();
        // Checked before the indexing below. Only the first and last skins are compared, which is
        // enough to catch a reversed list or a new skin at either end.
        QCOMPARE(skins.size(), 5);
        QCOMPARE(skins[0].toMap().value("title").toString(), QStringLiteral("Liquid Glass"));
        QCOMPARE(skins[4].toMap().value("description").toString(),
                 QStringLiteral("Warm paper, quiet borders, and content-first rhythm."));
    }

    // A wide photo fills the round avatar: the centre is kept, the corners are see-through.
    void profilePhotoIsCutToACircle_data()
    {
        // PNG keeps the colours exactly and JPEG does not. JPEG also has no alpha channel, so the
        // transparent corners must come from the cutting, not from the file.
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("PNG");
        QTest::newRow("jpeg") << QByteArray("JPEG");
    }
    void profilePhotoIsCutToACircle()
    {
        QFETCH(QByteArray, format);
        // Three squares of 100 pixels side by side: blue, red, blue. Cut to the middle square and
        // halved, the result is 50 by 50 and red throughout.
        QImage photo(300, 100, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        // The painter is a temporary and ends with this statement, so the image is finished before
        // it is encoded.
        QPainter(&photo).fillRect(QRect(100, 0, 100, 100), Qt::red); // the middle third
        const QImage round = ProfilePhotoProvider::roundPicture(encoded(photo, format.constData()), 50);
        QCOMPARE(round.size(), QSize(50, 50));
        // The circle has radius 25 about the middle of the square. This pixel lies about 33 from
        // the middle, so it is outside and fully transparent.
        QCOMPARE(qAlpha(round.pixel(1, 1)), 0);
        const QColor centre = round.pixelColor(25, 25);
        // Limits instead of exact values, because JPEG and scaling shift the colours a little.
        QVERIFY2(centre.red() > 200 && centre.blue() < 60, qPrintable(centre.name()));
        // The square shows the middle third only: no blue at the left edge of the circle.
        const QColor left = round.pixelColor(2, 25);
        // Column 2 is still inside the circle, about 22.5 from the middle, and comes from about
        // column 105 of the photo, which is red. Had the whole width been squeezed in, it would
        // come from about column 12, which is blue.
        QVERIFY2(left.red() > 200 && left.blue() < 60, qPrintable(left.name()));
    }

    void undecodablePhotoGivesNoPicture()
    {
        QVERIFY(ProfilePhotoProvider::roundPicture(QByteArray("not an image at all"), 50).isNull());
        QVERIFY(ProfilePhotoProvider::roundPicture(QByteArray(), 50).isNull());
        // A valid picture this time, so the null result is owed to the requested size of 0 and not
        // to the bytes.
        QImage photo(10, 10, QImage::Format_RGB32);
        photo.fill(Qt::green);
        QVERIFY(ProfilePhotoProvider::roundPicture(encoded(photo, "PNG"), 0).isNull());
    }

    // A stored photo over 50 megapixels is refused from its header, as at import: a one-bit
    // picture of 56 megapixels packs into a few kilobytes but would unpack to hundreds of
    // megabytes while it is scaled.
    void photoOverFiftyMegapixelsGivesNoPicture()
    {
        // 8000 times 7000 is 56,000,000 pixels. At one bit each the test itself holds only
        // 7,000,000 bytes.
        QImage huge(8000, 7000, QImage::Format_Mono);
        // A new QImage has undefined contents. One uniform value makes the result repeatable and
        // lets the PNG compress to very little.
        huge.fill(0);
        const QByteArray png = encoded(huge, "PNG");
        // Shows that the length of the file says nothing about the pixels: fewer than a million
        // bytes stand for 56 million of them.
        QVERIFY(png.size() < 1'000'000);
        QVERIFY(ProfilePhotoProvider::roundPicture(png, 64).isNull());
    }
};


// Starts a GUI application object, not just a core one, since the slots work with images, painters
// and key sequences. The include after it brings in the moc output, which a Q_OBJECT class
// declared in a .cpp file needs.
QTEST_MAIN(ShellRulesTest)
#include "tst_shellrules.moc"
