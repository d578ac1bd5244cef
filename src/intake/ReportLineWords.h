#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The words of one report line as printing and recognition leave them, mended before the line's
// tokenizer reads them (ReportLineTokens.h). Pure and thread-safe.
namespace orvu::ReportLine {

// A power of ten per volume whose exponent lost its superscript: "x103/µL", "109/L", "x1012/L".
bool isFlatPowerOfTen(QStringView word);

// A step of a dilution series, as a titre's denominator: 8 or more, and a power of two, or five
// or twenty-five times one (1:10, 1:40, 1:160, 1:50, 1:100).
bool isDilution(int denominator);

// Mends the words of one cell: a power of ten cut apart is one word again ("x 10 9/L" and
// "10 ^3/µL" as "x109/L" and "10^3/µL"), and a value glued to its name by dot leaders, a colon or
// an equals sign is a word of its own ("Hemoglobin.......13.5", "Glucose=5.6").
void mendWords(QStringList &words);

// Removes the emphasis and code marks of Markdown ("**LDL**", "__HDL__", "`TSH`") from a line; a
// "**" standing alone is a flag column's ("1 151 ** 927") and stays.
void removeMarkdownMarks(QString &text);

} // namespace orvu::ReportLine
