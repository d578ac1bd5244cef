// Parsing the page-linked text of a long laboratory report: 120000 characters, the whole text
// budget of one record, in lines of name, value, unit and reference range. Before the timings,
// the program prints how the parser reads the labelled corpus of report lines: recall, precision,
// wrong numbers and values given by non-result lines, per layout and overall, for the development
// part and the held-out part. It fails (exit status 1) when either part holds no line: a score of
// nothing reads as a perfect one.
#include "intake/OCRScanParser.h"

#include "LineCorpus.h"
#include "LineShapes.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <string_view>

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

const QList<orvu::linecorpus::Document> &corpus()
{
    static const QList<orvu::linecorpus::Document> documents =
        orvu::linecorpus::load(QStringLiteral(ORVU_FIXTURES_DIR "/intake/lines"));
    return documents;
}

// Every document of the labelled corpus, read as a report.
void BM_LabelledCorpus(benchmark::State &state)
{
    qsizetype lines = 0;
    for (const auto &document : corpus())
        lines += document.rows.size();
    for (auto _ : state) {
        for (const auto &document : corpus())
            benchmark::DoNotOptimize(orvu::linecorpus::read(document));
    }
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void printRow(const char *split, const QString &layout, const orvu::linecorpus::Score &s)
{
    const auto share = [&s](int right) { return s.recalled ? 100.0 * right / s.recalled : 100.0; };
    const auto held = [](int right, int wanted) {
        return wanted ? QStringLiteral("%1/%2").arg(right).arg(wanted) : QStringLiteral("-");
    };
    std::printf("%-8s %-32s %5d %7d %7.1f%% %5d %6d %5d %6d %5d %6.1f%% %7.1f%% %6d %6.1f%% %6d %6.1f%% %6d %7s %7s %6d\n",
                split, layout.toUtf8().constData(), s.lines, s.results, 100.0 * s.recall(), s.wrong,
                s.wrongUnmarked, s.nonResults, s.doubtful, s.falseValues, 100.0 * s.falseValueRate(),
                100.0 * s.precision(), s.rightNames, share(s.rightNames), s.rightUnits, share(s.rightUnits), s.marked,
                qPrintable(held(s.marksHeld, s.marksWanted)), qPrintable(held(s.seriesHeld, s.seriesWanted)),
                s.impossible);
}

// Recall, precision and wrong numbers on the labelled corpus, per layout and overall (names and
// units: of the results read with their value). False when a part holds no line.
bool printCorpusScores()
{
    using orvu::linecorpus::Score;
    std::printf("Labelled corpus of report lines (recall: results read with their value; wrongU: wrong numbers "
                "shown unmarked, \"?\" lines' values without their marks included; doubt: lines no reading of "
                "whose number is right; false: non-result lines giving a value; marks and series: lines whose "
                "label names them, held of wanted; imposs.: values shown unmarked that their analyte or unit "
                "never takes)\n");
    std::printf("%-8s %-32s %5s %7s %8s %5s %6s %6s %5s %5s %7s %8s %6s %7s %6s %7s %6s %7s %7s %6s\n", "part",
                "layout", "lines", "results", "recall", "wrong", "wrongU", "nonres", "doubt", "false", "false%",
                "precis.", "names", "names%", "units", "units%", "marked", "marks", "series", "imposs.");
    Score all;
    bool complete = true;
    for (const char *split : {"dev", "heldout"}) {
        Score part;
        for (const auto &document : corpus()) {
            if (document.split != QLatin1StringView(split))
                continue;
            Score score;
            const auto given = orvu::linecorpus::read(document);
            for (qsizetype i = 0; i < document.rows.size(); ++i)
                score.add(document.rows.at(i), given.at(i));
            printRow(split, document.layout, score);
            part.add(score);
        }
        printRow(split, QStringLiteral("= all layouts"), part);
        all.add(part);
        if (part.lines == 0) {
            std::fprintf(stderr, "The %s part of the corpus in %s holds no line.\n", split,
                         ORVU_FIXTURES_DIR "/intake/lines");
            complete = false;
        }
    }
    printRow("both", QStringLiteral("= all layouts"), all);
    std::printf("\n");
    std::fflush(stdout);
    return complete;
}

// Each line of the development part the parser reads otherwise than labelled (value, name or
// unit), or marks for review: what the label wants and what the parser gave. The held-out part
// is only scored: its lines are never listed, so that no rule is fitted to them.
void printCorpusMisses()
{
    using namespace orvu::linecorpus;
    for (const auto &document : corpus()) {
        if (document.split != QLatin1StringView("dev"))
            continue;
        const auto given = read(document);
        for (qsizetype i = 0; i < document.rows.size(); ++i) {
            const Row &row = document.rows.at(i);
            const auto &candidate = given.at(i);
            const bool right =
                row.result ? (row.anyValue ? !candidate || marksHeld(row, *candidate)
                                           : candidate && sameValue(candidate->numericValue, row.value)
                                                 && candidate->name == row.name && candidate->unit == row.unit
                                                 && ((row.marks.isEmpty() && !row.unmarked) || marksHeld(row, *candidate))
                                                 && seriesHeld(row, *candidate))
                           : !candidate;
            if (right && !(candidate && (candidate->needsReview || isImpossible(*candidate))))
                continue;
            std::printf("%s/%s:%d %s | %s\n  label: %s | %s | %s%s%s\n  read:  %s | %s | %s%s%s\n",
                        qPrintable(document.split), qPrintable(document.layout), row.fileLine,
                        right ? (candidate->needsReview ? "marked" : "impossible") : "differs", qPrintable(row.line),
                        row.result ? qPrintable(row.name) : "-",
                        row.result ? qPrintable(row.anyValue ? QStringLiteral("?") : QString::number(row.value, 'g', 12)) : "",
                        qPrintable(row.unit),
                        row.marks.isEmpty() ? (row.unmarked ? " [unmarked]" : "")
                                            : qPrintable(QStringLiteral(" [%1]").arg(row.marks.join(QLatin1Char(',')))),
                        row.series.isEmpty() && row.seriesUnit.isEmpty()
                            ? ""
                            : qPrintable(QStringLiteral(" {%1 | %2}").arg(row.series, row.seriesUnit)),
                        candidate ? qPrintable(candidate->name) : "-",
                        candidate ? qPrintable(QString::number(candidate->numericValue, 'g', 12)) : "",
                        candidate ? qPrintable(candidate->unit) : "",
                        candidate && candidate->needsReview ? qPrintable(QStringLiteral(" [%1]").arg(candidate->reviewReason)) : "",
                        candidate ? qPrintable(QStringLiteral(" {%1 | %2}").arg(seriesName(*candidate),
                                                                               orvu::LabUnits::seriesKey(candidate->unit)))
                                  : "");
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The generated sweep of report lines (the intake suite's fixed seed): how many read right, are
// marked for review, are missed or read wrong; the parts the wrong ones share, most often first;
// and, with `list`, every wrong line.
void printSweep(bool list)
{
    using namespace orvu::lineshapes;
    const QList<Report> reports = generate(sweepSeed, sweepReports, sweepLines);
    const QList<Outcome> all = outcomes(reports);
    int counts[4] = {};
    QHash<QString, std::pair<int, int>> byPart; // lines, wrong
    for (const Outcome &outcome : all) {
        ++counts[int(outcome.kind)];
        for (const QString &part : *outcome.parts) {
            if (part.startsWith(QLatin1String("template:")))
                continue;
            auto &[lines, wrong] = byPart[part];
            ++lines;
            wrong += outcome.kind == Outcome::Kind::wrong ? 1 : 0;
        }
    }
    std::printf("Generated sweep: %lld result lines in %lld reports: right %d, marked %d, missed %d, WRONG %d\n",
                qlonglong(all.size()), qlonglong(reports.size()), counts[0], counts[1], counts[2], counts[3]);
    QList<std::pair<QString, std::pair<int, int>>> parts;
    for (auto it = byPart.cbegin(); it != byPart.cend(); ++it) {
        if (it.value().second > 0)
            parts.append({it.key(), it.value()});
    }
    std::sort(parts.begin(), parts.end(), [](const auto &a, const auto &b) {
        return a.second.second != b.second.second ? a.second.second > b.second.second : a.first < b.first;
    });
    for (const auto &[part, tally] : parts)
        std::printf("  %4d wrong of %5d  %s\n", tally.second, tally.first, qPrintable(part));
    if (list) {
        for (const Outcome &outcome : all) {
            if (outcome.kind == Outcome::Kind::wrong)
                std::printf("%s\n", qPrintable(describe(outcome)));
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

BENCHMARK(BM_LabelledCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeScan)->Arg(120000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractMarkersAllLinesParsed)->Arg(120000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectDateWithoutKeywords)->Arg(120000)->Unit(benchmark::kMillisecond);
int main(int argc, char **argv)
{
    if (!printCorpusScores())
        return 1;
    // --misses: list the development lines read otherwise than labelled; --sweep: the generated
    // lines' counts, --sweep-list: and every line read wrong. Then the timings.
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        if (option == "--misses")
            printCorpusMisses();
        else if (option == "--sweep" || option == "--sweep-list")
            printSweep(option == "--sweep-list");
        else
            continue;
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
