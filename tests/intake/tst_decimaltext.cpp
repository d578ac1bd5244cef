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
        QTest::newRow("overflow is infinite") << QStringLiteral("-1e400") << true << -inf;
        QTest::newRow("long integer overflows") << QString(400, QLatin1Char('9')) << true << inf;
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
        QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
        QTest::newRow("hexadecimal") << QStringLiteral("0x10") << false << 0.0;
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
            QCOMPARE(*value, expected);
            QCOMPARE(std::signbit(*value), std::signbit(expected));
        }
    }

    void readTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("expected");

        QTest::newRow("plain") << QStringLiteral("5.2") << true << 5.2;
        QTest::newRow("thousands") << QStringLiteral("1,234.5") << true << 1234.5;
        QTest::newRow("two groups") << QStringLiteral("-12,345,678") << true << -12345678.0;
        QTest::newRow("grouped integer") << QStringLiteral("1,250") << true << 1250.0;
        QTest::newRow("millions") << QStringLiteral("4,500,000") << true << 4500000.0;
        QTest::newRow("decimal comma") << QStringLiteral("12,5") << true << 12.5;
        QTest::newRow("decimal comma, one digit") << QStringLiteral("5,2") << true << 5.2;
        QTest::newRow("decimal comma, two digits") << QStringLiteral("327,01") << true << 327.01;
        QTest::newRow("typed weight") << QStringLiteral("72,5") << true << 72.5;
        QTest::newRow("decimal comma after a long integer") << QStringLiteral("12345,6") << true << 12345.6;
        QTest::newRow("negative decimal comma") << QStringLiteral("-0,25") << true << -0.25;
        QTest::newRow("four digits after comma") << QStringLiteral("1,2345") << false << 0.0;
        QTest::newRow("comma after point") << QStringLiteral("1.234,5") << false << 0.0;
        QTest::newRow("decimal comma and a group") << QStringLiteral("1,234,5") << false << 0.0;
        QTest::newRow("two decimal commas") << QStringLiteral("1,2,5") << false << 0.0;
        QTest::newRow("group after a zero") << QStringLiteral("0,125") << false << 0.0;
        QTest::newRow("first group too long") << QStringLiteral("1234,567") << false << 0.0;
        QTest::newRow("group after the point") << QStringLiteral("1.234,567") << false << 0.0;
        QTest::newRow("leading comma") << QStringLiteral(",250") << false << 0.0;
        QTest::newRow("leading comma, two digits") << QStringLiteral(",25") << false << 0.0;
        QTest::newRow("trailing comma") << QStringLiteral("250,") << false << 0.0;
        QTest::newRow("doubled comma") << QStringLiteral("1,,234") << false << 0.0;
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
        QTest::newRow("two numbers") << QStringLiteral("3,5 - 5,0") << QStringLiteral("3.5 - 5.0");
        QTest::newRow("no commas") << QStringLiteral("no commas") << QStringLiteral("no commas");
        QTest::newRow("comma after a word") << QStringLiteral("5.6 mmol/L, fasting") << QString();
        QTest::newRow("one unreadable number") << QStringLiteral("1,5 and 1,2345") << QString();
    }

    void commasInLongerText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QString> plain = decimal::withDecimalPoints(text);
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
        const std::initializer_list<std::pair<const char *, F>> rows{
            {"140", F::plain}, {"5.25", F::plain}, {"0.125", F::plain}, {"1.2345", F::plain},
            {"16,8", F::decimalComma}, {"327,01", F::decimalComma}, {"0,125", F::decimalComma},
            {"1,2345", F::decimalComma}, {"1234,5", F::decimalComma}, {"1.234,5", F::decimalComma},
            {"4,500,000", F::groupedComma}, {"1,234.5", F::groupedComma}, {"1,50,000", F::groupedComma},
            {"4.500.000", F::groupedPoint}, {"1,025", F::ambiguousComma}, {"250,000", F::ambiguousComma},
            {"1.020", F::ambiguousPoint}, {"250.000", F::ambiguousPoint}, {"1,2,3", F::unreadable},
            {"12.34,5", F::unreadable}, {",25", F::unreadable}, {"12.03.2024", F::unreadable}, {"", F::unreadable}};
        for (const auto &[run, form] : rows)
            QTest::newRow(run) << QString::fromUtf8(run) << int(form);
    }

    void numberForm()
    {
        QFETCH(QString, run);
        QFETCH(int, form);
        QCOMPARE(int(decimal::numberForm(run)), form);
    }

    // A document's numbers decide its style; a number whose two readings differ a thousandfold
    // never changes scale by a guess.
    void documentNumbers_data()
    {
        QTest::addColumn<QStringList>("document"); // the document's texts, the number read among them
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("wholeCount");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<double>("expected"); // NaN: reads no way
        QTest::addColumn<bool>("marked");
        const double none = std::numeric_limits<double>::quiet_NaN();
        const QStringList italian{"14,1", "13,0 - 17,0", "42,3", "0,91", "1,17"};
        QTest::newRow("decimal commas and no grouping: a decimal comma")
            << italian + QStringList{"1,025"} << "1,025" << false << QStringList{} << 1.025 << false;
        QTest::newRow("a point before three digits there: the ordinary reading, marked")
            << italian + QStringList{"1.020"} << "1.020" << false << QStringList{} << 1.02 << true;
        QTest::newRow("... and one a reference range of the same form cannot decide")
            << italian + QStringList{"1.020 1.005 - 1.030"} << "1.020" << false << QStringList{"1.005 - 1.030"} << 1.02
            << true;
        QTest::newRow("... and one a plainly written range decides")
            << italian + QStringList{"1.250 30 - 400"} << "1.250" << false << QStringList{"30 - 400"} << 1250.0 << false;
        QTest::newRow("a count of cells is whole")
            << italian + QStringList{"6.800"} << "6.800" << true << QStringList{} << 6800.0 << false;
        const QStringList us{"250,000", "150,000-450,000", "1,800-7,700", "4,500", "13.0-17.7"};
        QTest::newRow("grouping and no decimal comma: a group")
            << us << "4,500" << false << QStringList{} << 4500.0 << false;
        QTest::newRow("one stray decimal comma does not outweigh grouping")
            << us + QStringList{"13,5"} << "4,500" << false << QStringList{"1,800-7,700"} << 4500.0 << true;
        QTest::newRow("... and its own value reads as a decimal")
            << us + QStringList{"13,5"} << "13,5" << false << QStringList{} << 13.5 << false;
        QTest::newRow("... a range that fits one reading decides")
            << us + QStringList{"13,5", "1,100 30-400"} << "1,100" << false << QStringList{"30-400"} << 1100.0 << false;
        QTest::newRow("... a range turned round by one reading decides")
            << us + QStringList{"13,5", "1,650 700-3,100"} << "1,650" << false << QStringList{"700-3,100"} << 1650.0
            << false;
        QTest::newRow("a number's own comma does not vote")
            << QStringList{"14,1", "7,5", "1,025"} << "1,025" << false << QStringList{} << 1.025 << false;
        QTest::newRow("two decimal commas do not outweigh another's group")
            << QStringList{"14,1", "7,5", "1,025", "2,500"} << "1,025" << false << QStringList{} << 1025.0 << true;
        QTest::newRow("three do")
            << QStringList{"14,1", "7,5", "3,2", "1,025", "2,500"} << "1,025" << false << QStringList{} << 1.025
            << false;
        QTest::newRow("lakh") << QStringList{"1,50,000"} << "1,50,000" << false << QStringList{} << 150000.0 << false;
        QTest::newRow("a comparison and a sign")
            << QStringList{"< 5,2"} << "< 5,2" << false << QStringList{} << 5.2 << false;
        QTest::newRow("negative") << QStringList{"-2.1"} << "-2.1" << false << QStringList{} << -2.1 << false;
        QTest::newRow("a typed number's exponent") << QStringList{"1.5e-3"} << "1.5e-3" << false << QStringList{} << 0.0015
                                                  << false;
        QTest::newRow("unreadable") << QStringList{"1,2,3"} << "1,2,3" << false << QStringList{} << none << false;
    }

    void documentNumbers()
    {
        QFETCH(QStringList, document);
        QFETCH(QString, number);
        QFETCH(bool, wholeCount);
        QFETCH(QStringList, references);
        QFETCH(double, expected);
        QFETCH(bool, marked);
        decimal::DocumentNumbers numbers;
        for (const QString &text : document)
            numbers.add(text);
        const auto reading = numbers.read(number, wholeCount, references);
        QCOMPARE(reading.has_value(), !std::isnan(expected));
        if (!reading)
            return;
        QCOMPARE(reading->value, expected);
        QCOMPARE(reading->needsReview, marked);
    }

    // A document's style: decimal commas where some are written and none group, or at least three
    // and more than group.
    void documentStyle_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("commaDecimals");
        QTest::newRow("decimal commas") << QStringList{"16,8", "250.000"} << true;
        QTest::newRow("two decimals after a comma") << QStringList{"4,50", "7"} << true;
        QTest::newRow("points grouping and a decimal comma") << QStringList{"1.234,5"} << true;
        QTest::newRow("comparison and unit") << QStringList{"< 5,2 mmol/L"} << true;
        QTest::newRow("a comma ending a number says nothing") << QStringList{"92, fasting", "16,8"} << true;
        QTest::newRow("a comma before three digits groups") << QStringList{"16,8", "1,025"} << false;
        QTest::newRow("two grouping commas") << QStringList{"4,500,000", "16,8"} << false;
        QTest::newRow("a lakh group") << QStringList{"1,50,000", "16,8", "2,4"} << false;
        QTest::newRow("many decimal commas outweigh one group")
            << QStringList{"16,8", "2,4", "3,5", "1,025"} << true;
        QTest::newRow("points only") << QStringList{"5.4", "140"} << false;
        QTest::newRow("nothing") << QStringList{} << false;
    }

    void documentStyle()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, commaDecimals);
        decimal::DocumentNumbers numbers;
        for (const QString &value : values)
            numbers.add(value);
        QCOMPARE(numbers.style() == decimal::NumberStyle::commaDecimals, commaDecimals);
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(DecimalTextTest)

#include "tst_decimaltext.moc"
