#include "intake/NumberReader.h"

#include "ForeignLocale.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace orvu;

// The one reader of result numbers, as a sheet's values use it: the style a document's numbers
// vote for, and how a number whose separators read two ways is read among them.
class NumberReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        NumberReader::DocumentNumbers numbers;
        for (const QString &text : document)
            numbers.add(text);
        NumberReader::Context context;
        context.wholeCount = wholeCount;
        context.references = references;
        const auto reading = numbers.read(number, context);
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
        NumberReader::DocumentNumbers numbers;
        for (const QString &value : values)
            numbers.add(value);
        QCOMPARE(numbers.style() == decimal::NumberStyle::commaDecimals, commaDecimals);
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(NumberReaderTest)

#include "tst_numberreader.moc"
