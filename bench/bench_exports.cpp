// The two exports of 10000 points: the XLSX workbook (goal under 150 ms) and the PNG trend chart
// (goal under 100 ms), each from points in memory to finished bytes.
#include "insights/HealthExport.h"

#include "model/DoubleText.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace orvu;

namespace {

// Only the report IDs are random; values, dates and names repeat from run to run.
QList<HistoryPoint> points(int count)
{
    QList<HistoryPoint> list;
    list.reserve(count);
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0), Qt::UTC);
    // One name holds an ampersand, which the XML inside a workbook must escape.
    const QString markers[] = {QStringLiteral("Glucose"), QStringLiteral("HbA1c"), QStringLiteral("LDL & HDL ratio"),
                               QStringLiteral("Vitamin D"), QStringLiteral("Ferritin")};
    for (int i = 0; i < count; ++i) {
        HistoryPoint p;
        p.reportID = QUuid::createUuid();
        p.reportName = QStringLiteral("Lab report %1").arg(i / 40);
        // Seven hours apart, so 10000 points span about eight years; widened to qint64 before
        // multiplying.
        p.date = start.addSecs(qint64(i) * 3600 * 7);
        p.markerName = markers[i % 5];
        // Runs through 400 distinct values, 80.0 to 119.9, before repeating: i = 11 gives 407 %
        // 400 = 7, so 80.7.
        p.value = 80 + (i * 37 % 400) / 10.0;
        p.resultText = shortestDoubleText(p.value);
        p.unit = QStringLiteral("mg/dL");
        p.sourceID = i % 3 == 0 ? QStringLiteral("sheet") : QStringLiteral("openai");
        p.sourcePage = i % 50 + 1;
        // Matches the "sheet" condition above: the other points keep the column's default.
        if (i % 3 == 0)
            p.sourceColumn = i % 30 + 1;
        list.append(p);
    }
    return list;
}

void BM_Workbook(benchmark::State &state)
{
    // Built before the loop, so the timing covers the export alone.
    const QList<HistoryPoint> series = points(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HealthExport::workbookData(series, QStringLiteral("Biomarkers")));
}
BENCHMARK(BM_Workbook)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TrendPNG(benchmark::State &state)
{
    const QList<HistoryPoint> series = points(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HealthExport::trendPNG(series, QStringLiteral("Glucose")));
}
BENCHMARK(BM_TrendPNG)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QGuiApplication, which picks its platform plugin when constructed; overrides
    // any value already set, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
