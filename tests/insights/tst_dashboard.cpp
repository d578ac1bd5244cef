/*
 * Checks how DashboardBuilder turns reports, sheets, measurements and plan actions into one
 * snapshot, and how ActionScope and plandomain::classify behave by themselves. The helpers in the
 * unnamed namespace build small inputs in which little more than the tested property varies. Many
 * tests are table-driven: a slot ending in _data fills rows, and the slot of the same name fetches
 * them. Expected texts that depend on number and date formats go through localised(), which picks
 * the German or the US form for the current pass.
 */
#include "InsightFixtures.h"

#include "insights/DashboardBuilder.h"
#include "insights/HistoryBuilders.h"

#include "ForeignLocale.h"

#include <QTest>

using namespace orvu;

namespace {

const QUuid reportA = QUuid::fromString(QStringLiteral("{AAAAAAAA-0000-4000-8000-00000000000A}"));
// Lower case here, while scopePrefix() expects "BBBBBBBB-...". QUuid keeps no letter case, so the
// capitals have to come from ActionScope::prefix.
const QUuid reportB = QUuid::fromString(QStringLiteral("{bbbbbbbb-0000-4000-8000-00000000000b}"));

// Noon UTC is the same calendar day in zones from UTC-12 up to just before UTC+12, so an expected
// text such as "Mar 2, 2024" does not hinge on the local zone there.
QDateTime noon(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0), Qt::UTC);
}

ManualMeasurement measured(const QString &name, double value, const QString &unit, const QDateTime &when)
{
    ManualMeasurement m;
    // A new id for each call, so two measurements with the same name, value and date still differ
    // in identity.
    m.id = QUuid::createUuid();
    m.kind = MeasurementKind::custom;
    m.name = name;
    m.value = value;
    m.unit = unit;
    m.observedAt = when;
    m.createdAt = when;
    return m;
}

HealthAction action(int priority, const QString &category, const QString &text, const QString &why = QString(),
                    const QString &note = QString())
{
    return HealthAction{priority, category, text, why, note};
}

// Value 1 and unit "u" are fixed, so markers made here differ just in name and flag. seriesKeys()
// overwrites value and unit where they matter.
LabMarker flagged(const QString &name, MarkerFlag flag)
{
    LabMarker marker;
    marker.name = name;
    marker.resultText = QStringLiteral("1");
    marker.numericValue = 1;
    marker.hasNumericValue = true;
    marker.unit = QStringLiteral("u");
    marker.interpretedFlag = flag;
    return marker;
}

// Being reviewed takes two things: an analysis stored under a provider, and that provider in
// verifiedProviders. The needsAttention rows start from this report and clear or swap the second
// part to get an analysis that must be ignored.
HealthReport reviewedReport(const QList<LabMarker> &markers, AIProvider provider = AIProvider::openAI,
                            const QString &date = QStringLiteral("2024-03-02"))
{
    HealthReport report;
    report.id = QUuid::createUuid();
    report.fileName = QStringLiteral("panel.pdf");
    MedicalAnalysis analysis;
    analysis.reportDate = date;
    analysis.markers = markers;
    report.setAnalysis(analysis, provider);
    report.verifiedProviders.insert(provider);
    return report;
}

QStringList names(const QList<HealthAction> &actions)
{
    QStringList result;
    for (const HealthAction &a : actions)
        result.append(a.action);
    return result;
}

