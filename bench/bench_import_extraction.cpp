// A record's way through the coordinator on the real ports: the import (read, fingerprint,
// validation, sealing, save) and the local extraction that follows it, until the scan is saved.
// Two records: a 10-page PDF with a text layer, and one scanned page that goes through
// recognition. Besides the time per record, the figure to watch is max_stall_ms: the longest
// stretch in which the GUI thread's event loop did not run, measured with a 1 ms timer
// (goal: under 16 ms), also with a slow keyring; import_landed_ms is the time from the import
// call until the record is sealed and saved.
//
// Needs the keyring for the vault key:
//   scripts/with-test-services build/default/bench/bench_import_extraction

#include "app/AppModel.h"
#include "app/ExtractionQueue.h"
#include "app/RealPorts.h"
#include "harness/FileKeychainBackend.h"
#include "vault/KeychainStore.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace orvu;
using namespace orvu::app;

namespace orvu::app {
// The benchmark's way to see that the empty library has been opened.
struct AppModelTestAccess
{
    static bool isWorkspaceLoaded(const AppModel &model) { return model.m_vault->isLoaded(); }
};
} // namespace orvu::app

namespace {

QByteArray tenPageTextPdf()
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    painter.setFont(font);
    for (int page = 1; page <= 10; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(QPointF(40, 40), QStringLiteral("Laboratory report, page %1").arg(page));
        for (int line = 0; line < 40; ++line)
            painter.drawText(QPointF(40, 70 + line * 16),
                             QStringLiteral("Marker %1-%2 %3 mmol/L 3.9 - 5.5").arg(page).arg(line).arg(4.0 + line * 0.05, 0, 'f', 2));
    }
    painter.end();
    return data;
}

QByteArray scannedPage()
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/intake/scanned-report.pdf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Imports `record` into a fresh library and runs the event loop until its extraction is saved.
struct Stalls
{
    double longest = -1; // the longest gap between two turns of the event loop, ms
    double landed = 0;   // from the import call until the record was sealed and saved, ms
};

// The import as the add-record sheet starts it; quits `loop` when the record was refused.
QCoro::Task<void> importRecord(AppModel &model, QString path, bool &imported, qint64 &landed,
                               QElapsedTimer &sinceCall, QEventLoop &loop)
{
    imported = co_await model.importHealthRecord(QUrl::fromLocalFile(path));
    landed = sinceCall.nsecsElapsed();
    if (!imported)
        loop.quit();
}

// Returns the stalls, with `longest` -1 when the record was not imported or not extracted.
Stalls importAndExtract(const QByteArray &record, const QString &fileName)
{
    QTemporaryDir folder;
    RealPortsOptions options;
    options.dataFolder = folder.path();
    options.settingsPath = folder.filePath(QStringLiteral("Orvu.conf"));
    const Ports ports = makeRealPorts(options);
    AppModel model(ports);
    QElapsedTimer opening;
    opening.start();
    while (!AppModelTestAccess::isWorkspaceLoaded(model) || model.isLoadingWorkspace()) {
        if (opening.elapsed() > 20'000)
            return {};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const QString path = folder.filePath(fileName);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size())
            return {};
    }

    QEventLoop loop;
    QObject::connect(&model, &AppModel::scanningReportIDChanged, &loop, [&] {
        if (!model.extractionQueue().scanningReport())
            loop.quit();
    });
    qint64 longest = 0;
    QElapsedTimer sinceLastTurn;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceLastTurn.nsecsElapsed());
        sinceLastTurn.restart();
    });
    ticker.start();
    sinceLastTurn.start();
    // Queued, so the import runs inside the event loop the ticker measures.
    bool imported = false;
    qint64 landed = 0;
    QElapsedTimer sinceCall;
    QTimer::singleShot(0, &model, [&] {
        longest = std::max(longest, sinceLastTurn.nsecsElapsed());
        sinceLastTurn.restart();
        sinceCall.start();
        importRecord(model, path, imported, landed, sinceCall, loop);
    });
    loop.exec();
    longest = std::max(longest, sinceLastTurn.nsecsElapsed());
    ticker.stop();
    if (!imported || model.reportList().isEmpty() || !model.reportList().constFirst().localScan)
        return {};
    return {double(longest) / 1e6, double(landed) / 1e6};
}

void run(benchmark::State &state, const QByteArray &record, const QString &fileName)
{
    if (record.isEmpty()) {
        state.SkipWithError("no record");
        return;
    }
    Stalls worst{0, 0};
    for (auto _ : state) {
        const Stalls stalls = importAndExtract(record, fileName);
        if (stalls.longest < 0) {
            state.SkipWithError("the record was not imported and extracted");
            return;
        }
        worst.longest = std::max(worst.longest, stalls.longest);
        worst.landed = std::max(worst.landed, stalls.landed);
    }
    state.counters["max_stall_ms"] = worst.longest;
    state.counters["import_landed_ms"] = worst.landed;
}

void tenPageTextPDF(benchmark::State &state)
{
    static const QByteArray pdf = tenPageTextPdf();
    run(state, pdf, QStringLiteral("ten-pages.pdf"));
}

void oneScannedPage(benchmark::State &state)
{
    static const QByteArray pdf = scannedPage();
    run(state, pdf, QStringLiteral("scanned.pdf"));
}

} // namespace

// The first import into a new vault with a keyring that takes 250 ms to answer each read (the
// development harness's --keyring-delay-ms): the key is read while the original is sealed.
void tenPageTextPDFSlowKeyring(benchmark::State &state)
{
    static const QByteArray pdf = tenPageTextPdf();
    const std::shared_ptr<KeychainBackend> backend = KeychainStore::backend();
    KeychainStore::setBackend(std::make_shared<harness::DelayedKeychainBackend>(backend, std::chrono::milliseconds(250)));
    run(state, pdf, QStringLiteral("ten-pages.pdf"));
    KeychainStore::setBackend(backend);
}

BENCHMARK(tenPageTextPDF)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(tenPageTextPDFSlowKeyring)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(oneScannedPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
