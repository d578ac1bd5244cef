// Units of laboratory values: which spellings are one unit, and what a unit per volume means.
#include "model/LabUnits.h"

#include <QTest>

using namespace orvu;

// Checks three questions asked of a unit's spelling: whether two spellings share a series key,
// which quantity and power of ten per litre a concentration stands for, and whether the unit is
// understood at all. Qt Test runs each private slot as a test and first calls the slot of the same
// name ending in _data, whose rows the test then fetches by column name. The tests share no state,
// so their order does not matter.
class LabUnitsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seriesKey_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // Each row holds two spellings and whether their keys must match. Scale counts, not just
        // spelling: 10^3/uL equals 10^9/L because a litre holds 10^6 µL, and 3 + 6 = 9. The false
        // rows matter as much, since a key that folds too much would merge series of different
        // size. Case is mostly ignored (MMOL/L is mmol/l), yet g/L and G/L must stay apart.
        const std::initializer_list<std::tuple<const char *, const char *, bool>> rows{
            // micro written as u, µ (micro sign), μ (Greek mu) or mc
            {"ug/dL", "\u00b5g/dL", true}, {"mcg/dL", "\u03bcg/dL", true}, {"uL", "\u00b5L", true}, {"mcL", "\u03bcL", true},
            {"umol/L", "\u00b5mol/l", true}, {"uIU/mL", "\u00b5UI/mL", true},
            // powers of ten and their words
            {"million/uL", "10^6/\u00b5L", true}, {"x10E6/uL", "million/\u00b5L", true}, {"10*6/uL", "M/uL", true},
            {"10^6/\u00b5L", "T/L", true}, {"10^3/uL", "10^9/L", true}, {"K/\u00b5L", "G/L", true},
            {"Tsd/\u00b5l", "/nl", true}, {"x E9/L", "10^9/L", true}, {"thousand/uL", "x10^3/\u00b5L", true},
            {"/mm\u00b3", "/\u00b5L", true}, {"/mmc", "cells/uL", true}, {"/cumm", "/mm3", true},
            // a power of ten in superscripts is a power, not "109" or "103"
            {"\u00d710\u00b3/\u03bcL", "x10^3/\u00b5l", true}, {"10\u2079/L", "10^9/L", true},
            {"\u00d710\u00b3/\u00b5L", "10^9/L", true}, {"x10\u2076/\u00b5L", "10*6/uL", true},
            {"10\u00b9\u00b2/L", "x10E12/L", true}, {"10e3/uL", "10^3/\u00b5L", true},
            {"\u00d7 10\u00b3 /mm\u00b3", "10^3/\u00b5L", true}, {"10\u00b3/\u00b5L", "103/\u00b5L", false},
            {"10\u2079/L", "109/L", false}, {"x10\u00b3/\u00b5L", "x10\u2076/\u00b5L", false},
            // thousands and millions in Portuguese and Spanish
            {"mil/mm\u00b3", "10^3/\u00b5L", true}, {"miles/\u00b5L", "x10^3/uL", true},
            {"milh\u00f5es/mm\u00b3", "10^6/\u00b5L", true}, {"millones/\u00b5L", "10^12/L", true},
            {"mil/mm\u00b3", "million/\u00b5L", false},
            // one quantity in prefixes that cancel
            {"ng/mL", "\u00b5g/L", true}, {"mIU/L", "\u00b5IU/mL", true}, {"pg/mL", "ng/L", true},
            {"mEq/L", "mmol/L", false}, {"IU/L", "U/L", false}, {"mg/dL", "g/L", false}, {"mmol/L", "\u00b5mol/L", false},
            // case, blanks, compatibility forms, a decimal comma
            {"MMOL/L", "mmol/l", true}, {"m2", "m\u00b2", true}, {"mL/min/1.73m2", "ml/min/1,73 m\u00b2", true},
            {"mm/hr", "mm/h", true}, {"sec", "s", true}, {"%", "pct", true},
            // grams are no count
            {"g/L", "G/L", false}, {"10^9/L", "10^12/L", false}, {"/mL", "/\u00b5L", false}, {"fL", "pL", false},
            {"log IU/mL", "IU/mL", false}, {"ng/mL FEU", "ng/mL", false}};
        // The spellings are passed as arguments, not as the format, so the row with "%" is printed
        // as it stands. fromUtf8 needs the literals above to be compiled as UTF-8.
        for (const auto &[a, b, same] : rows)
            QTest::addRow("%s %s %s", a, same ? "=" : "!=", b) << QString::fromUtf8(a) << QString::fromUtf8(b) << same;
    }

    void seriesKey()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Comparing the equality with the flag lets one line check both the matching and the
        // differing pairs.
        QCOMPARE(LabUnits::seriesKey(a) == LabUnits::seriesKey(b), same);
        // Without this, a key left empty for every unit would pass all the rows marked true.
        QVERIFY(!LabUnits::seriesKey(a).isEmpty());
    }

    // The exponent is the power of ten per litre of the base quantity. For mg/dL, milli gives -3
    // and a tenth of a litre gives +1, so -2; for /µL it is 0 + 6 = 6.
    void ratio_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("quantity"); // empty: not a quantity per volume
        QTest::addColumn<int>("exponent");
        QTest::newRow("mg/dL") << "mg/dL" << "g" << -2;
        QTest::newRow("mmol/L") << "mmol/L" << "mol" << -3;
        QTest::newRow("µIU/mL") << "\u00b5IU/mL" << "iu" << -3;
        QTest::newRow("/µL") << "/\u00b5L" << "count" << 6;
        QTest::newRow("G/L") << "G/L" << "count" << 9;
        QTest::newRow("x10^12/L") << "x10^12/L" << "count" << 12;
        QTest::newRow("copies/mL") << "copies/mL" << "copies" << 3;
        // A volume on top is no quantity per volume. In this and the other rows with an empty
        // quantity the exponent is only a filler, which the test does not compare.
        QTest::newRow("a clearance") << "mL/min" << "" << 0;
        QTest::newRow("a ratio of names") << "Albumin/Globulin" << "" << 0;
        QTest::newRow("a unit per mass") << "mg/mmol" << "" << 0;
        QTest::newRow("damaged") << "K/GL" << "" << 0;
        QTest::newRow("empty") << "" << "" << 0;
    }

    void ratio()
    {
        QFETCH(QString, unit);
        QFETCH(QString, quantity);
        QFETCH(int, exponent);
        const auto r = LabUnits::ratio(unit);
        // An empty quantity in the row stands for no result, so this also fails when a ratio is
        // made up for a unit that has none.
        QCOMPARE(r.has_value(), !quantity.isEmpty());
        if (r) {
            QCOMPARE(r->quantity, quantity);
            QCOMPARE(r->exponent, exponent);
        }
    }

    // Being understood is wider than having a ratio: "%", "fL" and "mm/h" count here although they
    // name no quantity per volume.
    void isUnderstood_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("understood");
        for (const char *unit : {"mg/dL", "%", "fL", "mmol/mol", "mL/min/1.73m\u00b2", "mm/h", "10^9/L", "sec"})
            QTest::newRow(unit) << QString::fromUtf8(unit) << true;
        // These cover a damaged unit, one cut off after the slash, names in place of units, and
        // whole words. Even "kg", a real unit, must be refused here.
        for (const char *unit : {"K/GL", "mg/", "Albumin/Globulin", "kg", "tablets"})
            QTest::newRow(unit) << QString::fromUtf8(unit) << false;
    }

    void isUnderstood()
    {
        QFETCH(QString, unit);
        QFETCH(bool, understood);
        // Exact comparison, so accepting too much fails just as refusing too much does.
        QCOMPARE(LabUnits::isUnderstood(unit), understood);
    }
};

QTEST_GUILESS_MAIN(LabUnitsTest)

#include "tst_labunits.moc"
