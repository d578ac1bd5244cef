/*
 * Checks the functions that choose what the Today page shows: greeting, date line, dashboard
 * tiles, report card, progress track, inbox badge and the ring drawn on the card. Most tests are
 * pairs, where a slot ending in _data fills a table and Qt Test runs the slot of the same name
 * once for each row. The rule functions are called with plain values and compared with finished
 * text. Only the next-best-action test builds a whole application model, with ports, vault and
 * state, and waits for its inbox. Two tests change the default locale for one call and put it back
 * before comparing.
 */
#include "MemoryKeychainBackend.h"
#include "Records.h"
#include "TestPorts.h"
#include "app/DerivedValues.h"
#include "ui/kit/ViewRules.h"
#include "ui/today/TodayRules.h"
#include "vault/KeychainStore.h"

#include <QLocale>
#include <QPainterPath>
#include <QtMath>
#include <QTest>

#include <cmath>
#include <limits>

using namespace orvu;
using namespace orvu::ui;
using namespace orvu::ui::today;

// Qt Test keeps table cells as QVariant, so these types must be known to the meta-type system
// before addColumn and QFETCH name them. The macro has to stand at global scope, outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(orvu::DashboardSnapshot)
Q_DECLARE_METATYPE(orvu::ReportStatus)
Q_DECLARE_METATYPE(orvu::HealthReportSourceKind)

namespace {

// Gives all actions the same priority and category, so when a row expects "First" as the tile's
// detail, only the position in the list can have put it there.
HealthAction action(const QString &text)
{
    HealthAction result;
    result.priority = 1;
    result.category = QStringLiteral("Lifestyle");
    result.action = text;
    return result;
}

// Turns the actions into their text keys, so a failed comparison of two lists reports readable
// words and not enum numbers. Order is kept, because the tests check the order of the buttons too.
QStringList keys(const QList<HeroAction> &actions)
{
    QStringList list;
    for (HeroAction action : actions)
        list.append(heroActionKey(action));
    return list;
}

// The journey as text, one character per element in track order: "c" complete, "a" active, "."
// neither for the steps; "-" complete and "." plain for the connectors.
QString track(const Journey &journey)
{
    // Ends up seven characters long, four steps with three connectors between them. "c-a...."
    // reads: step one complete, first connector complete, step two active, and the rest untouched.
    QString text;
    for (std::size_t i = 0; i < 4; ++i) {
        const JourneyStep &step = journey.steps[i];
        // The case of both flags comes first and yields "!". No expected text contains that
        // character, so a step that is complete and active at once fails its row instead of
        // passing as "c".
        text += step.complete && step.active ? QLatin1Char('!') : step.complete ? QLatin1Char('c')
                                                              : step.active    ? QLatin1Char('a')
                                                                               : QLatin1Char('.');
        if (i < 3)
            text += journey.connectors[i] ? QLatin1Char('-') : QLatin1Char('.');
    }
    return text;
}

} // namespace

