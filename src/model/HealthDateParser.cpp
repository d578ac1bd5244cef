#include "HealthDateParser.h"

#include "TextRules.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <array>

namespace orvu::HealthDateParser {

namespace {

constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression &isoDateTimeShape()
{
    static const QRegularExpression re(
        QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(?:\\.\\d+)?(?:Z|[+-]\\d{2}:\\d{2})\\z"),
        unicode);
    return re;
}

const QRegularExpression &dashedDateShape()
{
    static const QRegularExpression re(QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}\\z"), unicode);
    return re;
}

const QRegularExpression &slashedDateShape()
{
    static const QRegularExpression re(QStringLiteral("\\A\\d{4}/\\d{2}/\\d{2}\\z"), unicode);
    return re;
}

const QRegularExpression &endsWithYearShape()
{
    // Anything on one line, a word boundary, then four digits at the end.
    static const QRegularExpression re(
        QStringLiteral("\\A[^\\n\\x{0B}\\x{0C}\\r\\x{85}\\x{2028}\\x{2029}]+\\b\\d{4}\\z"), unicode);
    return re;
}

const QRegularExpression &numericDateShape()
{
    static const QRegularExpression re(QStringLiteral("\\A(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4})\\z"), unicode);
    return re;
}

constexpr std::array<const char *, 12> fullMonthNames{
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
constexpr std::array<const char *, 12> shortMonthNames{
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads between minDigits and maxDigits ASCII digits at `pos`, greedily.
bool readNumber(QStringView text, qsizetype &pos, int minDigits, int maxDigits, int &value)
{
    int digits = 0;
    int result = 0;
    while (digits < maxDigits && pos + digits < text.size() && isAsciiDigit(text[pos + digits])) {
        result = result * 10 + (text[pos + digits].unicode() - '0');
        ++digits;
    }
    if (digits < minDigits)
        return false;
    // A longer run of digits is not this field.
    if (pos + digits < text.size() && isAsciiDigit(text[pos + digits]))
        return false;
    pos += digits;
    value = result;
    return true;
}

template<std::size_t N>
bool readMonthName(QStringView text, qsizetype &pos, const std::array<const char *, N> &names, int &month)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QLatin1StringView name(names[i]);
        if (text.mid(pos).startsWith(name, Qt::CaseInsensitive)) {
            pos += name.size();
            month = int(i) + 1;
            return true;
        }
    }
    return false;
}

bool isBlank(QChar c) { return text::isWhitespaceOrNewline(c.unicode()); }

std::optional<QDateTime> midnightUtc(int year, int month, int day)
{
    if (year < 1 || month < 1 || day < 1)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

// Reads the whole of `text` with one pattern.
std::optional<QDateTime> parseWithPattern(QStringView text, QStringView pattern)
{
    int year = -1;
    int month = -1;
    int day = -1;
    qsizetype pos = 0;
    qsizetype p = 0;
    while (p < pattern.size()) {
        const QChar field = pattern[p];
        qsizetype run = 1;
        while (p + run < pattern.size() && pattern[p + run] == field)
            ++run;

        if (field == QLatin1Char('d') && run <= 2) {
            if (day != -1 || !readNumber(text, pos, 1, 2, day))
                return std::nullopt;
        } else if (field == QLatin1Char('M') && run == 2) {
            if (month != -1 || !readNumber(text, pos, 1, 2, month))
                return std::nullopt;
        } else if (field == QLatin1Char('M') && run == 3) {
            if (month != -1 || !readMonthName(text, pos, shortMonthNames, month))
                return std::nullopt;
        } else if (field == QLatin1Char('M') && run == 4) {
            if (month != -1 || !readMonthName(text, pos, fullMonthNames, month))
                return std::nullopt;
        } else if (field == QLatin1Char('y') && run == 4) {
            if (year != -1 || !readNumber(text, pos, 4, 4, year))
                return std::nullopt;
        } else if (field.isLetter()) {
            return std::nullopt; // a field this parser does not read
        } else if (field == QLatin1Char(' ')) {
            if (pos >= text.size() || !isBlank(text[pos]))
                return std::nullopt;
            while (pos < text.size() && isBlank(text[pos]))
                ++pos;
        } else {
            for (qsizetype i = 0; i < run; ++i) {
                if (pos >= text.size() || text[pos] != field)
                    return std::nullopt;
                ++pos;
            }
        }
        p += run;
    }
    if (pos != text.size())
        return std::nullopt;
    return midnightUtc(year, month, day);
}

int twoDigits(QStringView text, qsizetype at)
{
    return (text[at].unicode() - '0') * 10 + (text[at + 1].unicode() - '0');
}

// Date, "T", time with seconds, optional fraction, "Z" or an offset with a colon. The text has
// already matched the shape; this checks for ASCII digits and real calendar and clock values.
std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    const int year = text.left(4).toInt();
    const int month = twoDigits(text, 5);
    const int day = twoDigits(text, 8);
    const int hour = twoDigits(text, 11);
    const int minute = twoDigits(text, 14);
    const int second = twoDigits(text, 17);
    qsizetype pos = 19;
    int millisecond = 0;
    if (text[pos] == QLatin1Char('.')) {
        ++pos;
        int digits = 0;
        while (pos < text.size() && isAsciiDigit(text[pos])) {
            if (digits < 3)
                millisecond = millisecond * 10 + (text[pos].unicode() - '0');
            ++digits;
            ++pos;
        }
        for (int i = digits; i < 3; ++i)
            millisecond *= 10;
    }
    int offsetSeconds = 0;
    if (text[pos] != QLatin1Char('Z')) {
        const int sign = text[pos] == QLatin1Char('-') ? -1 : 1;
        const int offsetHours = twoDigits(text, pos + 1);
        const int offsetMinutes = twoDigits(text, pos + 4);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    if (year < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime local(date, QTime(hour, minute, second, millisecond), Qt::OffsetFromUTC,
                          offsetSeconds);
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

// The shapes above for a text of ASCII characters only, read without a regular expression: a
// sheet asks for a date in every row. A digit is [0-9] and a word character [A-Za-z0-9_] here.
namespace ascii {

bool digits(QStringView text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i) {
        if (!isAsciiDigit(text[i]))
            return false;
    }
    return true;
}

bool dateShape(QStringView text, char separator)
{
    return text.size() == 10 && digits(text, 0, 4) && text[4] == QLatin1Char(separator) && digits(text, 5, 2)
        && text[7] == QLatin1Char(separator) && digits(text, 8, 2);
}

bool isoDateTimeShape(QStringView text)
{
    if (text.size() < 20 || !dateShape(text.first(10), '-') || text[10] != QLatin1Char('T') || !digits(text, 11, 2)
        || text[13] != QLatin1Char(':') || !digits(text, 14, 2) || text[16] != QLatin1Char(':') || !digits(text, 17, 2))
        return false;
    qsizetype pos = 19;
    if (text[pos] == QLatin1Char('.')) {
        const qsizetype start = ++pos;
        while (pos < text.size() && isAsciiDigit(text[pos]))
            ++pos;
        if (pos == start)
            return false;
    }
    if (pos + 1 == text.size())
        return text[pos] == QLatin1Char('Z');
    return pos + 6 == text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))
        && digits(text, pos + 1, 2) && text[pos + 3] == QLatin1Char(':') && digits(text, pos + 4, 2);
}

bool isWordCharacter(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
}

bool endsWithYearShape(QStringView text)
{
    const qsizetype size = text.size();
    if (size < 5 || !digits(text, size - 4, 4) || isWordCharacter(text[size - 5]))
        return false;
    for (qsizetype i = 0; i < size - 4; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r')
            return false;
    }
    return true;
}

// A text of dateShape (yyyy-MM-dd or yyyy/MM/dd) as its date, read where it lies: a sheet
// asks for one in every row.
std::optional<QDateTime> yearFirstDate(QStringView text)
{
    const auto number = [text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i)
            value = value * 10 + (text[i].unicode() - '0');
        return value;
    };
    return midnightUtc(number(0, 4), number(5, 2), number(8, 2));
}

// Whether the text could have the numeric shape: 8 to 10 digits and separators.
bool mayBeNumericDate(QStringView text)
{
    if (text.size() < 8 || text.size() > 10)
        return false;
    for (QChar c : text) {
        if (!isAsciiDigit(c) && c != QLatin1Char('/') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace ascii

bool isAsciiText(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

const QStringList &monthNameFormats()
{
    // Blanks, hyphens or points between the parts: 15 Jan 2024, 15-Jan-2024, Jan.15.2024.
    static const QStringList formats{
        QStringLiteral("d MMM yyyy"),  QStringLiteral("d MMMM yyyy"),
        QStringLiteral("MMM d yyyy"),  QStringLiteral("MMM d, yyyy"),
        QStringLiteral("MMMM d yyyy"), QStringLiteral("MMMM d, yyyy"),
        QStringLiteral("d-MMM-yyyy"),  QStringLiteral("d-MMMM-yyyy"),
        QStringLiteral("d.MMM.yyyy"),  QStringLiteral("d.MMMM.yyyy"),
        QStringLiteral("MMM-d-yyyy"),  QStringLiteral("MMMM-d-yyyy"),
        QStringLiteral("MMM.d.yyyy"),  QStringLiteral("MMMM.d.yyyy")};
    return formats;
}

std::optional<QDateTime> parseWithPatterns(QStringView text, const QStringList &formats)
{
    for (const QString &format : formats) {
        if (auto instant = parseWithPattern(text, format))
            return instant;
    }
    return std::nullopt;
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

void skipBlanks(QStringView text, qsizetype &pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

// Reads exactly `count` ASCII digits at `pos`.
bool readFixedNumber(QStringView text, qsizetype &pos, int count, int &value)
{
    if (!ascii::digits(text, pos, count))
        return false;
    value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (text[pos + i].unicode() - '0');
    pos += count;
    return true;
}

// A zone after a time of day, to the end of the text: "Z", "UTC" or "GMT" with or without an
// offset, an offset alone (+02:00, +0200, -05), or an upper-case abbreviation (CET, EDT). Gives
// the offset in seconds that the zone writes in `offset`; none for an abbreviation, which names no
// offset for certain.
bool readZone(QStringView zone, std::optional<int> &offset)
{
    offset.reset();
    if (zone == QLatin1StringView("Z")) {
        offset = 0;
        return true;
    }
    qsizetype pos = 0;
    if (zone.startsWith(QLatin1StringView("UTC")) || zone.startsWith(QLatin1StringView("GMT"))) {
        pos = 3;
        if (pos == zone.size()) {
            offset = 0;
            return true;
        }
    } else if (!zone.isEmpty() && zone[0] != QLatin1Char('+') && zone[0] != QLatin1Char('-')) {
        if (zone.size() < 2 || zone.size() > 5)
            return false;
        for (QChar c : zone) {
            if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
                return false;
        }
        return true;
    }
    if (pos >= zone.size() || (zone[pos] != QLatin1Char('+') && zone[pos] != QLatin1Char('-')))
        return false;
    const int sign = zone[pos] == QLatin1Char('-') ? -1 : 1;
    ++pos;
    int hours = 0;
    int minutes = 0;
    const bool twoDigitHours = ascii::digits(zone, pos, 2);
    if (!(twoDigitHours ? readFixedNumber(zone, pos, 2, hours) : readNumber(zone, pos, 1, 1, hours)) || hours > 23)
        return false;
    if (pos < zone.size()) {
        if (zone[pos] == QLatin1Char(':'))
            ++pos;
        if (!readFixedNumber(zone, pos, 2, minutes) || minutes > 59 || pos != zone.size())
            return false;
    }
    offset = sign * (hours * 3600 + minutes * 60);
    return true;
}

// A time of day as written: on the 24-hour clock, and the offset its zone writes, if any.
struct TimeOfDay
{
    QTime time;
    std::optional<int> offsetSeconds;
};

// `text` from `pos` to its end as a time of day: H:mm, H:mm:ss or H:mm:ss.fff on the 24-hour
// clock, or with AM or PM (a.m., p.m.; any letter case) on the 12-hour clock, then an optional
// zone. A fraction of a second is read and dropped.
std::optional<TimeOfDay> readTimeOfDay(QStringView text, qsizetype pos)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!readNumber(text, pos, 1, 2, hour) || pos >= text.size() || text[pos] != QLatin1Char(':'))
        return std::nullopt;
    ++pos;
    if (!readFixedNumber(text, pos, 2, minute) || minute > 59)
        return std::nullopt;
    if (pos < text.size() && text[pos] == QLatin1Char(':')) {
        ++pos;
        if (!readFixedNumber(text, pos, 2, second) || second > 59)
            return std::nullopt;
        if (pos < text.size() && (text[pos] == QLatin1Char('.') || text[pos] == QLatin1Char(','))) {
            const qsizetype start = ++pos;
            while (pos < text.size() && isAsciiDigit(text[pos]))
                ++pos;
            if (pos == start)
                return std::nullopt;
        }
    }
    skipBlanks(text, pos);
    std::optional<bool> afternoon;
    const QStringView rest = text.sliced(pos);
    for (const char *meridiem : {"a.m.", "p.m.", "am", "pm"}) {
        const QLatin1StringView word(meridiem);
        if (rest.startsWith(word, Qt::CaseInsensitive)
            && (rest.size() == word.size() || !isAsciiLetter(rest[word.size()]))) {
            afternoon = meridiem[0] == 'p';
            pos += word.size();
            break;
        }
    }
    if (afternoon ? (hour < 1 || hour > 12) : hour > 23)
        return std::nullopt;
    if (afternoon)
        hour = hour % 12 + (*afternoon ? 12 : 0);
    skipBlanks(text, pos);
    TimeOfDay result{QTime(hour, minute, second), std::nullopt};
    if (pos == text.size())
        return result;
    if (!readZone(text.sliced(pos), result.offsetSeconds))
        return std::nullopt;
    return result;
}

// A date followed by a time of day: the date and the time.
struct DateAndTime
{
    QStringView date;
    TimeOfDay time;
};

// The date written before a time of day: "T" right after a year-first date (2016-04-12T23:59),
// or blanks, after an optional comma, before the time (4/12/2016 11:59:59 PM, Apr 12, 2016,
// 11:59 PM). None when the text does not end in a time of day.
std::optional<DateAndTime> splitDateAndTime(QStringView text)
{
    if (text.size() > 11 && text[10] == QLatin1Char('T')
        && (ascii::dateShape(text.first(10), '-') || ascii::dateShape(text.first(10), '/'))) {
        const auto time = readTimeOfDay(text, 11);
        if (!time)
            return std::nullopt;
        return DateAndTime{text.first(10), *time};
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 1)
        return std::nullopt;
    qsizetype hour = colon;
    while (hour > 0 && colon - hour < 2 && isAsciiDigit(text[hour - 1]))
        --hour;
    if (hour == colon || hour == 0 || !isBlank(text[hour - 1]))
        return std::nullopt;
    const auto time = readTimeOfDay(text, hour);
    if (!time)
        return std::nullopt;
    qsizetype end = hour;
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    if (end > 0 && text[end - 1] == QLatin1Char(','))
        --end;
    const QStringView date = text::trimmedView(text.first(end));
    if (date.isEmpty())
        return std::nullopt;
    return DateAndTime{date, *time};
}

std::optional<QStringView> dateBeforeTimeOfDay(QStringView text)
{
    if (const auto split = splitDateAndTime(text))
        return split->date;
    return std::nullopt;
}

// The numeric date of `input` (trimmed), without a time of day after it.
QStringView numericDatePart(QStringView input)
{
    const QStringView text = text::trimmedView(input);
    // A numeric date has its first separator after one or two digits.
    const auto separator = [&](qsizetype at) {
        return at < text.size() && (text[at] == QLatin1Char('/') || text[at] == QLatin1Char('-'));
    };
    if (text.size() > 10 && (separator(1) || separator(2))) {
        if (const auto date = dateBeforeTimeOfDay(text))
            return *date;
    }
    return text;
}

std::optional<QDateTime> parseDate(QStringView text);
QDateTime atTimeOfDay(const TimeOfDay &time, const QDateTime &day);

thread_local LocalZoneMemo *activeMemo = nullptr;

} // namespace

std::optional<QDateTime> parse(const QString &input)
{
    return parse(QStringView(input));
}

std::optional<QDateTime> parse(QStringView input)
{
    const QStringView text = text::trimmedView(input);
    if (text.isEmpty())
        return std::nullopt;
    if (auto instant = parseDate(text))
        return instant;
    // A date with a time of day is read as its date.
    if (const auto date = dateBeforeTimeOfDay(text))
        return parseDate(*date);
    return std::nullopt;
}

std::optional<QDateTime> parseAsWritten(QStringView input)
{
    const QStringView text = text::trimmedView(input);
    if (text.isEmpty())
        return std::nullopt;
    // The date as written (an internet date-time's own date, not its instant's), then its time.
    if (const auto split = splitDateAndTime(text)) {
        const auto day = activeMemo ? activeMemo->day(split->date) : parseDate(split->date);
        if (!day)
            return std::nullopt;
        return atTimeOfDay(split->time, *day);
    }
    return parseDate(text);
}

namespace {

// The offset of the zone this computer is in at `time` of `date`: a time the clocks skip in spring
// takes the offset after the change.
int localOffsetNow(QDate date, QTime time)
{
    QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        local = QDateTime(date, time.addSecs(3600), Qt::LocalTime);
    return local.isValid() ? local.offsetFromUtc() : 0;
}

// The zone of a fixed offset, made once for a run of values of the same offset (making one
// writes its name each time).
QTimeZone fixedZone(int offset)
{
    struct Zone
    {
        int offset = 0;
        QTimeZone zone{0};
    };
    thread_local Zone last;
    if (last.offset != offset)
        last = Zone{offset, QTimeZone(offset)};
    return last.zone;
}

// `day` at the time of day written after its date.
QDateTime atTimeOfDay(const TimeOfDay &time, const QDateTime &day)
{
    const QDate date = day.toUTC().date();
    const int offset = time.offsetSeconds ? *time.offsetSeconds
                       : activeMemo            ? activeMemo->offset(date, time.time)
                                               : localOffsetNow(date, time.time);
    // A zone of the fixed offset: a value in it says it was written so (an offset of zero too).
    const QTimeZone zone = fixedZone(offset);
    if (!zone.isValid())
        return day;
    const QDateTime written(date, time.time, zone);
    return written.isValid() ? written : day;
}

} // namespace

LocalZoneMemo::LocalZoneMemo() : m_outer(activeMemo)
{
    activeMemo = this;
}

LocalZoneMemo::~LocalZoneMemo()
{
    activeMemo = m_outer;
}

// Each question about the zone has the system read its file again: a day is asked about at its
// first and last second, and when both have one offset no change of the clocks lies between.
int LocalZoneMemo::offset(QDate date, QTime time)
{
    if (m_day != date) {
        const int first = localOffsetNow(date, QTime(0, 0));
        const int last = localOffsetNow(date, QTime(23, 59, 59));
        m_day = date;
        m_steadyOffset = first == last ? std::optional(first) : std::nullopt;
    }
    return m_steadyOffset ? *m_steadyOffset : localOffsetNow(date, time);
}

std::optional<QDateTime> LocalZoneMemo::day(QStringView text)
{
    if (m_dayText.isNull() || text != m_dayText) {
        m_dayText = text.toString();
        m_dayRead = parseDate(text);
    }
    return m_dayRead;
}

QDateTime atWrittenTime(QStringView input, const QDateTime &day)
{
    const QStringView text = text::trimmedView(input);
    const auto split = splitDateAndTime(text);
    return split ? atTimeOfDay(split->time, day) : day;
}

bool hasWrittenTime(const QDateTime &value)
{
    return value.timeSpec() == Qt::TimeZone;
}

namespace {

// `parse` of a trimmed, non-empty text, times of day aside.
std::optional<QDateTime> parseDate(QStringView text)
{
    if (isAsciiText(text)) {
        if (ascii::isoDateTimeShape(text)) {
            if (auto instant = parseInternetDateTime(text))
                return instant;
        }
        if (ascii::dateShape(text, '-') || ascii::dateShape(text, '/')) {
            if (auto instant = ascii::yearFirstDate(text))
                return instant;
        }
        if (ascii::endsWithYearShape(text)) {
            if (auto instant = parseWithPatterns(text, monthNameFormats()))
                return instant;
        }
        if (!ascii::mayBeNumericDate(text))
            return std::nullopt;
        return parseUnambiguousNumericDate(text.toString());
    }

    if (isoDateTimeShape().match(text).hasMatch()) {
        if (auto instant = parseInternetDateTime(text))
            return instant;
    }
    if (dashedDateShape().match(text).hasMatch()) {
        if (auto instant = parseWithPattern(text, u"yyyy-MM-dd"))
            return instant;
    }
    if (slashedDateShape().match(text).hasMatch()) {
        if (auto instant = parseWithPattern(text, u"yyyy/MM/dd"))
            return instant;
    }
    if (endsWithYearShape().match(text).hasMatch()) {
        if (auto instant = parseWithPatterns(text, monthNameFormats()))
            return instant;
    }
    return parseUnambiguousNumericDate(text.toString());
}

} // namespace

std::optional<QDateTime> parse(const QString &text, const QStringList &formats)
{
    return parseWithPatterns(text, formats);
}

std::optional<QDateTime> parseUnambiguousNumericDate(const QString &text)
{
    const auto match = numericDateShape().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool okA = false;
    bool okB = false;
    const int a = match.capturedView(1).toInt(&okA);
    const int b = match.capturedView(2).toInt(&okB);
    if (!okA || !okB || a < 1 || a > 31 || b < 1 || b > 31)
        return std::nullopt;
    const QString separator = text.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("-");

    QString pattern;
    if (a >= 13 && b <= 12)
        pattern = QStringLiteral("dd") + separator + QStringLiteral("MM") + separator + QStringLiteral("yyyy");
    else if (a <= 12 && b >= 13)
        pattern = QStringLiteral("MM") + separator + QStringLiteral("dd") + separator + QStringLiteral("yyyy");
    else if (a == b)
        pattern = QStringLiteral("dd") + separator + QStringLiteral("MM") + separator + QStringLiteral("yyyy");
    else
        return std::nullopt;
    return parse(text, {pattern});
}

namespace {

struct NumericParts
{
    int first = 0;
    int second = 0;
    int year = 0;
};

std::optional<NumericParts> numericParts(QStringView input)
{
    // Read by hand: a sheet asks for this in every row.
    const QStringView text = numericDatePart(input);
    if (!ascii::mayBeNumericDate(text))
        return std::nullopt;
    qsizetype pos = 0;
    NumericParts parts;
    if (!readNumber(text, pos, 1, 2, parts.first) || pos >= text.size())
        return std::nullopt;
    const QChar separator = text[pos++];
    if (separator != QLatin1Char('/') && separator != QLatin1Char('-'))
        return std::nullopt;
    // One separator throughout: 03/04-2024 is no date.
    if (!readNumber(text, pos, 1, 2, parts.second) || pos >= text.size() || text[pos++] != separator)
        return std::nullopt;
    if (!readNumber(text, pos, 4, 4, parts.year) || pos != text.size())
        return std::nullopt;
    return parts;
}

} // namespace

std::optional<NumericDateOrder> numericDateOrder(QStringView text)
{
    const auto parts = numericParts(text);
    if (!parts || !parseNumericDate(text, parts->first > 12 ? NumericDateOrder::dayFirst : NumericDateOrder::monthFirst))
        return std::nullopt;
    if (parts->first > 12 && parts->second <= 12)
        return NumericDateOrder::dayFirst;
    if (parts->first <= 12 && parts->second > 12)
        return NumericDateOrder::monthFirst;
    return std::nullopt;
}

bool isAmbiguousNumericDate(QStringView text)
{
    const auto parts = numericParts(text);
    return parts && parts->first >= 1 && parts->first <= 12 && parts->second >= 1 && parts->second <= 12
        && parts->first != parts->second;
}

std::optional<QDateTime> parseNumericDate(QStringView text, NumericDateOrder order)
{
    const auto parts = numericParts(text);
    if (!parts)
        return std::nullopt;
    const bool dayFirst = order == NumericDateOrder::dayFirst;
    return midnightUtc(parts->year, dayFirst ? parts->second : parts->first, dayFirst ? parts->first : parts->second);
}

} // namespace orvu::HealthDateParser
