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
// to three digits, the first not a zero. Every number of `text` is checked (a number is a run of
// digits, points and commas); gives the text with its numbers so written, or nothing.
std::optional<QString> withDecimalPoints(QStringView text);

// A typed number as a whole: `withDecimalPoints`, then `read`. A value that does not fit a
// double (an infinity) is unreadable too, so the result is always finite.
std::optional<double> readTyped(QStringView text);

} // namespace orvu::decimal
