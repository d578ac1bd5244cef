// The values the views read from the workspace (selected report, counts, the review inbox, the
// next best action, search hits, the dashboard, the timeline) and the navigation operations,
// on the real vault, the real settings file and the test session's keyring.

#include "CoordinatorTest.h"
#include "Records.h"
#include "app/ChatArea.h"
#include "app/DerivedValues.h"
#include "app/PresentationArea.h"
#include "insights/PlanActions.h"
#include "model/Json.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

// A data table in this class has an OrvuState column. addColumn() and QFETCH carry it inside a
// QVariant, so the type must be declared to the meta-type system. The macro belongs at global
// scope, hence the qualified name.
Q_DECLARE_METATYPE(orvu::OrvuState)

namespace {

HealthAction action(qint64 priority, const QString &category, const QString &text)
{
    HealthAction result;
    result.priority = priority;
    result.category = category;
    result.action = text;
    result.why = QStringLiteral("Supports steady glucose.");
    return result;
}

// An analysed report whose analysis suggests two actions; verified (no inbox item for it) and
// extracted locally when asked.
HealthReport plannedReport(const QString &fileName, bool settled)
{
    // The report must already hold an OpenAI analysis, which the `true` asks for. The analysis is
    // a local copy, so the new actions reach the report only through setAnalysis() below.
    HealthReport result = report(fileName, true);
    MedicalAnalysis analysis = result.analysis(AIProvider::openAI).value();
    // Exactly two actions: the dashboard test expects both pending, or one once "Walk daily"
    // counts as completed. That test takes the first action of the list as the one to complete.
    analysis.actions = {action(1, QStringLiteral("Lifestyle"), QStringLiteral("Walk daily")),
                        action(2, QStringLiteral("Nutrition"), QStringLiteral("Add fibre at breakfast"))};
    result.setAnalysis(analysis, AIProvider::openAI);
    // Settling adds both the verification and the local scan. A report left unsettled gets
    // neither, so countsFollowTheWorkspace() finds one verified and one scanned report among its
    // two planned ones.
    if (settled) {
        result.verifiedProviders = {AIProvider::openAI};
        LocalOCRScan scan;
        // This is the time of the scan, not the date of the report. The scan's reportDate stays
        // unset, so a report from here counts as undated until a test fills that in, as the badge
        // test does for planned.pdf.
        scan.scannedAt = QDateTime(QDate(2026, 2, 11), QTime(9, 0), Qt::UTC);
        OCRMarkerCandidate candidate;
        candidate.name = QStringLiteral("Glucose");
        candidate.resultText = QStringLiteral("5.4");
        candidate.numericValue = 5.4;
        candidate.unit = QStringLiteral("mmol/L");
        candidate.rawLine = QStringLiteral("Glucose 5.4 mmol/L");
        scan.markers = {candidate};
        result.localScan = scan;
    }
    return result;
}

// Builds an imported sheet of two biomarker rows. An unreviewed sheet gives the inbox an item,
// while a reviewed one does not, which lets the tests choose whether a sheet asks for attention.
HealthDataSheet sheet(const QString &fileName, bool reviewed)
{
    HealthDataSheet result;
    result.id = QUuid::createUuid();
    result.fileName = fileName;
    result.importedAt = QDateTime(QDate(2026, 2, 5), QTime(7, 0), Qt::UTC);
    result.encryptedPath = QStringLiteral("/nowhere/sheet.orvu");
    SheetBiomarker row;
    row.name = QStringLiteral("Ferritin");
    row.resultText = QStringLiteral("42");
    row.numericValue = 42;
    row.hasNumericValue = true;
    row.unit = QStringLiteral("ng/mL");
    row.observedAt = QDateTime(QDate(2026, 1, 30), QTime(8, 0), Qt::UTC);
    row.sourceSheet = QStringLiteral("Labs");
    row.sourceRow = 2;
    // The second row starts as a copy and differs by name alone, so Ferritin and Glucose share the
    // value, unit, date and source row. Two such sheets give the four sheet biomarkers that the
    // counts test expects.
    result.biomarkers = {row, row};
    result.biomarkers[1].name = QStringLiteral("Glucose");
    result.isReviewed = reviewed;
    // The review date is set together with the flag, so an unreviewed sheet carries no date that
    // contradicts it.
    if (reviewed)
        result.reviewedAt = QDateTime(QDate(2026, 2, 6), QTime(7, 0), Qt::UTC);
    return result;
}

// Turns an id into the text form that the model's view-facing calls take and that its maps hold,
// so ids from the C++ records can be passed in or compared with what the views see.
QString idText(const QUuid &id)
{
    return json::uuidText(id);
}

} // namespace

// Drives the model through its public calls and reads each result back from the C++ values, from
// the maps and list models the views use, or from signal counts. A test first builds an OrvuState,
// then calls startWith(), and only then acts. Tests on background builds switch the executor to
// holding work after that, and decide themselves when each build ends. QObject stays the first
// base class because moc requires it.
class TestDerived : public QObject, CoordinatorTest
{
    Q_OBJECT

    // A coordinator whose library `state` was loaded; `connected` local providers passed their
    // connection test earlier (as the settings remember it).
    void startWith(const OrvuState &state, bool connected = false)
    {
        // The setting is written before the model starts, so the connection counts as remembered
        // from an earlier run rather than as a change made during this one.
        if (connected)
            m_ports->settings->setValue(QStringLiteral("orvu.ollama.connectionVerified"), true);
        startModel();
        loadLibrary(state);
        // The review inbox (and the next best action with it) is built once control returns to
        // the event loop.
        QTRY_VERIFY(model().derivedValues().computedReviewItems().has_value());
    }

    // A profile without a name puts an item of its own in the inbox, as the "unnamed profile" row
    // of theNextBestAction() shows. Tests that need an otherwise quiet inbox pass their state
    // through here. The state is taken by value, so `named({})` gives an empty workspace with just
    // a name.
    static OrvuState named(OrvuState state)
    {
        state.profileName = QStringLiteral("Ada");
        return state;
    }

private Q_SLOTS:
    // Runs before each test and each data row, so no row starts with the ports of the one before.
    // When the check fails, Qt Test skips the row instead of running it without ports.
    void init()
    {
        QVERIFY(openPorts());
    }

