// Text-layer extraction of a 100-page digital PDF (no page needs recognition): pages per second.
// Also: the preview's drawing of each page of the intake fixtures' reports (a digital report and a
// scan) at 1,800 pixels wide, as an ordinary document's pages are drawn: the time of an
// iteration is that of drawing every page once.
#include "intake/PDFTextExtractor.h"
#include "intake/PopplerDocument.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPages = 100;

QByteArray hundredPagePdf()
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    painter.setFont(font);
    for (int page = 1; page <= kPages; ++page) {
        if (page > 1)
            writer.newPage();
        // About 1000 characters a page, so that all 100 pages fit the 120000-character budget.
        for (int line = 0; line < 12; ++line)
            painter.drawText(QPointF(36, 40 + line * 12),
                             QStringLiteral("Page %1 line %2: sodium 140 mmol/L, potassium 4.2 mmol/L, glucose 92 mg/dL")
                                 .arg(page)
                                 .arg(line));
    }
    painter.end();
    return data;
}

void BM_TextLayerExtraction(benchmark::State &state)
{
    static const QByteArray pdf = hundredPagePdf();
    for (auto _ : state) {
        const orvu::ExtractedPDFText result = orvu::PDFTextExtractor::extract(pdf, orvu::OCRProcessingMode::onDevice);
        if (!result.usedOCRPages.isEmpty() || result.truncated)
            state.SkipWithError("a page went through recognition, or the budget cut the text");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["pages_per_second"] = benchmark::Counter(double(state.iterations() * kPages), benchmark::Counter::kIsRate);
}

void BM_PageDrawing(benchmark::State &state)
{
    const char *name = state.range(0) == 0 ? "text-report.pdf" : "scanned-report.pdf";
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/intake/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("fixture missing");
        return;
    }
    const QByteArray pdf = file.readAll();
    const auto document = orvu::pdf::open(pdf, orvu::CancellationToken());
    document->setAntialiased();
    for (auto _ : state) {
        for (int index = 0; index < document->pageCount(); ++index) {
            const auto page = document->page(index);
            const double resolution = 72.0 * 1800 / page->pageSizeF().width();
            benchmark::DoNotOptimize(page->render(resolution, resolution, {}, {}));
        }
    }
    state.SetLabel(name);
    state.counters["pages"] = document->pageCount(); // drawn in each iteration
}

} // namespace

BENCHMARK(BM_TextLayerExtraction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
