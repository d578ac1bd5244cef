#include "Fmt.h"

#include <QLocale>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <optional>

namespace orvu::Fmt {

namespace {

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// The formatters of one locale, built on first use. ICU formatters are costly to make and not
// safe to share between threads, so each thread keeps its own set for the locale last asked for.
struct Formatters
{
    QByteArray name;
    icu::Locale locale;
    std::array<std::optional<icu::number::LocalizedNumberFormatter>, 4> numbers;
    std::unique_ptr<icu::SimpleDateFormat> date;
    std::unique_ptr<icu::SimpleDateFormat> dateTime;
    std::unique_ptr<icu::SimpleDateFormat> fullDate;
    std::unique_ptr<icu::SimpleDateFormat> monthYear;
};

Formatters &current()
{
    thread_local Formatters formatters;
    const QByteArray name = icuLocaleName();
    if (formatters.name != name || formatters.name.isEmpty()) {
        formatters = Formatters{};
        formatters.name = name;
        UErrorCode status = U_ZERO_ERROR;
        formatters.locale = icu::Locale::forLanguageTag(name.constData(), status);
        if (U_FAILURE(status))
            formatters.locale = icu::Locale::getRoot();
    }
    return formatters;
}

std::unique_ptr<icu::SimpleDateFormat> makeDateFormat(const icu::Locale &locale, const char *skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton, -1, US_INV), status);
    if (U_FAILURE(status))
        return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

// A date read from a document or a sheet carries no time of day and is kept as midnight UTC.
// A format that shows only the day shows such a value as that calendar day, so a report dated
// March 2 reads March 2 west of Greenwich too. A date and time a sheet wrote carries the offset
// it was written with and shows in it: its day and time as written. Every other instant shows in
// the system's zone.
bool isDayOnly(const QDateTime &date)
{
    return date.toUTC().time() == QTime(0, 0);
}

enum class Shows { day, dayAndTime };

QString formatDate(std::unique_ptr<icu::SimpleDateFormat> Formatters::*slot, const char *skeleton,
                   const QDateTime &date, Shows shows = Shows::day)
{
    if (!date.isValid())
        return QString();
    Formatters &formatters = current();
    auto &format = formatters.*slot;
    if (!format)
        format = makeDateFormat(formatters.locale, skeleton);
    if (!format)
        return QString();
    if (date.timeSpec() == Qt::TimeZone)
        format->adoptTimeZone(new icu::SimpleTimeZone(date.offsetFromUtc() * 1000, icu::UnicodeString("written", -1, US_INV)));
    else if (shows == Shows::day && isDayOnly(date))
        format->setTimeZone(*icu::TimeZone::getGMT());
    else
        format->adoptTimeZone(icu::TimeZone::createDefault());
    icu::UnicodeString text;
    format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

} // namespace

QDate shownDay(const QDateTime &date)
{
    if (!date.isValid())
        return QDate();
    if (date.timeSpec() == Qt::TimeZone)
        return date.date();
    if (isDayOnly(date))
        return date.toUTC().date();
    return date.toLocalTime().date();
}

bool showsTimeOfDay(const QDateTime &date)
{
    return date.isValid() && date.timeSpec() == Qt::TimeZone;
}

QByteArray icuLocaleName()
{
    // Read at every call, so a change of the default locale shows at once.
    const QLocale locale;
    // The C locale (no language set up) shows numbers and dates as US English does.
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en-US");
    return locale.bcp47Name().toLatin1();
}

QString number(double value, int maxFractionDigits)
{
    Formatters &formatters = current();
    const std::size_t digits = std::size_t(qBound(0, maxFractionDigits, int(formatters.numbers.size()) - 1));
    auto &formatter = formatters.numbers[digits];
    if (!formatter) {
        formatter = icu::number::NumberFormatter::withLocale(formatters.locale)
                        .precision(icu::number::Precision::minMaxFraction(0, int(digits)))
                        .roundingMode(UNUM_ROUND_HALFEVEN);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter->formatDouble(value, status).toString(status);
    if (U_FAILURE(status))
        return QLocale().toString(value, 'f', int(digits));
    return toQString(text);
}

QString abbreviatedDate(const QDateTime &date)
{
    return formatDate(&Formatters::date, "yMMMd", date);
}

QString abbreviatedDateTime(const QDateTime &date)
{
    return formatDate(&Formatters::dateTime, "yMMMdjmm", date, Shows::dayAndTime);
}

QString fullDate(const QDateTime &date)
{
    return formatDate(&Formatters::fullDate, "yMMMMEEEEd", date);
}

QString monthYear(const QDateTime &date)
{
    return formatDate(&Formatters::monthYear, "yMMM", date);
}

void loadLocaleData()
{
    const QDateTime someDay = QDateTime::currentDateTime();
    abbreviatedDate(someDay);
    abbreviatedDateTime(someDay);
    fullDate(someDay);
    monthYear(someDay);
    number(1.5, 1);
}

} // namespace orvu::Fmt
