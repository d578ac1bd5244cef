// The views' data layer at 200 and 1,000 reports (the benchmarks' library: two analyses of 40
// markers per report): building the reports model, one report changing (one dataChanged), a
// section switch (no model touched), one provider's history series, and 200 cards in a
// Repeater over the model when one row changes (the delegate is kept). Goals: under 5 ms and
// 25 ms to build; under 1 ms for one change; under 10 ms for a series at 1,000 reports; under
// 2 ms for one card update. Counters report the signals seen per iteration.
// The Today page: building it as a section switch does (created, laid out and drawn once in a
// window, software renderer) under 200 ms at 200 reports; one workspace change (a report's
// status, or a whole load) builds the dashboard snapshot once (counter snapshotBuilds), off the
// GUI thread: the time is the GUI thread's (CPU) for the change and for showing the new snapshot,
// not the wait for the build (paused). Goal: under 16 ms at 1000 reports.
//
// Needs the keyring for the vault key and a platform plugin:
//   QT_QPA_PLATFORM=offscreen scripts/with-test-services build/default/bench/bench_views

#include "BenchLibrary.h"
#include "app/DerivedValues.h"
#include "support/ScreenBench.h"
#include "ui/history/HistoryObjects.h"
#include "ui/kit/Kit.h"
#include "ui/today/TodayObjects.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

using namespace orvu;
using namespace orvu::app;

namespace {

// The library with every report's Claude analysis dated and verified, so history has points.
OrvuState library(int reports)
{
    OrvuState state = orvu::bench::makeLibrary(reports);
    for (qsizetype i = 0; i < state.reports.size(); ++i) {
        HealthReport &report = state.reports[i];
        for (ProviderAnalysis &entry : report.analyses)
            entry.analysis.reportDate = QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate);
        report.verifiedProviders.insert(AIProvider::claude);
    }
    return state;
}

// The list with report 7 changed (its local-scan error set or cleared).
QList<HealthReport> withSeventhChanged(QList<HealthReport> reports)
{
    HealthReport &seventh = reports[7];
    seventh.localScanError = seventh.localScanError ? std::nullopt : std::optional(QStringLiteral("Changed"));
    return reports;
}

void buildReportsModel(benchmark::State &bench)
{
    const OrvuState state = library(int(bench.range(0)));
    for (auto _ : bench) {
        ReportListModel model;
        model.setRecords(state.reports);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void oneReportChanges(benchmark::State &bench)
{
    const OrvuState state = library(int(bench.range(0)));
    const QList<HealthReport> lists[2] = {state.reports, withSeventhChanged(state.reports)};
    ReportListModel model;
    model.setRecords(lists[0]);
    qint64 changes = 0;
    qint64 others = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++others; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++others; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++others; });
    qint64 i = 0;
    for (auto _ : bench)
        model.setRecords(lists[++i % 2]);
    bench.counters["dataChanged"] = benchmark::Counter(double(changes) / double(i));
    bench.counters["otherSignals"] = benchmark::Counter(double(others));
}

using bench::Workspace;

void sectionSwitch(benchmark::State &bench)
{
    Workspace workspace(library(int(bench.range(0))));
    AppModel &model = *workspace.model;
    qint64 modelSignals = 0;
    for (QAbstractItemModel *list : std::initializer_list<QAbstractItemModel *>{
             model.reports(), model.dataSheets(), model.measurements(), model.reviewItems(), model.chatMessages(),
             model.workspaceSearchResults(), model.providers()})
    {
        QObject::connect(list, &QAbstractItemModel::dataChanged, [&] { ++modelSignals; });
        QObject::connect(list, &QAbstractItemModel::rowsInserted, [&] { ++modelSignals; });
        QObject::connect(list, &QAbstractItemModel::rowsRemoved, [&] { ++modelSignals; });
        QObject::connect(list, &QAbstractItemModel::modelReset, [&] { ++modelSignals; });
    }
    qint64 i = 0;
    for (auto _ : bench)
        model.setSelection(++i % 2 ? AppModel::Section::Records : AppModel::Section::Today);
    bench.counters["modelSignals"] = benchmark::Counter(double(modelSignals));
}

