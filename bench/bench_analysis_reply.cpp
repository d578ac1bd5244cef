// The costs on the analysis path that grow with input size: building a cloud request around a
// large PDF (base64 in memory, once per analysis), and decoding plus bounding a reply close to
// the 8 MiB reply limit.
#include "ai/ClaudeAnalysisService.h"
#include "ai/GeminiAnalysisService.h"
#include "ai/MedicalAnalysisPayload.h"
#include "ai/MedicalAnalysisSanitizer.h"
#include "ai/OpenAIAnalysisService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace orvu;

namespace {

// Only the header is PDF; the rest is pseudo-random filler. The result is exactly `bytes` long,
// except that a request below 9 still returns the 9-byte header.
QByteArray pdfOfSize(qsizetype bytes)
{
    QByteArray pdf("%PDF-1.7\n");
    pdf.reserve(bytes);
    // A fixed seed gives the same bytes on every run, which keeps timings comparable.
    quint32 state = 12345;
    while (pdf.size() < bytes) {
        // The product is meant to wrap modulo 2^32, which is well defined for an unsigned type.
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat quickly; the lowest
        // one simply alternates.
        pdf.append(char(state >> 24));
    }
    return pdf;
}

// A reply of about `targetBytes`: the fixture with its marker list repeated, long explanations.
QByteArray largeReply(qsizetype targetBytes)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/ai/analysis_reply.json"));
    file.open(QIODevice::ReadOnly);
    QJsonObject reply = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject marker = reply.value("markers").toArray().at(0).toObject();
    marker.insert("explanation", QString(1500, QLatin1Char('e')));
    QJsonArray markers;
    qsizetype size = 0;
    // Measured in the compact form that the return statement also uses. The inserted explanation
    // keeps this above 1,500, so the loop below always ends.
    const qsizetype markerSize = QJsonDocument(marker).toJson(QJsonDocument::Compact).size();
    // Stops at the first marker that reaches the target. If a marker took 1,600 bytes, a target of
    // 65,536 would need 41, as 40 give only 64,000. Commas and the other fields are not counted,
    // so the reply ends up somewhat larger than asked.
    while (size < targetBytes) {
        markers.append(marker);
        size += markerSize;
    }
    reply.insert("markers", markers);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

void BM_OpenAIAnalysisBody(benchmark::State &state)
{
    const QByteArray pdf = pdfOfSize(state.range(0));
    const OpenAIAnalysisService service;
    for (auto _ : state)
        benchmark::DoNotOptimize(service.makeRequestData(pdf, QStringLiteral("report.pdf"), QStringLiteral("gpt-5.6-sol")));
    // Counts raw PDF bytes, not the body, which base64 makes about a third larger.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 1 MiB and 20 MiB, to show how the cost grows with the input.
BENCHMARK(BM_OpenAIAnalysisBody)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

void BM_ClaudeAnalysisBody(benchmark::State &state)
{
    const QByteArray pdf = pdfOfSize(state.range(0));
    const ClaudeAnalysisService service;
    for (auto _ : state)
        benchmark::DoNotOptimize(service.makeRequestData(pdf, QString(), QStringLiteral("claude-sonnet-5")));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClaudeAnalysisBody)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

void BM_GeminiAnalysisBody(benchmark::State &state)
{
    const QByteArray pdf = pdfOfSize(state.range(0));
    const GeminiAnalysisService service;
    for (auto _ : state)
        benchmark::DoNotOptimize(service.makeAnalysisRequest(pdf));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GeminiAnalysisBody)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

void BM_DecodeAndSanitise(benchmark::State &state)
{
    const QByteArray reply = largeReply(state.range(0));
    for (auto _ : state) {
        const MedicalAnalysis analysis = MedicalAnalysisPayload::decode(reply).analysis(QStringLiteral("OpenAI API"),
                                                                                       QStringLiteral("gpt-5.6-sol"));
        benchmark::DoNotOptimize(MedicalAnalysisSanitizer::sanitize(analysis, 40));
    }
    // Uses the real reply size, since largeReply overshoots the requested one.
    state.SetBytesProcessed(state.iterations() * reply.size());
}
BENCHMARK(BM_DecodeAndSanitise)->Arg(64 << 10)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies a main that creates no Qt application object, so the code measured here runs without an
// event loop.
BENCHMARK_MAIN();
