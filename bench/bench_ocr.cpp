// Seconds per page of recognition: the on-device engine on one Letter page rendered as for a
// scanned PDF (1400 x 1800 pixels), beside the tesseract command line on the same image; and
// an image record at screen resolution (an 820-pixel-wide table), decoded and prepared as the
// import does.
// Tesseract's OpenMP threads spin while waiting; run once as is and once with
// OMP_THREAD_LIMIT=1 (the command line always gets one thread) to see the difference.
#include "intake/ExternalOCRProcessor.h"
#include "intake/OnDeviceTextRecognizer.h"
#include "intake/PDFTextExtractor.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentProcessor.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <benchmark/benchmark.h>
namespace {

const QImage &renderedPage()
{
    static const QImage page = [] {
        QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/intake/text-report.pdf"));
        file.open(QIODevice::ReadOnly);
        const auto document = orvu::pdf::open(file.readAll());
        const auto first = document->page(0);
        const QSizeF points = first->pageSizeF();
        const QSize size = orvu::PDFTextExtractor::recognitionRenderSize(points);
        return first->render(72.0 * size.width() / points.width(), 72.0 * size.height() / points.height(), QPoint(0, 0),
                             size);
    }();
    return page;
}

void BM_OnDeviceRecognition(benchmark::State &state)
{
    const QImage &page = renderedPage();
    for (auto _ : state) {
        const QString text = orvu::OnDeviceTextRecognizer::recognize(page, 0.006, 144, orvu::CancellationToken());
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(QStringLiteral("%1x%2 px").arg(page.width()).arg(page.height()).toStdString());
}

void BM_ScreenImageRecord(benchmark::State &state)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/intake/lab-screen.png"));
    file.open(QIODevice::ReadOnly);
    const QByteArray png = file.readAll();
    for (auto _ : state) {
        const QString text = orvu::ReportDocumentProcessor::recognizeImage(png, orvu::OCRProcessingMode::onDevice);
        benchmark::DoNotOptimize(text);
    }
    const QImage image = QImage::fromData(png);
    state.SetLabel(QStringLiteral("%1x%2 px").arg(image.width()).arg(image.height()).toStdString());
}

void BM_TesseractCommand(benchmark::State &state)
{
    if (!orvu::ExternalOCRProcessor::isAvailable(orvu::OCRProcessingMode::tesseract)) {
        state.SkipWithError("tesseract is not installed");
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(renderedPage());
    for (auto _ : state) {
        const QString text = orvu::ExternalOCRProcessor::recognizeImage(png, orvu::OCRProcessingMode::tesseract);
        benchmark::DoNotOptimize(text);
    }
}

} // namespace

BENCHMARK(BM_OnDeviceRecognition)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScreenImageRecord)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TesseractCommand)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
