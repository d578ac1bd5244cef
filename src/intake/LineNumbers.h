#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reading the number of one report line from that line alone. A number's separators are read by
// the one rule of DecimalText.h; where they allow two readings a thousandfold apart ("1,020",
// "250.000", "1 250" with its groups apart by plain blanks), the line decides: a count of cells
// per volume is whole, the line's reference range or limits fit one reading (a flagged value lies
// outside them), or the plausible
// span of its unit or analyte holds one. When nothing on the line decides, the number is read as
// the line's other numbers suggest and marked for review. Other lines of the report never change
// a line's reading. Pure and thread-safe.
namespace orvu::LineNumbers {

// A result's number as its line writes it.
struct Written
{
    // Sign, digits and the points or commas between them, digit groups already joined: "-2.1",
    // "1,025", "250000" (from "250 000" or "250'000"), "1.2E+05".
    QString number;
    // Digit groups were apart by blanks only, joined on the layout's word: the number before the
    // first blank alone ("1" of "1 250") is the other reading.
    QString firstGroup;
    // A power of ten written after the number: "2.3 x 10^4" is 2.3 with 4.
    int exponent = 0;
};

// What the line says around its number.
struct Context
{
    bool wholeCount = false;  // the unit counts cells per volume
    QStringList references;   // the reference range and limits, groups joined ("150000 - 450000", "<200")
    QStringList otherNumbers; // the line's other numbers as written (previous results, ranges)
    QString unit;
    QString analyte;          // the display name of a known analyte, else empty
    bool flagged = false;     // a flag marks the value as outside its reference
};

struct Reading
{
    double value = 0;
    bool needsReview = false; // nothing on the line decided between two readings
};

// The number read in its line, or none when its separators read no way.
std::optional<Reading> read(const Written &written, const Context &context);

} // namespace orvu::LineNumbers
