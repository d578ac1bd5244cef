/*
 * Checks how NumberReader turns printed result numbers into values. Qt Test runs each test slot
 * once per row of the _data slot that shares its name, so the tables hold the cases and the slots
 * only feed them through. Two slots fill a fresh DocumentNumbers text by text, then ask it for one
 * number or for its style; the third passes a value and its context straight to isPlausible. No
 * state is carried from row to row.
 */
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
        // Rows are filled by position and checked by type, so the << values must follow this
        // column order and a whole expected value still needs a double literal, as in 6800.0.
        QTest::addColumn<QStringList>("document"); // the document's texts, the number read among them
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("wholeCount");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<double>("expected"); // NaN: reads no way
        QTest::addColumn<bool>("marked");
        const double none = std::numeric_limits<double>::quiet_NaN();
        // Each comma here stands before one or two digits, so it can only be a decimal comma, and
        // nothing in the list groups.
        const QStringList italian{"14,1", "13,0 - 17,0", "42,3", "0,91", "1,17"};
        QTest::newRow("decimal commas and no grouping: a decimal comma")
            << italian + QStringList{"1,025"} << "1,025" << false << QStringList{} << 1.025 << false;
        QTest::newRow("a point before three digits there: the ordinary reading, marked")
            << italian + QStringList{"1.020"} << "1.020" << false << QStringList{} << 1.02 << true;
        // The range fits either way: 1.02 lies in 1.005 to 1.030, and 1020 lies in 1005 to 1030.
        QTest::newRow("... and one a reference range of the same form cannot decide")
            << italian + QStringList{"1.020 1.005 - 1.030"} << "1.020" << false << QStringList{"1.005 - 1.030"} << 1.02
            << true;
        // Neither reading is inside 30 to 400, but 1250 is within ten times the upper bound
        // (4000), while 1.25 is under a tenth of the lower one (3).
        QTest::newRow("... and one a plainly written range decides")
            << italian + QStringList{"1.250 30 - 400"} << "1.250" << false << QStringList{"30 - 400"} << 1250.0 << false;
        // With wholeCount set, 6.8 is no possible count, which leaves 6800 with nothing to mark.
        QTest::newRow("a count of cells is whole")
            << italian + QStringList{"6.800"} << "6.800" << true << QStringList{} << 6800.0 << false;
        const QStringList us{"250,000", "150,000-450,000", "1,800-7,700", "4,500", "13.0-17.7"};
        QTest::newRow("grouping and no decimal comma: a group")
            << us << "4,500" << false << QStringList{} << 4500.0 << false;
        // The range is no help, since 4.5 lies in 1.8 to 7.7 just as 4500 lies in 1800 to 7700.
        // The grouped value stands, but the stray 13,5 leaves it marked.
        QTest::newRow("one stray decimal comma does not outweigh grouping")
            << us + QStringList{"13,5"} << "4,500" << false << QStringList{"1,800-7,700"} << 4500.0 << true;
        QTest::newRow("... and its own value reads as a decimal")
            << us + QStringList{"13,5"} << "13,5" << false << QStringList{} << 13.5 << false;
        QTest::newRow("... a range that fits one reading decides")
            << us + QStringList{"13,5", "1,100 30-400"} << "1,100" << false << QStringList{"30-400"} << 1100.0 << false;
        // With decimal commas the range would run from 700 down to 3.1, which is no range;
        // grouped, it is 700 to 3100 and holds 1650.
        QTest::newRow("... a range turned round by one reading decides")
            << us + QStringList{"13,5", "1,650 700-3,100"} << "1,650" << false << QStringList{"700-3,100"} << 1650.0
            << false;
        // Were 1,025 counted as a group, two decimal commas would face one group, short of the
        // three needed, and the result would be 1025.
        QTest::newRow("a number's own comma does not vote")
            << QStringList{"14,1", "7,5", "1,025"} << "1,025" << false << QStringList{} << 1.025 << false;
        // Here 2,500 supplies the opposing group, so two decimal commas are too few; the mark
        // records that the document disagrees with itself.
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
        // Single digits between commas form no group, and two commas cannot both be decimal, so
        // read returns no value.
        QTest::newRow("unreadable") << QStringList{"1,2,3"} << "1,2,3" << false << QStringList{} << none << false;
        // Commas that read both ways suggest grouping without settling it: a range decides.
        const QStringList grouping{"4,500", "250,000", "1,390"};
        QTest::newRow("commas reading both ways: a group")
            << grouping + QStringList{"1,100"} << "1,100" << false << QStringList{} << 1100.0 << false;
        QTest::newRow("... and the range decides against it")
            << grouping + QStringList{"1,100"} << "1,100" << false << QStringList{"0,6-1,2"} << 1.1 << false;
        // 1100 is far past ten times the upper bound (12), hence the mark, yet the value is not
        // switched to 1.1.
        QTest::newRow("... a range written with decimal points sides with no decimal comma")
            << grouping + QStringList{"1,100"} << "1,100" << false << QStringList{"0.6-1.2"} << 1100.0 << true;
        QTest::newRow("certain groups settle it: the range cannot, and the value ten times past it is marked")
            << QStringList{"1,234,567", "1,100"} << "1,100" << false << QStringList{"0.6-1.2"} << 1100.0 << true;
        // The number's own comma is left out, so 5,2 alone sets the style: one decimal comma
        // against no group.
        QTest::newRow("decimal commas settle it")
            << QStringList{"5,2", "4,300"} << "4,300" << false << QStringList{"3.5-5.1"} << 4.3 << false;
    }

    // Where a value is shown unmarked: inside the span of its analyte in its unit, else of its
    // unit, and within ten times one of its own ranges.
    void plausibleValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("analyte");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<bool>("ownReferences");
        QTest::addColumn<bool>("plausible");
        QTest::newRow("sodium") << 140.0 << "mmol/L" << "Sodium" << QStringList{"135 - 145"} << true << true;
        QTest::newRow("sodium read a thousandfold") << 1400.0 << "mmol/L" << "Sodium" << QStringList{} << true << false;
        QTest::newRow("sodium in another spelling of its unit") << 1.4 << "mmol/l" << "Sodium" << QStringList{} << true << false;
        // Ten times 5.1 is 51, so the range alone would let 45 through; the analyte's span has to
        // reject it.
        QTest::newRow("potassium within its range's tenfold but no patient's")
            << 45.0 << "mmol/L" << "Potassium" << QStringList{"3.5 - 5.1"} << true << false;
        QTest::newRow("an analyte without a span in this unit takes the unit's")
            << 1400.0 << "mmol/L" << "Lactate" << QStringList{} << true << false;
        QTest::newRow("an analyte's span holds over its unit's") << 1.025 << "" << "Specific Gravity" << QStringList{} << true << true;
        QTest::newRow("a count a unit has no span for") << 250000.0 << "/uL" << "Platelets" << QStringList{} << true << true;
        QTest::newRow("ten times above the range") << 1020.0 << "mg/dL" << "Creatinine" << QStringList{"0.6 - 1.2"} << true << false;
        // A tenth of the lower bound is 0.04, and 0.01 is below it.
        QTest::newRow("ten times below the range") << 0.01 << "mIU/L" << "TSH" << QStringList{"0.4 - 4.0"} << true << false;
        // 139 is beyond ten times 5.1, but fitting the first range is enough.
        QTest::newRow("within one of two ranges")
            << 139.0 << "mEq/L" << "" << QStringList{"136 - 145", "3.5 - 5.1"} << true << true;
        // A tenth of 1800 is 180, so 58.2 would fail if the range were taken as its own;
        // ownReferences false keeps it from counting.
        QTest::newRow("a range that may be another result's") << 58.2 << "%" << "" << QStringList{"1 800 - 7 500"} << false << true;
        QTest::newRow("an upper limit alone bounds nothing") << 1020.0 << "UI/mL" << "Anti-TPO" << QStringList{"< 34"} << true << true;
        // Zero is below a tenth of any positive lower bound, so the tenfold test must not apply to
        // it.
        QTest::newRow("a zero result") << 0.0 << "%" << "" << QStringList{"1 - 4"} << true << true;
        QTest::newRow("a negative result beside signed bounds")
            << -2.4 << "mmol/L" << "Base Excess" << QStringList{"-2.0 - 2.0"} << true << true;
        // 30 is past ten times 2.0, yet passes: with a lower bound below zero, the tenfold test
        // does not apply.
        QTest::newRow("a positive result beside signed bounds")
            << 30.0 << "mmol/L" << "Base Excess" << QStringList{"-2.0 - +2.0"} << true << true;
    }

    void plausibleValues()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QString, analyte);
        QFETCH(QStringList, references);
        QFETCH(bool, ownReferences);
        QFETCH(bool, plausible);
        NumberReader::Context context;
        context.unit = unit;
        context.analyte = analyte;
        context.references = references;
        context.ownReferences = ownReferences;
        QCOMPARE(NumberReader::isPlausible(value, context), plausible);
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
        // All texts go in before the read, because the reading depends on the votes of the whole
        // document.
        for (const QString &text : document)
            numbers.add(text);
        NumberReader::Context context;
        context.wholeCount = wholeCount;
        context.references = references;
        const auto reading = numbers.read(number, context);
        QCOMPARE(reading.has_value(), !std::isnan(expected));
        // Rows expecting NaN end here, as there is no reading to dereference.
        if (!reading)
            return;
        // QCOMPARE on doubles allows a tiny relative difference, so 0.0015 need not match bit for
        // bit.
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
        // If the comma after 92 counted as a group, it would stand one to one with 16,8 and the
        // style would change.
        QTest::newRow("a comma ending a number says nothing") << QStringList{"92, fasting", "16,8"} << true;
        QTest::newRow("a comma before three digits groups") << QStringList{"16,8", "1,025"} << false;
        QTest::newRow("two grouping commas") << QStringList{"4,500,000", "16,8"} << false;
        // Two decimal commas outnumber the one group but miss the minimum of three.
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
        // Only decimal commas or not is compared, so a row expecting false does not tell which
        // other style was chosen.
        QCOMPARE(numbers.style() == decimal::NumberStyle::commaDecimals, commaDecimals);
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(NumberReaderTest)

#include "tst_numberreader.moc"
