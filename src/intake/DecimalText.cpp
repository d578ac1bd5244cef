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

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isNumberCharacter(QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char(','); }

enum class CommaReading { unreadable, grouping, decimal };

// How the commas of one run of digits, points and commas read.
CommaReading readCommas(QStringView run)
{
    qsizetype commas = 0;
    qsizetype firstComma = -1;
    bool point = false;
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (run[i] == QLatin1Char(',')) {
            if (firstComma < 0)
                firstComma = i;
            ++commas;
        } else if (run[i] == QLatin1Char('.')) {
            point = true;
        }
    }
    // Digits on both sides of every comma.
    if (firstComma == 0)
        return CommaReading::unreadable;
    // A single comma with one or two digits to the end, in a number without a point.
    if (commas == 1 && !point) {
        const qsizetype after = run.size() - firstComma - 1;
        if ((after == 1 || after == 2) && isAsciiDigit(run[firstComma - 1]))
            return CommaReading::decimal;
    }
    // Thousands: a first group of one to three digits not opening with zero, then groups of a
    // comma and three digits, all before any point.
    for (qsizetype i = 0; i < firstComma; ++i) {
        if (!isAsciiDigit(run[i]))
            return CommaReading::unreadable;
    }
    if (firstComma > 3 || run[0] == QLatin1Char('0'))
        return CommaReading::unreadable;
    qsizetype i = firstComma;
    while (i < run.size() && run[i] == QLatin1Char(',')) {
        for (qsizetype d = i + 1; d <= i + 3; ++d) {
            if (d >= run.size() || !isAsciiDigit(run[d]))
                return CommaReading::unreadable;
        }
        i += 4;
    }
    // What follows the last group: nothing, or a fraction without commas.
    if (i < run.size() && run[i] != QLatin1Char('.'))
        return CommaReading::unreadable;
    for (qsizetype j = i; j < run.size(); ++j) {
        if (run[j] == QLatin1Char(','))
            return CommaReading::unreadable;
    }
    return CommaReading::grouping;
}

} // namespace

namespace {

// Whether a run of digits and points groups thousands with points: a first group of one to three
// digits not opening with zero, then one or more groups of a point and exactly three digits.
bool isPointGrouped(QStringView run)
{
    qsizetype first = 0;
    while (first < run.size() && isAsciiDigit(run[first]))
        ++first;
    if (first == 0 || first > 3 || run[0] == QLatin1Char('0') || first == run.size())
        return false;
    qsizetype i = first;
    while (i < run.size()) {
        if (run[i] != QLatin1Char('.') || i + 4 > run.size())
            return false;
        for (qsizetype d = i + 1; d <= i + 3; ++d) {
            if (!isAsciiDigit(run[d]))
                return false;
        }
        i += 4;
    }
    return true;
}

bool isAllDigits(QStringView run)
{
    if (run.isEmpty())
        return false;
    for (QChar c : run) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// A decimal comma after a whole part that is plain digits or grouped with points: "1,025",
// "0,125", "1.234,5". Gives the position of the comma, or -1.
qsizetype pointGroupedDecimalComma(QStringView run)
{
    const qsizetype comma = run.indexOf(QLatin1Char(','));
    if (comma <= 0 || run.indexOf(QLatin1Char(','), comma + 1) >= 0)
        return -1;
    const QStringView whole = run.first(comma);
    if (!isAllDigits(run.sliced(comma + 1)))
        return -1;
    if (!isAllDigits(whole) && !isPointGrouped(whole))
        return -1;
    return comma;
}

// Appends `run` read in the comma-decimal style; false when it reads no way.
bool appendCommaDecimals(QStringView run, QString &result)
{
    if (!run.contains(QLatin1Char(','))) {
        const bool grouped = isPointGrouped(run);
        for (QChar c : run) {
            if (!grouped || c != QLatin1Char('.'))
                result.append(c);
        }
        return true;
    }
    const qsizetype comma = pointGroupedDecimalComma(run);
    if (comma < 0)
        return false;
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (i == comma)
            result.append(QLatin1Char('.'));
        else if (run[i] != QLatin1Char('.'))
            result.append(run[i]);
    }
    return true;
}

} // namespace

std::optional<QString> withDecimalPoints(QStringView text)
{
    return withDecimalPoints(text, NumberStyle::pointDecimals);
}

std::optional<QString> withDecimalPoints(QStringView text, NumberStyle style)
{
    if (style == NumberStyle::pointDecimals && !text.contains(QLatin1Char(',')))
        return text.toString();
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isNumberCharacter(text[i])) {
            result.append(text[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isNumberCharacter(text[end]))
            ++end;
        const QStringView run = text.sliced(i, end - i);
        i = end;
        if (style == NumberStyle::commaDecimals) {
            if (!appendCommaDecimals(run, result))
                return std::nullopt;
            continue;
        }
        if (!run.contains(QLatin1Char(','))) {
            result.append(run);
            continue;
        }
        switch (readCommas(run)) {
        case CommaReading::unreadable:
            return std::nullopt;
        case CommaReading::grouping:
            for (QChar c : run) {
                if (c != QLatin1Char(','))
                    result.append(c);
            }
            break;
        case CommaReading::decimal:
            for (QChar c : run)
                result.append(c == QLatin1Char(',') ? QLatin1Char('.') : c);
            break;
        }
    }
    return result;
}

void NumberStyleVote::add(QStringView text)
{
    if (!text.contains(QLatin1Char(',')))
        return; // only a comma tells the styles apart
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isNumberCharacter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isNumberCharacter(text[end]))
            ++end;
        QStringView run = text.sliced(i, end - i);
        i = end;
        // A comma or point that no digit follows ends the number ("92, fasting").
        while (!run.isEmpty() && !isAsciiDigit(run.back()))
            run.chop(1);
        if (!run.contains(QLatin1Char(',')))
            continue;
        const qsizetype commas = run.count(QLatin1Char(','));
        const bool point = run.contains(QLatin1Char('.'));
        switch (readCommas(run)) {
        case CommaReading::decimal:
            m_decimalComma = true;
            break;
        case CommaReading::grouping:
            if (commas > 1 || point)
                m_groupingComma = true; // "1,234" alone fits both
            break;
        case CommaReading::unreadable:
            if (point && pointGroupedDecimalComma(run) > 0)
                m_decimalComma = true; // "1.234,5"
            break;
        }
    }
}

std::optional<double> readTyped(QStringView text)
{
    const auto plain = withDecimalPoints(text);
    if (!plain)
        return std::nullopt;
    const auto value = read(*plain);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace orvu::decimal
