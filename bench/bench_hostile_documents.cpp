// Files built to take a reader minutes or gigabytes, and how soon and how cheaply they are
// refused: a PDF whose one content stream inflates to 1 GiB, a PDF whose page sits under
// 100,000 nested groups of pages, an XLSX whose one-column sheet inflates to 1 GiB, each as the
// import validates it (a PDF record's validation, a data sheet's parse) and, for the PDFs, as
// local extraction opens it. Each figure comes from a child process of its own: wall seconds,
// CPU seconds, and the child's peak resident memory (peak_rss_MB).
//
// PDFs small but endless to draw: form XObjects that each draw the next one twice, 16 and 24 deep
// (a few kilobytes), one 200 MiB stream named as the contents of 20 pages, and a page of 5 million
// path operators: each as local extraction reads it and as the preview draws its first page.
//
// Also: how soon the preview's drawing of a page that takes long to draw stops once the preview
// is closed, and how soon a cancelled extraction of a long page stops (a page of 120 lines of
// text, each followed by a mebibyte of spaces: within the bounds, so that its text layer and its
// rendering take seconds); stop_ms is the time from the close or the cancellation to the end.
#include "HostileDocuments.h"

#include "intake/HealthDataSheetImporter.h"
#include "intake/PDFTextExtractor.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentProcessor.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

using namespace orvu;
namespace hostile = orvu::test::hostile;

struct Figures
{
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

double cpuSeconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string outcomeOf(const std::function<void()> &work)
{
    try {
        work();
        return "read";
    } catch (const std::exception &error) {
        if (const auto *orvuError = dynamic_cast<const OrvuError *>(&error))
            return orvuError->message().toStdString();
        return error.what();
    }
}

// A child still running after this long is ended, and its figures say so.
constexpr int childSeconds = 90;

// Runs `work` in a child process and measures it there; `outcome` is what it ended with.
Figures inChild(const std::function<void()> &work, std::string &outcome)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        alarm(childSeconds);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer own;
        own.start();
        const std::string said = outcomeOf(work);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const Figures figures{double(own.nsecsElapsed()) / 1e9, cpuSeconds(after) - cpuSeconds(before),
                              double(after.ru_maxrss) / 1024.0};
        [[maybe_unused]] auto written = write(fds[1], &figures, sizeof figures);
        written = write(fds[1], said.data(), said.size());
        _exit(0);
    }
    close(fds[1]);
    Figures figures;
    const auto got = read(fds[0], &figures, sizeof figures);
    outcome.clear();
    char text[1024];
    for (ssize_t part; (part = read(fds[0], text, sizeof text)) > 0;)
        outcome.append(text, std::size_t(part));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof figures) {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        figures = Figures{double(clock.nsecsElapsed()) / 1e9, 0, double(usage.ru_maxrss) / 1024.0};
        outcome = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                      ? "still running after " + std::to_string(childSeconds) + " s (peak_rss_MB is the largest child's)"
                      : "ended without figures";
    }
    return figures;
}

void measure(benchmark::State &state, const std::function<void()> &work, const std::string &label = {})
{
    Figures figures;
    std::string outcome;
    for (auto _ : state)
        figures = inChild(work, outcome);
    state.counters["wall_s"] = figures.wallSeconds;
    state.counters["cpu_s"] = figures.cpuSeconds;
    state.counters["peak_rss_MB"] = figures.peakMegabytes;
    state.SetLabel(label.empty() ? outcome : label + ": " + outcome);
}

void BM_ValidateInflatingPdf(benchmark::State &state)
{
    static const QByteArray pdf = hostile::inflatingPdf(qint64(1) << 30);
    const auto work = [] { ReportDocumentProcessor::validate(pdf, HealthReportSourceKind::pdf); };
    measure(state, work);
    state.counters["file_MB"] = double(pdf.size()) / 1048576.0;
}

void BM_ExtractInflatingPdf(benchmark::State &state)
{
    static const QByteArray pdf = hostile::inflatingPdf(qint64(1) << 30);
    const auto work = [] { PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice); };
    measure(state, work);
}

