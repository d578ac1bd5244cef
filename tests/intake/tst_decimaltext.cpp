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
        QTest::newRow("decimal comma") << QStringLiteral("12,5") << false << 0.0;
        QTest::newRow("decimal comma, one digit") << QStringLiteral("5,2") << false << 0.0;
        QTest::newRow("four digits after comma") << QStringLiteral("1,2345") << false << 0.0;
        QTest::newRow("comma after point") << QStringLiteral("1.234,5") << false << 0.0;
        QTest::newRow("leading comma") << QStringLiteral(",250") << false << 0.0;
        QTest::newRow("trailing comma") << QStringLiteral("250,") << false << 0.0;
        QTest::newRow("doubled comma") << QStringLiteral("1,,234") << false << 0.0;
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

    void groupingCommasInLongerText()
    {
        QCOMPARE(decimal::withoutGroupingCommas(u"< 1,250 mg/dL"), std::optional<QString>(QStringLiteral("< 1250 mg/dL")));
        QCOMPARE(decimal::withoutGroupingCommas(u"< 5,2 mmol/L"), std::optional<QString>());
        QCOMPARE(decimal::withoutGroupingCommas(u"no commas"), std::optional<QString>(QStringLiteral("no commas")));
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(DecimalTextTest)

#include "tst_decimaltext.moc"
