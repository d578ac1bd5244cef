// The typed screen objects against a real coordinator: bindings on their properties and rows
// follow the workspace (a plan action toggled, a history series growing, the timeline and the
// dashboard after a change), and a change elsewhere leaves their rows and delegates alone.

#include "Records.h"
#include "TestPorts.h"
#include "app/AppModelQml.h"
#include "app/DerivedValues.h"
#include "ui/history/HistoryObjects.h"
#include "ui/kit/Kit.h"
#include "ui/longitudinal/LongitudinalObjects.h"
#include "ui/plan/PlanObjects.h"
#include "ui/today/TodayObjects.h"
#include "ui/trends/ReportDetail.h"
#include "vault/KeychainStore.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

HealthAction action(qint64 priority, const QString &category, const QString &text)
{
    return HealthAction{priority, category, text, QStringLiteral("Because."), QString()};
}

// A library whose analysed report has three actions, a verified Claude analysis dated so that
// history has points, and a measurement.
OrvuState planLibrary()
{
    OrvuState state = sampleLibrary();
    HealthReport &analysed = state.reports[1];
    MedicalAnalysis result = analysis(QStringLiteral("5.9"));
    result.reportDate = QStringLiteral("2026-01-15");
    result.actions = {action(1, QStringLiteral("Lifestyle"), QStringLiteral("Walk daily")),
                      action(2, QStringLiteral("Nutrition"), QStringLiteral("Eat more fibre")),
                      action(3, QStringLiteral("Supplements"), QStringLiteral("Take a vitamin D tablet"))};
    analysed.setAnalysis(result, AIProvider::claude);
    analysed.verifiedProviders.insert(AIProvider::claude);
    return state;
}

QQuickItem *itemAt(QObject *repeater, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

} // namespace

class TestScreenObjects : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestPorts> m_ports;
    std::unique_ptr<AppModel> m_model;
    OrvuState m_library;

    AppModel &model() { return *m_model; }

