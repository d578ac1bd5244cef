#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reads one cleaned line of a report (blanks collapsed, trimmed) as a result or as no result.
//
// A line holds a result when a number follows a plausible marker name and the evidence around the
// number says so: a laboratory unit after it (a unit with a denominator or a known lab unit, not
// a bare dose such as "75 mg"), a reference range or limit on the line, a flag, or a name that
// is a known analyte. Such a line is a result unless it is plainly prose, a guideline's row or a
// threshold. Only lines without such evidence are judged by the cues of what else reports print
// with numbers: durations, doses, years, addresses, codes and labels, instruments, numbered notes,
// product editions. The words behind these judgements are data (ReportVocabulary.h,
// model/LabNames.h). Pure and thread-safe.
namespace orvu::ReportLine {

// A result found on a line and its number, read from the line alone (NumberReader.h).
struct Reading
{
    QString name;
    QString resultText; // the value as written, a comparison mark kept, a glued flag trimmed
    double value = 0;
    QString unit;       // empty when none
    // What the user should check: "number" (nothing on the line decided between two readings),
    // "unit" or "name" (damaged by recognition, or repaired from a misreading).
    QStringList doubts;
};

// `line` is cleaned (blanks collapsed, trimmed); a printed group mark between digits may be kept
// as ReportLine::groupMark (ReportLineTokens.h).
std::optional<Reading> read(const QString &line);

} // namespace orvu::ReportLine
