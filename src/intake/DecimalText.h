#pragma once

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

} // namespace orvu::decimal
