/*
 * Compares the number and date texts made by Fmt with literal US English and German texts. Most
 * tests are data driven: a _data method fills rows that carry both texts, the method of the same
 * name fetches one row, and expected() picks the text for the locale pass under way. Two tests
 * change process-wide defaults, the ICU time zone and the default QLocale. They collect their
 * texts first and restore the default before comparing, because a failed QCOMPARE leaves the
 * method at once and would pass the changed default on to later tests.
 */
#include "model/Fmt.h"
#include "model/Measurement.h"

#include "ForeignLocale.h"

#include <QTest>

#include <unicode/timezone.h>

#include <cmath>
#include <limits>

using namespace orvu;

// Every row holds the US English and the German text; the suite runs once in each locale.
class FmtTest : public QObject
{
    Q_OBJECT

    static QString expected(const QString &us, const QString &german)
    {
        return orvuGermanPass() ? german : us;
    }

private Q_SLOTS:
    void number_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("us");
        QTest::addColumn<QString>("german");
        QTest::newRow("whole") << 120.0 << 2 << "120" << "120";
        QTest::newRow("zero") << 0.0 << 2 << "0" << "0";
        QTest::newRow("trailing zeros dropped") << 1.10 << 2 << "1.1" << "1,1";
        QTest::newRow("two digits") << 72.456 << 2 << "72.46" << "72,46";
        QTest::newRow("grouping") << 10000.0 << 2 << "10,000" << "10.000";
        QTest::newRow("grouping with fraction") << 1234567.891 << 2 << "1,234,567.89" << "1.234.567,89";
        // 0.125 and 0.375 are exact in binary, so both are true ties at two digits. The last kept
        // digit must end up even: 0.12 stays because 2 is even, 0.37 goes up to 0.38 because 7 is
        // odd.
        QTest::newRow("tie to even down") << 0.125 << 2 << "0.12" << "0,12";
        QTest::newRow("tie to even up") << 0.375 << 2 << "0.38" << "0,38";
        // 2.675 is stored as 2.67499…; the decision is made on its shortest decimal text.
        QTest::newRow("decimal tie up") << 2.675 << 2 << "2.68" << "2,68";
        // As decimal text this is a tie between 1.00 and 1.01. The even digit wins, and dropping
        // the trailing zeros leaves "1" without a separator.
        QTest::newRow("decimal tie down") << 1.005 << 2 << "1" << "1";
        // A tie between 999.99 and 1000.00 goes up because 9 is odd. The carry adds a fourth whole
        // digit, so grouping has to be applied after rounding.
        QTest::newRow("carry into new digit") << 999.995 << 2 << "1,000" << "1.000";
        QTest::newRow("negative") << -0.3 << 2 << "-0.3" << "-0,3";
        // The subtraction leaves a double that is close to -0.3 but not equal to the literal;
        // rounding to two digits has to hide the residue.
        QTest::newRow("difference of decimals") << (5.1 - 5.4) << 2 << "-0.3" << "-0,3";
        QTest::newRow("negative rounds to zero keeps sign") << -0.004 << 2 << "-0" << "-0";
        QTest::newRow("one digit") << 72.46 << 1 << "72.5" << "72,5";
        QTest::newRow("one digit tie to even") << 0.25 << 1 << "0.2" << "0,2";
        QTest::newRow("no digits") << 2.5 << 0 << "2" << "2";
        QTest::newRow("tiny") << 1e-9 << 2 << "0" << "0";
        QTest::newRow("huge") << 1e15 << 2 << "1,000,000,000,000,000" << "1.000.000.000.000.000";
    }

    void number()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, us);
        QFETCH(QString, german);
        QCOMPARE(Fmt::number(value, digits), expected(us, german));
    }

    // Measurement texts are the same formatter, not a second rounding rule.
    void measurementsShareTheNumberRule()
    {
        // ManualMeasurement::format takes no digit count, so this ties it to two digits. The
        // values bring in a plain rounding, both kinds of tie, grouping and the kept sign of a
        // negative zero.
        for (double value : {72.456, 2.675, 0.125, 12345.6, -0.004}) {
            QCOMPARE(ManualMeasurement::format(value), Fmt::number(value, 2));
        }
    }

    void nonFiniteNumbersShowSymbols()
    {
        const QString infinity = Fmt::number(std::numeric_limits<double>::infinity());
        // Only the presence of the infinity sign is asked for, so the check holds in both passes
        // whatever else the text contains.
        QVERIFY(infinity.contains(QChar(0x221E)));
        QVERIFY(Fmt::number(-std::numeric_limits<double>::infinity()).startsWith(QLatin1Char('-')));
        QCOMPARE(Fmt::number(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN"));
    }

    void abbreviatedDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("us");
        QTest::addColumn<QString>("german");
        QTest::newRow("march") << QDate(2024, 3, 2) << "Mar 2, 2024" << "2. M\u00E4rz 2024";
        QTest::newRow("december") << QDate(1999, 12, 31) << "Dec 31, 1999" << "31. Dez. 1999";
        QTest::newRow("may") << QDate(2025, 5, 14) << "May 14, 2025" << "14. Mai 2025";
    }

    // Dates show in the system's time zone: local noon keeps the day wherever the test runs.
    void abbreviatedDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, us);
        QFETCH(QString, german);
        const QDateTime noon(date, QTime(12, 0), Qt::LocalTime);
        QCOMPARE(Fmt::abbreviatedDate(noon), expected(us, german));
        // The same instant given in UTC must show the same day, so the date fields of the argument
        // cannot be used as they stand. In a zone at UTC+13, local noon is 23:00 UTC on the day
        // before.
        QCOMPARE(Fmt::abbreviatedDate(noon.toUTC()), expected(us, german));
    }

    void abbreviatedDateTime_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("us");
        QTest::addColumn<QString>("german");
        // The space before PM is U+202F, a narrow no-break space; an ordinary blank would not
        // compare equal.
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 2), QTime(15, 4), Qt::LocalTime)
                                   << "Mar 2, 2024, 3:04\u202FPM" << "2. M\u00E4rz 2024, 15:04";
        // The 59 seconds are cut off, not rounded up to 9:31. German pads the hour to two digits,
        // US English does not.
        QTest::newRow("morning") << QDateTime(QDate(2025, 11, 9), QTime(9, 30, 59), Qt::LocalTime)
                                 << "Nov 9, 2025, 9:30\u202FAM" << "9. Nov. 2025, 09:30";
    }

    void abbreviatedDateTime()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, us);
        QFETCH(QString, german);
        QCOMPARE(Fmt::abbreviatedDateTime(date), expected(us, german));
    }

    void fullDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("us");
        QTest::addColumn<QString>("german");
        QTest::newRow("monday") << QDate(2026, 3, 2) << "Monday, March 2, 2026" << "Montag, 2. M\u00E4rz 2026";
        QTest::newRow("leap day") << QDate(2024, 2, 29) << "Thursday, February 29, 2024"
                                  << "Donnerstag, 29. Februar 2024";
    }

    void fullDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, us);
        QFETCH(QString, german);
        QCOMPARE(Fmt::fullDate(QDateTime(date, QTime(12, 0), Qt::LocalTime)), expected(us, german));
    }

    void monthYear_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("us");
        QTest::addColumn<QString>("german");
        QTest::newRow("march") << QDate(2024, 3, 2) << "Mar 2024" << "M\u00E4rz 2024";
        QTest::newRow("december") << QDate(1999, 12, 31) << "Dec 1999" << "Dez. 1999";
    }

    void monthYear()
    {
        QFETCH(QDate, date);
        QFETCH(QString, us);
        QFETCH(QString, german);
        QCOMPARE(Fmt::monthYear(QDateTime(date, QTime(12, 0), Qt::LocalTime)), expected(us, german));
    }

    // A date read from a document is midnight UTC with no time of day: it keeps its calendar day
    // in every system zone. A real instant still shows in the system's zone.
    void dayOnlyValuesKeepTheirDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("us");
        QTest::addColumn<QString>("german");
        // As an instant this is 16:00 on February 29 in Los Angeles (UTC-8) and 13:00 on February
        // 29 in Pago Pago (UTC-11), so a plain zone conversion would show the wrong day there.
        const QDateTime march1(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("los angeles") << QByteArray("America/Los_Angeles") << march1 << "Mar 1, 2024" << "1. M\u00E4rz 2024";
        QTest::newRow("pago pago") << QByteArray("Pacific/Pago_Pago") << march1 << "Mar 1, 2024" << "1. M\u00E4rz 2024";
        QTest::newRow("kiritimati") << QByteArray("Pacific/Kiritimati") << march1 << "Mar 1, 2024" << "1. M\u00E4rz 2024";
        QTest::newRow("berlin") << QByteArray("Europe/Berlin") << march1 << "Mar 1, 2024" << "1. M\u00E4rz 2024";
        // 03:00 UTC is 19:00 the evening before at UTC-8. Having a time of day, the value is
        // converted and shows February 29.
        QTest::newRow("instant west of utc")
            << QByteArray("America/Los_Angeles") << QDateTime(QDate(2024, 3, 1), QTime(3, 0), Qt::UTC)
            << "Feb 29, 2024" << "29. Feb. 2024";
        // 12:00 UTC plus 14 hours is 02:00 on the next day, so the conversion must move this one
        // forward to March 1.
        QTest::newRow("instant east of utc")
            << QByteArray("Pacific/Kiritimati") << QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC)
            << "Mar 1, 2024" << "1. M\u00E4rz 2024";
    }

    void dayOnlyValuesKeepTheirDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, value);
        QFETCH(QString, us);
        QFETCH(QString, german);
        std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
        // adoptDefault takes ownership of the new zone, so nothing here deletes it. Just the ICU
        // default changes, which means the rows rely on Fmt taking its zone from there.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString(zone.constData(), -1, US_INV)));
        const QString shown = Fmt::abbreviatedDate(value);
        const QString month = Fmt::monthYear(value);
        // Uses a fixed midnight UTC and not the row's value, since the check below needs that very
        // instant.
        const QString time = Fmt::abbreviatedDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
        // setDefault copies the zone, so saved still owns its object and frees it at the end of
        // the method.
        icu::TimeZone::setDefault(*saved);
        QCOMPARE(shown, expected(us, german));
        // The month follows the same day.
        QVERIFY2(expected(us, german).contains(month.section(QLatin1Char(' '), 0, 0)), qPrintable(month));
        // A date and time is an instant: midnight UTC is the evening before west of Greenwich.
        if (zone == "America/Los_Angeles")
            QCOMPARE(time, expected(QStringLiteral("Feb 29, 2024, 4:00\u202FPM"), QStringLiteral("29. Feb. 2024, 16:00")));
    }

    void invalidDateIsEmpty()
    {
        // QString treats null and empty as equal, so either result passes here.
        QCOMPARE(Fmt::fullDate(QDateTime()), QString());
        QCOMPARE(Fmt::abbreviatedDate(QDateTime()), QString());
        QCOMPARE(Fmt::abbreviatedDateTime(QDateTime()), QString());
        QCOMPARE(Fmt::monthYear(QDateTime()), QString());
    }

    // The formatters follow a change of the default locale at once (the settings may change it
    // while the application runs).
    void followsDefaultLocaleChange()
    {
        // A default-constructed QLocale holds the default of the moment, which is the locale of
        // the current pass.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        const QString french = Fmt::number(1234.5);
        const QString frenchDate = Fmt::abbreviatedDate(QDateTime(QDate(2024, 3, 2), QTime(12, 0), Qt::LocalTime));
        QLocale::setDefault(saved);
        QCOMPARE(french, QStringLiteral("1\u202F234,5"));
        QCOMPARE(frenchDate, QStringLiteral("2 mars 2024"));
        // Asked again after the restore: a formatter still held from the French calls would show
        // up here.
        QCOMPARE(Fmt::number(1234.5), expected(QStringLiteral("1,234.5"), QStringLiteral("1.234,5")));
    }
};

ORVU_TEST_MAIN_US_THEN_FOREIGN_LOCALE(FmtTest)
#include "tst_fmt.moc"
