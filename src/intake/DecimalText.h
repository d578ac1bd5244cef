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

// Numbers the user types (corrections of extracted values, measurements, sheet rows). A comma
// groups thousands only between digits with exactly three digits after it ("1,234.5",
// "12,345,678"); such commas are dropped. Any other comma ("12,5", "< 5,2", "1,2345", a
// trailing ",") makes the text unreadable, so a decimal comma never turns into a value ten
// times too large. Gives the text without its grouping commas, or nothing.
std::optional<QString> withoutGroupingCommas(QStringView text);

// A typed number as a whole: `withoutGroupingCommas`, then `read`. A value that does not fit a
// double (an infinity) is unreadable too, so the result is always finite.
std::optional<double> readTyped(QStringView text);

} // namespace orvu::decimal
