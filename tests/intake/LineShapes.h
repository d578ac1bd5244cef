#pragma once

// Result lines made the way report templates print them, labelled by construction: a generator of
// Mexican and Gulf-hospital reports for the line parser's sweep (the intake suite and
// bench_line_parser). A report's template fixes its columns' order, its separator, its decimal and
// group marks and how it writes flags, references and names; each line then draws an analyte, one
// of its names, a plausible value in one of its units, a flag that agrees with the value and the
// extra columns of the template (a previous result, a method, a sample type, a status). Each line
// keeps its true name, value and unit and the parts it was made of, so that the lines a parser
// reads wrong can be grouped by what they share. Deterministic for a seed, on every platform.

#include "LineCorpus.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvu::lineshapes {

struct Report
{
    linecorpus::Document document; // the report's rows, labelled as the corpus labels them
    QList<QStringList> parts;        // for each row, the parts of its shape ("value:grouped", ...)
};

// The sweep the intake suite holds the parser to, and bench_line_parser --sweep prints.
inline constexpr quint32 sweepSeed = 20260217;
inline constexpr int sweepReports = 80;
inline constexpr int sweepLines = 40;

// `count` reports of `lines` result lines each (and their headers), from `seed`.
QList<Report> generate(quint32 seed, int count, int lines);

// How the results of a set of reports read.
struct Outcome
{
    enum class Kind { right, marked, missed, wrong };
    Kind kind = Kind::right;
    const linecorpus::Row *row = nullptr;
    const QStringList *parts = nullptr;
    std::optional<OCRMarkerCandidate> given;
};

// The outcome of every result row of `reports`: right (its value, not marked), marked for review,
// missed (no value), or wrong (another value, not marked).
QList<Outcome> outcomes(const QList<Report> &reports);

QString describe(const Outcome &outcome);

} // namespace orvu::lineshapes
