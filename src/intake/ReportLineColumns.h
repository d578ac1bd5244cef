#pragma once

#include <QList>
#include <QString>

// Where a report line's columns put its value: rules of the whole row's layout that the line
// reader (ReportLine.h) applies before it reads a name, a value and its unit. Pure and
// thread-safe.
namespace orvu::ReportLine {

struct Token;

// A row of a table laid out right to left comes out with its cells in reverse order: the
// reference first, then the unit, a flag, the value, and the name last ("12.0 - 16.0 g/dL 13.5
// Hemoglobin الهيموجلوبين"). Such a row, in a line that holds right-to-left script, is put back in
// its cells' own order (name, value, flag, unit, reference); any other line is left as it is.
void putReversedCellsInOrder(QList<Token> &tokens);

// Where a row prints a reference range or limit before the value: the value after the reference
// at `index`, past the bars of the table's cells, the reference's unit (all of its words) and a
// flag printed before the value ("< 40 | U/L | 31", "> 90 mL/min/1.73 m² L 57", "Menor de 1.70 |
// ↑ 2.54", "135 - 145 mmol/L 141"), and that unit; value -1 when no plain number stands there.
struct ValueAfterReference
{
    qsizetype value = -1;
    QString unit;
};
ValueAfterReference valueAfterReference(const QList<Token> &tokens, qsizetype index);

// Where the number at `value` is a limit and another limit follows it with nothing between but
// the bars of cells or a unit ("< 2.0 U/mL < 35", "ng/mL < 4.00 < 0.02"): a value below its limit
// and the reference's limit, in an order the line does not print. A result below the limit of its
// measuring range is under its reference's upper limit, one above it over a lower limit: the
// result is the lower of two upper limits, the higher of two lower ones. Where that is the first,
// as most rows print a value before its reference, or both are one number, the reading is sure;
// where it is the second, or the limits' words do not say which way they bound, it is in doubt.
// Value -1 when no limit follows.
struct TwoLimits
{
    qsizetype value = -1;
    bool doubt = false;
    QString unit; // the unit between them
};
TwoLimits resultOfTwoLimits(const QList<Token> &tokens, qsizetype value);

// Whether the value at `value` is the absolute count of a differential's cells, printed before
// their percentage: "Neutrófilos 4.5 60.5 %". The name (the words before it) is one the table
// lists both as a share and as an absolute count, the next number stands right before "%", and the two are an order of
// magnitude apart as a count and its share are (a count per 10³/µL is a few hundredths to a
// fifth of its share, one per µL many times it), not alike as a previous result and the value.
bool isCountBeforeShare(const QList<Token> &tokens, qsizetype value);

// Whether the line states a reference rather than a result: its value is a limit written in words
// and no range stands on the line ("HDL mayor de 40 mg/dL", "Triglicéridos menor de 150 mg/dL").
// A flag beside it makes it a result all the same.
bool isReferenceStatement(const QList<Token> &tokens, qsizetype value);

} // namespace orvu::ReportLine
