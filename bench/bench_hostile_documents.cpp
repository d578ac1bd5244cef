// Files built to take a reader minutes or gigabytes, and how soon and how cheaply they are
// refused: a PDF whose one content stream inflates to 1 GiB, a PDF whose page sits under
// 100,000 nested groups of pages, an XLSX whose one-column sheet inflates to 1 GiB, each as the
// import validates it (a PDF record's validation, a data sheet's parse) and, for the PDFs, as
// local extraction opens it. Each figure comes from a child process of its own: wall seconds,
// CPU seconds, and the child's peak resident memory (peak_rss_MB).
//
// Also: how soon a cancelled extraction of a long page stops (a PDF whose content inflates to
// 200 MiB, within the budget, so that its text layer and its rendering take seconds):
// stop_ms is the time from the cancellation to the extraction's end.
#include "HostileDocuments.h"

#include "intake/HealthDataSheetImporter.h"
#include "intake/PDFTextExtractor.h"
#include "intake/ReportDocumentProcessor.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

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

// Runs `work` in a child process and measures it there.
template <typename Work>
Figures inChild(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer clock;
        clock.start();
        work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const Figures figures{double(clock.nsecsElapsed()) / 1e9, cpuSeconds(after) - cpuSeconds(before),
                              double(after.ru_maxrss) / 1024.0};
        [[maybe_unused]] const auto written = write(fds[1], &figures, sizeof figures);
        _exit(0);
    }
    close(fds[1]);
    Figures figures;
    [[maybe_unused]] const auto got = read(fds[0], &figures, sizeof figures);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return figures;
}

template <typename Work>
void measure(benchmark::State &state, Work work, const std::string &outcome)
{
    Figures figures;
    for (auto _ : state)
        figures = inChild(work);
    state.counters["wall_s"] = figures.wallSeconds;
    state.counters["cpu_s"] = figures.cpuSeconds;
    state.counters["peak_rss_MB"] = figures.peakMegabytes;
    state.SetLabel(outcome);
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

void BM_ValidateInflatingPdf(benchmark::State &state)
{
    static const QByteArray pdf = hostile::inflatingPdf(qint64(1) << 30);
    const auto work = [] { ReportDocumentProcessor::validate(pdf, HealthReportSourceKind::pdf); };
    measure(state, [&] { outcomeOf(work); }, outcomeOf(work));
    state.counters["file_MB"] = double(pdf.size()) / 1048576.0;
}

void BM_ExtractInflatingPdf(benchmark::State &state)
{
    static const QByteArray pdf = hostile::inflatingPdf(qint64(1) << 30);
    const auto work = [] { PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice); };
    measure(state, [&] { outcomeOf(work); }, outcomeOf(work));
}

void BM_ValidateDeepPageTree(benchmark::State &state)
{
    static const QByteArray pdf = hostile::deepPageTreePdf(100'000);
    const auto work = [] { ReportDocumentProcessor::validate(pdf, HealthReportSourceKind::pdf); };
    measure(state, [&] { outcomeOf(work); }, outcomeOf(work));
    state.counters["file_MB"] = double(pdf.size()) / 1048576.0;
}

void BM_ExtractDeepPageTree(benchmark::State &state)
{
    static const QByteArray pdf = hostile::deepPageTreePdf(100'000);
    const auto work = [] { PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice); };
    measure(state, [&] { outcomeOf(work); }, outcomeOf(work));
}

void BM_ParseInflatingWorkbook(benchmark::State &state)
{
    static const QByteArray workbook = hostile::inflatingWorkbook(qint64(1) << 30);
    const auto work = [] { HealthDataSheetImporter::parse(workbook, QStringLiteral("labs.xlsx")); };
    measure(state, [&] { outcomeOf(work); }, outcomeOf(work));
    state.counters["file_MB"] = double(workbook.size()) / 1048576.0;
}

// A long page's extraction, cancelled after `delay` milliseconds.
void BM_CancelLongPage(benchmark::State &state)
{
    static const QByteArray pdf = hostile::inflatingPdf(qint64(200) << 20);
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

} // namespace

BENCHMARK(BM_ValidateInflatingPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtractInflatingPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ValidateDeepPageTree)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtractDeepPageTree)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ParseInflatingWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);
// Cancelled while the opening check unpacks the content, then while the page is read.
BENCHMARK(BM_CancelLongPage)->Arg(200)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
