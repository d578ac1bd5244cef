/*
 * Runs table-driven checks on five text helpers: capitalized, canonicallyEqual, nfc,
 * compareCodePoints and shortestDoubleText. A function with the _data suffix fills named columns,
 * and Qt Test then calls the slot of the same name once per row, where QFETCH reads the columns
 * back. Two slots work without a table: one puts normalised names into a set, the other sends
 * random doubles through text and back. The slots share no state, so each can run alone.
 */
#include "model/DoubleText.h"
#include "model/TextForms.h"

#include "ForeignLocale.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>

using namespace orvu;

// Capitalisation, canonical equality and keys, code-point order and the shortest double text.
// None of them may depend on the locale: the suite runs in US English and again in German.
class TextFormsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capitalized_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A digit ends a word. In HbA1c the H stays, bA becomes ba, 1 is kept and the c after it
        // starts a new word, so it is raised: Hba1C.
        QTest::newRow("letter after digit") << "HbA1c" << "Hba1C";
        QTest::newRow("all capitals") << "LDL" << "Ldl";
        QTest::newRow("inner capital") << "eGFR" << "Egfr";
        QTest::newRow("hyphen and space") << "25-OH vitamin D" << "25-Oh Vitamin D";
        QTest::newRow("slash bracket plus") << "free t4/tsh (ratio)+x" << "Free T4/Tsh (Ratio)+X";
        QTest::newRow("accented letters") << "\u00E9TAT \u00C9LEV\u00C9" << "\u00C9tat \u00C9lev\u00E9";
        // A combining accent belongs to its letter: the next letter is not a word start.
        QTest::newRow("combining mark") << "cafe\u0301 AU LAIT" << "Cafe\u0301 Au Lait";
        // Ideographs have no case but still count as letters, so the X right after them is inside
        // a word and is lowered.
        QTest::newRow("letters without case") << "\u8840\u7CD6X level" << "\u8840\u7CD6x Level";
        // Both characters of the letter pair lie outside the BMP, two UTF-16 units each. Mapping
        // case unit by unit would leave U+10428 as it is; only the whole code point maps to
        // U+10400.
        QTest::newRow("supplementary letter") << "\U00010428X" << "\U00010400x";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("digits only") << "123" << "123";
    }

    void capitalized()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text::capitalized(text), expected);
    }

    void canonicalEquality_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same ascii") << "Glucose" << "Glucose" << true;
        QTest::newRow("case differs") << "Glucose" << "glucose" << false;
        QTest::newRow("precomposed and decomposed") << "Caf\u00E9" << "Cafe\u0301" << true;
        // The dot below and the dot above have different combining classes, so canonical ordering
        // brings both spellings to the same sequence.
        QTest::newRow("mark order") << "a\u0323\u0307" << "a\u0307\u0323" << true;
        QTest::newRow("angstrom sign") << "\u212B" << "\u00C5" << true;
        // The fi ligature has only a compatibility decomposition. NFC leaves it alone, so it stays
        // different from the two letters.
        QTest::newRow("compatibility only") << "\uFB01" << "fi" << false;
        QTest::newRow("different accent") << "Caf\u00E9" << "Caf\u00E8" << false;
    }

    void canonicalEquality()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(text::canonicallyEqual(a, b), equal);
        // Comparing the normalised forms must give the same answer as canonicallyEqual, so nfc can
        // serve as a key wherever that equality is meant.
        QCOMPARE(text::nfc(a) == text::nfc(b), equal);
    }

    void nfcKeysMeetInSets()
    {
        QSet<QString> keys;
        for (const QString &name : {QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301"), QStringLiteral("Tea")})
            keys.insert(text::nfc(name));
        // Three names make two keys, because both spellings of Café normalise to the precomposed
        // form that is looked up next.
        QCOMPARE(keys.size(), 2);
        QVERIFY(keys.contains(QStringLiteral("Caf\u00E9")));
    }

    void codePointOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("upper before lower") << "Zinc" << "apple" << -1;
        QTest::newRow("prefix first") << "Ldl" << "Ldl C" << -1;
        QTest::newRow("equal") << "Hdl" << "Hdl" << 0;
        // U+FF5E is one UTF-16 unit above the surrogates, but a smaller code point than U+1F600.
        QTest::newRow("bmp after surrogates in utf16") << "\uFF5E" << "\U0001F600" << -1;
        // As UTF-16 units 0xE000 is greater than the leading surrogate 0xD800, which would give 1.
        // By code point U+E000 comes before U+10000.
        QTest::newRow("private use vs supplementary") << "a\uE000" << "a\U00010000" << -1;
        QTest::newRow("supplementary order") << "\U0001F600" << "\U0001F601" << -1;
        // U+00E9 is 233 and z is 122, so the accented letter comes last, where a dictionary order
        // would put it near e.
        QTest::newRow("accent after ascii") << "\u00E9" << "z" << 1;
    }

    void codePointOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Only the sign of the comparison result is fixed, so any positive or negative number is
        // folded to 1 or -1 first.
        const auto signOf = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(signOf(text::compareCodePoints(a, b)), sign);
        QCOMPARE(signOf(text::compareCodePoints(b, a)), -sign);
        // The same order as comparing the UTF-32 forms.
        const QList<uint> ua = a.toUcs4(), ub = b.toUcs4();
        // Checks the table itself by a second route: if neither list of code points is less than
        // the other, they are equal and the sign is 0.
        const int utf32 = std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end()) ? -1
                        : std::lexicographical_compare(ub.begin(), ub.end(), ua.begin(), ua.end()) ? 1 : 0;
        QCOMPARE(utf32, sign);
    }

    void shortestDoubleText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 5.0 << "5.0";
        QTest::newRow("fraction") << 5.25 << "5.25";
        QTest::newRow("shortest of binary") << 0.1 << "0.1";
        // The sum is a different double from 0.3, so the text needs 17 digits to tell the two
        // apart.
        QTest::newRow("sum error kept") << (0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("smallest plain") << 0.0001 << "0.0001";
        // Plain notation reaches down to 0.0001. Below that an exponent with at least two digits
        // takes over, hence e-05 and not e-5.
        QTest::newRow("first scientific") << 0.00001 << "1e-05";
        QTest::newRow("scientific fraction") << 1.5e-7 << "1.5e-07";
        QTest::newRow("2^53 plain") << 9007199254740992.0 << "9007199254740992.0";
        // 2^53 is about 9.007e15 and still written in full with a trailing .0, while 1e16 already
        // uses the exponent form.
        QTest::newRow("above 2^53") << 1e16 << "1e+16";
        QTest::newRow("large scientific") << 1.2345e300 << "1.2345e+300";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("negative") << -730944000.5 << "-730944000.5";
        QTest::newRow("reference seconds") << 730944000.0 << "730944000.0";
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "5e-324";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << "-inf";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }

    void shortestDoubleText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(orvu::shortestDoubleText(value), expected);
    }

    // Every finite text reads back as the very same double, and no shorter text would.
    void shortestDoubleTextRoundTrips()
    {
        // The fixed seed gives the same bit patterns on every run, so a failure can be repeated.
        std::mt19937_64 random(19);
        for (int i = 0; i < 20000; ++i) {
            // Random bits, not random numbers in a range, spread the values over both signs and
            // the whole span of exponents.
            const std::uint64_t bits = random();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value))
                continue;
            const QByteArray text = orvu::shortestDoubleText(value).toLatin1();
            double back = 0;
            // from_chars ignores the locale, and the end pointer must reach the end of the text so
            // that no unread characters slip through.
            const auto [end, error] = std::from_chars(text.constBegin(), text.constEnd(), back);
            QVERIFY2(error == std::errc() && end == text.constEnd(), text.constData());
            // The bytes are compared because QCOMPARE on doubles allows a small difference and
            // would miss an error in the last digit.
            QCOMPARE(std::memcmp(&back, &value, sizeof value), 0);
        }
    }
};

ORVU_TEST_MAIN_US_THEN_FOREIGN_LOCALE(TextFormsTest)
#include "tst_textforms.moc"