// The names carry meaning here: greeting_data feeds greeting, and a slot without a _data partner
// runs once. Renaming one half of a pair leaves the test without its table, and QFETCH then finds
// no data.
class TodayRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void greeting_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named") << "Ana" << "Ana" << "Good to see you, Ana.";
        // The display name is filled in but must not appear: an empty client name selects a
        // different sentence and not a greeting with the fallback name.
        QTest::newRow("no name") << "" << "Your profile" << "Make Orvu yours.";
        // Blank names pass the emptiness test; the display name falls back.
        QTest::newRow("only spaces") << "   " << "Your profile" << "Good to see you, Your profile.";
    }

    void greeting()
    {
        QFETCH(QString, clientName);
        QFETCH(QString, displayName);
        QFETCH(QString, expected);
        // The namespace is needed, since inside the class the bare name finds this slot and hides
        // the free function. The same holds for the other slots named after the rule they test.
        QCOMPARE(today::greeting(clientName, displayName), expected);
    }

    void dateKicker_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << QDate(2026, 12, 14)
                                    << "MONDAY, DECEMBER 14, 2026";
        // The locale decides the order and punctuation as well as the words, and the upper-casing
        // must reach letters outside ASCII: "März" has to become "MÄRZ".
        QTest::newRow("German order and umlaut") << QLocale(QLocale::German, QLocale::Germany) << QDate(2026, 3, 2)
                                                 << "MONTAG, 2. M\u00C4RZ 2026";
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << QDate(2026, 12, 14)
                                << "LUNDI 14 D\u00C9CEMBRE 2026";
    }

    void dateKicker()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        // A default-constructed QLocale copies the current default, which makes this the value to
        // restore.
        const QLocale saved;
        QLocale::setDefault(locale);
        // dateKicker receives no locale, so the expected language can only come from the default
        // set above. Noon keeps the local time clear of midnight, where a clock change could make
        // the time invalid or shift the day.
        const QString kicker = today::dateKicker(QDateTime(date, QTime(12, 0), Qt::LocalTime));
        // Restored before QCOMPARE because a failing QCOMPARE returns from the function at once,
        // and the foreign locale would then leak into the tests that follow.
        QLocale::setDefault(saved);
        QCOMPARE(kicker, expected);
    }

    void dashboardTiles_data()
    {
        QTest::addColumn<DashboardSnapshot>("snapshot");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("details");

        // Handed in through the snapshot and expected back unchanged, which shows that the tile
        // passes on changeDetail and does not word the sentence itself.
        const QString noComparison = QStringLiteral("Add two reviewed values with the same unit to see change.");
        DashboardSnapshot empty;
        empty.changeDetail = noComparison;
        QTest::newRow("empty workspace")
            << empty
            << QStringList{"0%", "None verified", "Not enough history", "\u2191 0   \u2193 0   \u2192 0",
                           "No pending actions", "0 \u00B7 0"}
            << QStringList{"Profile, source, review, and plan completeness \u00B7 never a health or risk score",
                           "No reviewed report flags are available.", noComparison,
                           "Direction across comparable reviewed values; not better or worse",
                           "Create a report-based plan when ready.",
                           "Pending report-based actions in each plan domain"};

        // Holds one attention item and one pending action to reach the singular texts "1 item" and
        // "1 next step". The falling and unchanged counts of 12 and 1234 show that grouping starts
        // with the thousands: "12" but "1,234".
        DashboardSnapshot single;
        single.workflowScore = 60;
        single.needsAttention = {QStringLiteral("LDL Cholesterol")};
        single.changedMarker = QStringLiteral("hba1c");
        single.changeDetail = QStringLiteral("hba1c went from 5.9 % to 5.6 %.");
        single.risingCount = 1;
        single.fallingCount = 12;
        single.unchangedCount = 1234;
        single.pendingActions = {action(QStringLiteral("Walk after dinner"))};
        // The same action also stands in the pending list. Each list is counted by itself, so the
        // result is one next step and "0 · 2", with nutrition before training.
        single.trainingActions = {action(QStringLiteral("Walk after dinner")), action(QStringLiteral("Stretch"))};
        QTest::newRow("one of each, counts grouped")
            << single
            << QStringList{"60%", "1 item", "hba1c", "\u2191 1   \u2193 12   \u2192 1,234", "1 next step", "0 \u00B7 2"}
            << QStringList{"Profile, source, review, and plan completeness \u00B7 never a health or risk score",
                           "LDL Cholesterol", "hba1c went from 5.9 % to 5.6 %.",
                           "Direction across comparable reviewed values; not better or worse", "Walk after dinner",
                           "Pending report-based actions in each plan domain"};

        // Starts as a copy, so the changed marker, the three direction counts and the two training
        // actions carry over. That is why this row still expects "hba1c", "1,234" and the 2 in "1
        // · 2".
        DashboardSnapshot full = single;
        full.workflowScore = 100;
        // Four names go in and four come out joined by dots, so the tile's detail is not shortened
        // at this length. The pending actions behave differently: three are counted, but only the
        // first is named.
        full.needsAttention = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        full.pendingActions = {action(QStringLiteral("First")), action(QStringLiteral("Second")),
                               action(QStringLiteral("Third"))};
        full.nutritionActions = {action(QStringLiteral("Fibre"))};
        QTest::newRow("four names, three actions")
            << full
            << QStringList{"100%", "4 items", "hba1c", "\u2191 1   \u2193 12   \u2192 1,234", "3 next steps", "1 \u00B7 2"}
            << QStringList{"Profile, source, review, and plan completeness \u00B7 never a health or risk score",
                           "a \u00B7 b \u00B7 c \u00B7 d", "hba1c went from 5.9 % to 5.6 %.",
                           "Direction across comparable reviewed values; not better or worse", "First",
                           "Pending report-based actions in each plan domain"};
    }

    void dashboardTiles()
    {
        QFETCH(DashboardSnapshot, snapshot);
        QFETCH(QStringList, values);
        QFETCH(QStringList, details);
        const QList<DashboardTile> tiles = today::dashboardTiles(snapshot);
        // Checked before the texts, so a missing or extra tile is reported as a wrong count and
        // not as a puzzling difference between lists.
        QCOMPARE(tiles.size(), 6);
        QStringList labels, symbols, shownValues, shownDetails;
        for (const DashboardTile &tile : tiles) {
            labels << tile.label;
            symbols << tile.symbol;
            shownValues << tile.value;
            shownDetails << tile.detail;
        }
        // Labels and symbols are the same for all rows; only values and details depend on the
        // snapshot. The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(labels, (QStringList{"DATA READINESS", "NEEDS ATTENTION", "WHAT CHANGED", "BIOMARKER TRAJECTORY",
                                      "TODAY'S PLAN", "NUTRITION \u00B7 TRAINING"}));
        QCOMPARE(symbols, (QStringList{"circle.dashed", "exclamationmark.circle", "arrow.left.arrow.right",
                                       "chart.xyaxis.line", "checklist", "leaf"}));
        QCOMPARE(shownValues, values);
        QCOMPARE(shownDetails, details);
    }

    void heroStatusAndSourceLine()
    {
        QCOMPARE(heroStatus(ReportStatus::ready), QStringLiteral("READY TO ANALYZE"));
        QCOMPARE(heroStatus(ReportStatus::analyzing), QStringLiteral("ANALYZING"));
        QCOMPARE(heroStatus(ReportStatus::analyzed), QStringLiteral("ANALYZED"));
        QCOMPARE(heroStatus(ReportStatus::failed), QStringLiteral("NEEDS ATTENTION"));
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The size is counted in decimal units: 1,200,000 bytes give 1.2 MB, where dividing by
        // 1024 twice would give 1.1. The US locale is set for the call to fix the decimal point.
        const QString line = heroSourceLine(QStringLiteral("2 pages"), 1'200'000);
        QLocale::setDefault(saved);
        QCOMPARE(line, QStringLiteral("2 pages \u00B7 1.2 MB \u00B7 encrypted on this computer"));
    }

    void heroLine_data()
    {
        QTest::addColumn<bool>("extractingThis");
        QTest::addColumn<ReportStatus>("status");
        QTest::addColumn<QString>("scanProgress");
        QTest::addColumn<QString>("analysisProgress");
        // The error travels as a QVariant so that "no error" can be an invalid variant, distinct
        // from an error with empty text. The kind travels as an int, which spares the enum a
        // meta-type declaration.
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QVariant none;
        const QVariant error(QStringLiteral("The provider refused the request."));
        using K = HeroLine::Kind;
        // Together the rows fix the precedence: extraction of this report first, then a running
        // analysis, then a stored error, then nothing. An empty progress text is replaced by a
        // standard sentence, so a running job never shows a blank line.
        QTest::newRow("idle") << false << ReportStatus::ready << "" << "" << none << int(K::none) << "";
        QTest::newRow("extracting, empty progress")
            << true << ReportStatus::ready << "" << "" << none << int(K::progress) << "Scanning locally\u2026";
        QTest::newRow("extraction wins over analysis")
            << true << ReportStatus::analyzing << "Page 2 of 3" << "Sending" << error << int(K::progress)
            << "Page 2 of 3";
        QTest::newRow("analysing, empty progress")
            << false << ReportStatus::analyzing << "" << "" << none << int(K::progress) << "Analyzing the report\u2026";
        QTest::newRow("analysing hides the error")
            << false << ReportStatus::analyzing << "" << "Waiting for Claude" << error << int(K::progress)
            << "Waiting for Claude";
        QTest::newRow("failed with error")
            << false << ReportStatus::failed << "" << "" << error << int(K::error) << error.toString();
        QTest::newRow("failed without error") << false << ReportStatus::failed << "" << "" << none << int(K::none) << "";
        QTest::newRow("analysed keeps a later error")
            << false << ReportStatus::analyzed << "" << "" << error << int(K::error) << error.toString();
        // Another report's extraction shows nothing on this card.
        QTest::newRow("another report extracting")
            << false << ReportStatus::ready << "Page 1 of 9" << "" << none << int(K::none) << "";
    }

    void heroLine()
    {
        QFETCH(bool, extractingThis);
        QFETCH(ReportStatus, status);
        QFETCH(QString, scanProgress);
        QFETCH(QString, analysisProgress);
        QFETCH(QVariant, error);
        QFETCH(int, kind);
        QFETCH(QString, text);
        // Translates the table's invalid variant into an empty optional, the form in which
        // heroLine is told that there is no error.
        const HeroLine line = today::heroLine(extractingThis, status, scanProgress, analysisProgress,
                                              error.isValid() ? std::optional(error.toString()) : std::nullopt);
        QCOMPARE(int(line.kind), kind);
        QCOMPARE(line.text, text);
    }

    void heroActions_data()
    {
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<ReportStatus>("status");
        QTest::addColumn<bool>("hasLocalScan");
        QTest::addColumn<QStringList>("expected");
        using K = HealthReportSourceKind;
        using S = ReportStatus;
        // The row of buttons is built from independent parts. Without a local scan the kind picks
        // "scan" for PDF and image or "extract" for text and markdown; with one, "trend" and
        // "scanAgain" take that place whatever the kind. The status then picks the analysis
        // buttons, and "original" closes the row.
        QTest::newRow("new PDF") << K::pdf << S::ready << false << QStringList{"scan", "analyze", "original"};
        QTest::newRow("image") << K::image << S::failed << false << QStringList{"scan", "analyze", "original"};
        QTest::newRow("markdown") << K::markdown << S::ready << false << QStringList{"extract", "analyze", "original"};
        QTest::newRow("text analysing") << K::text << S::analyzing << false
                                        << QStringList{"extract", "cancel", "original"};
        QTest::newRow("scanned, analysed")
            << K::pdf << S::analyzed << true
            << QStringList{"trend", "scanAgain", "viewAnalysis", "updateAnalysis", "original"};
        QTest::newRow("scanned, ready") << K::text << S::ready << true
                                        << QStringList{"trend", "scanAgain", "analyze", "original"};
    }

    void heroActions()
    {
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(ReportStatus, status);
        QFETCH(bool, hasLocalScan);
        QFETCH(QStringList, expected);
        QCOMPARE(keys(today::heroActions(kind, status, hasLocalScan)), expected);
    }

    void heroActionLooksAndWaiting()
    {
        // Collects the exceptions while walking all the listed actions, so the two comparisons
        // after the loop name the full set. An action that changes its style or its waiting rule
        // shows up in a list, in loop order.
        QStringList light, waiting;
        for (HeroAction action : {HeroAction::scanOCR, HeroAction::extractText, HeroAction::localTrend,
                                  HeroAction::scanAgain, HeroAction::analyze, HeroAction::cancelAnalysis,
                                  HeroAction::viewAnalysis, HeroAction::updateAnalysis, HeroAction::original}) {
            if (heroActionStyle(action) == QLatin1String("light"))
                light << heroActionKey(action);
            else
                QCOMPARE(heroActionStyle(action), QStringLiteral("darkSecondary"));
            // The second argument says whether the page is waiting. When it is false no action may
            // be disabled; when it is true only the three that start a local read are.
            QVERIFY(heroActionEnabled(action, false));
            if (!heroActionEnabled(action, true))
                waiting << heroActionKey(action);
        }
        QCOMPARE(light, (QStringList{"scan", "extract", "trend", "viewAnalysis"}));
        QCOMPARE(waiting, (QStringList{"scan", "extract", "scanAgain"}));
        QCOMPARE(heroActionTitle(HeroAction::scanOCR), QStringLiteral("Scan with OCR \u00B7 no AI"));
        QCOMPARE(heroActionTitle(HeroAction::updateAnalysis), QStringLiteral("Add or update AI analysis"));
        // The string form must agree with the enum form for the same keys, so one disabled and one
        // enabled key are checked here.
        QCOMPARE(TodayRules::heroActionEnabled(QStringLiteral("scanAgain"), true), false);
        QCOMPARE(TodayRules::heroActionEnabled(QStringLiteral("trend"), true), true);
    }

    void journey_data()
    {
        QTest::addColumn<bool>("hasReport");
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<bool>("analysed");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("expected");
        // In all rows a connector is complete exactly when the step before it is. Steps are judged
        // separately, so two can be active at once: an analysed report without a scan gives
        // "c-a.c-a", with the scan and the verification both still open.
        QTest::newRow("no report") << false << false << false << false << "a......";
        QTest::newRow("just imported") << true << false << false << false << "c-a....";
        QTest::newRow("scanned") << true << true << false << false << "c-c-a..";
        QTest::newRow("scanned and analysed") << true << true << true << false << "c-c-c-a";
        QTest::newRow("verified") << true << true << true << true << "c-c-c-c";
        QTest::newRow("analysed without a scan") << true << false << true << false << "c-a.c-a";
        QTest::newRow("verified without a scan") << true << false << true << true << "c-a.c-c";
        // Facts about a report that does not exist count for nothing.
        QTest::newRow("no report, stray facts") << false << true << true << true << "a......";
    }

    void journey()
    {
        QFETCH(bool, hasReport);
        QFETCH(bool, scanned);
        QFETCH(bool, analysed);
        QFETCH(bool, verified);
        QFETCH(QString, expected);
        QCOMPARE(track(today::journey(hasReport, scanned, analysed, verified)), expected);
    }

    void previewBadgeAndSummary()
    {
        QCOMPARE(reviewBadge(true), QStringLiteral("USER REVIEWED"));
        QCOMPARE(reviewBadge(false), QStringLiteral("VERIFICATION NEEDED"));
        const QStringList five{"1", "2", "3", "4", "5"};
        // At most the first three entries are kept, in order; a shorter list comes back whole, and
        // an empty one stays empty without a filler text.
        QCOMPARE(previewSummary(five), (QStringList{"1", "2", "3"}));
        QCOMPARE(previewSummary({QStringLiteral("only")}), QStringList{QStringLiteral("only")});
        QCOMPARE(previewSummary({}), QStringList());
    }

    void inboxBadge_data()
    {
        QTest::addColumn<qint64>("items");
        QTest::addColumn<QString>("expected");
        // Zero gives empty text, not "0 ITEMS". The next-best-action test relies on this when it
        // reads an empty badge as an empty inbox.
        QTest::newRow("empty") << qint64(0) << "";
        QTest::newRow("one") << qint64(1) << "1 ITEM IN REVIEW";
        QTest::newRow("two") << qint64(2) << "2 ITEMS IN REVIEW";
        QTest::newRow("grouped") << qint64(1234) << "1,234 ITEMS IN REVIEW";
    }

    void inboxBadge()
    {
        QFETCH(qint64, items);
        QFETCH(QString, expected);
        QCOMPARE(today::inboxBadge(items), expected);
    }

    // What the card shows over five workspaces: the coordinator's suggestion and the badge of its
    // real inbox.
    void nextBestActionCard_data()
    {
        // The name selects a branch in the test below. "empty" matches none of them, so that row
        // runs with nothing but a profile name.
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<QString>("badge");
        QTest::newRow("empty") << "empty" << false << "START HERE" << "";
        QTest::newRow("data, no provider") << "measurement" << false << "OPTIONAL" << "";
        QTest::newRow("data, provider") << "measurement" << true << "UP TO DATE" << "";
        QTest::newRow("blocking entry") << "scanFailed" << true << "NEEDS ATTENTION" << "1 ITEM IN REVIEW";
        QTest::newRow("verify entry first") << "unverified" << false << "NEXT BEST ACTION" << "2 ITEMS IN REVIEW";
    }

    void nextBestActionCard()
    {
        QFETCH(QString, workspace);
        QFETCH(bool, connected);
        QFETCH(QString, eyebrow);
        QFETCH(QString, badge);

        // Replaced before the ports and the model are built, so neither can meet an earlier
        // backend through KeychainStore.
        KeychainStore::setBackend(std::make_shared<MemoryKeychainBackend>());
        // Declared before the model so that it is destroyed after it; the model is built from
        // these ports.
        test::TestPorts ports;
        // A provider counts as connected through this stored setting. It is written before the
        // model is constructed, so the model finds it from the start.
        if (connected)
            ports.settings->setValue(QStringLiteral("orvu.ollama.connectionVerified"), true);
        OrvuState state;
        state.profileName = QStringLiteral("Ana");
        if (workspace == QLatin1String("measurement")) {
            state.measurements = {test::measurement(70)};
        } else if (workspace == QLatin1String("scanFailed")) {
            HealthReport report = test::report(QStringLiteral("scan.pdf"));
            // The error text is what separates this report from an ordinary one. It leads to one
            // inbox entry and to the "NEEDS ATTENTION" suggestion, even though a provider is
            // connected.
            report.localScanError = QStringLiteral("The page could not be read.");
            state.reports = {report};
        } else if (workspace == QLatin1String("unverified")) {
            // This single report produces two inbox entries, which is why the row expects the
            // plural badge.
            state.reports = {test::report(QStringLiteral("labs.pdf"), true)};
        }
        app::AppModel model(ports.ports());
        test::settle();
        // The state goes into the vault as well as into the model, so both hold the same workspace
        // when the derived values are computed.
        ports.vault->saveState(state);
        app::AppModelTestAccess::load(model, state);
        // The inbox, and the suggestion drawn from it, arrive from the executor.
        QTRY_VERIFY(model.derivedValues().computedReviewItems().has_value());

        const QVariantMap suggestion = model.nextBestAction().toMap();
        QCOMPARE(suggestion.value(QStringLiteral("eyebrow")).toString(), eyebrow);
        QCOMPARE(TodayRules::inboxBadge(model.reviewItems()->count()), badge);
        // Ties the two halves of the card together: the suggestion carries a review item exactly
        // when the inbox is not empty. A missing key reads as an invalid QVariant, which also
        // counts as null.
        QCOMPARE(badge.isEmpty(), suggestion.value(QStringLiteral("reviewItem")).isNull());
    }

    // The ring is cut to the card's rounded outline: every point of its path lies on the card,
    // it covers the card where the ring's line crosses it and nowhere else, and a ring wholly
    // beside the card leaves nothing.
    void ringStaysOnTheCard_data()
    {
        // Only the width varies, because the ring's position does not depend on it. The circle's
        // outer edge runs from x = 945 - 171 = 774 to 945 + 171 = 1116, so a card 600 wide ends
        // before the ring begins, and one 1100 wide cuts off its right side.
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("wide card") << 1100.0 << true;
        QTest::newRow("ring across the corner") << 1000.0 << true;
        QTest::newRow("narrow card") << 600.0 << false;
    }

    void ringStaysOnTheCard()
    {
        QFETCH(double, width);
        QFETCH(bool, drawn);
        const double height = 260;
        const double radius = 28;
        const QPainterPath ring = ringShape(width, height, radius, 310, 32, 790, -160);
        QCOMPARE(!ring.isEmpty(), drawn);
        // With odd-even filling the inner outline leaves a hole whatever direction it is drawn in.
        // The contains calls below follow this rule, so the point at distance 120 depends on it.
        QCOMPARE(ring.fillRule(), Qt::OddEvenFill);
        const QPainterPath card = rules::roundedRect(QRectF(0, 0, width, height), radius);
        // The elements include the control points of curves. A Bézier curve stays within the hull
        // of its control points, so finding these inside the rectangle also bounds the curve
        // between them. The small tolerance absorbs rounding from the path arithmetic.
        for (int i = 0; i < ring.elementCount(); ++i) {
            const QPointF point = ring.elementAt(i);
            QVERIFY2(point.x() >= -0.01 && point.x() <= width + 0.01, qPrintable(QString::number(point.x())));
            QVERIFY2(point.y() >= -0.01 && point.y() <= height + 0.01, qPrintable(QString::number(point.y())));
        }
        // The circle's centre sits at (155 + 790, 130 - 160); its line spans radii 139 to 171.
        const QPointF centre(945, -30);
        // The y axis points down, so positive angles go below the centre. At 100 degrees and
        // distance 155 the point is about (918, 123), well inside the two wider cards.
        const auto onLine = [&](double angle, double distance) {
            const double radians = qDegreesToRadians(angle);
            return centre + distance * QPointF(std::cos(radians), std::sin(radians));
        };
        // The angles are chosen to fall on both sides of the card's edge. At -45 degrees the point
        // lies above the card; at 30 degrees it is about (1079, 48), on the card of width 1100 but
        // beside the one of width 1000.
        for (const double angle : {-45.0, 30.0, 100.0, 135.0, 160.0}) {
            const QPointF inLine = onLine(angle, 155);
            QCOMPARE(ring.contains(inLine), card.contains(inLine));
            // Distances 120 and 190 lie on either side of the line's 139 to 171, so neither the
            // hole nor the area outside the circle may be filled, on the card or off it.
            QVERIFY(!ring.contains(onLine(angle, 120)));
            QVERIFY(!ring.contains(onLine(angle, 190)));
        }
        // A card without width, as before the first layout, must give an empty path and not a
        // stray piece of the ring.
        QVERIFY(ringShape(0, height, radius, 310, 32, 790, -160).isEmpty());
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included after
// it, in the line below.
QTEST_MAIN(TodayRulesTest)
#include "tst_todayrules.moc"
