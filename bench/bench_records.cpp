// The Records screen over the benchmarks' library of 200 reports plus 20 data sheets, drawn in a
// window: the section switch (the screen built to its first frame on screen), one keystroke of
// the name filter (the query changed to the frame that shows the narrowed list), and a toast (the
// coordinator announcing one, to the next frame). Goals: under 250 ms for the switch, under 30 ms
// for a keystroke; the toast re-creates no card (counter cardsRecreated, cards whose item
// changed, per iteration). Cards are made as they come near the view: the counters count the
// cards made, not the library's records.
//
// Needs the keyring for the vault key and a display:
//   scripts/with-test-services xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_records
// (QT_QUICK_BACKEND=software measures the software renderer.) On a loaded machine give the
// processor time: wall time then counts other programs' turns.

#include "BenchLibrary.h"
#include "support/ScreenBench.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQuickItem>

#include <benchmark/benchmark.h>

using namespace orvu;

namespace {

OrvuState library()
{
    OrvuState state = orvu::bench::makeLibrary(200);
    for (int i = 0; i < 20; ++i) {
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.fileName = QStringLiteral("labs-%1.csv").arg(i);
        sheet.importedAt = QDateTime(QDate(2025, 1, 1).addDays(i), QTime(9, 0), Qt::UTC);
        sheet.byteCount = 4096 + i;
        sheet.kind = DataSheetKind::csv;
        sheet.isReviewed = i % 2 == 0;
        state.dataSheets.append(sheet);
    }
    return state;
}

const char *const hostSource = R"qml(
import QtQuick
import Orvu
Flickable {
    property Component screen: Component { RecordsScreen { width: 1000 } }
    contentHeight: contentItem.childrenRect.height
})qml";

struct Screen
{
    bench::Workspace workspace{library()};
    bench::ScreenWindow window{QSize(1100, 860), hostSource, QStringLiteral("Host.qml")};

    Screen() { ui::Theme::instance()->followWorkspace(workspace.model.get()); }

    // A new Records screen in the window (as the section switch builds it).
    std::unique_ptr<QQuickItem> build(QQuickItem *host)
    {
        auto *screenComponent = host->property("screen").value<QQmlComponent *>();
        return std::unique_ptr<QQuickItem>(
            bench::ScreenWindow::build(*screenComponent, host->property("contentItem").value<QQuickItem *>()));
    }
};

// The cards shown in the screen (not those waiting in a list's pool for reuse).
QList<QQuickItem *> cards(QQuickItem *screen)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{screen};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        const QString name = item->objectName();
        if ((name.startsWith(QLatin1String("reportCard.")) || name.startsWith(QLatin1String("sheetCard.")))
            && name.count(QLatin1Char('.')) == 1 && item->isVisible())
            found.append(item);
        pending.append(item->childItems());
    }
    return found;
}

std::unique_ptr<Screen> theScreen;
std::unique_ptr<QQuickItem> theHost;

bool prepare(benchmark::State &bench)
{
    if (!theScreen) {
        theScreen = std::make_unique<Screen>();
        theHost.reset(theScreen->window.build());
        if (!theHost) {
            bench.SkipWithError("the host did not load");
            return false;
        }
        theHost->setSize(QSizeF(1100, 860));
        theScreen->window.waitForFrame();
    }
    return true;
}

void sectionSwitch(benchmark::State &bench)
{
    if (!prepare(bench))
        return;
    qint64 listed = 0;
    for (auto _ : bench) {
        std::unique_ptr<QQuickItem> screen = theScreen->build(theHost.get());
        theScreen->window.waitForFrame();
        bench.PauseTiming();
        listed = cards(screen.get()).size();
        screen.reset();
        theScreen->window.waitForFrame();
        bench.ResumeTiming();
    }
    bench.counters["cards"] = benchmark::Counter(double(listed));
}

void filterKeystroke(benchmark::State &bench)
{
    if (!prepare(bench))
        return;
    std::unique_ptr<QQuickItem> screen = theScreen->build(theHost.get());
    theScreen->window.waitForFrame();
    // Typing "1" after "report": the query narrows and widens in turn.
    const QString queries[2] = {QStringLiteral("report"), QStringLiteral("report1")};
    qint64 i = 0;
    for (auto _ : bench) {
        screen->setProperty("query", queries[++i % 2]);
        theScreen->window.waitForFrame();
    }
    screen->setProperty("query", queries[1]);
    theScreen->window.waitForFrame();
    bench.counters["cardsNarrowed"] = benchmark::Counter(double(cards(screen.get()).size()));
}

void toast(benchmark::State &bench)
{
    if (!prepare(bench))
        return;
    std::unique_ptr<QQuickItem> screen = theScreen->build(theHost.get());
    // Cards ahead of the view are made over the next frames: count once they all are.
    QList<QQuickItem *> before;
    for (int frame = 0; frame < 50; ++frame) {
        theScreen->window.waitForFrame();
        const QList<QQuickItem *> made = cards(screen.get());
        if (frame > 0 && made == before)
            break;
        before = made;
    }
    qint64 i = 0;
    for (auto _ : bench) {
        theScreen->workspace.model->showToast(QStringLiteral("Toast %1").arg(++i));
        theScreen->window.waitForFrame();
    }
    const QList<QQuickItem *> after = cards(screen.get());
    qint64 recreated = 0;
    for (QQuickItem *card : after)
        recreated += before.contains(card) ? 0 : 1;
    bench.counters["cards"] = benchmark::Counter(double(after.size()));
    bench.counters["cardsRecreated"] = benchmark::Counter(double(recreated));
}

} // namespace

BENCHMARK(sectionSwitch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(filterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(toast)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    bench::useWindowSystem();
    QApplication app(argc, argv);
    orvu::ui::prepareApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    theHost.reset();
    theScreen.reset();
    benchmark::Shutdown();
    return 0;
}
