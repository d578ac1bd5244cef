/*
 * Checks how date text from a document becomes a UTC date, and which texts must give none because
 * they are malformed, impossible or open to two readings. Separate tables cover the built-in
 * forms, patterns supplied by the caller, and numeric dates read in a stated order. An invalid
 * QDateTime in a row means that no date may come back, so one column can describe both success and
 * refusal. A date without a usable instant is expected as midnight UTC of the day as written.
 */
#include "model/HealthDateParser.h"

#include "ForeignLocale.h"

#include <QTest>

using namespace orvu;

namespace {

// The default time is midnight, the value expected for a day without a time. Pass real dates only:
// an impossible one makes an invalid QDateTime, and the tests would take that as "no date
// expected".
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

} // namespace

class HealthDateParserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: no date

        const QDateTime none;
        // Day 15 cannot be a month, so the numeric rows that share this value have a single
        // possible reading.
        const QDateTime march15 = utc(2024, 3, 15);

        QTest::newRow("empty") << QString() << none;
        QTest::newRow("blank") << QStringLiteral(" \n\t ") << none;
        // Blanks and line ends around the text are ignored by the built-in forms. The overload
        // with patterns does not do this.
        QTest::newRow("surrounding white space") << QStringLiteral(" \n 2024-03-15\r\n") << march15;
        QTest::newRow("year first dashes") << QStringLiteral("2024-03-15") << march15;
        QTest::newRow("year first slashes") << QStringLiteral("2024/03/15") << march15;
        // The shape fits but the day does not exist. The date is refused and not rolled over into
        // March.
        QTest::newRow("year first no such day") << QStringLiteral("2024-02-30") << none;
        // With the year first, month and day need two digits; the forms with the year last also
        // take one, as in 15/3/2024.
        QTest::newRow("year first one-digit parts") << QStringLiteral("2024-1-5") << none;
        QTest::newRow("year first trailing text") << QStringLiteral("2024-03-15x") << none;
        QTest::newRow("leap day") << QStringLiteral("2024-02-29") << utc(2024, 2, 29);
        QTest::newRow("no leap day") << QStringLiteral("2023-02-29") << none;

        QTest::newRow("internet Z") << QStringLiteral("2024-03-15T10:20:30Z") << utc(2024, 3, 15, 10, 20, 30);
        // The offset is subtracted to reach UTC: 10:20:30 at +02:00 is 08:20:30.
        QTest::newRow("internet offset") << QStringLiteral("2024-03-15T10:20:30+02:00")
                                         << utc(2024, 3, 15, 8, 20, 30);
        // A negative offset is added: 22:00 plus 5:30 is 03:30 on the next day, so the UTC date
        // differs from the written one.
        QTest::newRow("internet negative offset crosses day") << QStringLiteral("2024-03-15T22:00:00-05:30")
                                                              << utc(2024, 3, 16, 3, 30, 0);
        QTest::newRow("internet fraction") << QStringLiteral("2024-03-15T10:20:30.250Z")
                                           << utc(2024, 3, 15, 10, 20, 30, 250);
        // QDateTime holds milliseconds, so .1234567 becomes 123. Cutting and rounding agree for
        // these digits, and the row does not settle which is used.
        QTest::newRow("internet long fraction") << QStringLiteral("2024-03-15T10:20:30.1234567Z")
                                                << utc(2024, 3, 15, 10, 20, 30, 123);
        // Any other date with a time of day gives its date, as written.
        QTest::newRow("T, no seconds") << QStringLiteral("2024-03-15T10:20") << march15;
        QTest::newRow("blank instead of T") << QStringLiteral("2024-03-15 10:20:30") << march15;
        QTest::newRow("T, no zone") << QStringLiteral("2024-03-15T23:59:59") << march15;
        // Without seconds this is not the internet form, so its zone is not applied. Converted, it
        // would be 04:30 on March 16; the expected day is the written one.
        QTest::newRow("T, no seconds, zone crossing the day") << QStringLiteral("2024-03-15T23:30-05:00") << march15;
        QTest::newRow("blank, offset without colon") << QStringLiteral("2024-03-15 23:59:59 -0500") << march15;
        // Seconds, fraction and Z are all there, but a blank stands in place of the T. The result
        // is midnight and not 08:00, so the T is part of what makes an instant.
        QTest::newRow("blank, fraction, Z") << QStringLiteral("2024-03-15 08:00:00.000Z") << march15;
        QTest::newRow("slashes year first, T") << QStringLiteral("2024/03/15T08:00") << march15;
        QTest::newRow("12-hour clock, month first") << QStringLiteral("3/15/2024 11:59:59 PM") << march15;
        QTest::newRow("12-hour clock, no seconds, lower case") << QStringLiteral("15/03/2024 9:05 am") << march15;
        QTest::newRow("12-hour clock, points") << QStringLiteral("15/03/2024 12:00 p.m.") << march15;
        QTest::newRow("12-hour clock without a blank") << QStringLiteral("03/15/2024 12:00:00AM") << march15;
        QTest::newRow("month name, comma, zone name") << QStringLiteral("Mar 15, 2024, 9:30 AM CET") << march15;
        QTest::newRow("day first month name, UTC offset") << QStringLiteral("15 Mar 2024 10:20 UTC+01:00") << march15;
        // A time after the date does not help to decide between March 4 and April 3, so the text
        // is still refused.
        QTest::newRow("ambiguous date with a time") << QStringLiteral("03/04/2024 10:20") << none;
        // With AM or PM the hour must lie between 1 and 12. A bad time rejects the whole text; the
        // readable date in front of it is not used alone.
        QTest::newRow("hour 13 with PM") << QStringLiteral("2024-03-15 13:00 PM") << none;
        QTest::newRow("hour 0 with AM") << QStringLiteral("2024-03-15 0:30 AM") << none;
        QTest::newRow("hour 24") << QStringLiteral("2024-03-15 24:00") << none;
        QTest::newRow("minute of one digit") << QStringLiteral("2024-03-15 10:2") << none;
        QTest::newRow("second 60") << QStringLiteral("2024-03-15 10:20:60") << none;
        QTest::newRow("three-digit hour") << QStringLiteral("2024-03-15 110:20") << none;
        QTest::newRow("time glued to the date") << QStringLiteral("2024-03-1510:20") << none;
        // The T is accepted only after a date with the year first, as in 2024/03/15T08:00 above.
        QTest::newRow("T after a day-first date") << QStringLiteral("15/03/2024T10:20") << none;
        // A zone name such as CET may follow the time, but other words may not, so trailing
        // letters cannot just be skipped.
        QTest::newRow("words after the time") << QStringLiteral("2024-03-15 10:20 fasting") << none;
        // The offset would not change the result, since the day is taken as written, yet its range
        // is still checked.
        QTest::newRow("offset hour 24") << QStringLiteral("2024-03-15 10:20 +2400") << none;
        QTest::newRow("time alone") << QStringLiteral("10:20:30") << none;
        QTest::newRow("no such day with a time") << QStringLiteral("2024-02-30 10:20") << none;
        // A text in the internet form with an impossible time gives none. It must not fall through
        // to the rule that keeps just the day.
        QTest::newRow("internet hour 24") << QStringLiteral("2024-03-15T24:00:00Z") << none;
        QTest::newRow("internet minute 60") << QStringLiteral("2024-03-15T10:60:00Z") << none;
        QTest::newRow("internet no such day") << QStringLiteral("2024-04-31T10:00:00Z") << none;

        QTest::newRow("d MMM yyyy") << QStringLiteral("15 Mar 2024") << march15;
        QTest::newRow("d MMMM yyyy") << QStringLiteral("15 March 2024") << march15;
        QTest::newRow("MMM d yyyy") << QStringLiteral("Mar 15 2024") << march15;
        QTest::newRow("MMM d, yyyy") << QStringLiteral("Mar 15, 2024") << march15;
        QTest::newRow("MMMM d yyyy") << QStringLiteral("March 15 2024") << march15;
        QTest::newRow("MMMM d, yyyy") << QStringLiteral("March 15, 2024") << march15;
        QTest::newRow("d-MMM-yyyy") << QStringLiteral("15-Mar-2024") << march15;
        QTest::newRow("d-MMMM-yyyy") << QStringLiteral("15-March-2024") << march15;
        QTest::newRow("d.MMM.yyyy") << QStringLiteral("15.Mar.2024") << march15;
        QTest::newRow("MMM-d-yyyy") << QStringLiteral("Mar-15-2024") << march15;
        QTest::newRow("MMMM.d.yyyy") << QStringLiteral("March.15.2024") << march15;
        // Both separators have to match: 15-Mar-2024 and 15 Mar 2024 are read, a mixture is not.
        QTest::newRow("mixed hyphen and blank") << QStringLiteral("15-Mar 2024") << none;
        QTest::newRow("hyphenated no such day") << QStringLiteral("30-Feb-2024") << none;
        QTest::newRow("one-digit day") << QStringLiteral("5 Sep 2024") << utc(2024, 9, 5);
        QTest::newRow("month name in capitals") << QStringLiteral("15 MAR 2024") << march15;
        QTest::newRow("month and year only") << QStringLiteral("March 2024") << none;
        // Month names are English whatever the default locale is, so a lookup through the default
        // QLocale would break this row or the English ones in a foreign locale.
        QTest::newRow("German month name") << QStringLiteral("15 M\u00e4rz 2024") << none;
        QTest::newRow("German abbreviation") << QStringLiteral("15 Okt 2024") << none;
        // A name counts in its three-letter form or in full; "Sept" is neither.
        QTest::newRow("unknown abbreviation") << QStringLiteral("Sept 15 2024") << none;
        QTest::newRow("no such day by name") << QStringLiteral("31 Apr 2024") << none;
        QTest::newRow("three-digit day") << QStringLiteral("015 Mar 2024") << none;
        QTest::newRow("five-digit year") << QStringLiteral("15 Mar 12024") << none;
        // A line break is dropped at the ends of the text but does not count as a blank inside a
        // date.
        QTest::newRow("month name on the next line") << QStringLiteral("15\nMar 2024") << none;
        // The comma belongs after the day when the month name comes first, as in "Mar 15, 2024",
        // and nowhere else in these forms.
        QTest::newRow("comma without day first form") << QStringLiteral("15, Mar 2024") << none;

        // A number over 12 cannot be a month and so settles the order: 15/03 is day first, 03/15
        // is month first.
        QTest::newRow("day first slashes") << QStringLiteral("15/03/2024") << march15;
        QTest::newRow("day first dashes") << QStringLiteral("15-03-2024") << march15;
        QTest::newRow("day first one-digit month") << QStringLiteral("15/3/2024") << march15;
        QTest::newRow("month first") << QStringLiteral("03/15/2024") << march15;
        // Both orders give April 4, so there is nothing to decide and the date is accepted.
        QTest::newRow("same day and month") << QStringLiteral("04/04/2024") << utc(2024, 4, 4);
        QTest::newRow("ambiguous") << QStringLiteral("03/04/2024") << none;
        // 31 forces the day-first reading, and April has 30 days. The parser must not try to
        // rescue the text in another way.
        QTest::newRow("day first no such day") << QStringLiteral("31/04/2024") << none;
        QTest::newRow("both over 12") << QStringLiteral("13/13/2024") << none;
        QTest::newRow("day over 31") << QStringLiteral("32/01/2024") << none;
        // Neither order works: read day first the month would be 13, read month first it would be
        // 0.
        QTest::newRow("zero day") << QStringLiteral("00/13/2024") << none;
        QTest::newRow("two-digit year") << QStringLiteral("5/3/24") << none;
        QTest::newRow("mixed separators") << QStringLiteral("15/03-2024") << none;
        // These two rows spell 15/03/2024 and 2024-03-15 in other Unicode digits. Only 0 to 9
        // count, so a test such as QChar::isDigit() would be too wide here.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0665/\u0660\u0663/\u0662\u0660\u0662\u0664")
                                             << none;
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF12\uFF10\uFF12\uFF14-\uFF10\uFF13-\uFF11\uFF15")
                                          << none;
        QTest::newRow("prose") << QStringLiteral("collected in 2024") << none;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto result = HealthDateParser::parse(text);
        // Returning here keeps the code below from reading an empty optional. If a date did come
        // back, the failure message shows which one.
        if (!expected.isValid()) {
            QVERIFY2(!result, qPrintable(result ? result->toString(Qt::ISODateWithMs) : QString()));
            return;
        }
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected);
        // QDateTime compares instants, so a result in local time could pass the line above; this
        // check pins it to UTC.
        QCOMPARE(result->timeSpec(), Qt::UTC);
    }

    void parseWithFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QDateTime>("expected");

        // MM/dd/yyyy fails because 15 is no month, and the next pattern is tried. For a text that
        // both could read, the order of the list would decide.
        QTest::newRow("first pattern that reads wins")
            << QStringLiteral("15/03/2024") << QStringList{QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd/MM/yyyy")}
            << utc(2024, 3, 15);
        QTest::newRow("no pattern reads") << QStringLiteral("15.03.2024")
                                          << QStringList{QStringLiteral("dd/MM/yyyy")} << QDateTime();
        // yy is not a known field, so the pattern reads nothing and no century is guessed for 24.
        QTest::newRow("unknown field letter") << QStringLiteral("24-03-15")
                                              << QStringList{QStringLiteral("yy-MM-dd")} << QDateTime();
        // One blank in the pattern matches the two blanks and also the tab.
        QTest::newRow("blank matches a run of blanks") << QStringLiteral("15  Mar\t2024")
                                                       << QStringList{QStringLiteral("d MMM yyyy")}
                                                       << utc(2024, 3, 15);
        // A single blank left at the end is enough to refuse the text; the caller has to trim it.
        QTest::newRow("pattern must read the whole text")
            << QStringLiteral("15 Mar 2024 ") << QStringList{QStringLiteral("d MMM yyyy")} << QDateTime();
        // An empty list gives none even for a plain ISO date, so this overload does not fall back
        // on the built-in forms.
        QTest::newRow("empty list") << QStringLiteral("2024-03-15") << QStringList() << QDateTime();
    }

    void parseWithFormats()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, formats);
        QFETCH(QDateTime, expected);
        const auto result = HealthDateParser::parse(text, formats);
        QCOMPARE(result.has_value(), expected.isValid());
        if (result)
            QCOMPARE(*result, expected);
    }

    // A numeric date's own evidence of its order, and its reading in a given order.
    void numericDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shows");   // "day", "month", "" for neither
        // True when both orders give a real day and the two days differ, as for 5-2-2016: February
        // 5 or May 2.
        QTest::addColumn<bool>("ambiguous");
        QTest::addColumn<QDateTime>("dayFirst");
        QTest::addColumn<QDateTime>("monthFirst");
        // 13 rules out the day-first reading, so asking for that order must give none and not the
        // swapped date.
        QTest::newRow("month first") << "4-13-2016" << "month" << false << QDateTime() << utc(2016, 4, 13);
        QTest::newRow("day first") << "13/4/2016" << "day" << false << utc(2016, 4, 13) << QDateTime();
        QTest::newRow("either way") << "5-2-2016" << "" << true << utc(2016, 2, 5) << utc(2016, 5, 2);
        QTest::newRow("padded, with blanks") << " 05/02/2016 " << "" << true << utc(2016, 2, 5) << utc(2016, 5, 2);
        QTest::newRow("same day and month") << "4/4/2016" << "" << false << utc(2016, 4, 4) << utc(2016, 4, 4);
        // 31 is over 12, but February 31 does not exist. A text shows its order only if the date
        // it leads to is real.
        QTest::newRow("no such day") << "31/2/2016" << "" << false << QDateTime() << QDateTime();
        QTest::newRow("no such day, either way") << "2/30/2016" << "" << false << QDateTime() << QDateTime();
        QTest::newRow("mixed separators") << "5/2-2016" << "" << false << QDateTime() << QDateTime();
        // The numeric functions deal with dates that end in the year. This text is valid for
        // parse() but means nothing to them.
        QTest::newRow("ISO") << "2016-05-02" << "" << false << QDateTime() << QDateTime();
        QTest::newRow("two-digit year") << "5/2/16" << "" << false << QDateTime() << QDateTime();
        // A valid time is accepted after the date and then dropped: 11:59:59 PM still gives
        // midnight of the day.
        QTest::newRow("either way, with a time") << "5/2/2016 11:59:59 PM" << "" << true << utc(2016, 2, 5)
                                                 << utc(2016, 5, 2);
        QTest::newRow("month first, with a 24-hour time") << "4-13-2016 23:59" << "month" << false << QDateTime()
                                                          << utc(2016, 4, 13);
        QTest::newRow("not a time after the date") << "5/2/2016 fasting" << "" << false << QDateTime() << QDateTime();
    }

    void numericDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, shows);
        QFETCH(bool, ambiguous);
        QFETCH(QDateTime, dayFirst);
        QFETCH(QDateTime, monthFirst);
        const auto order = HealthDateParser::numericDateOrder(text);
        // When the row's text is empty both comparisons must be false, which covers the third
        // outcome, no evidence of an order.
        QCOMPARE(order == HealthDateParser::NumericDateOrder::dayFirst, shows == QLatin1String("day"));
        QCOMPARE(order == HealthDateParser::NumericDateOrder::monthFirst, shows == QLatin1String("month"));
        QCOMPARE(HealthDateParser::isAmbiguousNumericDate(text), ambiguous);
        // value_or turns "no date" into an invalid QDateTime, which equals the invalid value in
        // the row. Both orders are asked for whatever the text shows by itself.
        QCOMPARE(HealthDateParser::parseNumericDate(text, HealthDateParser::NumericDateOrder::dayFirst).value_or(QDateTime()),
                 dayFirst);
        QCOMPARE(HealthDateParser::parseNumericDate(text, HealthDateParser::NumericDateOrder::monthFirst).value_or(QDateTime()),
                 monthFirst);
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(HealthDateParserTest)

#include "tst_healthdateparser.moc"