private Q_SLOTS:
    void init()
    {
        KeychainStore::deleteVaultKey();
        m_ports = std::make_unique<TestPorts>();
        m_model = std::make_unique<AppModel>(m_ports->ports());
        settle();
        m_library = planLibrary();
        m_ports->vault->saveState(m_library);
        Access::load(model(), m_library);
        model().setSelectedReportID(m_library.reports[1].id.toString(QUuid::WithoutBraces));
    }

    void cleanup()
    {
        m_model.reset();
        m_ports.reset();
        KeychainStore::deleteVaultKey();
    }

    // A delegate's binding on isComplete follows toggleAction; the delegate stays the same object.
    void planBindingsFollowToggleAction()
    {
        QQmlEngine engine;
        ui::prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import Orvu
Item {
    property alias plan: plan
    property alias rows: rows
    readonly property int done: plan.completedCount
    PlanActions { id: plan }
    Repeater {
        id: rows
        model: plan.actions
        delegate: Item {
            required property string id
            required property bool isComplete
            required property string domain
            readonly property string shown: isComplete ? "Done" : "Open"
        }
    }
})qml",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *plan = root->property("plan").value<ui::PlanActions *>();
        plan->setSource(&model());
        QAbstractItemModelTester tester(plan->actions(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QObject *rows = root->property("rows").value<QObject *>();
        QCOMPARE(rows->property("count").toInt(), 3);
        QQuickItem *first = itemAt(rows, 0);
        QQuickItem *second = itemAt(rows, 1);
        QCOMPARE(first->property("shown").toString(), QStringLiteral("Open"));
        QCOMPARE(second->property("domain").toString(), QStringLiteral("Nutrition"));
        QSignalSpy changed(plan->actions(), &QAbstractItemModel::dataChanged);

        const QString id = first->property("id").toString();
        model().toggleAction(id);
        QCOMPARE(itemAt(rows, 0), first);
        QCOMPARE(itemAt(rows, 1), second);
        QCOMPARE(first->property("shown").toString(), QStringLiteral("Done"));
        QCOMPARE(root->property("done").toInt(), 1);
        QCOMPARE(changed.size(), 1);
        QVERIFY(model().isActionComplete(id));

        model().toggleAction(id);
        QCOMPARE(first->property("shown").toString(), QStringLiteral("Open"));
        QCOMPARE(root->property("done").toInt(), 0);

        plan->setDomain(QStringLiteral("Supplements"));
        QCOMPARE(rows->property("count").toInt(), 1);
        ui::ActionEvidence evidence;
        evidence.setSource(&model());
        evidence.setActionID(itemAt(rows, 0)->property("id").toString());
        QVERIFY(evidence.sources()->rowCount() > 0);
    }

    // A provider's history grows with a verified report; other sources are not rebuilt.
    void historyFollowsItsSource()
    {
        ui::HistorySeries claude;
        claude.setSource(&model());
        claude.setSourceID(QStringLiteral("claude"));
        QAbstractItemModelTester tester(claude.points(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(claude.points()->rowCount(), 1);
        QCOMPARE(claude.markers(), QStringList{QStringLiteral("Glucose")});
        claude.setMarkerName(QStringLiteral("Glucose"));
        QCOMPARE(claude.series()->rowCount(), 1);
        QVERIFY(!claude.hasComparison());

        ui::HistorySeries manual;
        manual.setSource(&model());
        manual.setSourceID(QStringLiteral("manual"));
        QCOMPARE(manual.points()->rowCount(), 1);
        QSignalSpy manualRows(manual.points(), &QAbstractItemModel::rowsInserted);

        QSignalSpy comparison(&claude, &ui::HistorySeries::comparisonChanged);
        QSignalSpy inserted(claude.points(), &QAbstractItemModel::rowsInserted);
        QList<HealthReport> reports = model().reportList();
        HealthReport later = report(QStringLiteral("later.pdf"));
        MedicalAnalysis result = analysis(QStringLiteral("6.4"));
        result.reportDate = QStringLiteral("2026-03-01");
        later.setAnalysis(result, AIProvider::claude);
        later.verifiedProviders.insert(AIProvider::claude);
        reports.prepend(later);
        Access::setReports(model(), reports);

        QCOMPARE(inserted.size(), 1);
        QCOMPARE(claude.series()->rowCount(), 2);
        QCOMPARE(comparison.size(), 1);
        QVERIFY(claude.hasComparison());
        QCOMPARE(claude.direction(), QStringLiteral("Higher"));
        QCOMPARE(manualRows.size(), 0);
        QCOMPARE(manual.points()->rowCount(), 1);

        ui::HistorySeries unknown;
        unknown.setSource(&model());
        unknown.setSourceID(QStringLiteral("Claude"));
        QCOMPARE(unknown.points()->rowCount(), 0);
    }

    // The timeline and the dashboard follow the records; a section switch announces nothing.
    void timelineAndDashboard()
    {
        ui::HealthTimeline timeline;
        timeline.setSource(&model());
        // Built on the executor; ready once shown.
        QTRY_VERIFY(timeline.isReady());
        QCOMPARE(timeline.events()->records(), model().derivedValues().timelineEvents());
        ui::Dashboard dashboard;
        dashboard.setSource(&model());
        QCOMPARE(dashboard.snapshot(), model().derivedValues().dashboardSnapshot());
        QCOMPARE(dashboard.pendingActions()->rowCount(), 3);

        QSignalSpy dashboardChanged(&dashboard, &ui::Dashboard::changed);
        QSignalSpy timelineRows(timeline.events(), &QAbstractItemModel::rowsInserted);
        QSignalSpy selectedReport(&model(), &AppModel::selectedReportChanged);
        QSignalSpy nextBest(&model(), &AppModel::nextBestActionChanged);
        model().setSelection(AppModel::Section::Records);
        model().setSelection(AppModel::Section::Timeline);
        QCOMPARE(dashboardChanged.size() + timelineRows.size() + selectedReport.size() + nextBest.size(), 0);

        const qint64 builds = dashboard.snapshotBuilds();
        model().toggleAction(dashboard.pendingActions()->index(0).data(ActionRoles::IdRole).toString());
        QTRY_COMPARE(dashboard.snapshot(), model().derivedValues().dashboardSnapshot());
        QCOMPARE(dashboard.pendingActions()->rowCount(), 2);
        QCOMPARE(dashboard.tiles()->records(), ui::today::dashboardTiles(model().derivedValues().dashboardSnapshot()));
        QCOMPARE(dashboard.snapshotBuilds(), builds + 1);
        QTRY_COMPARE(timeline.events()->records(), model().derivedValues().timelineEvents());
        QCOMPARE(timelineRows.size(), 1);

        // A load announces every input of the dashboard at once; it is built once for them all.
        OrvuState other = m_library;
        other.profileName = QStringLiteral("Someone else");
        other.reports.removeLast();
        other.completedActionIDs.clear();
        const qint64 beforeLoad = dashboard.snapshotBuilds();
        Access::load(model(), other);
        QTRY_COMPARE(dashboard.snapshot(), model().derivedValues().dashboardSnapshot());
        QCoreApplication::processEvents();
        QCOMPARE(dashboard.snapshotBuilds(), beforeLoad + 1);
    }

    // The objects over values built off the GUI thread are preparing from their creation, and
    // again after a change of their inputs, until the built value is there: until then they show
    // neither an empty state (no tiles, no points) nor an earlier state's values.
    void preparingUntilBuilt_data()
    {
        QTest::addColumn<QString>("object");
        QTest::newRow("dashboard") << "dashboard";
        QTest::newRow("biomarkers") << "biomarkers";
    }
    void preparingUntilBuilt()
    {
        QFETCH(QString, object);
        const bool dashboard = object == QLatin1String("dashboard");
        // What the object shows: the dashboard's open actions, or the count of source values.
        std::unique_ptr<ui::WorkspaceObject> shown;
        const auto count = [&] {
            return dashboard ? static_cast<ui::Dashboard *>(shown.get())->pendingActions()->rowCount()
                             : static_cast<ui::BiomarkerSources *>(shown.get())->totalCount();
        };
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        if (dashboard)
            shown = std::make_unique<ui::Dashboard>();
        else
            shown = std::make_unique<ui::BiomarkerSources>();
        QSignalSpy preparingChanged(shown.get(), &ui::WorkspaceObject::preparingChanged);
        shown->setSource(&model());
        QVERIFY(shown->preparing());
        QCOMPARE(count(), 0);
        QCOMPARE(m_ports->executor->heldCount(), 1);

        m_ports->executor->runAll();
        QTRY_VERIFY(!shown->preparing());
        const int built = count();
        QVERIFY(built > 0);

        // A change of an input: preparing once the object has asked for the new value.
        Access::setMeasurements(model(), {measurement(72.5), measurement(71.0), measurement(70.2)});
        QTRY_VERIFY(shown->preparing());
        m_ports->executor->runAll();
        QTRY_VERIFY(!shown->preparing());
        if (!dashboard)
            QCOMPARE(count(), built + 2);
        QCOMPARE(preparingChanged.count(), 4);
        m_ports->executor->setMode(TestExecutor::Mode::inlineWork);
    }

    // The dashboard's six tiles are there while it prepares (its page hides them), so their views
    // are made with the page; the built snapshot changes their texts, not their rows.
    void dashboardTilesKeepTheirRowsWhenBuilt()
    {
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        ui::Dashboard dashboard;
        dashboard.setSource(&model());
        QVERIFY(dashboard.preparing());
        auto *tiles = dashboard.tiles();
        QCOMPARE(tiles->rowCount(), 6);
        QSignalSpy rowsInserted(tiles, &QAbstractItemModel::rowsInserted);
        QSignalSpy rowsRemoved(tiles, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(tiles, &QAbstractItemModel::modelReset);
        QSignalSpy texts(tiles, &QAbstractItemModel::dataChanged);

        m_ports->executor->runAll();
        QTRY_VERIFY(!dashboard.preparing());
        QCOMPARE(tiles->records(), ui::today::dashboardTiles(model().derivedValues().dashboardSnapshot()));
        QCOMPARE(rowsInserted.size() + rowsRemoved.size() + reset.size(), 0);
        QVERIFY(!texts.isEmpty());
        m_ports->executor->setMode(TestExecutor::Mode::inlineWork);
    }

    // The report page object shows the chosen analysis; its markers are keyed rows.
    void reportDetailOfAProvider()
    {
        ui::ReportDetail detail;
        detail.setSource(&model());
        detail.setReportID(m_library.reports[1].id.toString(QUuid::WithoutBraces));
        QCOMPARE(detail.analysisProvider().toString(), QStringLiteral("claude"));
        QVERIFY(detail.isVerified());
        QCOMPARE(detail.markers()->index(0).data(MarkerRoles::ResultTextRole).toString(), QStringLiteral("5.9"));
        detail.setProvider(QStringLiteral("openai"));
        QVERIFY(!detail.isVerified());
        QCOMPARE(detail.markers()->index(0).data(MarkerRoles::ResultTextRole).toString(), QStringLiteral("5.4"));
        detail.setReportID(QStringLiteral("not an identifier"));
        QVERIFY(!detail.exists());
        QCOMPARE(detail.markers()->rowCount(), 0);
    }
};

QTEST_MAIN(TestScreenObjects)
#include "tst_screenobjects.moc"
