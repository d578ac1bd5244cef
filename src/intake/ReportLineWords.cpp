/*
 * Repairs the words of a report line before they are read as values, and tells which numbers and
 * words have the shape of a dilution or of a power of ten per volume. The word list is mended in
 * place: pieces of a power of ten cut apart by blanks are joined first, then values glued to a
 * name are split off. Markdown marks are stripped separately, from the text itself. The functions
 * share no changing state, so each result depends on the arguments alone.
 */
#include "ReportLineWords.h"

#include "ReportLineTokens.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvu::ReportLine {

bool isFlatPowerOfTen(QStringView word)
{
    static const QRegularExpression flat(
        QStringLiteral("\\A[xX\u00d7]?10(?:3|6|9|12)/(?:[\u00b5\u03bcu]l|mcl|l|mm3|mm\u00b3|cumm)\\z"),
        QRegularExpression::CaseInsensitiveOption);
    // The shortest match has 5 characters ("103/l"), the longest 10 ("x1012/cumm"). The lower
    // bound also keeps the index checks below inside the word.
    if (word.size() < 5 || word.size() > 10)
        return false;
    const qsizetype ten = word.front() == QLatin1Char('1') ? 0 : 1;
    return word.at(ten) == QLatin1Char('1') && word.at(ten + 1) == QLatin1Char('0') && flat.match(word).hasMatch();
}

bool isDilution(int denominator)
{
    if (denominator < 8)
        return false;
    // Accepts 1, 5 or 25 times a power of two: 160 is 5 × 32 and 100 is 25 × 4, while 12 fits
    // none. The minimum of 8 keeps zero away from the bit test, which would pass it.
    for (const int base : {1, 5, 25}) {
        if (denominator % base != 0)
            continue;
        const int steps = denominator / base;
        if ((steps & (steps - 1)) == 0)
            return true;
    }
    return false;
}

namespace {

bool isTimesSign(QChar c)
{
    return c == QLatin1Char('x') || c == QLatin1Char('X') || c == QChar(0x00d7);
}

// A value glued to its name by dot leaders, a colon or an equals sign: "Hemoglobin.......13.5",
// "Hemoglobin:13.5", "Glucose=5.6" are a name and a value.
void splitGluedValues(QStringList &words)
{
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString &word = words.at(w);
        if (word.size() < 3)
            continue;
        for (qsizetype k = 1; k + 1 < word.size(); ++k) {
            const QChar c = word.at(k);
            if (c != QLatin1Char('.') && c != QLatin1Char(':') && c != QLatin1Char('=') && c != QChar(0x2026))
                continue;
            const QChar before = word.at(k - 1);
            // A digit before the mark rules it out, so "1:160" and "13.5" stay whole.
            if (!(before.isLetter() || before == QLatin1Char(')') || before == QLatin1Char(']')))
                continue;
            qsizetype end = k;
            while (end < word.size() && (word.at(end) == c || (c == QLatin1Char('.') && word.at(end) == QLatin1Char(':'))))
                ++end;
            if (c == QLatin1Char('.') && end - k < 2)
                continue; // "Alk.Phos", "V.S.G."
            qsizetype digit = end;
            if (digit < word.size() && (word.at(digit) == QLatin1Char('<') || word.at(digit) == QLatin1Char('>')))
                ++digit;
            // The first mark that qualifies decides for the whole word: with no digit after it,
            // later marks are not tried.
            if (digit >= word.size() || !isAsciiDigit(word.at(digit)))
                break;
            // Copied before the replacement, because `word` refers to the list entry that is about
            // to change. A colon stays with the name, dots and equals signs are dropped:
            // "Glucose=5.6" gives "Glucose" and "5.6".
            const QString value = word.sliced(end);
            words.replace(w, word.first(c == QLatin1Char(':') ? k + 1 : k));
            words.insert(w + 1, value);
            ++w;
            break;
        }
    }
}

// A power of ten cut apart before its exponent's mark: "10 ^3/µL", "x10 ³/µL".
bool isCutExponent(const QString &ten, const QString &next)
{
    if (next.size() < 3 || ten.size() < 2 || ten.size() > 3)
        return false;
    const QChar mark = next.front();
    if (!(mark == QLatin1Char('^') || mark == QChar(0x00b3) || mark == QChar(0x00b2) || mark == QChar(0x2076)
          || mark == QChar(0x2079) || mark == QChar(0x00b9)))
        return false;
    return (ten.size() == 2 || isTimesSign(ten.front())) && ten.endsWith(u"10") && next.contains(QLatin1Char('/'));
}

// A power of ten per volume that lost its superscript and was cut apart: "x 103/µL", "10 6/µL",
// "x10 9/L", "x 10 9/L", "x 10 3 /µL" are one word, as "x103/µL" is.
void joinFlatPowersOfTen(QStringList &words)
{
    // Starts at 1, so the line's first word never begins a join.
    for (qsizetype i = 1; i + 1 < words.size(); ++i) {
        const QString &first = words.at(i);
        if (isCutExponent(first, words.at(i + 1))) {
            words.replace(i, first + words.at(i + 1));
            words.removeAt(i + 1);
            continue;
        }
        const QStringView ten = isTimesSign(first.isEmpty() ? QChar() : first.front())
                                    ? QStringView(first).sliced(1)
                                    : QStringView(first);
        if (!(ten.isEmpty() || ten == u"10"))
            continue;
        QString joined = first;
        // Gathers up to three following words and stops at the first with a slash: "x", "10", "3",
        // "/µL" become "x103/µL". If the result doesn't match, the words stay as they were.
        for (qsizetype n = 1; n <= 3 && i + n < words.size(); ++n) {
            joined += words.at(i + n);
            if (!words.at(i + n).contains(QLatin1Char('/')))
                continue;
            if (isFlatPowerOfTen(joined)) {
                words.replace(i, joined);
                words.remove(i + 1, n);
            }
            break;
        }
    }
}

} // namespace

void mendWords(QStringList &words)
{
    // Order matters: a "10" split off a name, as in "WBC:10 6/µL", appears too late to be joined
    // with what follows.
    joinFlatPowersOfTen(words);
    splitGluedValues(words);
}

void removeMarkdownMarks(QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('`'); }))
        return;
    for (qsizetype at = text.indexOf(QStringLiteral("**")); at >= 0; at = text.indexOf(QStringLiteral("**"), at)) {
        // A "**" standing alone between blanks or line ends is kept and stepped over. Otherwise it
        // is removed and the search resumes at the same place, as the text has moved up. Single
        // asterisks stay, so "2000*" keeps its flag.
        const bool alone = (at == 0 || text.at(at - 1) == QLatin1Char(' '))
                           && (at + 2 == text.size() || text.at(at + 2) == QLatin1Char(' '));
        if (alone)
            at += 2;
        else
            text.remove(at, 2);
    }
    text.remove(QStringLiteral("__"));
    text.remove(QLatin1Char('`'));
}

} // namespace orvu::ReportLine
