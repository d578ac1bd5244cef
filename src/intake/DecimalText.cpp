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
    const auto digitsAt = [&run](qsizetype from, qsizetype count) {
        for (qsizetype d = from; d < from + count; ++d) {
            if (d >= run.size() || !isAsciiDigit(run[d]))
                return false;
        }
        return true;
    };
    // Groups of a comma and three digits.
    qsizetype i = firstComma;
    while (i >= 0 && i < run.size() && run[i] == QLatin1Char(',')) {
        if (!digitsAt(i + 1, 3))
            i = -1;
        else
            i += 4;
    }
    if (i < 0 && firstComma <= 2 && run[0] != QLatin1Char('0')) {
        // Lakh grouping, as Indian reports write it: one or two digits, groups of a comma and two
        // digits, and a last group of three ("1,50,000", "12,34,567", "1,00,00,000").
        qsizetype at = firstComma;
        qsizetype pairs = 0;
        while (at + 3 < run.size() && run[at] == QLatin1Char(',') && digitsAt(at + 1, 2)
               && run[at + 3] == QLatin1Char(',')) {
            at += 3;
            ++pairs;
        }
        if (pairs > 0 && run[at] == QLatin1Char(',') && digitsAt(at + 1, 3))
            i = at + 4;
    }
    if (i < 0)
        return CommaReading::unreadable;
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

} // namespace

std::optional<QString> withDecimalPoints(QStringView text)
{
    if (!text.contains(QLatin1Char(',')))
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

NumberForm numberForm(QStringView run)
{
    if (run.isEmpty() || run.front() == QLatin1Char(',') || !isAsciiDigit(run.back()))
        return NumberForm::unreadable;
    qsizetype commas = 0;
    qsizetype points = 0;
    for (QChar c : run) {
        if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char('.'))
            ++points;
        else if (!isAsciiDigit(c))
            return NumberForm::unreadable;
    }
    if (commas == 0 && points == 0)
        return NumberForm::plain;
    // One separator before exactly three digits, after one to three digits not opening with a
    // zero: a decimal mark or a thousands group.
    const auto oneBeforeThree = [&run](QChar separator) {
        const qsizetype at = run.indexOf(separator);
        return at >= 1 && at <= 3 && run.size() - at - 1 == 3 && run.front() != QLatin1Char('0');
    };
    if (commas == 0) {
        if (points == 1)
            return oneBeforeThree(QLatin1Char('.')) ? NumberForm::ambiguousPoint : NumberForm::plain;
        return isPointGrouped(run) ? NumberForm::groupedPoint : NumberForm::unreadable;
    }
    if (points == 0 && commas == 1) {
        if (oneBeforeThree(QLatin1Char(',')))
            return NumberForm::ambiguousComma;
        return NumberForm::decimalComma;
    }
    if (readCommas(run) == CommaReading::grouping)
        return NumberForm::groupedComma;
    if (points > 0 && pointGroupedDecimalComma(run) > 0)
        return NumberForm::decimalComma;
    return NumberForm::unreadable;
}

// `run` with its separators read as `form` says, and for the two ambiguous forms as
// `style` says: the text decimal::read takes.
QString plainDigits(QStringView run, NumberForm form, NumberStyle style)
{
    bool commaIsDecimal = false;
    bool pointIsDecimal = true;
    switch (form) {
    case NumberForm::decimalComma:
        commaIsDecimal = true;
        pointIsDecimal = false;
        break;
    case NumberForm::groupedPoint:
        pointIsDecimal = false;
        break;
    case NumberForm::ambiguousComma:
        commaIsDecimal = style == NumberStyle::commaDecimals;
        break;
    case NumberForm::ambiguousPoint:
        pointIsDecimal = style == NumberStyle::pointDecimals;
        break;
    default:
        break;
    }
    QString out;
    out.reserve(run.size());
    for (QChar c : run) {
        if (c == QLatin1Char(',')) {
            if (commaIsDecimal)
                out.append(QLatin1Char('.'));
        } else if (c == QLatin1Char('.')) {
            if (pointIsDecimal)
                out.append(c);
        } else {
            out.append(c);
        }
    }
    return out;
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