void providerHistorySeries(benchmark::State &bench)
{
    Workspace workspace(library(int(bench.range(0))));
    ui::HistorySeries series;
    series.setSource(workspace.model.get());
    series.setMarkerName(QStringLiteral("Marker 3"));
    qint64 i = 0;
    for (auto _ : bench) {
        // Alternating providers rebuilds the points, the markers and the series each time.
        series.setSourceID(++i % 2 ? QStringLiteral("claude") : QStringLiteral("openai"));
        benchmark::DoNotOptimize(series.points()->rowCount());
    }
    series.setSourceID(QStringLiteral("claude"));
    bench.counters["points"] = benchmark::Counter(double(series.points()->rowCount()));
    bench.counters["seriesPoints"] = benchmark::Counter(double(series.series()->rowCount()));
}

void cardUpdate(benchmark::State &bench)
{
    const OrvuState state = library(int(bench.range(0)));
    const QList<HealthReport> lists[2] = {state.reports, withSeventhChanged(state.reports)};
    ReportListModel model;
    model.setRecords(lists[0]);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("reportsModel"), &model);
    QQmlComponent component(&engine);
    component.setData(R"qml(
import QtQuick
Column {
    property alias cards: cards
    Repeater {
        id: cards
        model: reportsModel
        delegate: Rectangle {
            required property string fileName
            required property string status
            required property var localScanError
            width: 300; height: 40; radius: 8; border.width: 1
            Text { text: fileName + " · " + status + (localScanError === null ? "" : " · " + localScanError) }
        }
    }
})qml",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        bench.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    auto *cards = root->property("cards").value<QQuickItem *>();
    QQuickItem *seventh = nullptr;
    QMetaObject::invokeMethod(cards, "itemAt", Q_RETURN_ARG(QQuickItem *, seventh), Q_ARG(int, 7));
    qint64 i = 0;
    for (auto _ : bench)
        model.setRecords(lists[++i % 2]);
    QQuickItem *after = nullptr;
    QMetaObject::invokeMethod(cards, "itemAt", Q_RETURN_ARG(QQuickItem *, after), Q_ARG(int, 7));
    bench.counters["cards"] = benchmark::Counter(double(model.rowCount()));
    bench.counters["delegateKept"] = benchmark::Counter(seventh && seventh == after ? 1 : 0);
}

void todaySectionSwitch(benchmark::State &bench)
{
    Workspace workspace(library(int(bench.range(0))));
    QQmlEngine engine;
    ui::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Orvu\nTodayScreen { width: 1096 }\n", QUrl());
    QQuickWindow window;
    window.resize(1320, 860);
    for (auto _ : bench) {
        std::unique_ptr<QObject> page(component.create());
        auto *item = qobject_cast<QQuickItem *>(page.get());
        if (!item) {
            bench.SkipWithError(qPrintable(component.errorString()));
            break;
        }
        item->setParentItem(window.contentItem());
        benchmark::DoNotOptimize(window.grabWindow());
    }
}

// One change of the workspace as the Today page's dashboard sees it: a report's status, or a
// whole load of the library (which announces every input at once).
void todayWorkspaceChange(benchmark::State &bench)
{
    const OrvuState state = library(int(bench.range(0)));
    const bool wholeLoad = bench.range(1) != 0;
    Workspace workspace(state);
    AppModel &model = *workspace.model;
    ui::Dashboard dashboard;
    dashboard.setSource(&model);
    OrvuState changed = state;
    changed.reports[0].status = ReportStatus::failed;
    changed.completedActionIDs.clear();
    const OrvuState states[2] = {state, changed};
    const qint64 before = dashboard.snapshotBuilds();
    qint64 i = 0;
    for (auto _ : bench) {
        const OrvuState &next = states[++i % 2];
        if (wholeLoad)
            AppModelTestAccess::load(model, next);
        else
            AppModelTestAccess::setReports(model, next.reports);
        QCoreApplication::processEvents();
        // The build runs on a worker; waiting for it is not the GUI thread's time.
        bench.PauseTiming();
        while (!model.derivedValues().computedDashboard())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        bench.ResumeTiming();
        // Showing it is.
        QCoreApplication::processEvents();
    }
    bench.counters["snapshotBuilds"] = benchmark::Counter(double(dashboard.snapshotBuilds() - before) / double(i));
}

} // namespace

BENCHMARK(todaySectionSwitch)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(todayWorkspaceChange)->Args({200, 0})->Args({200, 1})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(buildReportsModel)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(oneReportChanges)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(sectionSwitch)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(providerHistorySeries)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(cardUpdate)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The Today page is drawn by the software renderer, as offscreen tests draw it.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
