/*
 * Turns a double into its shortest round-trip text by writing it in scientific form first, then
 * rewriting it in plain digits when the magnitude allows.
 */
#include "DoubleText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvu {

QString shortestDoubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Zero compares equal to its negative, so only the sign bit tells "-0.0" from "0.0".
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    char buffer[64];
    // Scientific first: its exponent decides the form (d.ddd × 10^exponent).
    const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char *e = static_cast<const char *>(std::memchr(buffer, 'e', std::size_t(scientific.ptr - buffer)));
    int exponent = 0;
    // from_chars accepts a minus but rejects a plus, so a '+' is skipped: "e+16" gives 16, "e-05"
    // gives -5.
    if (e)
        std::from_chars(e + (e[1] == '+' ? 2 : 1), scientific.ptr, exponent);
    if (exponent < -4 || std::fabs(value) > 9007199254740992.0)
        return QString::fromLatin1(buffer, scientific.ptr - buffer);

    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, fixed.ptr - buffer);
    // Fixed form writes 5 as "5", so the fraction is added here.
    if (!text.contains(QLatin1Char('.')))
        text.append(QStringLiteral(".0"));
    return text;
}

} // namespace orvu
