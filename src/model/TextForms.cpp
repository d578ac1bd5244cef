/*
 * Normalises, compares and capitalises Unicode text held as UTF-16. Equality works on NFC forms,
 * with shortcuts for ASCII, while ordering works on the stored units, remapped so that surrogate
 * pairs sort by code point. Capitalising walks whole code points and carries one flag from each to
 * the next.
 */
#include "TextForms.h"

#include <QChar>
#include <QStringView>

namespace orvu::text {

namespace {

bool isAscii(QStringView text)
{
    return QtPrivate::isAscii(text);
}

bool isCombiningMark(char32_t ch)
{
    switch (QChar::category(ch)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

void appendCodePoint(QString &out, char32_t ch)
{
    // Code points above U+FFFF need two units, high surrogate first.
    if (QChar::requiresSurrogates(ch)) {
        out.append(QChar(QChar::highSurrogate(ch)));
        out.append(QChar(QChar::lowSurrogate(ch)));
    } else {
        out.append(QChar(char16_t(ch)));
    }
}

// UTF-16 units rearranged so that their order is code-point order: surrogates (D800–DFFF)
// move above every other unit of the Basic Multilingual Plane.
char16_t inCodePointOrder(char16_t unit)
{
    // E000–FFFF moves down to D800–F7FF, and surrogates move up to F800–FFFF. So U+FF5E becomes
    // F75E and sorts before U+1F600, whose high surrogate D83D becomes F83D.
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

} // namespace

QString nfc(const QString &text)
{
    // ASCII is its own normal form; skip the normaliser for the common case.
    if (isAscii(text))
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Both must be ASCII for this shortcut: the Kelvin sign U+212A normalises to a plain "K", so
    // one ASCII text can equal a non-ASCII one.
    if (isAscii(a) && isAscii(b))
        return false;
    return nfc(a) == nfc(b);
}

int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        // The first differing unit decides. If two pairs share a high surrogate, their low
        // surrogates shift by the same amount and keep their order.
        if (x != y)
            return inCodePointOrder(x) < inCodePointOrder(y) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // One text is a prefix of the other here, and the shorter sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : 1;
}

QString capitalized(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool afterLetter = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text.at(i).unicode();
        // A surrogate without its partner is not combined; it is copied unchanged and, not being a
        // letter, ends the word.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        if (QChar::isLetter(ch)) {
            // Title case differs from upper case for digraph letters: U+01C6 becomes U+01C5, not
            // U+01C4.
            appendCodePoint(out, afterLetter ? QChar::toLower(ch) : QChar::toTitleCase(ch));
            afterLetter = true;
        } else {
            appendCodePoint(out, ch);
            // In "e", U+0301, "A" the mark leaves the flag set, so the "A" becomes lower case. An
            // apostrophe clears it: "don't" gives "Don'T".
            if (!isCombiningMark(ch))
                afterLetter = false;
        }
    }
    return out;
}

} // namespace orvu::text
