/*
 * Checks text rules that work on user-perceived characters (grapheme clusters) and Unicode
 * categories, not on UTF-16 units. The tables cover counting, cutting to a length, walking with a
 * cursor, trimming, counting letters and digits, and decoding bytes of unknown encoding. Counting,
 * cutting and walking are held against each other: the cursor test reuses the counting table and
 * compares each step with prefix, and the prefix test compares exceeds with the count. Most
 * literals use escapes, so that marks, joiners and odd spaces stay visible in the source.
 */
#include "model/TextRules.h"

#include <QStringEncoder>
#include <QTest>

using namespace orvu;

// Keeps no fields, so a slot depends only on its own row. A new case needs just a new row in the
// matching _data function.
class TextRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void graphemeCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("expected");
        // The value streamed into a row must have exactly the type of its column, so the plain
        // number is cast to qsizetype; an int would stop the test with an assertion.
        QTest::newRow("empty") << QString() << qsizetype(0);
        QTest::newRow("ascii") << QStringLiteral("abc") << qsizetype(3);
        // Four UTF-16 units but three characters, because CR followed by LF is never split. The
        // reverse order further down gives two.
        QTest::newRow("crlf is one") << QStringLiteral("a\r\nb") << qsizetype(3);
        QTest::newRow("combining accent") << QStringLiteral("e\u0301") << qsizetype(1);
        QTest::newRow("surrogate pair") << QString::fromUtf8("\xF0\x9F\x98\x80") << qsizetype(1);
        // Three emoji of two units each and two joiners make eight UTF-16 units that still count
        // as one character.
        QTest::newRow("zwj family")
            << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7")
            << qsizetype(1);
        QTest::newRow("flag pair") << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA") << qsizetype(1);
        QTest::newRow("hangul jamo") << QString::fromUtf8("\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB") << qsizetype(1);
        QTest::newRow("hangul syllables") << QStringLiteral("\uD55C\uAD6D\uC5B4") << qsizetype(3);
        // U+AC00 is a precomposed syllable without a final consonant, so a following trailing jamo
        // joins it.
        QTest::newRow("hangul LV syllable and trailing jamo") << QStringLiteral("\uAC00\u11A8") << qsizetype(1);
        QTest::newRow("lf cr is two") << QStringLiteral("\n\r") << qsizetype(2);
        // Regional indicators pair up from the first indicator in the run. Counting the emoji
        // before them as part of the run would pair them wrongly and split the flag.
        QTest::newRow("flag after emoji") << QStringLiteral("\U0001F52C\U0001F1EE\U0001F1F9") << qsizetype(2);
        QTest::newRow("two flags after symbol") << QStringLiteral("\u2764\U0001F1EE\U0001F1F9\U0001F1EE\U0001F1F9")
                                               << qsizetype(3);
        // The first two indicators form a flag and the third has no partner: two characters.
        QTest::newRow("odd regional indicator stands alone")
            << QStringLiteral("\U0001F1EE\U0001F1F9\U0001F1EE") << qsizetype(2);
        // The skin tone modifier extends the emoji before it, and the letter a is the second
        // character.
        QTest::newRow("skin tone") << QStringLiteral("\U0001F44D\U0001F3FDa") << qsizetype(2);
        QTest::newRow("zwj family with skin tones")
            << QStringLiteral("\U0001F468\U0001F3FB\u200D\U0001F469\U0001F3FF\u200D\U0001F467") << qsizetype(1);
        // The variation selector and the enclosing keycap both attach to the digit 1.
        QTest::newRow("keycap") << QStringLiteral("1\uFE0F\u20E3") << qsizetype(1);
        QTest::newRow("several combining marks") << QStringLiteral("a\u0308\u0301\u0323b") << qsizetype(2);
        // A spacing vowel sign joins its consonant under the extended cluster rules, though it
        // takes up room of its own.
        QTest::newRow("spacing mark") << QStringLiteral("\u0915\u093F") << qsizetype(1);
        // H, b, the space, the emoji and the CR LF pair: five characters.
        QTest::newRow("latin with emoji") << QStringLiteral("Hb \U0001F52C\r\n") << qsizetype(5);
    }

    void graphemeCount()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, expected);
        QCOMPARE(text::graphemeCount(text), expected);
    }

    void prefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shorter kept whole") << QStringLiteral("abc") << qsizetype(5) << QStringLiteral("abc");
        QTest::newRow("exact kept whole") << QStringLiteral("abc") << qsizetype(3) << QStringLiteral("abc");
        QTest::newRow("cut") << QStringLiteral("abcdef") << qsizetype(2) << QStringLiteral("ab");
        QTest::newRow("zero") << QStringLiteral("abc") << qsizetype(0) << QString();
        // A negative count acts like zero and gives an empty text.
        QTest::newRow("negative") << QStringLiteral("abc") << qsizetype(-1) << QString();
        // The count is in characters, so two of them take three UTF-16 units here: a, CR and LF.
        QTest::newRow("crlf not split") << QStringLiteral("a\r\nb") << qsizetype(2) << QStringLiteral("a\r\n");
        QTest::newRow("accent not split") << QStringLiteral("ae\u0301b") << qsizetype(2)
                                          << QStringLiteral("ae\u0301");
        QTest::newRow("emoji not split")
            << QString::fromUtf8("x\xF0\x9F\x98\x80y") << qsizetype(2) << QString::fromUtf8("x\xF0\x9F\x98\x80");
        QTest::newRow("zwj sequence kept")
            << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9z") << qsizetype(1)
            << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9");
        // Two characters, emoji and flag, in six UTF-16 units. With x added there are three, so a
        // count of 3 keeps everything and a count of 2 drops only the x.
        const QString microscopeFlag = QStringLiteral("\U0001F52C\U0001F1EE\U0001F1F9");
        QTest::newRow("flag after emoji kept whole") << microscopeFlag + u'x' << qsizetype(3) << microscopeFlag + u'x';
        QTest::newRow("flag after emoji not split") << microscopeFlag + u'x' << qsizetype(2) << microscopeFlag;
        // The cut falls between the second and third of four indicators, just where one flag ends
        // and the next begins.
        QTest::newRow("flags not split")
            << QStringLiteral("\u2764\U0001F1EE\U0001F1F9\U0001F1EE\U0001F1F9") << qsizetype(2)
            << QStringLiteral("\u2764\U0001F1EE\U0001F1F9");
        QTest::newRow("skin tone not split") << QStringLiteral("\U0001F44D\U0001F3FDa") << qsizetype(1)
                                             << QStringLiteral("\U0001F44D\U0001F3FD");
        QTest::newRow("hangul jamo not split") << QStringLiteral("\u1112\u1161\u11ABx") << qsizetype(1)
                                               << QStringLiteral("\u1112\u1161\u11AB");
    }

    void prefix()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QFETCH(QString, expected);
        QCOMPARE(text::prefix(text, count), expected);
        // exceeds has to agree with a full count for every row, also at the edges: abc exceeds -1
        // and 0 but not 3.
        QCOMPARE(text::exceeds(text, count), text::graphemeCount(text) > count);
    }

    // Walking a text character by character gives the same characters as counting them.
    void graphemeCursor_data() { graphemeCount_data(); }

    // Each call to endOf takes the start of a character and returns the offset just past it, which
    // becomes the next start. For a, CR, LF, b the ends are 1, 3 and 4.
    void graphemeCursor()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, expected);
        text::GraphemeCursor cursor(text);
        qsizetype characters = 0;
        for (qsizetype start = 0; start < text.size(); ++characters) {
            const qsizetype end = cursor.endOf(start);
            // Without progress the loop would never end; a failed QVERIFY leaves the function at
            // once.
            QVERIFY(end > start);
            // The first characters + 1 characters must end exactly where the cursor stopped, which
            // ties prefix and cursor to the same boundaries.
            QCOMPARE(text::prefix(text, characters + 1), text.left(end));
            start = end;
        }
        // An empty text never enters the loop and leaves the count at 0, as the shared table
        // expects.
        QCOMPARE(characters, expected);
    }

    void trimmed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("  a b \n") << QStringLiteral("a b");
        QTest::newRow("tab vt ff cr") << QStringLiteral("\t\v\f\ra\r") << QStringLiteral("a");
        QTest::newRow("next line u+0085") << QStringLiteral("\u0085a\u0085") << QStringLiteral("a");
        QTest::newRow("no-break space (Zs)") << QStringLiteral("\u00A0a\u00A0") << QStringLiteral("a");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000a") << QStringLiteral("a");
        QTest::newRow("line separator (Zl)") << QStringLiteral("a\u2028") << QStringLiteral("a");
        QTest::newRow("paragraph separator (Zp)") << QStringLiteral("\u2029a") << QStringLiteral("a");
        // The name of U+200B says space, but its category is Cf (format), so it counts as content.
        QTest::newRow("zero width space is Cf, kept") << QStringLiteral("\u200Ba") << QStringLiteral("\u200Ba");
        QTest::newRow("byte order mark kept") << QStringLiteral("\uFEFFa") << QStringLiteral("\uFEFFa");
        // Removing the space brings the mark to the front of the result, where it must still
        // survive and not be taken for an encoding mark.
        QTest::newRow("byte order mark kept after a cut") << QStringLiteral(" \uFEFFa") << QStringLiteral("\uFEFFa");
        QTest::newRow("byte order mark alone is not blank") << QStringLiteral(" \uFEFF ") << QStringLiteral("\uFEFF");
        QTest::newRow("lone surrogates kept as they are")
            << QStringLiteral(" ") + QChar(0xDC00) + u'a' + QChar(0xD800) + u'\n' << QString(QChar(0xDC00)) + u'a' + QChar(0xD800);
        // Trimming from the back meets the second half of a surrogate pair first, and the pair
        // must stay together.
        QTest::newRow("emoji at both ends") << QStringLiteral("\u3000\U0001F52Ca\U0001F1EE\U0001F1F9\u2029")
                                            << QStringLiteral("\U0001F52Ca\U0001F1EE\U0001F1F9");
        QTest::newRow("inner kept") << QStringLiteral(" a \n b ") << QStringLiteral("a \n b");
        QTest::newRow("all blank") << QStringLiteral(" \n\t ") << QString();
    }

    void trimmed()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text::trimmed(text), expected);
        // A text is blank exactly when trimming leaves nothing, so the expected column serves both
        // checks.
        QCOMPARE(text::isBlank(text), expected.isEmpty());
    }

    void letterOrDigitCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("expected");
        QTest::newRow("ascii mix") << QStringLiteral("abc1234") << qsizetype(7);
        // Counts a, b, c, 1 and 2; the point in 1.2 is punctuation.
        QTest::newRow("punctuation ignored") << QStringLiteral("a-b, c!!! 1.2") << qsizetype(5);
        QTest::newRow("markdown markup") << QStringLiteral("# **Hb** _12_") << qsizetype(4);
        QTest::newRow("other scripts") << QStringLiteral("\u0416\u4E2D\u0661") << qsizetype(3);
        // The Roman numeral is a letter number (Nl) and the fraction an other number (No). Both
        // count, so the rule is wider than decimal digits.
        QTest::newRow("roman numeral and fraction") << QStringLiteral("\u2163\u00BD") << qsizetype(2);
        // The combining accent is a mark, not a letter, and adds nothing to the e.
        QTest::newRow("accented cluster counts once") << QStringLiteral("e\u0301") << qsizetype(1);
        QTest::newRow("emoji is a symbol") << QString::fromUtf8("\xF0\x9F\x98\x80") << qsizetype(0);
        QTest::newRow("controls and spaces") << QStringLiteral("\t \n\u0007") << qsizetype(0);
        // The letter is stored as a surrogate pair, and neither half is a letter by itself. It
        // counts only when read as one code point.
        QTest::newRow("mathematical letter outside bmp") << QString::fromUtf8("\xF0\x9D\x90\x80") << qsizetype(1);
    }

    void letterOrDigitCount()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, expected);
        QCOMPARE(text::letterOrDigitCount(text), expected);
    }

    void letterCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("expected");
        QTest::newRow("digits do not count") << QStringLiteral("Hb1c") << qsizetype(3);
        QTest::newRow("greek and accents") << QStringLiteral("γ-GT é") << qsizetype(4);
        // The same kind of character counts in letterOrDigitCount but not here, because its
        // category is a number.
        QTest::newRow("roman numeral is a number") << QStringLiteral("Ⅳ") << qsizetype(0);
    }

    void letterCount()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, expected);
        QCOMPARE(text::letterCount(text), expected);
    }

    void decodeUnicodeText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("expected");
        // The last character needs a surrogate pair in UTF-16 and four bytes in UTF-8, so every
        // encoding of the sample is tested beyond the BMP.
        const QString sample = QStringLiteral("H\u00e4moglobin \U0001D400");
        // Encodes the sample in the given byte order. The encoder writes a byte order mark only
        // when the flag asks for it.
        auto utf16 = [&](QStringConverter::Encoding encoding, bool bom) {
            QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom
                                                 : QStringConverter::Flag::Default);
            return QByteArray(encoder.encode(sample));
        };
        QTest::newRow("utf-8") << sample.toUtf8() << true << sample;
        // The mark at the start and the U+FEFF between the letters both go, unlike in trimmed,
        // which keeps them.
        QTest::newRow("utf-8 marks removed anywhere")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("a\uFEFFb").toUtf8() << true << QStringLiteral("ab");
        QTest::newRow("utf-16 little-endian with mark") << utf16(QStringConverter::Utf16LE, true) << true << sample;
        QTest::newRow("utf-16 big-endian with mark") << utf16(QStringConverter::Utf16BE, true) << true << sample;
        // Without a mark the place of the zero bytes tells the order: H is 00 48 in big-endian and
        // 48 00 in little-endian.
        QTest::newRow("utf-16 big-endian without mark") << utf16(QStringConverter::Utf16BE, false) << true << sample;
        QTest::newRow("utf-16 little-endian without mark") << utf16(QStringConverter::Utf16LE, false) << true << sample;
        // No zero byte to go by: big-endian.
        QTest::newRow("utf-16 without mark or zero bytes") << QByteArray("\x80\xA0\x4E\x2D", 4) << true
                                                           << QStringLiteral("\u80A0\u4E2D");
        // A mark wins over the zero bytes.
        QTest::newRow("big-endian mark over little-endian zeros")
            << QByteArray("\xFE\xFF" "a\0" "b\0", 6) << true << QStringLiteral("\u6100\u6200");
        // Three bytes cannot be whole UTF-16 units, and 0xFF never occurs in UTF-8, so no reading
        // is left.
        QTest::newRow("odd length, not utf-8") << QByteArray("ab\xff") << false << QString();
        // After the mark and an a comes 0xD800, followed by b instead of a low surrogate, and
        // decoding fails. The explicit length is needed because the data contains zero bytes, and
        // the split literals keep the b from being read as part of the hex escape.
        QTest::newRow("unpaired surrogate") << QByteArray("\xFF\xFE" "a\0" "\x00\xD8" "b\0", 8) << false << QString();
        // No bytes are a valid empty text, not a failure.
        QTest::newRow("empty") << QByteArray() << true << QString();
    }

    void decodeUnicodeText()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, decodes);
        QFETCH(QString, expected);
        const std::optional<QString> text = text::decodeUnicodeText(data);
        QCOMPARE(text.has_value(), decodes);
        // The check above has already left the function on a mismatch, so the optional holds a
        // value here. Failing rows leave their expected column unused.
        if (decodes)
            QCOMPARE(*text, expected);
    }
};

// Starts only a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TextRulesTest)
#include "tst_textrules.moc"