    // Qt Test calls this after a row even when the row returned early from a failed check, so the
    // ports are closed in that case too.
    void cleanup()
    {
        closePorts();
    }

    // --- the selected report and the counts -----------------------------------------------------------

    void theSelectedReportFallsBack_data()
    {
        QTest::addColumn<QList<bool>>("analysed"); // per report, newest first
        QTest::addColumn<int>("selected");         // index of the report that names itself; -1 none, -2 a deleted one
        QTest::addColumn<int>("expected");         // index of the selected report, -1 none

        // Report 2 has no analysis and report 1 has one, yet 2 is expected: a report that is named
        // and present wins over the fallback to an analysed one.
        QTest::newRow("named report") << QList<bool>{false, true, false} << 2 << 2;
        // Reports 1 and 2 are both analysed, so the expected 1 shows that the fallback takes the
        // first analysed report in list order, not the last, and passes over the unanalysed report
        // 0.
        QTest::newRow("deleted report: first analysed") << QList<bool>{false, true, true} << -2 << 1;
        QTest::newRow("nothing selected: first analysed") << QList<bool>{false, false, true} << -1 << 2;
        // With no analysed report to fall back on, the choice is simply index 0. An empty list, in
        // the next row, leaves nothing to select.
        QTest::newRow("none analysed: first report") << QList<bool>{false, false} << -2 << 0;
        QTest::newRow("no reports") << QList<bool>{} << -2 << -1;
    }

    void theSelectedReportFallsBack()
    {
        QFETCH(QList<bool>, analysed);
        QFETCH(int, selected);
        QFETCH(int, expected);
        OrvuState state;
        // Reports are appended in column order, so an index in the data table is also the index in
        // `state.reports`, and r0.pdf stands first.
        for (qsizetype i = 0; i < analysed.size(); ++i)
            state.reports.append(report(QStringLiteral("r%1.pdf").arg(i), analysed.at(i)));
        startWith(state);
        // The three branches match the column's codes: a real id, a fresh id that no report has,
        // and a null variant, which is how a null from QML arrives.
        if (selected >= 0)
            model().setSelectedReportID(idText(state.reports.at(selected).id));
        else if (selected == -2)
            model().setSelectedReportID(idText(QUuid::createUuid()));
        else
            model().setSelectedReportID(QVariant::fromValue(nullptr));

        // Returning here keeps -1 from being used as an index below. The view-facing property has
        // to be a null variant, not an empty map.
        if (expected < 0) {
            QCOMPARE(model().selectedReportValue(), std::nullopt);
            QCOMPARE(model().selectedReport(), QVariant::fromValue(nullptr));
            return;
        }
        // The same report is checked twice, as the C++ value and as the map for the views, so the
        // two cannot drift apart unnoticed.
        const HealthReport &want = state.reports.at(expected);
        QCOMPARE(model().selectedReportValue(), std::optional(want));
        QCOMPARE(model().selectedReport().toMap().value(QStringLiteral("id")).toString(), idText(want.id));
    }

    void countsFollowTheWorkspace()
    {
        OrvuState state = named({});
        // One report without an analysis, one analysed and settled, one analysed and not settled.
        // That gives 2 analysed, 1 verified and 1 scanned, so a count that used the wrong
        // condition would show a different number.
        state.reports = {report(QStringLiteral("plain.pdf")), plannedReport(QStringLiteral("settled.pdf"), true),
                         plannedReport(QStringLiteral("pending.pdf"), false)};
        state.dataSheets = {sheet(QStringLiteral("a.csv"), true), sheet(QStringLiteral("b.csv"), false)};
        startWith(state, /*connected=*/true);

        QCOMPARE(model().analyzedCount(), 2);
        QCOMPARE(model().verifiedCount(), 1);
        QCOMPARE(model().scannedCount(), 1);
        QCOMPARE(model().reviewedSheetCount(), 1);
        // Both sheets count here, the unreviewed one too: 2 sheets with 2 rows each make 4,
        // although the reviewed sheet count above is 1.
        QCOMPARE(model().sheetBiomarkerCount(), 4);
        QCOMPARE(model().sourceLinkedBiomarkerCount(), 5);
        QCOMPARE(model().connectedProviderCount(), 1);
        // The latest report is the first of the list even though it has no analysis. The fallback
        // for the selected report would pass over plain.pdf and take settled.pdf.
        QCOMPARE(model().latestReport().toMap().value(QStringLiteral("fileName")).toString(), QStringLiteral("plain.pdf"));
        QCOMPARE(model().latestReportID(), model().latestReport().toMap().value(QStringLiteral("id")).toString());
        // Two empty strings would also pass the comparison above, so the id is checked for content
        // as well.
        QVERIFY(!model().latestReportID().isEmpty());
        QVERIFY(!model().derivedValues().timelineEvents().isEmpty());
    }

    void theSelectedAnalysisReachesTheViews()
    {
        OrvuState state = named({});
        state.reports = {plannedReport(QStringLiteral("settled.pdf"), true)};
        startWith(state);
        // No report is chosen by the test; the only report of the library is the one shown.
        const QVariantMap shown = model().selectedReport().toMap().value(QStringLiteral("selectedAnalysis")).toMap();
        const MedicalAnalysis analysis = *state.reports.first().selectedAnalysis();
        // The review count, the urgency title and the marker's id and unit text come from
        // functions in C++. A view cannot call those on a plain map, so the map has to carry their
        // results.
        QCOMPARE(shown.value(QStringLiteral("reviewCount")).toInt(), analysis.reviewCount());
        QCOMPARE(shown.value(QStringLiteral("urgencyTitle")).toString(), urgency::title(analysis.urgencyLevel));
        const QVariantMap marker = shown.value(QStringLiteral("markers")).toList().first().toMap();
        QCOMPARE(marker.value(QStringLiteral("id")).toString(), analysis.markers.first().id());
        QCOMPARE(marker.value(QStringLiteral("resultWithUnit")).toString(), analysis.markers.first().resultWithUnit());
        QCOMPARE(shown.value(QStringLiteral("graphableMarkers")).toList().size(), analysis.graphableMarkers().size());
        QCOMPARE(model().derivedValues().selectedActions(), analysis.actions);
    }

