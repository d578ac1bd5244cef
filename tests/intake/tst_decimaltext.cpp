/*
 * Table-driven checks of how number text is read, with point and comma as competing separators. Qt
 * Test calls each `_data` function first, then runs the slot of the same name once per row,
 * fetching the columns by name. The strict reader takes no commas, while the one for typed input
 * also takes grouping and decimal commas. The last two pairs rewrite the commas inside a longer
 * text and classify a single number by its separators. The same string may therefore have
 * different right answers in different tables.
 */
#include "intake/DecimalText.h"

#include "ForeignLocale.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace orvu;

class DecimalTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows that are not readable carry 0.0 only to fill the column, because read() compares the
    // number only when there is one.
    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("expected");
        const double inf = std::numeric_limits<double>::infinity();

        QTest::newRow("integer") << QStringLiteral("95") << true << 95.0;
        QTest::newRow("fraction") << QStringLiteral("5.25") << true << 5.25;
        QTest::newRow("trailing point") << QStringLiteral("5.") << true << 5.0;
        QTest::newRow("leading point") << QStringLiteral(".5") << true << 0.5;
        QTest::newRow("plus sign") << QStringLiteral("+7") << true << 7.0;
        QTest::newRow("minus sign") << QStringLiteral("-0.25") << true << -0.25;
        QTest::newRow("exponent") << QStringLiteral("1.5E-3") << true << 0.0015;
        // The largest finite double is about 1.8e308, so this value is out of range. It still
        // counts as readable and keeps its sign as negative infinity, whereas readTyped() must
        // refuse an overflow.
        QTest::newRow("overflow is infinite") << QStringLiteral("-1e400") << true << -inf;
        QTest::newRow("long integer overflows") << QString(400, QLatin1Char('9')) << true << inf;
        // The digits stand for 1e-401, below the smallest positive double of about 4.9e-324, so
        // the result is a readable zero.
        QTest::newRow("underflow is zero") << QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1")
                                           << true << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("sign only") << QStringLiteral("-") << false << 0.0;
        QTest::newRow("point only") << QStringLiteral(".") << false << 0.0;
        QTest::newRow("exponent without digits") << QStringLiteral("1e") << false << 0.0;
        QTest::newRow("exponent only") << QStringLiteral("e5") << false << 0.0;
        QTest::newRow("two points") << QStringLiteral("1.2.3") << false << 0.0;
        QTest::newRow("decimal comma") << QStringLiteral("5,4") << false << 0.0;
        QTest::newRow("blank around") << QStringLiteral(" 5") << false << 0.0;
        // Infinity may come out of an overflow, but the words themselves are not numbers.
        QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
        QTest::newRow("hexadecimal") << QStringLiteral("0x10") << false << 0.0;
        // Unicode classes these characters as decimal digits (here 5 and 4), so a digit test that
        // is not limited to ASCII would let them through.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0665\u0664") << false << 0.0;
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF15") << false << 0.0;
    }

    void read()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(double, expected);
        const auto value = decimal::read(text);
        QCOMPARE(value.has_value(), readable);
        if (value) {
            // QCOMPARE on doubles allows a tiny relative difference, so 0.0015 need not match bit
            // for bit.
            QCOMPARE(*value, expected);
            // 0.0 and -0.0 compare equal, so only the sign bit tells them apart; the underflow row
            // must give a positive zero.
            QCOMPARE(std::signbit(*value), std::signbit(expected));
        }
    }

    // One comma followed by one or two digits is a decimal comma, and three digits after it make a
    // group. Anything that fits neither pattern is refused rather than guessed at.
    void readTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("expected");

        QTest::newRow("plain") << QStringLiteral("5.2") << true << 5.2;
        QTest::newRow("thousands") << QStringLiteral("1,234.5") << true << 1234.5;
        QTest::newRow("two groups") << QStringLiteral("-12,345,678") << true << -12345678.0;
        // Three digits after the comma decide for grouping, giving 1250 and not 1.25. numberForm()
        // calls this same shape ambiguous.
        QTest::newRow("grouped integer") << QStringLiteral("1,250") << true << 1250.0;
        QTest::newRow("millions") << QStringLiteral("4,500,000") << true << 4500000.0;
        QTest::newRow("decimal comma") << QStringLiteral("12,5") << true << 12.5;
        QTest::newRow("decimal comma, one digit") << QStringLiteral("5,2") << true << 5.2;
        QTest::newRow("decimal comma, two digits") << QStringLiteral("327,01") << true << 327.01;
        QTest::newRow("typed weight") << QStringLiteral("72,5") << true << 72.5;
        QTest::newRow("decimal comma after a long integer") << QStringLiteral("12345,6") << true << 12345.6;
        QTest::newRow("negative decimal comma") << QStringLiteral("-0,25") << true << -0.25;
        // Refused here although numberForm() reports a decimal comma for the same text; the next
        // row's "1.234,5" differs in the same way.
        QTest::newRow("four digits after comma") << QStringLiteral("1,2345") << false << 0.0;
        QTest::newRow("comma after point") << QStringLiteral("1.234,5") << false << 0.0;
        QTest::newRow("decimal comma and a group") << QStringLiteral("1,234,5") << false << 0.0;
        QTest::newRow("two decimal commas") << QStringLiteral("1,2,5") << false << 0.0;
        // A group cannot follow a lone zero, and the text is not taken as 0.125 either.
        QTest::newRow("group after a zero") << QStringLiteral("0,125") << false << 0.0;
        QTest::newRow("first group too long") << QStringLiteral("1234,567") << false << 0.0;
        QTest::newRow("group after the point") << QStringLiteral("1.234,567") << false << 0.0;
        QTest::newRow("leading comma") << QStringLiteral(",250") << false << 0.0;
        QTest::newRow("leading comma, two digits") << QStringLiteral(",25") << false << 0.0;
        QTest::newRow("trailing comma") << QStringLiteral("250,") << false << 0.0;
        QTest::newRow("doubled comma") << QStringLiteral("1,,234") << false << 0.0;
        // Indian grouping: the last group has three digits and the groups between it and the first
        // have two, so 1,50,000 is 150000. The two refused rows below each break one of these
        // lengths.
        QTest::newRow("lakh") << QStringLiteral("1,50,000") << true << 150000.0;
        QTest::newRow("crore") << QStringLiteral("1,00,00,000") << true << 10000000.0;
        QTest::newRow("lakh with a fraction") << QStringLiteral("12,34,567.5") << true << 1234567.5;
        QTest::newRow("lakh group of one digit") << QStringLiteral("1,5,000") << false << 0.0;
        QTest::newRow("lakh without its last three") << QStringLiteral("1,50,00") << false << 0.0;
        QTest::newRow("overflow") << QStringLiteral("1e400") << false << 0.0;
        QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
    }

    void readTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(double, expected);
        const auto value = decimal::readTyped(text);
        QCOMPARE(value.has_value(), readable);
        if (value)
            QCOMPARE(*value, expected);
    }

    // Every number of a longer text follows the rule; a comma outside any number is unreadable.
    void commasInLongerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // null: unreadable
        QTest::newRow("grouped") << QStringLiteral("< 1,250 mg/dL") << QStringLiteral("< 1250 mg/dL");
        QTest::newRow("decimal comma") << QStringLiteral("< 5,2 mmol/L") << QStringLiteral("< 5.2 mmol/L");
        // Each number is settled by itself, and the text between them stays as it was.
        QTest::newRow("two numbers") << QStringLiteral("3,5 - 5,0") << QStringLiteral("3.5 - 5.0");
        QTest::newRow("no commas") << QStringLiteral("no commas") << QStringLiteral("no commas");
        QTest::newRow("comma after a word") << QStringLiteral("5.6 mmol/L, fasting") << QString();
        // "1,5" alone would become "1.5", but a single unreadable number makes the whole text
        // unreadable.
        QTest::newRow("one unreadable number") << QStringLiteral("1,5 and 1,2345") << QString();
    }

    void commasInLongerText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QString> plain = decimal::withDecimalPoints(text);
        // The test is for null, not empty: an expected empty string that is not null would mean a
        // readable result.
        QCOMPARE(plain.has_value(), !expected.isNull());
        if (plain)
            QCOMPARE(*plain, expected);
    }

    // What one number's separators say on their own.
    void numberForm_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("form");
        using F = decimal::NumberForm;
        // A form is ambiguous when its only separator has three digits after it and one to three
        // before it that do not start with zero: "1,025" may be 1025 or 1.025. The leading zero
        // settles "0,125" as a decimal comma, a second group settles "4,500,000", and the later
        // point settles "1,234.5" as grouped.
        const std::initializer_list<std::pair<const char *, F>> rows{
            {"140", F::plain}, {"5.25", F::plain}, {"0.125", F::plain}, {"1.2345", F::plain},
            {"16,8", F::decimalComma}, {"327,01", F::decimalComma}, {"0,125", F::decimalComma},
            {"1,2345", F::decimalComma}, {"1234,5", F::decimalComma}, {"1.234,5", F::decimalComma},
            {"4,500,000", F::groupedComma}, {"1,234.5", F::groupedComma}, {"1,50,000", F::groupedComma},
            {"4.500.000", F::groupedPoint}, {"1,025", F::ambiguousComma}, {"250,000", F::ambiguousComma},
            {"1.020", F::ambiguousPoint}, {"250.000", F::ambiguousPoint}, {"1,2,3", F::unreadable},
            {"12.34,5", F::unreadable}, {",25", F::unreadable}, {"12.03.2024", F::unreadable}, {"", F::unreadable}};
        // The input doubles as the row's name, so a failure shows which text was misread.
        for (const auto &[run, form] : rows)
            QTest::newRow(run) << QString::fromUtf8(run) << int(form);
    }

    void numberForm()
    {
        QFETCH(QString, run);
        QFETCH(int, form);
        // Both sides are compared as int, so a failure prints the enum's numbers and not its
        // names.
        QCOMPARE(int(decimal::numberForm(run)), form);
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(DecimalTextTest)

#include "tst_decimaltext.moc"
