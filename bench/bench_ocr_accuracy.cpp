// How well on-device recognition feeds the line parser: every fixture image and the scanned
// PDF go through the extraction the import uses (the on-device engine) and the candidate
// parser, and the candidates are compared with what the fixtures show (see
// tests/fixtures/intake/README.md). Per input: recall (the shown values found with their
// number), wrong numbers (a candidate for a shown marker with another number) and other
// candidates (names that match no shown marker). A wrong number is worse than none.
// Recognition marks a number it does not trust with U+FFFD, and the parser passes over a line
// that holds one; the "unmarked_" figures are those of the same text with the marks taken out,
// which is what reading every number as the engine gave it (before the marks existed) yields.
// Run: build/default/bench/bench_ocr_accuracy
#include "intake/OCRScanParser.h"
#include "intake/ReportDocumentProcessor.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>

#include <cmath>

namespace {

struct Shown
{
    const char *name;
    double value;
};

// The seven lines of the page images and the scanned PDF.
const QList<Shown> pageValues = {
    {"Hemoglobin", 13.8}, {"Glucose", 92}, {"Cholesterol", 214}, {"Ferritin", 18}, {"Vitamin D", 24}};

// The screen table.
const QList<Shown> tableValues = {{"Hemoglobin", 12.8}, {"Hematocrit", 38.6}, {"Leukocytes", 4.7},
                                  {"Platelets", 231},   {"Potassium", 3.2},   {"Sodium", 141},
                                  {"Creatinine", 0.92}, {"Urea nitrogen", 17}, {"Glucose", 104},
                                  {"Ferritin", 18}};

// The Markdown tables of a complete blood count.
const QList<Shown> bloodCountValues = {{"WBC", 6.1},        {"RBC", 4.7},       {"Hemoglobin", 14.2}, {"Hematocrit", 42.1},
                                       {"MCV", 89.5},       {"MCH", 30.2},      {"RDW", 13.1},        {"Platelets", 250},
                                       {"Glucose", 5.4},    {"Creatinine", 0.98}};

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/intake/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void BM_Recognition(benchmark::State &state, const char *name, orvu::HealthReportSourceKind kind,
                    const QList<Shown> *shown)
{
    const QByteArray data = fixture(name);
    orvu::ExtractedPDFText text;
    for (auto _ : state)
        text = orvu::ReportDocumentProcessor::extract(data, kind, orvu::OCRProcessingMode::onDevice);
    orvu::ExtractedPDFText unmarked = text;
    unmarked.text.remove(QChar(QChar::ReplacementCharacter));
    QStringList notes;
    for (const QString &line : text.text.split(QLatin1Char('\n'))) {
        if (line.contains(QChar(QChar::ReplacementCharacter)))
            notes << QStringLiteral("marked: ") + line;
    }
    const auto score = [&](const orvu::ExtractedPDFText &extracted, const std::string &prefix) {
        const QList<orvu::OCRMarkerCandidate> markers =
            orvu::OCRScanParser::makeScan(extracted, QDateTime::currentDateTimeUtc()).markers;
        int found = 0, wrong = 0, other = 0;
        for (const Shown &row : *shown) {
            bool hit = false;
            for (const orvu::OCRMarkerCandidate &marker : markers) {
                if (marker.name.compare(QLatin1String(row.name), Qt::CaseInsensitive) != 0)
                    continue;
                if (std::abs(marker.numericValue - row.value) < 1e-9) {
                    hit = true;
                } else {
                    ++wrong;
                    notes << QString::fromStdString(prefix) + QStringLiteral("wrong: ") + marker.rawLine;
                }
            }
            found += hit ? 1 : 0;
        }
        for (const orvu::OCRMarkerCandidate &marker : markers) {
            const bool known = std::any_of(shown->begin(), shown->end(), [&](const Shown &row) {
                return marker.name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0;
            });
            if (!known) {
                ++other;
                notes << QString::fromStdString(prefix) + QStringLiteral("other: ") + marker.rawLine;
            }
        }
        state.counters[prefix + "found"] = found;
        state.counters[prefix + "recall"] = double(found) / double(shown->size());
        state.counters[prefix + "wrong"] = wrong;
        state.counters[prefix + "other"] = other;
    };
    score(unmarked, "unmarked_");
    score(text, "");
    state.counters["shown"] = double(shown->size());
    state.SetLabel(notes.join(QStringLiteral(" | ")).toStdString());
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    using Kind = orvu::HealthReportSourceKind;
    const struct
    {
        const char *name;
        Kind kind;
        const QList<Shown> *shown;
    } inputs[] = {
        {"lab-page.png", Kind::image, &pageValues},
        {"lab-small.png", Kind::image, &pageValues},
        {"lab-small-oriented.jpg", Kind::image, &pageValues},
        {"lab-small.heic", Kind::image, &pageValues},
        {"scanned-report.pdf", Kind::pdf, &pageValues},
        {"lab-screen.png", Kind::image, &tableValues},
        {"lab-screen-transparent.png", Kind::image, &tableValues},
        {"lab-screen-q60.jpg", Kind::image, &tableValues},
        {"lab-markdown-table.png", Kind::image, &bloodCountValues},
        {"lab-markdown-table-inter.png", Kind::image, &bloodCountValues},
    };
    for (const auto &input : inputs) {
        benchmark::RegisterBenchmark((std::string("BM_Recognition/") + input.name).c_str(), BM_Recognition, input.name,
                                     input.kind, input.shown)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
