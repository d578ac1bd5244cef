#include "DecimalText.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace orvu::decimal {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a syntactically valid number that did not fit a double: whether its magnitude is huge
// (rather than tiny). Its decimal exponent is where its first significant digit stands plus the
// written exponent.
bool isHuge(const char *begin, const char *end)
{
    const char *p = begin;
    if (*p == '-' || *p == '+')
        ++p;
    long long position = 0; // exponent of the first significant digit, before the written one
    bool found = false;
    long long integerDigits = 0;
    while (p < end && isDigit(*p)) {
        if (!found && *p != '0') {
            found = true;
            position = 0;
            integerDigits = 0;
        }
        if (found)
            ++integerDigits;
        ++p;
    }
    if (found)
        position = integerDigits - 1;
    if (p < end && *p == '.') {
        ++p;
        long long fractionIndex = 0;
        while (p < end && isDigit(*p)) {
            ++fractionIndex;
            if (!found && *p != '0') {
                found = true;
                position = -fractionIndex;
            }
            ++p;
        }
    }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = *p++ == '-';
        while (p < end && isDigit(*p)) {
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative)
            exponent = -exponent;
    }
    return found && position + exponent > 0;
}

} // namespace

std::optional<double> read(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return std::nullopt;
    QVarLengthArray<char, 64> buffer;
    buffer.reserve(n);
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        buffer.append(char(c.unicode()));
    }
    const char *begin = buffer.constData();
    const char *end = begin + buffer.size();

    // Check the syntax ourselves: from_chars alone would also take "inf", "nan" and prefixes.
    const char *p = begin;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    qsizetype integerDigits = 0;
    while (p < end && isDigit(*p)) {
        ++p;
        ++integerDigits;
    }
    qsizetype fractionDigits = 0;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) {
            ++p;
            ++fractionDigits;
        }
    }
    if (integerDigits + fractionDigits == 0)
        return std::nullopt;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        qsizetype exponentDigits = 0;
        while (p < end && isDigit(*p)) {
            ++p;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (p != end)
        return std::nullopt;

    const char *number = (*begin == '+') ? begin + 1 : begin;
    double value = 0;
    const auto [last, error] = std::from_chars(number, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        if (isHuge(begin, end))
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

std::optional<QString> withoutGroupingCommas(QStringView text)
{
    if (!text.contains(QLatin1Char(',')))
        return text.toString();
    const auto digitAt = [&](qsizetype i) { return i >= 0 && i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); };
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char(',')) {
            result.append(text[i]);
            continue;
        }
        if (!digitAt(i - 1) || !digitAt(i + 1) || !digitAt(i + 2) || !digitAt(i + 3) || digitAt(i + 4))
            return std::nullopt;
    }
    return result;
}

std::optional<double> readTyped(QStringView text)
{
    const auto plain = withoutGroupingCommas(text);
    if (!plain)
        return std::nullopt;
    const auto value = read(*plain);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace orvu::decimal
