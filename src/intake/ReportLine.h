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

// A result found on a line; its number is read later, in its document's style.
struct Reading
{
    QString name;
    QString resultText; // the value as written, a comparison mark kept, a glued flag trimmed
    QString numberText; // the number alone, with its sign ("-2.1", "1,025", "250.000")
    QString unit;       // empty when none
    bool wholeCount = false;  // the unit counts cells: the number is whole
    QStringList references;   // the reference ranges and limits on the line
};

std::optional<Reading> read(const QString &line);

} // namespace orvu::ReportLine
