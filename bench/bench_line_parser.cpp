// Parsing the page-linked text of a long laboratory report: 120000 characters, the whole text
// budget of one record, in lines of name, value, unit and reference range.
#include "intake/OCRScanParser.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

namespace {

orvu::ExtractedPDFText reportText(qsizetype characters)
{
    static const char *names[] = {"Glucose", "Sodium", "Potassium", "Chloride", "Urea", "Creatinine",
                                  "ALT", "AST", "Bilirubin total", "Hemoglobin A1c", "LDL Cholesterol",
                                  "HDL Cholesterol", "Triglycerides", "TSH", "Ferritin", "Vitamin D 25-OH"};
    static const char *units[] = {"mmol/L", "mg/dL", "U/L", "%", "\u00b5mol/L", "ng/mL"};
    orvu::ExtractedPDFText extracted;
    QString text;
    qint64 page = 1;
    int line = 0;
    text += orvu::ExtractedPDFText::pageHeader(page);
    text += QStringLiteral("Patient: Test Person    DOB 01/02/1980\nCollection date: 15/03/2024 08:10\n");
    while (text.size() < characters) {
        if (line > 0 && line % 40 == 0) {
            ++page;
            text += orvu::ExtractedPDFText::pageHeader(page);
            text += QStringLiteral("Page %1 of many\n").arg(page);
        }
        const int i = line++;
        text += QStringLiteral("%1\t%2 %3   %4-%5 %6\n")
                    .arg(QLatin1String(names[i % 16]))
                    .arg(QString::number(3 + (i % 97) / 10.0, 'f', 1))
                    .arg(QString::fromUtf8(units[i % 6]))
                    .arg(1 + i % 3)
                    .arg(9 + i % 5)
                    .arg(i % 7 == 0 ? QStringLiteral("H") : QString());
    }
    text.truncate(characters);
    extracted.text = text;
    extracted.usedOCRPages = {2, 3, 5};
    return extracted;
}

void BM_MakeScan(benchmark::State &state)
{
    const orvu::ExtractedPDFText extracted = reportText(state.range(0));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype markers = 0;
    for (auto _ : state) {
        const orvu::LocalOCRScan scan = orvu::OCRScanParser::makeScan(extracted, now);
        markers = scan.markers.size();
        benchmark::DoNotOptimize(scan);
    }
    state.SetBytesProcessed(state.iterations() * extracted.text.size() * qsizetype(sizeof(QChar)));
    state.counters["markers"] = double(markers);
    state.counters["lines/s"] = benchmark::Counter(double(extracted.text.count(QLatin1Char('\n'))),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// The candidate cap is never reached when every line repeats one value: all lines are parsed.
void BM_ExtractMarkersAllLinesParsed(benchmark::State &state)
{
    orvu::ExtractedPDFText extracted;
    while (extracted.text.size() < state.range(0))
        extracted.text += QStringLiteral("Hemoglobin A1c    5.6 %   4.0-5.6 (calc)\n");
    extracted.text.truncate(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(orvu::OCRScanParser::extractMarkers(extracted));
    state.SetBytesProcessed(state.iterations() * extracted.text.size() * qsizetype(sizeof(QChar)));
}

// Every line is read even after the candidate cap, for the date: text with no candidate at all.
void BM_DetectDateWithoutKeywords(benchmark::State &state)
{
    QString text;
    while (text.size() < state.range(0))
        text += QStringLiteral("Comment line without any date or value in it at all\n");
    text.truncate(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(orvu::OCRScanParser::detectDate(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

} // namespace

BENCHMARK(BM_MakeScan)->Arg(120000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractMarkersAllLinesParsed)->Arg(120000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectDateWithoutKeywords)->Arg(120000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