void BM_ValidateDeepPageTree(benchmark::State &state)
{
    static const QByteArray pdf = hostile::deepPageTreePdf(100'000);
    const auto work = [] { ReportDocumentProcessor::validate(pdf, HealthReportSourceKind::pdf); };
    measure(state, work);
    state.counters["file_MB"] = double(pdf.size()) / 1048576.0;
}

void BM_ExtractDeepPageTree(benchmark::State &state)
{
    static const QByteArray pdf = hostile::deepPageTreePdf(100'000);
    const auto work = [] { PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice); };
    measure(state, work);
}

// Endless to draw: the file `state.range(0)` of hostile::endlessPdfs().
const hostile::EndlessPdf &endlessPdf(int which)
{
    static const QList<hostile::EndlessPdf> pdfs = hostile::endlessPdfs();
    return pdfs.at(which);
}

void BM_ExtractEndlessPdf(benchmark::State &state)
{
    const hostile::EndlessPdf &pdf = endlessPdf(int(state.range(0)));
    const auto work = [&pdf] { PDFTextExtractor::extract(pdf.bytes, OCRProcessingMode::onDevice); };
    measure(state, work, pdf.name);
    state.counters["file_KB"] = double(pdf.bytes.size()) / 1024.0;
}

// The preview's drawing of the first page, 1,800 pixels wide (a 920-point sheet on a dense screen).
void BM_PreviewEndlessPdf(benchmark::State &state)
{
    const hostile::EndlessPdf &pdf = endlessPdf(int(state.range(0)));
    const auto work = [&pdf] {
        const auto document = pdf::open(pdf.bytes, CancellationToken());
        if (!document)
            throw PDFTextExtractionError(PDFTextExtractionError::Kind::unreadable);
        const auto page = document->page(0);
        const double resolution = 72.0 * 1800 / page->pageSizeF().width();
        const QImage picture = page->render(resolution, resolution, {}, {});
        pdf::checkDrawing(*document);
        if (picture.isNull())
            throw PDFTextExtractionError(PDFTextExtractionError::Kind::unreadable);
    };
    measure(state, work, pdf.name);
}

void BM_ParseInflatingWorkbook(benchmark::State &state)
{
    static const QByteArray workbook = hostile::inflatingWorkbook(qint64(1) << 30);
    const auto work = [] { HealthDataSheetImporter::parse(workbook, QStringLiteral("labs.xlsx")); };
    measure(state, work);
    state.counters["file_MB"] = double(workbook.size()) / 1048576.0;
}

// A long page's extraction, cancelled after `delay` milliseconds.
void BM_CancelLongPage(benchmark::State &state)
{
    static const QByteArray pdf = hostile::longPagePdf(120);
    const auto delay = std::chrono::milliseconds(state.range(0));
    double stopMs = 0;
    std::string outcome;
    for (auto _ : state) {
        RecognitionOptions options;
        QElapsedTimer clock;
        std::atomic<qint64> cancelledAt{-1};
        clock.start();
        std::thread canceller([&, token = options.cancellation] {
            std::this_thread::sleep_for(delay);
            cancelledAt = clock.nsecsElapsed();
            token.cancel();
        });
        outcome = outcomeOf([&] { PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice, options); });
        const qint64 ended = clock.nsecsElapsed();
        canceller.join();
        stopMs = double(ended - cancelledAt.load()) / 1e6;
    }
    state.counters["stop_ms"] = stopMs;
    state.SetLabel(outcome);
}

// The preview of a page that takes long to draw (20,000 half-transparent fills of the whole page)
// closed after `delay` milliseconds: stop_ms is the time from the close to the end of the drawing.
void BM_ClosePreviewDuringDrawing(benchmark::State &state)
{
    static const QByteArray pdf = hostile::slowPicturePdf(20'000);
    const auto delay = std::chrono::milliseconds(state.range(0));
    double stopMs = 0;
    for (auto _ : state) {
        CancellationToken closed;
        const auto document = pdf::open(pdf, closed);
        const auto page = document->page(0);
        const double resolution = 72.0 * 1800 / page->pageSizeF().width();
        QElapsedTimer clock;
        std::atomic<qint64> closedAt{-1};
        clock.start();
        std::thread closer([&] {
            std::this_thread::sleep_for(delay);
            closedAt = clock.nsecsElapsed();
            closed.cancel();
        });
        benchmark::DoNotOptimize(page->render(resolution, resolution, {}, {}));
        const qint64 ended = clock.nsecsElapsed();
        closer.join();
        stopMs = double(ended - closedAt.load()) / 1e6;
    }
    state.counters["stop_ms"] = stopMs;
}

} // namespace

BENCHMARK(BM_ValidateInflatingPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtractInflatingPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ValidateDeepPageTree)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtractDeepPageTree)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtractEndlessPdf)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PreviewEndlessPdf)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ParseInflatingWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);
// Cancelled while the opening check unpacks the content, then while the page is read.
BENCHMARK(BM_ClosePreviewDuringDrawing)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CancelLongPage)->Arg(150)->Arg(700)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
