#pragma once

#include <QStringList>

// Digit groups that a report line sets apart by blanks ("250 000", "4 520 000"), joined into one
// word where the line says they group thousands. Used by the line's tokenizer
// (ReportLineTokens.h). Pure and thread-safe.
namespace orvu::ReportLine {

// The words of one cell with digit groups apart by blanks joined where the line says they group
// thousands (`certain`, groupsThousandsWithBlanks), with groupMark between them, or where a unit
// follows a value of two groups, with possibleGroupMark (a guess the value's reading checks).
QStringList joinDigitGroups(QStringList line, bool certain);

// Whether the line (its words) says its blank-apart digit groups group thousands: a count of
// cells per volume, a printed group mark, or more than one number so written.
bool groupsThousandsWithBlanks(const QStringList &line);

} // namespace orvu::ReportLine