// No profile, reports, sheets, completions, actions or scope: the manual measurements are the sole
// input, so each count in the snapshot comes from them.
DashboardSnapshot snapshotOf(const QList<ManualMeasurement> &measurements)
{
    return DashboardBuilder::build(false, {}, {}, {}, {}, measurements, std::nullopt);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot ending in
// _data is not a test itself; it runs before its partner to fill the table. localised() stays
// outside the slots section and so is not taken for a test.
class DashboardTest : public QObject
{
    Q_OBJECT

    static QString localised(const QString &us, const QString &german)
    {
        return orvuGermanPass() ? german : us;
    }

private Q_SLOTS:
    void workflowScore_data()
    {
        // Expected scores are multiples of 20, and what the inputs add can overlap. A measurement
        // adds 40 to the profile's 20, while an unscanned report and an empty sheet score 20 each
        // alone; together with a measurement those two still give 40, not 80.
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<int>("score");
        // A string literal streamed into a row is stored as a QString, which is why plain quotes
        // fit a QString column.
        QTest::newRow("nothing") << "" << 0;
        QTest::newRow("profile only") << "profile" << 20;
        QTest::newRow("profile and a measurement") << "profile measurement" << 60;
        QTest::newRow("unscanned report, empty sheet and a measurement") << "report sheet measurement" << 40;
        QTest::newRow("unscanned report only") << "report" << 20;
        QTest::newRow("scanned report") << "scanned" << 40;
        QTest::newRow("empty sheet only") << "sheet" << 20;
        QTest::newRow("reviewed sheet without rows") << "reviewed-sheet" << 40;
        QTest::newRow("reviewed analysis") << "reviewed-report" << 40;
        QTest::newRow("completed action in any scope") << "completed" << 20;
        QTest::newRow("fixture, profile and completion") << "fixture profile completed" << 100;
    }

    void workflowScore()
    {
        QFETCH(QString, workspace);
        QFETCH(int, score);
        // contains() on the list compares whole words. "reviewed-report" therefore does not also
        // trigger the "report" branch, nor "reviewed-sheet" the one for "sheet", as a substring
        // search in the workspace text would.
        const QStringList parts = workspace.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        OrvuState state = parts.contains(QStringLiteral("fixture")) ? fixtures::insightsLibrary() : OrvuState{};
        if (parts.contains(QStringLiteral("measurement")))
            state.measurements.append(measured(QStringLiteral("Weight"), 70, QStringLiteral("kg"), noon(2024, 1, 1)));
        if (parts.contains(QStringLiteral("report")) || parts.contains(QStringLiteral("scanned"))) {
            // Without an analysis, this report is worth 20; setting localScan, even to a default
            // LocalOCRScan, lifts the row to 40.
            HealthReport report;
            report.id = QUuid::createUuid();
            if (parts.contains(QStringLiteral("scanned")))
                report.localScan = LocalOCRScan{};
            state.reports.append(report);
        }
        if (parts.contains(QStringLiteral("reviewed-report")))
            state.reports.append(reviewedReport({}));
        if (parts.contains(QStringLiteral("sheet")) || parts.contains(QStringLiteral("reviewed-sheet"))) {
            HealthDataSheet sheet;
            sheet.id = QUuid::createUuid();
            sheet.isReviewed = parts.contains(QStringLiteral("reviewed-sheet"));
            state.dataSheets.append(sheet);
        }
        // The stored key belongs to another report, and build() gets no scope below. The row still
        // expects 20, so the score asks whether anything was completed, not whether it fits the
        // current plan.
        if (parts.contains(QStringLiteral("completed")))
            state.completedActionIDs.insert(QStringLiteral("some-other-report|claude|1|Diet|Eat"));
        const DashboardSnapshot snapshot =
            DashboardBuilder::build(parts.contains(QStringLiteral("profile")), state.reports, state.dataSheets,
                                    state.completedActionIDs, {}, state.measurements, std::nullopt);
        QCOMPARE(snapshot.workflowScore, score);
    }

    void needsAttention_data()
    {
        QTest::addColumn<QList<HealthReport>>("reports");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("low and high, in range ignored")
            << QList<HealthReport>{reviewedReport({flagged("Ldl", MarkerFlag::high), flagged("Glucose", MarkerFlag::low),
                                                   flagged("Hdl", MarkerFlag::inRange)})}
            << QStringList{"Glucose", "Ldl"};
        // In code-point order the five are Ferritin, Iron, TSH, apoB, zinc, because capitals come
        // before small letters. The cut after four then drops zinc although it is stored first, so
        // sorting has to happen before cutting.
        QTest::newRow("first four of five, upper-case initials first")
            << QList<HealthReport>{reviewedReport({flagged("zinc", MarkerFlag::high), flagged("Iron", MarkerFlag::low),
                                                   flagged("apoB", MarkerFlag::critical),
                                                   flagged("Ferritin", MarkerFlag::high),
                                                   flagged("TSH", MarkerFlag::low)})}
            << QStringList{"Ferritin", "Iron", "TSH", "apoB"};
        // "LDL " with its trailing blank is flagged in two reports from different providers and
        // listed once. "Ldl" has an unknown flag and is left out, so it gives no second entry.
        QTest::newRow("unknown flag and names kept as stored, duplicates once")
            << QList<HealthReport>{reviewedReport({flagged("LDL ", MarkerFlag::high), flagged("Ldl", MarkerFlag::unknown)}),
                                   reviewedReport({flagged("LDL ", MarkerFlag::low)}, AIProvider::gemini)}
            << QStringList{"LDL "};
        HealthReport unreviewed = reviewedReport({flagged("Glucose", MarkerFlag::high)});
        // The analysis stays in place; just the review mark is gone, so the high glucose value
        // must not show up.
        unreviewed.verifiedProviders.clear();
        QTest::newRow("unreviewed analysis ignored") << QList<HealthReport>{unreviewed} << QStringList{};
        HealthReport otherProvider = reviewedReport({flagged("Glucose", MarkerFlag::high)});
        // The analysis is stored under openAI but claude is the verified provider. The match has
        // to be made per provider: asking merely whether the report has some verified provider
        // would let Glucose through.
        otherProvider.verifiedProviders = {AIProvider::claude};
        QTest::newRow("reviewed provider without analysis") << QList<HealthReport>{otherProvider} << QStringList{};
        // Ordered by code point: U+FF5E comes before U+1F600 although UTF-16 orders them the other way.
        QTest::newRow("code-point order")
            << QList<HealthReport>{reviewedReport({flagged("\U0001F600", MarkerFlag::high), flagged("\uFF5E", MarkerFlag::high)})}
            << QStringList{"\uFF5E", "\U0001F600"};
    }

    void needsAttention()
    {
        QFETCH(QList<HealthReport>, reports);
        QFETCH(QStringList, expected);
        QCOMPARE(DashboardBuilder::build(true, reports, {}, {}, {}, {}, std::nullopt).needsAttention, expected);
    }

    void needsAttentionOfFixture()
    {
        const OrvuState state = fixtures::insightsLibrary();
        const DashboardSnapshot snapshot = DashboardBuilder::build(true, state.reports, state.dataSheets, {}, {},
                                                                   state.measurements, std::nullopt);
        // The first name keeps its blanks and no-break space as stored, and it sorts first because
        // a blank (U+0020) precedes the letters. The parentheses around QStringList{...} keep the
        // preprocessor from taking its commas as separators of macro arguments.
        QCOMPARE(snapshot.needsAttention,
                 (QStringList{"  total \u00A0 cholesterol ", "Ferritin", "Glucose", "HbA1c"}));
        // Every series of the fixture has a single reviewed value.
        QCOMPARE(snapshot.changedMarker, std::nullopt);
        // With no pair of values to compare, the detail holds a hint rather than an empty text.
        QCOMPARE(snapshot.changeDetail, QStringLiteral("Add two reviewed values with the same unit to see change."));
        QCOMPARE(snapshot.risingCount + snapshot.fallingCount + snapshot.unchangedCount, 0);
    }

    void seriesDirections_data()
    {
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("latest");
        QTest::addColumn<int>("rising");
        QTest::addColumn<int>("falling");
        QTest::addColumn<int>("unchanged");
        // The tolerance follows the earlier value: a thousandth of 5.0 is 0.005, so a step of
        // 0.004 counts as unchanged, as does the border case 5.005, while 5.2 is a rise.
        QTest::newRow("within a thousandth") << 5.0 << 5.004 << 0 << 0 << 1;
        QTest::newRow("exactly a thousandth") << 5.0 << 5.005 << 0 << 0 << 1;
        QTest::newRow("rise") << 5.0 << 5.2 << 1 << 0 << 0;
        QTest::newRow("fall") << 5.4 << 5.1 << 0 << 1 << 0;
        // A thousandth of zero is zero, which would turn the smallest step into a change. A floor
        // prevents that: 0.0000005 stays below it, and 0.00001 lies above it and counts as a rise.
        QTest::newRow("from zero within the floor") << 0.0 << 0.0000005 << 0 << 0 << 1;
        QTest::newRow("from zero above the floor") << 0.0 << 0.00001 << 1 << 0 << 0;
        // For a negative value the tolerance goes by its size: a thousandth of 10 is 0.01, and the
        // step from -10 to -10.02 is 0.02 downwards, so it is a fall.
        QTest::newRow("negative previous") << -10.0 << -10.02 << 0 << 1 << 0;
    }

    void seriesDirections()
    {
        QFETCH(double, previous);
        QFETCH(double, latest);
        QFETCH(int, rising);
        QFETCH(int, falling);
        QFETCH(int, unchanged);
        // Same source, name and unit for both values, so they form a single series and exactly one
        // of the three counts is expected to be 1.
        const DashboardSnapshot snapshot =
            snapshotOf({measured("Glucose", previous, "mmol/L", noon(2024, 3, 2)),
                        measured("Glucose", latest, "mmol/L", noon(2024, 3, 9))});
        QCOMPARE(snapshot.risingCount, rising);
        QCOMPARE(snapshot.fallingCount, falling);
        QCOMPARE(snapshot.unchangedCount, unchanged);
        // This holds for the unchanged rows too: a series with two values can be named here
        // without having moved beyond the tolerance.
        QCOMPARE(snapshot.changedMarker, std::optional<QString>(QStringLiteral("Glucose")));
    }

    void changeDetail_data()
    {
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("latest");
        QTest::addColumn<QString>("us");
        QTest::addColumn<QString>("german");
        // The number is the signed difference, latest minus previous, so a fall reads "Lower by
        // -0.3", with both the word and the minus sign.
        QTest::newRow("fall") << 5.4 << 5.1 << "Lower by -0.3 mmol/L since Mar 2, 2024."
                              << "Lower by -0,3 mmol/L since 2. M\u00E4rz 2024.";
        QTest::newRow("rise has a plus") << 5.0 << 5.2 << "Higher by +0.2 mmol/L since Mar 2, 2024."
                                         << "Higher by +0,2 mmol/L since 2. M\u00E4rz 2024.";
        // The word and the number are settled separately. The step of 0.004 lies within the
        // tolerance of 0.005, hence "Unchanged"; shown with at most two decimals it becomes 0, yet
        // it keeps the plus sign of a rise.
        QTest::newRow("unchanged rise") << 5.0 << 5.004 << "Unchanged by +0 mmol/L since Mar 2, 2024."
                                        << "Unchanged by +0 mmol/L since 2. M\u00E4rz 2024.";
        // 13345.678 - 1000 is 12345.678, rounded to two decimals and grouped by thousands. In the
        // German form the point and the comma swap places.
        QTest::newRow("grouped change") << 1000.0 << 13345.678 << "Higher by +12,345.68 mmol/L since Mar 2, 2024."
                                        << "Higher by +12.345,68 mmol/L since 2. M\u00E4rz 2024.";
    }

    void changeDetail()
    {
        QFETCH(double, previous);
        QFETCH(double, latest);
        QFETCH(QString, us);
        QFETCH(QString, german);
        // The later value is dated April 1 while the expected texts say March 2, so the date after
        // "since" is that of the earlier value.
        const DashboardSnapshot snapshot =
            snapshotOf({measured("Glucose", previous, "mmol/L", noon(2024, 3, 2)),
                        measured("Glucose", latest, "mmol/L", noon(2024, 4, 1))});
        QCOMPARE(snapshot.changeDetail, localised(us, german));
    }

    // Sources and units form separate series; names and units that differ only in case meet.
    void seriesKeys()
    {
        HealthReport report = reviewedReport({}, AIProvider::openAI, QStringLiteral("2024-03-01"));
        LabMarker glucose = flagged(QStringLiteral("glucose"), MarkerFlag::inRange);
        glucose.unit = QStringLiteral("mmol/L");
        glucose.numericValue = 5.0;
        // Replaces the empty marker list inside the stored analysis. The provider's review mark
        // from reviewedReport() stays, so the marker counts as reviewed.
        report.analyses[0].analysis.markers = {glucose};
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.isReviewed = true;
        SheetBiomarker row;
        row.name = QStringLiteral("Glucose");
        row.numericValue = 90;
        row.hasNumericValue = true;
        row.unit = QStringLiteral("mg/dL");
        row.observedAt = noon(2024, 3, 3);
        sheet.biomarkers = {row};
        const QList<ManualMeasurement> manual{
            measured("Glucose", 5.0, "mmol/L", noon(2024, 3, 1)), measured("glucose", 5.5, "MMOL/L", noon(2024, 3, 4)),
            measured("Glucose", 100, "mg/dL", noon(2024, 3, 2))};
        // Alone, the analysis and the sheet have one value each; the manual mmol/L pair rises.
        DashboardSnapshot snapshot = DashboardBuilder::build(true, {report}, {sheet}, {}, {}, manual, std::nullopt);
        // The rise is 5.0 to 5.5 in the manual values, matched although "Glucose" and "glucose",
        // "mmol/L" and "MMOL/L" differ in case. Were sources merged, the manual 100 mg/dL of March
        // 2 and the sheet's 90 of March 3 would make a falling pair, and the next check would
        // fail.
        QCOMPARE(snapshot.risingCount, 1);
        QCOMPARE(snapshot.fallingCount + snapshot.unchangedCount, 0);
        // The spelling is that of the newest point of the series, the "glucose" of March 4, not
        // the "Glucose" of March 1.
        QCOMPARE(snapshot.changedMarker, std::optional<QString>(QStringLiteral("glucose")));
        // A second sheet value in mg/dL: a second series, falling, but older than the manual one.
        row.numericValue = 80;
        row.observedAt = noon(2024, 3, 3).addSecs(-3600);
        row.sourceRow = 2;
        sheet.biomarkers.prepend(row);
        snapshot = DashboardBuilder::build(true, {report}, {sheet}, {}, {}, manual, std::nullopt);
        // The sheet now holds 80 at 11:00 and 90 at 12:00 on March 3, a rise beside the manual
        // one. The manual series still gives the name, since its latest value is from March 4.
        QCOMPARE(snapshot.risingCount, 2);
        QCOMPARE(snapshot.changedMarker, std::optional<QString>(QStringLiteral("glucose")));
        // The newest latest value decides the changed marker.
        row.observedAt = noon(2024, 3, 20);
        row.numericValue = 70;
        // The list holds copies, so changing row again leaves the stored 80 and 90 as they are,
        // and this adds a third value instead of altering one.
        sheet.biomarkers.append(row);
        snapshot = DashboardBuilder::build(true, {report}, {sheet}, {}, {}, manual, std::nullopt);
        // The sheet's latest value is now 70 on March 20, later than the manual one of March 4, so
        // the sheet's spelling "Glucose" wins. As 70 is below both 80 and 90, the sheet series
        // changes from rising to falling and the manual one remains the single rise.
        QCOMPARE(snapshot.changedMarker, std::optional<QString>(QStringLiteral("Glucose")));
        QCOMPARE(snapshot.fallingCount, 1);
        QCOMPARE(snapshot.risingCount, 1);
    }

    void allReviewedPointsOrder()
    {
        // One date everywhere: providers in case order, then sheets, then measurements.
        HealthReport report = reviewedReport({flagged("B", MarkerFlag::inRange)}, AIProvider::lmStudio,
                                             QStringLiteral("2024-03-01"));
        // A copy of the stored analysis keeps the report date, so the second provider's marker
        // ties with the first on date.
        MedicalAnalysis openai = report.analyses[0].analysis;
        openai.markers = {flagged(QStringLiteral("A"), MarkerFlag::inRange)};
        // openAI is set after lmStudio but expected before it, so the order in which analyses were
        // added does not decide.
        report.setAnalysis(openai, AIProvider::openAI);
        report.verifiedProviders = {AIProvider::lmStudio, AIProvider::openAI};
        HealthDataSheet sheet;
        sheet.isReviewed = true;
        SheetBiomarker row;
        row.name = QStringLiteral("C");
        row.hasNumericValue = true;
        row.unit = QStringLiteral("u");
        row.observedAt = QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
        sheet.biomarkers = {row};
        const ManualMeasurement manual = measured("D", 1, "u", QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
        // Passed last, yet expected first in the result: the date outranks the order of the
        // sources, which settles ties alone.
        const ManualMeasurement older = measured("E", 1, "u", QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));
        QStringList sources;
        for (const HistoryPoint &p : DashboardBuilder::allReviewedPoints({report}, {sheet}, {manual, older}))
            sources.append(p.sourceID + QLatin1Char(':') + p.markerName);
        QCOMPARE(sources, (QStringList{"manual:E", "openai:A", "lm_studio:B", "sheet:C", "manual:D"}));
    }

    void localScansAreNotReviewedPoints()
    {
        const OrvuState state = fixtures::insightsLibrary();
        // Makes sure that the fixture does hold local-scan points. Without them the loop below
        // would pass without having tested anything.
        QVERIFY(!OCRHistoryBuilder::points(state.reports).isEmpty());
        for (const HistoryPoint &p : DashboardBuilder::allReviewedPoints(state.reports, state.dataSheets, state.measurements))
            QVERIFY(p.sourceID != QLatin1String("ocr"));
    }

    void planActions()
    {
        const QList<HealthAction> actions{
            action(1, "Follow-up", "Book a repeat test"), action(2, "Nutrition", "Add fibre to breakfast"),
            action(3, "Habits", "Take the stairs", "More daily movement"), action(4, "Diet", "Plan weekly meals"),
            action(5, "Training", "Strength sessions twice a week"), action(6, "Nutrition", "Eat more beans")};
        // The scope is report A with claude. The completed keys further down are judged against
        // this pair.
        const std::optional<QString> scope = ActionScope::prefix(reportA, AIProvider::claude);
        DashboardSnapshot snapshot = DashboardBuilder::build(true, {}, {}, {}, actions, {}, scope);
        // The first three actions, in plan order.
        QCOMPARE(names(snapshot.pendingActions), (QStringList{"Book a repeat test", "Add fibre to breakfast", "Take the stairs"}));
        // Nutrition has three candidates, fibre, meals and beans, and the list stops at two. "Plan
        // weekly meals" is included although it is too far down for the pending list, so the
        // domain lists are drawn from the whole plan.
        QCOMPARE(names(snapshot.nutritionActions), (QStringList{"Add fibre to breakfast", "Plan weekly meals"}));
        // "Take the stairs" has the category "Habits"; it is its reason, "More daily movement",
        // that puts it under training.
        QCOMPARE(names(snapshot.trainingActions), (QStringList{"Take the stairs", "Strength sessions twice a week"}));
        // Completed in this scope, in the provider form, and under another report.
        const QSet<QString> completed{ActionScope::key(actions[0].id(), scope), "claude|" + actions[1].id(),
                                      ActionScope::key(actions[2].id(), ActionScope::prefix(reportB, AIProvider::claude))};
        snapshot = DashboardBuilder::build(true, {}, {}, completed, actions, {}, scope);
        // The scoped key and the provider form remove the first two actions. The stairs stay, as
        // their completion belongs to report B, and the fourth and fifth actions move up to refill
        // the list to three.
        QCOMPARE(names(snapshot.pendingActions), (QStringList{"Take the stairs", "Plan weekly meals", "Strength sessions twice a week"}));
        // With the fibre action done, the beans action takes the free second place: completed
        // actions are removed before the list is cut.
        QCOMPARE(names(snapshot.nutritionActions), (QStringList{"Plan weekly meals", "Eat more beans"}));
    }

    void classify_data()
    {
        QTest::addColumn<HealthAction>("action");
        QTest::addColumn<QString>("domain");
        QTest::newRow("nutrition category") << action(1, "Nutrition", "Add beans") << "Nutrition";
        // Both domains match here, nutrition by category and supplements by text. Supplements must
        // be tested first, or this action and the vitamins in "Food" would end up under nutrition.
        QTest::newRow("supplement wins over nutrition")
            << action(1, "Nutrition", "Ask about a vitamin D supplement") << "Supplements";
        QTest::newRow("vitamins in food are supplements") << action(1, "Food", "Get vitamins from food") << "Supplements";
        QTest::newRow("multivitamin") << action(1, "General", "Review your Multivitamin") << "Supplements";
        QTest::newRow("walking is training") << action(1, "Habits", "Go walking after dinner") << "Training";
        QTest::newRow("keyword in why") << action(1, "Habits", "Use the stairs", "Cardio health") << "Training";
        // The safety note counts when the domain is chosen. The evidence library differs: its
        // sources() is expected to ignore the note.
        QTest::newRow("keyword in safety note")
            << action(1, "Habits", "Cook at home", "", "Watch protein intake") << "Nutrition";
        QTest::newRow("fiber spelling") << action(1, "Habits", "More FIBER") << "Nutrition";
        // Prevention is the fallback for an action that none of the keywords match.
        QTest::newRow("nothing matches") << action(1, "Follow-up", "Repeat the test in 3 months") << "Prevention";
        QTest::newRow("words only across fields do not match") << action(1, "Sup", "plement") << "Prevention";
    }

    void classify()
    {
        QFETCH(HealthAction, action);
        QFETCH(QString, domain);
        QCOMPARE(rawValue(plandomain::classify(action)), domain);
    }

    void domainsInOrder()
    {
        // Collects the raw values in case order, so the check pins both the spelling of each value
        // and the order of the enum.
        QStringList raw;
        for (PlanDomain d : allCases<PlanDomain>())
            raw.append(rawValue(d));
        QCOMPARE(raw, (QStringList{"Prevention", "Nutrition", "Training", "Supplements"}));
    }

    void scopePrefix()
    {
        QCOMPARE(ActionScope::prefix(reportB, AIProvider::llamaCpp),
                 std::optional<QString>(QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000B|llama_cpp")));
        // A scope needs both a report and a provider. If either is missing there is no prefix, and
        // key() writes "unscoped" in its place.
        QCOMPARE(ActionScope::prefix(reportB, std::nullopt), std::nullopt);
        QCOMPARE(ActionScope::prefix(std::nullopt, AIProvider::openAI), std::nullopt);
        QCOMPARE(ActionScope::key(QStringLiteral("1|Diet|Eat"), std::nullopt), QStringLiteral("unscoped|1|Diet|Eat"));
    }

    void isCompleted_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("completed");
        const QString a = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A|claude");
        const QString id = QStringLiteral("1|Diet|Eat beans");
        // With a scope, three stored forms count as done: the full "report|provider|id", the
        // shorter "provider|id" and the bare id. Another report or another provider in the key
        // makes it foreign.
        QTest::newRow("same scope") << a + "|" + id << a << true;
        QTest::newRow("provider form") << "claude|" + id << a << true;
        QTest::newRow("bare identifier") << id << a << true;
        QTest::newRow("other report") << "BBBBBBBB-0000-4000-8000-00000000000B|claude|" + id << a << false;
        QTest::newRow("other provider of the report") << "AAAAAAAA-0000-4000-8000-00000000000A|gemini|" + id << a << false;
        QTest::newRow("other provider form") << "gemini|" + id << a << false;
        // "unscoped" is a prefix of its own, not a wildcard: such a key counts just while there is
        // no scope.
        QTest::newRow("unscoped key with a scope") << "unscoped|" + id << a << false;
        QTest::newRow("unscoped key without scope") << "unscoped|" + id << "" << true;
        QTest::newRow("bare identifier without scope") << id << "" << true;
        QTest::newRow("scoped key without scope") << a + "|" + id << "" << false;
        // The prefix "||" has no provider in it. Were the empty part taken for one, the provider
        // form would be "" + "|" + id, exactly the stored key, and the action would wrongly count
        // as done.
        QTest::newRow("prefix of only bars skips the provider form") << "|" + id << "||" << false;
        // The full form still works for such a prefix: "||" + "|" + id is the stored "|||" + id.
        QTest::newRow("prefix of only bars, scoped") << "|||" + id << "||" << true;
    }

    void isCompleted()
    {
        QFETCH(QString, stored);
        QFETCH(QString, scope);
        QFETCH(bool, completed);
        // The table column is a plain QString, so an empty text stands for "no scope" and is
        // turned into nullopt here.
        const std::optional<QString> prefix = scope.isEmpty() ? std::nullopt : std::optional<QString>(scope);
        QCOMPARE(ActionScope::isCompleted(QStringLiteral("1|Diet|Eat beans"), {stored}, prefix), completed);
    }

    void completionMatchesCanonicallyEquivalentText()
    {
        const std::optional<QString> scope = ActionScope::prefix(reportA, AIProvider::openAI);
        // Stored with the single characters U+00E4 and U+00E9, then looked up with a letter
        // followed by a combining mark. The two spellings differ in code units, so a plain set
        // lookup misses them; both sides must be brought to one normal form. The letters without
        // marks must still not match.
        const QSet<QString> stored{ActionScope::key(QStringLiteral("1|Di\u00E4t|Caf\u00E9"), scope)};
        QVERIFY(ActionScope::isCompleted(QStringLiteral("1|Dia\u0308t|Cafe\u0301"), stored, scope));
        QVERIFY(!ActionScope::isCompleted(QStringLiteral("1|Diat|Cafe"), stored, scope));
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
ORVU_TEST_MAIN_US_THEN_FOREIGN_LOCALE(DashboardTest)
#include "tst_dashboard.moc"
