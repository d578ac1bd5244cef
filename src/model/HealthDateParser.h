#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Reads a date written in a medical report, a data-sheet cell or an analysis.
//
// Only a small set of unambiguous forms is accepted; anything else gives no date. The parser never
// guesses: a numeric date whose day and month could be swapped yields nothing. Month names are
// English whatever the process locale is, digits are ASCII, every date is checked against the
// Gregorian calendar, and a pattern must read the whole text. Pure and thread-safe.
namespace orvu::HealthDateParser {

// The instant `text` denotes, in UTC, or none. Surrounding white space and line breaks are
// ignored. Accepted forms:
//   2024-03-15T10:20:30Z, 2024-03-15T10:20:30.250Z, 2024-03-15T10:20:30+02:00
//   2024-03-15, 2024/03/15
//   15 Mar 2024, 15 March 2024, Mar 15 2024, Mar 15, 2024, March 15 2024, March 15, 2024
//   15-Jan-2024, 15.Jan.2024, Jan-15-2024, Jan.15.2024 (and with full month names)
//   15/03/2024, 15-03-2024, 03/15/2024 (only when day and month cannot be swapped)
// Date-only forms give midnight at the start of the day in UTC. Any of them followed by a time of
// day is read as its date, also at midnight UTC, whatever the time and its zone: the time on the
// 24-hour clock or with AM/PM, with or without seconds and their fraction, after blanks (and an
// optional comma) or after a "T" that follows a year-first date ("2016-04-12T23:59",
// "2016-04-12 23:59:59", "4/13/2016 11:59:59 PM", "Apr 12, 2016, 9:30 am CET"). Only the full
// internet form above, with seconds and a zone, gives the instant itself.
std::optional<QDateTime> parse(const QString &text);
std::optional<QDateTime> parse(QStringView text);

// A date as a sheet writes it, its time of day kept. A date alone gives midnight UTC, as parse()
// does. A date with a time of day gives that date at that time, carried with the offset the time
// is written with ("+02:00", "Z", "UTC+1", "-05"), or, when it is written without one (or with
// an abbreviation such as CET, which names no offset for certain), with the offset this
// computer's zone has on that date and at that time: the day and the time it shows are always
// the ones written, in whatever zone it is shown (Fmt shows such a value in its own offset).
// "2026-03-03T01:30:00+02:00" is 3 March at 01:30, not the instant's 2 March west of Greenwich.
// Seconds are whole (a fraction is dropped). None where parse() gives none.
std::optional<QDateTime> parseAsWritten(QStringView text);

// `day` (a date read from `text` as parse() or parseNumericDate() gives it: midnight UTC) at the
// time of day `text` ends with, kept as parseAsWritten() keeps it; `day` itself when `text`
// holds no time of day after its date.
QDateTime atWrittenTime(QStringView text, const QDateTime &day);

// While one lives on a thread, a time written without its zone takes the offset this computer's
// zone had when the first time of that day was read there: values read together (one file) ask
// the system once per day instead of once per value, and a date written before a time of day is
// read once for the values of that day that follow each other. A day with a change of the clocks in it is
// still asked about at each time. Without one, each time asks the system.
class LocalZoneMemo
{
public:
    LocalZoneMemo();
    ~LocalZoneMemo();
    LocalZoneMemo(const LocalZoneMemo &) = delete;
    LocalZoneMemo &operator=(const LocalZoneMemo &) = delete;

    // The offset at `time` of `date`, from what is known of the day.
    int offset(QDate date, QTime time);
    // The date written before a time of day (as parse() reads it), read once for a run of values
    // of the same day.
    std::optional<QDateTime> day(QStringView text);

private:
    LocalZoneMemo *m_outer;
    QDate m_day;
    std::optional<int> m_steadyOffset; // of m_day, when the clocks do not change on it
    QString m_dayText;
    std::optional<QDateTime> m_dayRead; // of m_dayText
};

// Whether `value` carries a time of day as written (a value of parseAsWritten() with a time: it
// lies in a zone of the fixed offset it was written with, Qt::TimeZone).
bool hasWrittenTime(const QDateTime &value);

// The instant of the first pattern that reads the whole of `text`, or none. Patterns use the
// Unicode date fields d, dd (day), MM (month number), MMM (abbreviated English month name),
// MMMM (full English month name, either case) and yyyy (four-digit year); any other letter in a
// pattern makes it fail. A blank matches one or more white-space characters; every other
// character is matched literally. d, dd and MM read one or two ASCII digits.
std::optional<QDateTime> parse(const QString &text, const QStringList &formats);

// 15/03/2024 (day first since 15 cannot be a month), 03/15/2024 (month first), 04/04/2024;
// none for 03/04/2024, whose reading depends on the writer's convention.
std::optional<QDateTime> parseUnambiguousNumericDate(const QString &text);

// Which number of a numeric date such as 13/04/2024 or 4-13-2024 is the day.
enum class NumericDateOrder { dayFirst, monthFirst };

// What a numeric date (two numbers and a four-digit year, split by slashes or hyphens; white
// space around it and a time of day after it ignored) shows of its writer's order: 13/04/2024 day first, 04/13/2024 month
// first; none for 03/04/2024 and 04/04/2024, and for any other text.
std::optional<NumericDateOrder> numericDateOrder(QStringView text);

// Whether `text` is a numeric date whose day and month could be swapped (03/04/2024).
bool isAmbiguousNumericDate(QStringView text);

// A numeric date read in the given order: 03/04/2024 is 3 April day first and 4 March month
// first. None for any other text and for a day or month the calendar does not have.
std::optional<QDateTime> parseNumericDate(QStringView text, NumericDateOrder order);

} // namespace orvu::HealthDateParser
