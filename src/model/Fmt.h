#pragma once

#include <QDateTime>
#include <QString>

// Numbers and dates as the user reads them: in the current default locale (QLocale(), which
// follows the system's until a test or the settings change it) and the system's time zone (a
// day-only value in its own day, a date and time kept with the offset it was written with in that
// offset), formatted by ICU. Stored and exchanged data is never written with these.
namespace orvu::Fmt {

// `value` with grouping and 0 to `maxFractionDigits` fraction digits, trailing zeros dropped
// ("12,345.6", "72.46"; "12.345,6" in German). Rounding starts from the shortest decimal text
// of the double and breaks ties to even: 0.125 gives 0.12, 2.675 gives 2.68. A negative value
// that rounds to zero keeps its sign ("-0"); infinities and NaN show as the locale's symbols.
QString number(double value, int maxFractionDigits = 2);

// The abbreviated date without a time of day: "Mar 2, 2024" in US English, "2. März 2024" in
// German (ICU's best pattern for the skeleton "yMMMd"). Empty for an invalid date.
QString abbreviatedDate(const QDateTime &date);

// The abbreviated date followed by the short time of day: "Mar 2, 2024, 3:04 PM" in US English,
// "2. März 2024, 15:04" in German (skeleton "yMMMdjmm"). Empty for an invalid date.
QString abbreviatedDateTime(const QDateTime &date);

// The full date without a time of day: weekday, day of month, month and year in the locale's
// order and punctuation, "Monday, March 2, 2026" in US English, "Montag, 2. März 2026" in German
// (skeleton "yMMMMEEEEd"). Empty for an invalid date.
QString fullDate(const QDateTime &date);
// The abbreviated month and year, as a chart's date axis shows it: "Mar 2024" in US English,
// "März 2024" in German (skeleton "yMMM"). Empty for an invalid date.
QString monthYear(const QDateTime &date);

// The calendar day a day format shows for `date`: a day-only value's (midnight UTC) own day, a
// value written with its offset its day as written, any other instant its day in the system's
// zone. Invalid for an invalid date.
QDate shownDay(const QDateTime &date);

// Whether `date` is a date and time a sheet wrote (kept with its offset), whose time of day is
// worth showing beside its day.
bool showsTimeOfDay(const QDateTime &date);

// The ICU locale identifier these functions use for the current default locale.
QByteArray icuLocaleName();

// Makes every formatter of the current locale on the calling thread once. The locale data ICU
// loads for them is shared by all threads, so the first formatter another thread makes costs a
// fraction of what it would: run it on a worker at start, before the window formats its first date.
void loadLocaleData();

} // namespace orvu::Fmt
