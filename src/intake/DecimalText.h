#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Locale-independent reading of decimal numbers in outside text (report lines, sheet cells).
namespace orvu::decimal {

// Reads the whole of `text` as a decimal floating-point number: an optional sign, ASCII digits
// with an optional fraction ("5", "5.", ".5", "5.25"), and an optional exponent ("1e-3").
// Nothing else is accepted: no white space, group separators, other digits, hexadecimal forms,
// "inf" or "nan". A value too large for a double gives an infinity of its sign; one too small
// gives zero. Never depends on the process locale.
std::optional<double> read(QStringView text);

// One rule for the commas of a number, in outside text and in what the user types. A comma
// followed by exactly three digits groups thousands ("1,250", "4,500,000", "1,234.5"): it is
// dropped. A single comma followed by one or two digits, in a number with no other separator, is
// a decimal comma ("16,8", "327,01", "72,5"): it becomes a point. Any other comma ("1.234,5",
// "1,2345", "0,125", "1,25,0", a leading or trailing ",") makes the text unreadable, so a comma
// never turns a value into one ten or a thousand times too large. A grouped number opens with one
// to three digits, the first not a zero; Indian reports' lakh groups ("1,50,000", "12,34,567") read
// as grouping too. Every number of `text` is checked (a number is a run of digits, points and
// commas); gives the text with its numbers so written, or nothing.
std::optional<QString> withDecimalPoints(QStringView text);

// What the separators of one number (digits, points and commas, no sign) say about it.
enum class NumberForm {
    plain,          // digits, or a point not before exactly three digits ("5.25", "0.125", "1.2345")
    decimalComma,   // a comma only a decimal comma explains ("16,8", "0,125", "1,2345", "1.234,5")
    groupedComma,   // commas only grouping explains ("4,500,000", "1,50,000", "1,234.5")
    groupedPoint,   // points only grouping explains ("4.500.000")
    ambiguousComma, // one comma before exactly three digits ("1,025", "250,000"): 1.025 or 1025
    ambiguousPoint, // one point before exactly three digits ("1.020", "250.000"): 1.02 or 1020
    unreadable,     // nothing explains it ("1,2,3", "12.34,5", ",25")
};
NumberForm numberForm(QStringView run);

// How a text writes decimals. `pointDecimals` is the one rule above; in `commaDecimals` text a
// single comma between digits is the decimal mark. Which one a report line or a sheet writes is
// NumberReader.h's to tell.
enum class NumberStyle { pointDecimals, commaDecimals };

// `run` (digits, points and commas) with its separators read as `form` says, and for the two
// ambiguous forms as `style` says: the text `read` takes.
QString plainDigits(QStringView run, NumberForm form, NumberStyle style);

// A typed number as a whole: `withDecimalPoints`, then `read`. A value that does not fit a
// double (an infinity) is unreadable too, so the result is always finite.
std::optional<double> readTyped(QStringView text);

} // namespace orvu::decimal
