// The report intelligence page (the Trends section) on one report analysed by all six providers,
// 300 markers each: building the page and drawing its first frame, and switching the shown
// provider (the coordinator's choice, saved, then the redrawn frame). Goals: page build under
// 250 ms, provider switch under 100 ms. The marker panels' places are part of the page as it is.
//
// Needs the keyring for the vault key and a platform plugin:
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software scripts/with-test-services build/default/bench/bench_trends

#include "BenchLibrary.h"
#include "model/RawEnum.h"
#include "support/ScreenBench.h"
#include "ui/kit/Kit.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

using namespace orvu;
using namespace orvu::app;

namespace {

OrvuState sixProviderLibrary(int markers)
{
    OrvuState state;
    state.profileName = QStringLiteral("Sam");
    HealthReport report;
    report.id = QUuid::createUuid();
    report.fileName = QStringLiteral("full-panel.pdf");
    report.importedAt = json::parseDate(QStringLiteral("2026-01-20T09:00:00Z"));
    report.pageCount = 30;
    report.encryptedPath = QStringLiteral("/vault/") + json::uuidText(report.id) + QStringLiteral(".orvu");
    report.status = ReportStatus::analyzed;
    MedicalAnalysis analysis = bench::makeAnalysis(markers);
    analysis.doctorQuestions = {QStringLiteral("Should the panel be repeated?"), QStringLiteral("Which value matters?")};
    for (AIProvider provider : allCases<AIProvider>())
        report.setAnalysis(analysis, provider);
    state.reports = {report};
    return state;
}

struct Page
{
    bench::Workspace workspace;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> component;

    explicit Page(int markers)
        : workspace(sixProviderLibrary(markers))
    {
        ui::prepareEngine(engine);
        component = std::make_unique<QQmlComponent>(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Orvu/trends/TrendsScreen.qml")));
        window.resize(1320, 2400);
        window.show();
    }

    QQuickItem *build()
    {
        auto *page = qobject_cast<QQuickItem *>(component->create());
        if (!page)
            return nullptr;
        page->setWidth(1120);
        page->setParentItem(window.contentItem());
        // The first frame: layouts polished, the scene synchronised and drawn.
        benchmark::DoNotOptimize(window.grabWindow());
        return page;
    }
};

void pageBuild(benchmark::State &bench)
{
    Page page(int(bench.range(0)));
    if (!page.component->isReady()) {
        bench.SkipWithError(qPrintable(page.component->errorString()));
        return;
    }
    for (auto _ : bench) {
        QQuickItem *item = page.build();
        bench.PauseTiming();
        delete item;
        bench.ResumeTiming();
    }
}

void providerSwitch(benchmark::State &bench)
{
    Page page(int(bench.range(0)));
    QQuickItem *item = page.build();
    if (!item) {
        bench.SkipWithError(qPrintable(page.component->errorString()));
        return;
    }
    const QString id = page.workspace.model->selectedReportID().toString();
    qint64 i = 0;
    for (auto _ : bench) {
        page.workspace.model->selectAnalysisProvider(AppModel::Provider(++i % 6), id);
        benchmark::DoNotOptimize(page.window.grabWindow());
    }
    delete item;
}

} // namespace

BENCHMARK(pageBuild)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(providerSwitch)->Arg(300)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::prepareApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
