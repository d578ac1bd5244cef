// The data-sheet review's table over one 20,000-row sheet: building its rows, one search
// keystroke through the filter, and one corrected row (changed in place, never a reset).
// Goals: a keystroke under 150 ms; a correction without a reset.

#include "ui/capture/DataSheetReview.h"

#include <QSignalSpy>

#include <benchmark/benchmark.h>

namespace {

QList<orvu::SheetBiomarker> sheetRows(int count)
{
    QList<orvu::SheetBiomarker> rows;
    rows.reserve(count);
    const QDateTime day(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        orvu::SheetBiomarker row;
        row.name = QStringLiteral("Marker %1").arg(i % 250);
        row.resultText = QString::number(4.2 + i % 17);
        row.numericValue = 4.2 + i % 17;
        row.hasNumericValue = true;
        row.unit = i % 40 == 0 ? QString() : QStringLiteral("mmol/L");
        if (i % 25 != 0)
            row.observedAt = day.addDays(i / 250);
        row.sourceSheet = QStringLiteral("labs");
        row.sourceRow = i + 2;
        row.sourceColumn = 2;
        rows.append(row);
    }
    return rows;
}

void buildRows(benchmark::State &state)
{
    const QList<orvu::SheetBiomarker> rows = sheetRows(int(state.range(0)));
    for (auto _ : state) {
        orvu::ui::SheetRowModel model;
        model.setRows(rows);
        orvu::ui::SheetRowFilter filtered(&model);
        benchmark::DoNotOptimize(filtered.rowCount());
    }
}

void searchKeystroke(benchmark::State &state)
{
    orvu::ui::SheetRowModel model;
    model.setRows(sheetRows(int(state.range(0))));
    orvu::ui::SheetRowFilter filtered(&model);
    bool flip = false;
    for (auto _ : state) {
        // "marker 12" then "marker 1": each a new search over every row.
        filtered.setQuery(flip ? QStringLiteral("marker 12") : QStringLiteral("marker 1"));
        flip = !flip;
        benchmark::DoNotOptimize(filtered.rowCount());
    }
}

void correctOneRow(benchmark::State &state)
{
    QList<orvu::SheetBiomarker> rows = sheetRows(int(state.range(0)));
    orvu::ui::SheetRowModel model;
    model.setRows(rows);
    orvu::ui::SheetRowFilter filtered(&model);
    filtered.setFilter(orvu::ui::rules::RowFilter::missingDate);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    int n = 0;
    for (auto _ : state) {
        rows[7000].resultText = QString::number(++n);
        model.setRows(rows);
    }
    state.counters["resets"] = double(resets.count());
}

} // namespace

BENCHMARK(buildRows)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(searchKeystroke)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(correctOneRow)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