    // --- the dashboard's action scope ------------------------------------------------------------------

    void theDashboardScopesActionsByTheChosenProvider_data()
    {
        QTest::addColumn<bool>("providerChosen");
        QTest::addColumn<QString>("completedForm"); // "scoped" or "unscoped"
        QTest::addColumn<bool>("counted");

        // A completion counts only when its key has the form the dashboard looks for: with the
        // report and provider prefix when a provider is chosen, without it when none is. The four
        // rows pair both situations with both forms, and the mismatched pairs must leave the
        // action pending.
        QTest::newRow("no provider chosen, unscoped key") << false << "unscoped" << true;
        QTest::newRow("no provider chosen, scoped key") << false << "scoped" << false;
        QTest::newRow("provider chosen, scoped key") << true << "scoped" << true;
        QTest::newRow("provider chosen, unscoped key") << true << "unscoped" << false;
    }

    void theDashboardScopesActionsByTheChosenProvider()
    {
        QFETCH(bool, providerChosen);
        QFETCH(QString, completedForm);
        QFETCH(bool, counted);
        HealthReport planned = plannedReport(QStringLiteral("settled.pdf"), true);
        if (!providerChosen)
            planned.selectedProvider.reset(); // still shows its first analysis
        const HealthAction walk = planned.analyses.first().analysis.actions.first();
        const std::optional<QString> scoped = ActionScope::prefix(planned.id, AIProvider::openAI);
        // Passing no prefix gives the unscoped key. The action id is the same in both forms, so
        // the prefix is all that separates a match from a mismatch.
        const QString key = ActionScope::key(walk.id(), completedForm == QLatin1String("scoped") ? scoped : std::nullopt);
        OrvuState state = named({});
        state.reports = {planned};
        state.completedActionIDs = {key};
        startWith(state);

        // Both suggestions appear whether or not a provider is chosen, so a different pending
        // count below comes from the completion key and not from a missing analysis.
        QCOMPARE(model().derivedValues().selectedActions().size(), 2);
        const DashboardSnapshot snapshot = model().derivedValues().dashboardSnapshot();
        // The action is looked up by its id because the size alone would not tell which of the two
        // was dropped from the pending list.
        const bool walkPending = std::any_of(snapshot.pendingActions.cbegin(), snapshot.pendingActions.cend(),
                                             [&](const HealthAction &pending) { return pending.id() == walk.id(); });
        QCOMPARE(walkPending, !counted);
        // With a matching key one of the two actions remains, "Add fibre at breakfast". With a
        // mismatched key both do.
        QCOMPARE(snapshot.pendingActions.size(), counted ? 1 : 2);
    }

    // --- the dashboard built off the GUI thread ----------------------------------------------------------

    void theComputedDashboardMatchesTheBuilder_data()
    {
        QTest::addColumn<OrvuState>("state");
        HealthReport planned = plannedReport(QStringLiteral("settled.pdf"), true);
        HealthReport unscoped = plannedReport(QStringLiteral("unscoped.pdf"), false);
        // With no provider chosen the report still shows its first analysis, so this state takes
        // the unscoped path through the builder.
        unscoped.selectedProvider.reset();
        OrvuState everything = named(sampleLibrary());
        everything.reports.prepend(planned);
        everything.dataSheets = {sheet(QStringLiteral("labs.csv"), true), sheet(QStringLiteral("new.csv"), false)};
        // The key carries the prefix of the prepended report and its chosen provider, so the
        // completion applies to that report's "Walk daily".
        everything.completedActionIDs.insert(
            ActionScope::key(planned.analyses.first().analysis.actions.first().id(),
                             ActionScope::prefix(planned.id, AIProvider::openAI)));
        OrvuState noProvider = named({});
        noProvider.reports = {unscoped};
        QTest::newRow("empty workspace") << OrvuState();
        QTest::newRow("records, sheets, a scoped completion") << everything;
        QTest::newRow("a report without a chosen provider") << noProvider;
    }

    // What the executor builds is what the builder gives on the GUI thread, for the workspace as
    // it is when the build ends; one build serves every request until an input changes.
    void theComputedDashboardMatchesTheBuilder()
    {
        QFETCH(OrvuState, state);
        startWith(state);
        // Work is held only after startWith() has returned with the inbox built. From here on the
        // held count reflects what the test itself asks for.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        QSignalSpy computed(&model(), &AppModel::dashboardComputed);
        QVERIFY(!model().derivedValues().computedDashboard());
        model().derivedValues().requestDashboard();
        // The second request comes while the first build is still waiting and must join it, so one
        // piece of held work is expected, not two.
        model().derivedValues().requestDashboard();
        QCOMPARE(m_ports->executor->heldCount(), 1);
        QVERIFY(!model().derivedValues().computedDashboard());
        m_ports->executor->runAll();
        QCOMPARE(computed.count(), 1);
        QVERIFY(model().derivedValues().computedDashboard());
        // The builder runs again on the GUI thread as the reference, on the same unchanged
        // workspace, and the two snapshots must be equal.
        QCOMPARE(*model().derivedValues().computedDashboard(), model().derivedValues().dashboardSnapshot());
        // The value is current now, so another request queues nothing and the number of builds
        // stays at 1.
        model().derivedValues().requestDashboard();
        QCOMPARE(m_ports->executor->heldCount(), 0);
        QCOMPARE(model().derivedValues().dashboardBuilds(), 1);
    }

    void aStaleDashboardBuildIsDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("profile name") << "name";
        QTest::newRow("completed action") << "action";
        QTest::newRow("selected report") << "selection";
        QTest::newRow("lock") << "lock";
    }

    // A build that ends after one of its inputs changed publishes nothing; the build asked for
    // after the change is the one shown, even when the older one ends after it.
    void aStaleDashboardBuildIsDropped()
    {
        QFETCH(QString, change);
        OrvuState state = named(sampleLibrary());
        state.reports.prepend(plannedReport(QStringLiteral("planned.pdf"), true));
        // The privacy lock has to be enabled in the settings before the model starts; the test
        // then locks the running model with lockPrivacy().
        if (change == QLatin1String("lock"))
            m_ports->settings->setValue(QStringLiteral("orvu.privacyLockEnabled"), true);
        startWith(state);
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        QSignalSpy computed(&model(), &AppModel::dashboardComputed);
        // This build is the one that goes stale. It is the first work held, so it keeps index 0
        // while later work queues up behind it.
        model().derivedValues().requestDashboard();
        QCOMPARE(m_ports->executor->heldCount(), 1);

        if (change == QLatin1String("name")) {
            model().saveProfileName(QStringLiteral("Grace"));
        } else if (change == QLatin1String("action")) {
            model().toggleAction(model().derivedValues().selectedActions().first().id());
        } else if (change == QLatin1String("selection")) {
            // The last report is not the one shown, because the planned report was put in front,
            // so this is a real change of selection.
            model().setSelectedReportID(idText(model().reportList().last().id));
        } else {
            model().lockPrivacy();
            // Locking empties the report list, so the newer build describes a workspace without
            // records while the stale one still holds them. Publishing the stale one would show
            // records behind the lock.
            QVERIFY(model().reportList().isEmpty());
        }
        // The change alone withdraws the value; it does not wait for a new request or for the
        // stale build to end.
        QVERIFY(!model().derivedValues().computedDashboard());
        model().derivedValues().requestDashboard();
        // The newer build is the last work asked for (a change may have queued its save between).
        const int newer = m_ports->executor->heldCount() - 1;
        // Index 0 is the stale build, so the newer one must sit at 1 or higher. At 0 the change
        // would have started no build of its own.
        QVERIFY(newer >= 1);

        // The newer build ends first, then the stale one: the stale one changes nothing.
        m_ports->executor->runHeld(newer);
        QCOMPARE(computed.count(), 1);
        // The reference is taken after the change, so it describes the new inputs, and it is used
        // again below once the stale build has ended.
        const DashboardSnapshot current = model().derivedValues().dashboardSnapshot();
        QCOMPARE(*model().derivedValues().computedDashboard(), current);
        m_ports->executor->runHeld(0);
        QCOMPARE(computed.count(), 1);
        QCOMPARE(*model().derivedValues().computedDashboard(), current);
        // Two builds were asked for and ran, but only the published one is counted.
        QCOMPARE(model().derivedValues().dashboardBuilds(), 1);
        // This runs what is left, such as a save queued by the change. Saving must not announce
        // another dashboard.
        m_ports->executor->runAll();
        QCOMPARE(computed.count(), 1);
    }

    // The source-linked values follow the records the same way: one build per state of the
    // records, what the builders give on the GUI thread, and a build that ends after a newer
    // change (here a new measurement) publishes nothing.
    void theSourceLinkedValuesAreBuiltOncePerChange()
    {
        OrvuState state = named(sampleLibrary());
        state.reports.prepend(plannedReport(QStringLiteral("planned.pdf"), true));
        state.dataSheets = {sheet(QStringLiteral("labs.csv"), true)};
        startWith(state);
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        QSignalSpy computed(&model(), &AppModel::sourceLinkedPointsComputed);
        model().derivedValues().requestSourceLinkedPoints();
        // Changes of anything but the records leave the value current.
        m_ports->executor->runAll();
        // The selection and the profile name are inputs of the dashboard but not of the
        // source-linked values, so the request below finds the value still current and queues
        // nothing.
        model().setSelectedReportID(idText(model().reportList().last().id));
        model().saveProfileName(QStringLiteral("Grace"));
        m_ports->executor->runAll(); // the name's save
        model().derivedValues().requestSourceLinkedPoints();
        QCOMPARE(m_ports->executor->heldCount(), 0);
        QCOMPARE(computed.count(), 1);
        QCOMPARE(*model().derivedValues().computedSourceLinkedPoints(), model().derivedValues().sourceLinkedPoints());
        // Two empty lists would compare equal, so the list is also required to hold something.
        QVERIFY(!model().derivedValues().computedSourceLinkedPoints()->isEmpty());

        model().derivedValues().requestSourceLinkedPoints();
        QVERIFY(model().addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("71"), QString(),
                                       QStringLiteral("kg"), m_ports->clock->now(), QString()));
        // Adding a measurement changes the records, and the old value is withdrawn at once, before
        // any new build is asked for.
        QVERIFY(!model().derivedValues().computedSourceLinkedPoints());
        // The save is run off first so that the held count below covers the build alone.
        m_ports->executor->runAll(); // the measurement's save
        model().derivedValues().requestSourceLinkedPoints();
        model().derivedValues().requestSourceLinkedPoints();
        QCOMPARE(m_ports->executor->heldCount(), 1); // the first request started nothing: it was current
        m_ports->executor->runAll();
        QCOMPARE(computed.count(), 2);
        QCOMPARE(*model().derivedValues().computedSourceLinkedPoints(), model().derivedValues().sourceLinkedPoints());

        // A stale build ending last changes nothing.
        Access::setMeasurements(model(), {});
        model().derivedValues().requestSourceLinkedPoints();
        Access::setMeasurements(model(), state.measurements);
        model().derivedValues().requestSourceLinkedPoints();
        QCOMPARE(m_ports->executor->heldCount(), 2);
        m_ports->executor->runHeld(1);
        m_ports->executor->runHeld(0);
        // Two announcements came from the earlier steps and one from the newer build. The stale
        // build, which ends last and saw no measurements, adds none.
        QCOMPARE(computed.count(), 3);
        QCOMPARE(*model().derivedValues().computedSourceLinkedPoints(), model().derivedValues().sourceLinkedPoints());
    }

    // The Biomarkers badge counts what the biomarkers page counts: the values it shows, an
    // undated local scan and an unreviewed sheet counting in neither, a value a report repeats on
    // another page once. A small library is counted at once, a large one off the GUI thread; an
    // emptied workspace shows 0 at once.
    void theBadgeCountsTheBiomarkersPagesValues_data()
    {
        QTest::addColumn<int>("extraRows"); // more rows of the reviewed sheet
        QTest::newRow("a small library") << 0;
        QTest::newRow("a large library") << 2500;
    }
    void theBadgeCountsTheBiomarkersPagesValues()
    {
        QFETCH(int, extraRows);
        OrvuState state = named(sampleLibrary());
        state.reports.prepend(plannedReport(QStringLiteral("planned.pdf"), true));
        // The date is set on both the scan and the analysis, since each source supplies one of the
        // two glucose values and an undated one would not count. The scan holds a QDateTime, the
        // analysis a text date.
        state.reports[0].localScan->reportDate = QDateTime(QDate(2026, 2, 10), QTime(0, 0), Qt::UTC);
        state.reports[0].analyses[0].analysis.reportDate = QStringLiteral("2026-02-10");
        // The same glucose on page 2, and a report whose scan found no date.
        OCRMarkerCandidate repeated = state.reports[0].localScan->markers.constFirst();
        // Only the page differs from the first marker, so this is the same value repeated within
        // one report and must count once.
        repeated.sourcePage = 2;
        state.reports[0].localScan->markers.append(repeated);
        state.reports.append(plannedReport(QStringLiteral("undated.pdf"), true));
        state.dataSheets = {sheet(QStringLiteral("labs.csv"), true), sheet(QStringLiteral("draft.csv"), false)};
        for (int i = 0; i < extraRows; ++i) {
            SheetBiomarker row = state.dataSheets[0].biomarkers.constFirst();
            // Every added row gets its own source row and day, so none is taken for a repeat of
            // another: i = 0 gives row 3 on 29 January 2026, i = 1 gives row 4 on 28 January.
            row.sourceRow = 3 + i;
            row.observedAt = row.observedAt->addDays(-1 - i);
            state.dataSheets[0].biomarkers.append(row);
        }
        startWith(state);
        QSignalSpy announced(&model(), &AppModel::sourceValueCountChanged);
        // Counts the list that is built on the GUI thread, as a second reference beside the number
        // worked out by hand.
        const auto shown = [this] { return int(model().derivedValues().sourceLinkedPoints().size()); };
        // planned.pdf's scanned glucose once and its verified glucose; the sample's measurement;
        // labs.csv's rows. Nothing of undated.pdf (no report date in its scan or analysis).
        const int expected = 5 + extraRows;
        // The small library must have the right count before control returns to the event loop, so
        // it is read without waiting. For the large one, with 2505 values expected, only the
        // waiting check below applies.
        if (extraRows == 0)
            QCOMPARE(model().sourceValueCount(), expected);
        QTRY_COMPARE(model().sourceValueCount(), expected);
        QCOMPARE(model().sourceValueCount(), shown());
        // The two counts have similar names but follow different rules. This library is made so
        // that they differ, which would reveal one being used for the other.
        QVERIFY(model().sourceLinkedBiomarkerCount() != model().sourceValueCount());

        QVERIFY(model().addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("71"), QString(),
                                       QStringLiteral("kg"), m_ports->clock->now(), QString()));
        if (extraRows == 0)
            QCOMPARE(model().sourceValueCount(), expected + 1);
        QTRY_COMPARE(model().sourceValueCount(), expected + 1);
        QCOMPARE(model().sourceValueCount(), shown());

        const qsizetype before = announced.count();
        // An emptied workspace must read 0 at once, with no wait, for the large library too. The
        // change is announced exactly once, so no second signal follows from an intermediate
        // value.
        Access::load(model(), named({}));
        QCOMPARE(model().sourceValueCount(), 0);
        QCOMPARE(announced.count(), before + 1);
    }

    // --- next best action -------------------------------------------------------------------------------

    void theNextBestAction_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<AppModel::Section>("destination");
        QTest::addColumn<bool>("hasItem");

        using S = AppModel::Section;
        // An empty workspace leads to the records with or without a connected provider, so the
        // missing records outrank the missing connection.
        QTest::newRow("empty, connected") << "empty" << true << "START HERE" << S::Records << false;
        QTest::newRow("empty") << "empty" << false << "START HERE" << S::Records << false;
        // With records present and nothing to review, the connection decides: without one the
        // suggestion is the optional model setup, with one everything is up to date.
        QTest::newRow("one measurement") << "measurement" << false << "OPTIONAL" << S::ModelSettings << false;
        QTest::newRow("one measurement, connected") << "measurement" << true << "UP TO DATE" << S::Today << false;
        QTest::newRow("settled report, connected") << "settled" << true << "UP TO DATE" << S::Today << false;
        QTest::newRow("unreviewed sheet") << "sheet" << true << "NEXT BEST ACTION" << S::Review << true;
        // The provider is not connected here either, yet the result is the inbox item and not
        // "OPTIONAL": open review work comes before the model setup.
        QTest::newRow("unverified analysis") << "pending" << false << "NEXT BEST ACTION" << S::Review << true;
        QTest::newRow("unnamed profile") << "unnamed" << true << "NEXT BEST ACTION" << S::Review << true;
        QTest::newRow("failed analysis first") << "failed" << true << "NEEDS ATTENTION" << S::Review << true;
    }

    void theNextBestAction()
    {
        QFETCH(QString, workspace);
        QFETCH(bool, connected);
        QFETCH(QString, eyebrow);
        QFETCH(AppModel::Section, destination);
        QFETCH(bool, hasItem);

        OrvuState state = named({});
        if (workspace == QLatin1String("measurement"))
            state.measurements = {measurement(70)};
        else if (workspace == QLatin1String("settled"))
            state.reports = {plannedReport(QStringLiteral("settled.pdf"), true)};
        else if (workspace == QLatin1String("sheet"))
            state.dataSheets = {sheet(QStringLiteral("labs.csv"), false)};
        else if (workspace == QLatin1String("pending"))
            state.reports = {plannedReport(QStringLiteral("pending.pdf"), false)};
        else if (workspace == QLatin1String("unnamed"))
            state.profileName.clear();
        else if (workspace == QLatin1String("failed")) {
            HealthReport failed = plannedReport(QStringLiteral("failed.pdf"), true);
            // The report is settled, so the failed status is its one reason to be in the inbox. It
            // stands second in the list behind a report waiting for verification, which shows that
            // its item comes first by urgency and not by list order.
            failed.status = ReportStatus::failed;
            state.reports = {plannedReport(QStringLiteral("pending.pdf"), false), failed};
        }
        startWith(state, connected);

        const NextBestAction next = model().derivedValues().nextBestActionFor(model().derivedValues().reviewItems());
        QCOMPARE(next.eyebrow, eyebrow);
        // The C++ value uses the internal section type, so it is converted to the enum the views
        // know before comparing.
        QCOMPARE(AppModel::toView(next.destination), destination);
        QCOMPARE(next.reviewItem.has_value(), hasItem);
        if (hasItem) {
            // When there is work in the inbox, the suggestion is its first item and takes over
            // that item's title and button text.
            const ReviewItem first = model().derivedValues().reviewItems().first();
            QCOMPARE(*next.reviewItem, first);
            QCOMPARE(next.title, first.title);
            QCOMPARE(next.actionTitle, first.actionTitle);
        }
        const QVariantMap shown = model().nextBestAction().toMap();
        QCOMPARE(shown.value(QStringLiteral("eyebrow")).toString(), eyebrow);
        QCOMPARE(shown.value(QStringLiteral("destination")).value<AppModel::Section>(), destination);
        // The key holds null when no item stands behind the suggestion, which lets a view test it
        // directly.
        QCOMPARE(shown.value(QStringLiteral("reviewItem")).isNull(), !hasItem);
    }

    void aBlockedVaultNeedsAttentionFirst()
    {
        startWith(named(sampleLibrary()), /*connected=*/true);
        // A save that fails while the keyring no longer answers for the key: the vault is blocked.
        m_ports->keyring->setKeyCheckFails(true);
        // The next save is made to fail while the keyring check fails too; the test needs both
        // together to reach the blocked state. persist() must report the failure, and the vault
        // then counts as not ready.
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        QVERIFY(!Access::persist(model()));
        QVERIFY(!model().isLocalVaultReady());

        const NextBestAction next = model().derivedValues().nextBestActionFor(model().derivedValues().reviewItems());
        QCOMPARE(next.eyebrow, QStringLiteral("NEEDS ATTENTION"));
        // The library and the connection would otherwise allow calmer suggestions, but restoring
        // the vault comes before them, and running the action leads to the privacy section.
        QCOMPARE(next.reviewItem->kind, ReviewItemKind::restoreVault());
        model().performNextBestAction();
        QCOMPARE(model().selection(), AppModel::Section::Privacy);
    }

    void runningTheNextBestAction_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<AppModel::Section>("section");
        QTest::addColumn<bool>("addReport");
        QTest::addColumn<bool>("quickEntry");

        using S = AppModel::Section;
        // The section the user is on is Plan; only what the action opens changes.
        QTest::newRow("START HERE opens the add-record sheet") << "empty" << true << S::Plan << true << false;
        QTest::newRow("UP TO DATE opens the quick entry") << "measurement" << true << S::Plan << false << true;
        QTest::newRow("OPTIONAL opens the AI models") << "measurement" << false << S::ModelSettings << false << false;
        QTest::newRow("an unnamed profile opens its setup") << "unnamed" << true << S::Plan << false << false;
    }

    void runningTheNextBestAction()
    {
        QFETCH(QString, workspace);
        QFETCH(bool, connected);
        QFETCH(AppModel::Section, section);
        QFETCH(bool, addReport);
        QFETCH(bool, quickEntry);
        OrvuState state = named({});
        if (workspace == QLatin1String("measurement"))
            state.measurements = {measurement(70)};
        else if (workspace == QLatin1String("unnamed"))
            state.profileName.clear();
        startWith(state, connected);
        model().setSelection(AppModel::Section::Plan);
        model().setShowingProfileSetup(false); // the empty start asked for a profile

        model().performNextBestAction();

        QCOMPARE(model().selection(), section);
        QCOMPARE(model().showingAddReport(), addReport);
        QCOMPARE(model().showingQuickEntry(), quickEntry);
        // The profile setup was closed above, so it can be open here only because the action
        // opened it, which is expected for the unnamed profile alone.
        QCOMPARE(model().showingProfileSetup(), workspace == QLatin1String("unnamed"));
    }

    // --- review items -------------------------------------------------------------------------------------

    void runningAReviewItemFromTheInbox()
    {
        OrvuState state = named({});
        const HealthReport pending = plannedReport(QStringLiteral("pending.pdf"), false);
        const HealthDataSheet unreviewed = sheet(QStringLiteral("labs.csv"), false);
        // The report waiting for verification stands second and the first one is selected below,
        // so performing its item has to change the selection to be noticed.
        state.reports = {report(QStringLiteral("newest.pdf")), pending};
        state.dataSheets = {unreviewed};
        startWith(state, /*connected=*/true);
        model().setSelectedReportID(idText(state.reports.first().id));

        // The inbox as the views hold it: a row's "item" role, handed back to perform().
        const ReviewInboxModel *inbox = model().reviewItems();
        QCOMPARE(inbox->rowCount(), model().derivedValues().reviewItems().size());
        // Finds a row by its kind, so the test does not depend on the order of the inbox. If no
        // row matches, the map is empty and the id comparisons below fail.
        const auto itemOfKind = [&](const QString &kind) {
            for (int row = 0; row < inbox->rowCount(); ++row)
                if (inbox->index(row).data(ReviewItemRoles::KindRole).toString() == kind)
                    return inbox->index(row).data(ReviewItemRoles::ItemRole).toMap();
            return QVariantMap();
        };

        const QVariantMap sheetItem = itemOfKind(QStringLiteral("reviewDataSheet"));
        QCOMPARE(sheetItem.value(QStringLiteral("recordID")).toString(), idText(unreviewed.id));
        model().perform(sheetItem);
        QCOMPARE(model().selection(), AppModel::Section::Biomarkers);
        // Performing the item switches to the biomarkers and also opens this very sheet for
        // review.
        QCOMPARE(model().presentationArea().reviewingDataSheet(), std::optional(unreviewed));

        const QVariantMap verifyItem = itemOfKind(QStringLiteral("verifyAnalysis"));
        QCOMPARE(verifyItem.value(QStringLiteral("provider")).toString(), rawValue(AIProvider::openAI));
        model().perform(verifyItem);
        QCOMPARE(model().selectedReportUuid(), std::optional(pending.id));
        QCOMPARE(model().selection(), AppModel::Section::Trends);

        // A map that does not describe an item does nothing.
        QVariantMap broken = verifyItem;
        // The rest of the map stays valid, ids included, so the unknown kind alone must cause the
        // refusal.
        broken.insert(QStringLiteral("kind"), QStringLiteral("somethingElse"));
        // The previous item left the model on Trends. Moving to Today first makes a wrongly
        // performed item visible as a change of section.
        model().setSelection(AppModel::Section::Today);
        model().perform(broken);
        QCOMPARE(model().selection(), AppModel::Section::Today);
    }

    // --- search ---------------------------------------------------------------------------------------------

    void openingSearchHits_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<AppModel::Section>("section");

        // Each query aims at a different source: a report's file name, a biomarker row inside a
        // sheet called labs.csv, a measurement's kind and a section's name.
        QTest::newRow("report") << "quarterly" << "report" << AppModel::Section::Records;
        QTest::newRow("data sheet") << "ferritin" << "dataSheet" << AppModel::Section::Biomarkers;
        QTest::newRow("measurement") << "resting" << "measurement" << AppModel::Section::History;
        QTest::newRow("section") << "privacy" << "section" << AppModel::Section::Privacy;
    }

    void openingSearchHits()
    {
        QFETCH(QString, query);
        QFETCH(QString, kind);
        QFETCH(AppModel::Section, section);
        OrvuState state = named({});
        // This report has no analysis and stands second, so it can become the selected one only by
        // opening its hit, not by the fallback.
        const HealthReport wanted = report(QStringLiteral("quarterly-labs.pdf"), false);
        state.reports = {plannedReport(QStringLiteral("settled.pdf"), true), wanted};
        state.dataSheets = {sheet(QStringLiteral("labs.csv"), true)};
        state.measurements = {measurement(58, MeasurementKind::restingHeartRate)};
        startWith(state, /*connected=*/true);
        model().setShowingCommandPalette(true);
        const SearchResultListModel *hits = model().workspaceSearchResults();
        QCOMPARE(hits->rowCount(), 0);

        QSignalSpy inserted(hits, &QAbstractItemModel::rowsInserted);
        model().setSearchQuery(query);
        // The hits arrive as one insertion during the call itself, so a view adds its rows once
        // per query and the test need not wait.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(hits->records(), model().derivedValues().searchResults());
        // The hit as the views hold it: a row's "result" role, handed back to openSearchResult().
        QVariantMap hit;
        // A query may match more than one kind of record, so the first hit of the wanted kind is
        // taken rather than the first row.
        for (int row = 0; row < hits->rowCount(); ++row)
            if (hits->index(row).data(SearchResultRoles::DestinationKindRole).toString() == kind) {
                hit = hits->index(row).data(SearchResultRoles::ResultRole).toMap();
                break;
            }
        QVERIFY2(!hit.isEmpty(), qPrintable(QStringLiteral("no %1 hit for %2").arg(kind, query)));

        model().openSearchResult(hit);

        // Opening a hit does more than switch the section: it closes the palette and clears the
        // query, which in turn empties the hit list.
        QCOMPARE(model().selection(), section);
        QVERIFY(!model().showingCommandPalette());
        QCOMPARE(model().searchQuery(), QString());
        QCOMPARE(hits->rowCount(), 0);
        // Opening a report's hit selects that report. The other kinds leave the selection on the
        // first report.
        if (kind == QLatin1String("report"))
            QCOMPARE(model().selectedReportUuid(), std::optional(wanted.id));
        else
            QCOMPARE(model().selectedReportUuid(), std::optional(state.reports.first().id));
    }

    // --- use cases and the analysis page -------------------------------------------------------------------

    void startingAUseCase_data()
    {
        QTest::addColumn<AppModel::UseCase>("useCase");
        QTest::addColumn<AppModel::ChatScope>("scope");
        QTest::addColumn<QString>("stored");

        QTest::newRow("explain") << AppModel::UseCase::Explain << AppModel::ChatScope::CurrentReport << "currentReport";
        QTest::newRow("compare") << AppModel::UseCase::Compare << AppModel::ChatScope::VerifiedHistory << "verifiedHistory";
        QTest::newRow("doctor") << AppModel::UseCase::Doctor << AppModel::ChatScope::CurrentReport << "currentReport";
        QTest::newRow("nutrition") << AppModel::UseCase::Nutrition << AppModel::ChatScope::None << "none";
        QTest::newRow("training") << AppModel::UseCase::Training << AppModel::ChatScope::None << "none";
        QTest::newRow("supplements") << AppModel::UseCase::Supplements << AppModel::ChatScope::None << "none";
        QTest::newRow("symptoms") << AppModel::UseCase::Symptoms << AppModel::ChatScope::None << "none";
    }

    void startingAUseCase()
    {
        QFETCH(AppModel::UseCase, useCase);
        QFETCH(AppModel::ChatScope, scope);
        QFETCH(QString, stored);
        startWith(sampleLibrary());
        model().setChatDraft(QStringLiteral("half a question the user was typing"));
        // For the rows that end with no context, another scope is set first. The final None must
        // then come from startUseCase() and cannot be a value that was there already.
        if (scope == AppModel::ChatScope::None)
            model().setChatContextScope(AppModel::ChatScope::VerifiedHistory);
        const QList<ChatMessage> messages = model().chatArea().messages();

        model().startUseCase(useCase);

        // The prompt replaces the half-typed question instead of being added to it.
        QCOMPARE(model().chatDraft(), usecase::prompt(AppModel::fromView(useCase)));
        QCOMPARE(model().chatContextScope(), scope);
        // A separate QSettings object reads the settings file, so this checks the stored text and
        // not just the model's own value.
        QCOMPARE(QSettings(m_ports->settingsPath(), QSettings::IniFormat).value(QStringLiteral("orvu.chatContextScope")).toString(),
                 stored);
        QCOMPARE(model().selection(), AppModel::Section::Coach);
        // Starting a use case only prepares the chat: the message list is unchanged and nothing is
        // being sent, so the user still decides whether to send the draft.
        QCOMPARE(model().chatArea().messages(), messages);
        QVERIFY(!model().isSendingChat());
    }

    void viewingInsightsSelectsTheReportWithoutLookingItUp()
    {
        const OrvuState library = sampleLibrary();
        startWith(library);
        const HealthReport newest = library.reports.first();
        model().viewInsights(idText(newest.id));
        QCOMPARE(model().selectedReportUuid(), std::optional(newest.id));
        QCOMPARE(model().selection(), AppModel::Section::Trends);
        QCOMPARE(model().selectedReportValue(), std::optional(newest));

        const QUuid gone = QUuid::createUuid();
        // No report has this id, but the selection takes it as given. The fallback happens when
        // the report is read: the id stays the unknown one, while the value is the library's
        // analysed report.
        model().viewInsights(idText(gone));
        QCOMPARE(model().selectedReportUuid(), std::optional(gone));
        QCOMPARE(model().selectedReportValue(), std::optional(library.reports.at(1))); // the analysed one
    }

    // --- recomputation ---------------------------------------------------------------------------------------

    // Each derived value is announced by a change of its own inputs, once, and never by a
    // section switch or by writing what is already there.
    void derivedValuesAreAnnouncedOnlyWhenAnInputChanges()
    {
        startWith(sampleLibrary(), /*connected=*/true);
        // The spies are created after the library has loaded, so the signals of the start are not
        // counted.
        QSignalSpy selection(&model(), &AppModel::selectionChanged);
        QSignalSpy query(&model(), &AppModel::searchQueryChanged);
        QSignalSpy selectedReport(&model(), &AppModel::selectedReportChanged);
        QSignalSpy nextBest(&model(), &AppModel::nextBestActionChanged);
        QSignalSpy label(&model(), &AppModel::chatContextLabelChanged);
        QSignalSpy records(&model(), &AppModel::recordsChanged);
        QSignalSpy hits(model().workspaceSearchResults(), &QAbstractItemModel::rowsInserted);
        QSignalSpy inbox(model().reviewItems(), &QAbstractItemModel::rowsInserted);
        // The section and query signals are left out of this sum and checked separately, because
        // some steps below expect exactly those and none of the derived ones.
        const auto derivedSignals = [&] {
            return selectedReport.count() + nextBest.count() + label.count() + records.count() + hits.count()
                + inbox.count();
        };

        // Writing what is already there changes nothing.
        model().setSelection(model().selection());
        model().setSearchQuery(model().searchQuery());
        model().setSelectedReportID(model().selectedReportID());
        // Applying the state the model already has must be recognised as no change, or the views
        // would rebuild after a write that altered nothing.
        Access::applyState(model(), Access::currentState(model()));
        model().setChatContextScope(model().chatContextScope());
        QCOMPARE(derivedSignals(), 0);
        QCOMPARE(selection.count(), 0);
        QCOMPARE(query.count(), 0);

        // A section switch announces the section only.
        model().setSelection(AppModel::Section::Plan);
        model().setSelection(AppModel::Section::Trends);
        // Both switches are counted, one signal each, while none of the derived values is
        // announced.
        QCOMPARE(selection.count(), 2);
        QCOMPARE(derivedSignals(), 0);

        // A query announces itself and its hits.
        model().setSearchQuery(QStringLiteral("newest"));
        QCOMPARE(query.count(), 1);
        // The hit list reports a single insertion for the query, and the report page, the next
        // best action and the records stay quiet.
        QCOMPARE(hits.count(), 1);
        QCOMPARE(selectedReport.count() + nextBest.count() + records.count(), 0);

        // A new measurement announces the records; the report page and the chat label stay.
        QVERIFY(model().addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("71"), QString(),
                                       QStringLiteral("kg"), m_ports->clock->now(), QString()));
        QCOMPARE(records.count(), 1);
        QCOMPARE(selectedReport.count() + label.count(), 0);
        // The sample library brings one measurement, and the new one makes two. It is the first of
        // the list, which the event id below relies on.
        QCOMPARE(model().measurementList().size(), 2);
        // The timeline read after the change shows the new measurement.
        const QString measurementEvent = QStringLiteral("measurement|") + idText(model().measurementList().first().id);
        const QList<HealthTimelineEvent> events = model().derivedValues().timelineEvents();
        // Reading the timeline after the change must give a list that includes the new
        // measurement, not one kept from before it.
        QVERIFY(std::any_of(events.cbegin(), events.cend(),
                            [&](const HealthTimelineEvent &event) { return event.id == measurementEvent; }));

        // Choosing another report announces the report page once.
        model().setSelectedReportID(idText(model().reportList().first().id));
        // The count was still 0 after the new measurement, so this one signal belongs to the
        // change of selection.
        QCOMPARE(selectedReport.count(), 1);
    }
};

// The macro supplies main() with an application object, which gives the waiting checks an event
// loop to run. The moc output is included below because the class with Q_OBJECT is defined in a
// .cpp file.
QTEST_MAIN(TestDerived)
#include "tst_derived.moc"
