// Opening the review of a 20,000-row data sheet as the Biomarkers page's "Review" does: the
// coordinator is asked to review the sheet and the sheet host presents the review sheet, until its
// frame is on screen with the table's rows; then it is closed again. Reported per opening: the
// wall time and the GUI thread's CPU time (cpu_ms, cpu_worst_ms), which the machine's load does
// not change. Goal: the GUI thread under 100 ms per opening.
//
// Needs a display (Mesa under Xvfb is enough):
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_sheetreview
// (QT_QUICK_BACKEND=software measures the software renderer instead.) It prints the renderer it
// measured: under a display it takes the window system even where the offscreen platform is set.

#include "model/Json.h"
#include "support/ScreenBench.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <memory>

using namespace orvu;

namespace {

constexpr int rowCount = 20000;

OrvuState library()
{
    OrvuState state;
    state.profileName = QStringLiteral("Ana");
    HealthDataSheet sheet;
    sheet.id = QUuid::createUuid();
    sheet.fileName = QStringLiteral("lab-history.csv");
    sheet.importedAt = QDateTime(QDate(2026, 2, 2), QTime(18, 0), Qt::UTC);
    sheet.isReviewed = true;
    sheet.reviewedAt = sheet.importedAt;
    const QDateTime first(QDate(2010, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < rowCount; ++i) {
        SheetBiomarker row;
        row.name = QStringLiteral("Marker %1").arg(i % 40);
        row.numericValue = 4.0 + (i * 37 % 100) / 10.0;
        row.hasNumericValue = true;
        row.resultText = QString::number(row.numericValue);
        row.unit = i % 97 == 0 ? QString() : QStringLiteral("mmol/L");
        if (i % 89 != 0)
            row.observedAt = first.addDays(i / 40);
        row.sourceSheet = QStringLiteral("lab-history");
        row.sourceRow = i + 2;
        row.sourceColumn = 2;
        sheet.biomarkers.append(row);
    }
    state.dataSheets = {sheet};
    return state;
}

const char *const hostSource = R"(
    import QtQuick
    import Orvu
    Item {
        anchors.fill: parent
        SheetHost { anchors.fill: parent }
    }
)";

void openReview(benchmark::State &state)
{
    bench::Workspace workspace{library()};
    ui::Theme::instance()->followWorkspace(workspace.model.get());
    bench::ScreenWindow window{QSize(1320, 860), hostSource, QStringLiteral("SheetHost.qml")};
    std::unique_ptr<QQuickItem> host(window.build());
    if (!host) {
        state.SkipWithError("the sheet host did not load");
        return;
    }
    window.waitForFrame();
    const QString id = json::uuidText(workspace.model->dataSheetList().constFirst().id);
    const auto table = [&]() -> QQuickItem * {
        auto *found = host->findChild<QQuickItem *>(QStringLiteral("review.table"));
        return found ? found : window.view.findChild<QQuickItem *>(QStringLiteral("review.table"));
    };
    const auto shownRows = [&] { return table() && table()->property("count").toInt() == rowCount; };
    bench::CpuCounter cpu;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        cpu.start();
        workspace.model->reviewDataSheet(id);
        window.waitForFrame();
        for (int frames = 0; !shownRows() && frames < 500; ++frames)
            window.waitForFrame();
        cpu.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!shownRows()) {
            state.SkipWithError("the review did not show its rows");
            return;
        }
        state.PauseTiming();
        workspace.model->setReviewingDataSheet(QVariant::fromValue(nullptr));
        for (int frames = 0; table() && frames < 100; ++frames)
            window.waitForFrame();
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = cpu.mean();
    state.counters["cpu_worst_ms"] = cpu.worst();
}

} // namespace

BENCHMARK(openReview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    bench::useWindowSystem();
    QApplication app(argc, argv);
    ui::prepareApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
