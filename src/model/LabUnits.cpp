/*
 * Reduces the spellings of a laboratory unit to one comparable form, so that units of equal scale
 * get equal keys. Text is first compacted, then split at a single slash into an amount and a
 * volume, each turned into a power of ten, and their difference gives the amount per litre. Units
 * that do not fit this shape fall back to a lower-cased spelling with known aliases replaced. The
 * recognition test tries the same ratio first and then looks the key up in a fixed list. Nothing
 * is shared between calls except constant tables.
 */
#include "LabUnits.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <optional>

namespace orvu::LabUnits {

namespace {

// The digit or sign a superscript character writes, or none.
std::optional<char16_t> superscript(QChar c)
{
    switch (c.unicode()) {
    case 0x2070: return u'0';
    case 0x00B9: return u'1';
    case 0x00B2: return u'2';
    case 0x00B3: return u'3';
    case 0x207A: return u'+';
    case 0x207B: return u'-';
    default:
        break;
    }
    // Superscripts 4 to 9 are consecutive code points, so the offset gives the digit: 0x2079 is 5
    // past 0x2074 and yields '9'. The digits 1 to 3 lie elsewhere in Unicode and need their own
    // cases above.
    if (c.unicode() >= 0x2074 && c.unicode() <= 0x2079)
        return char16_t(u'4' + (c.unicode() - 0x2074));
    return std::nullopt;
}

// `unit` with a power of ten written in superscripts after "10" written with a caret ("10⁹/L" is
// "10^9/L", "×10³/µL" is "×10^3/µL"), so that compatibility folding does not make it "109".
QString withPowersWritten(QStringView unit)
{
    QString out;
    out.reserve(unit.size() + 1);
    for (qsizetype i = 0; i < unit.size(); ++i) {
        // The test looks at what has been written so far and wants a "10" that does not end a
        // longer number: "x10⁹" qualifies, "110²" does not. The size check keeps the look-back
        // inside the string.
        const bool afterTen = out.endsWith(QLatin1StringView("10"))
                              && (out.size() == 2 || !out.at(out.size() - 3).isDigit());
        if (afterTen && superscript(unit[i])) {
            out.append(QLatin1Char('^'));
            while (i < unit.size() && superscript(unit[i]))
                out.append(QChar(*superscript(unit[i++])));
            // The inner loop stops one past the last superscript; stepping back lets the outer
            // increment land on that character instead of skipping it.
            --i;
            continue;
        }
        out.append(unit[i]);
    }
    return out;
}

// The unit without blanks and compatibility forms ("m²" is "m2", "µ" is "μ", "×" is "x"), its
// powers of ten in superscripts written with a caret, a decimal comma between digits read as a
// point, in its own case.
QString compact(QStringView unit)
{
    // The carets must be in place before normalization, which turns superscripts into plain digits
    // and would leave nothing to tell the exponent from the 10.
    QString text = withPowersWritten(unit).normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            continue;
        // The multiplication sign has no compatibility form, so normalization leaves it and it is
        // replaced by hand.
        if (c == QChar(0x00D7)) {
            out.append(QLatin1Char('x'));
        } else if (c == QLatin1Char(',') && i > 0 && text.at(i - 1).isDigit() && i + 1 < text.size()
                   && text.at(i + 1).isDigit()) {
            // Only a comma directly between two digits is decimal, so "1,73m²" becomes "1.73m2"
            // while other commas stay.
            out.append(QLatin1Char('.'));
        } else if (c == QLatin1Char('^') && !out.isEmpty() && out.back().isLetter() && i + 1 < text.size()
                   && text.at(i + 1).isDigit()) {
            // A caret after a digit is kept, since the power-of-ten reader needs it in "10^9".
            continue; // "m^2" is "m2"
        } else {
            out.append(c);
        }
    }
    return out;
}

struct Prefix
{
    const char16_t *text;
    int exponent;
};

// Longest first, so that "mc" is tried before "m".
constexpr std::array<Prefix, 10> prefixes{{{u"mc", -6}, {u"\u03bc", -6}, {u"u", -6}, {u"m", -3}, {u"n", -9},
                                           {u"p", -12}, {u"f", -15}, {u"k", 3}, {u"d", -1}, {u"c", -2}}};

// The whole text must be a prefix. Empty text is a bare base unit with exponent 0, whereas none
// means the remainder is no prefix and the caller has to reject that reading.
std::optional<int> prefixExponent(QStringView text)
{
    if (text.isEmpty())
        return 0;
    for (const Prefix &prefix : prefixes) {
        if (text == QStringView(prefix.text))
            return prefix.exponent;
    }
    return std::nullopt;
}

// A volume: litres with a prefix, or the cubic millimetre and its spellings.
std::optional<int> volumeExponent(QStringView lower)
{
    static const QStringList microlitres{QStringLiteral("mm3"), QStringLiteral("mmc"), QStringLiteral("cumm"),
                                         QStringLiteral("cmm"), QStringLiteral("cu.mm"), QStringLiteral("c.mm")};
    // A cubic millimetre is a microlitre, 10^-6 litre, and a cubic centimetre below is a
    // millilitre, 10^-3.
    if (microlitres.contains(lower))
        return -6;
    if (lower == u"cm3" || lower == u"cc")
        return -3;
    if (!lower.endsWith(u'l'))
        return std::nullopt;
    // What precedes the final "l" has to be a prefix: "dl" gives -1, "l" gives 0, and "mol" gives
    // none because "mo" is not one.
    return prefixExponent(lower.chopped(1));
}

// The amount above the slash: what is measured and the power of ten it is scaled by.
struct Numerator
{
    QString quantity;
    int exponent = 0;
};

// A power of ten that opens a count: "10^9", "x10^9", "10e9", "x10E9", "10*9", "xe9" (from "x E9").
std::optional<std::pair<int, qsizetype>> powerOfTen(QStringView lower)
{
    // Returns the exponent with the position just after it, so the caller can examine what
    // follows. For "x10^9cells" that is 9 and position 5, leaving "cells".
    qsizetype i = 0;
    if (lower.startsWith(u'x'))
        ++i;
    // A bare "e" counts only after an "x"; without it the text is not taken for a power.
    qsizetype digitsFrom = -1;
    if (lower.sliced(i).startsWith(u"10^") || lower.sliced(i).startsWith(u"10*") || lower.sliced(i).startsWith(u"10e"))
        digitsFrom = i + 3;
    else if (i == 1 && lower.sliced(i).startsWith(u'e'))
        digitsFrom = i + 1;
    if (digitsFrom < 0)
        return std::nullopt;
    qsizetype end = digitsFrom;
    if (end < lower.size() && (lower[end] == u'+' || lower[end] == u'-'))
        ++end;
    const qsizetype signLength = end - digitsFrom;
    while (end < lower.size() && lower[end].isDigit())
        ++end;
    // One or two digits are required after the optional sign, so "10^" and "10^123" are both
    // refused.
    if (end - digitsFrom - signLength < 1 || end - digitsFrom - signLength > 2)
        return std::nullopt;
    bool ok = false;
    const int exponent = lower.sliced(digitsFrom, end - digitsFrom).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::make_pair(exponent, end);
}

// Takes the same text in both cases because case decides some meanings: "G" is 10^9 cells but "g"
// is grams, and "M" is a million while "m" alone is nothing. The capital tests must therefore come
// before the lower-cased lookups.
std::optional<Numerator> numerator(QStringView cased, QStringView lower)
{
    static const QStringList countWords{QStringLiteral("cells"), QStringLiteral("cell"), QStringLiteral("cellules"),
                                        QStringLiteral("zellen"), QStringLiteral("células"), QStringLiteral("cellule")};
    static const QHash<QString, int> multipliers{
        {QStringLiteral("k"), 3},       {QStringLiteral("thousand"), 3}, {QStringLiteral("thou"), 3},
        {QStringLiteral("tsd"), 3},     {QStringLiteral("million"), 6},  {QStringLiteral("millions"), 6},
        {QStringLiteral("mill"), 6},    {QStringLiteral("mio"), 6},      {QStringLiteral("milhões"), 6},
        {QStringLiteral("milhoes"), 6}, {QStringLiteral("millones"), 6},
        {QStringLiteral("billion"), 9}, {QStringLiteral("giga"), 9},     {QStringLiteral("tera"), 12},
        // Thousands in Portuguese and Spanish ("245 mil/mm³", "6.8 miles/µL").
        {QStringLiteral("mil"), 3},     {QStringLiteral("miles"), 3}};
    // An empty numerator counts too, so "/µL" reads as a plain count per microlitre.
    if (lower.isEmpty() || countWords.contains(lower))
        return Numerator{QStringLiteral("count"), 0};
    // Capitals that count cells: M, G and T per volume ("M/µL", "G/L", "T/L").
    if (cased == u"M")
        return Numerator{QStringLiteral("count"), 6};
    if (cased == u"G")
        return Numerator{QStringLiteral("count"), 9};
    if (cased == u"T")
        return Numerator{QStringLiteral("count"), 12};
    if (const auto found = multipliers.constFind(lower.toString()); found != multipliers.constEnd())
        return Numerator{QStringLiteral("count"), found.value()};
    if (const auto power = powerOfTen(lower)) {
        const QStringView rest = lower.sliced(power->second);
        if (rest.isEmpty() || countWords.contains(rest))
            return Numerator{QStringLiteral("count"), power->first};
        // A power followed by anything but a cell word is refused outright, without trying the
        // amounts below.
        return std::nullopt;
    }
    if (lower == u"copies" || lower == u"cp" || lower == u"copy")
        return Numerator{QStringLiteral("copies"), 0};
    // An amount with a prefix; the longer bases first, so that "iu" is not "i" and "u".
    static const std::array<std::pair<const char16_t *, const char16_t *>, 7> bases{
        {{u"mol", u"mol"}, {u"eq", u"eq"}, {u"kat", u"kat"}, {u"iu", u"iu"}, {u"ui", u"iu"}, {u"g", u"g"}, {u"u", u"u"}}};
    for (const auto &[base, quantity] : bases) {
        const QStringView b(base);
        if (!lower.endsWith(b))
            continue;
        // A base whose remainder is no prefix does not end the search; the next base is tried.
        // "ui" is reported as "iu", but "u" remains a quantity of its own.
        if (const auto exponent = prefixExponent(lower.chopped(b.size())))
            return Numerator{QString::fromUtf16(quantity), *exponent};
    }
    return std::nullopt;
}

// Whole parts of a unit spelled more than one way.
QString aliased(const QString &part)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("mcg"), QStringLiteral("\u03bcg")},   {QStringLiteral("ug"), QStringLiteral("\u03bcg")},
        {QStringLiteral("mcl"), QStringLiteral("\u03bcl")},   {QStringLiteral("ul"), QStringLiteral("\u03bcl")},
        {QStringLiteral("umol"), QStringLiteral("\u03bcmol")}, {QStringLiteral("pct"), QStringLiteral("%")},
        {QStringLiteral("percent"), QStringLiteral("%")},     {QStringLiteral("sec"), QStringLiteral("s")},
        {QStringLiteral("secs"), QStringLiteral("s")},        {QStringLiteral("seconds"), QStringLiteral("s")},
        {QStringLiteral("hr"), QStringLiteral("h")},          {QStringLiteral("cumm"), QStringLiteral("mm3")},
        {QStringLiteral("cmm"), QStringLiteral("mm3")},       {QStringLiteral("mmc"), QStringLiteral("mm3")},
        {QStringLiteral("titer"), QStringLiteral("titre")}};
    return aliases.value(part, part);
}

} // namespace

// Exactly one slash is accepted, so "ml/min/1.73m2" gives none.
std::optional<Ratio> ratio(QStringView unit)
{
    const QString cased = compact(unit);
    const qsizetype slash = cased.indexOf(QLatin1Char('/'));
    if (slash < 0 || cased.indexOf(QLatin1Char('/'), slash + 1) >= 0)
        return std::nullopt;
    const QString lower = cased.toCaseFolded();
    const auto over = numerator(QStringView(cased).first(slash), QStringView(lower).first(slash));
    if (!over)
        return std::nullopt;
    const auto per = volumeExponent(QStringView(lower).sliced(slash + 1));
    if (!per)
        return std::nullopt;
    // Dividing by a volume subtracts its exponent: "10^3/µL" is 3 - (-6) = 9, the same as "G/L",
    // and "mg/dL" is -3 - (-1) = -2.
    return Ratio{over->quantity, over->exponent - *per};
}

// A ratio's key contains a blank, as in "count 9", while the fallback spelling has had its blanks
// removed, so the two kinds cannot collide. An empty unit gives an empty key.
QString seriesKey(QStringView unit)
{
    if (const auto r = ratio(unit))
        return QStringLiteral("%1 %2").arg(r->quantity).arg(r->exponent);
    const QString lower = compact(unit).toCaseFolded();
    if (lower.isEmpty())
        return lower;
    QStringList parts = lower.split(QLatin1Char('/'));
    // Aliases replace whole parts only: "mm/hr" becomes "mm/h", but "24hr" stays as it is.
    for (QString &part : parts)
        part = aliased(part);
    return parts.join(QLatin1Char('/'));
}

bool isUnderstood(QStringView unit)
{
    if (ratio(unit))
        return true;
    // Entries are compared with keys, so each must be written as seriesKey returns it: lower case,
    // no blanks, aliases resolved ("titre", not "titer"). An empty unit is not in the list and is
    // not understood.
    static const QStringList others{
        QStringLiteral("%"),         QStringLiteral("fl"),         QStringLiteral("pg"),
        QStringLiteral("mmol/mol"),  QStringLiteral("ml/min/1.73m2"), QStringLiteral("ml/min"),
        QStringLiteral("mm/h"),      QStringLiteral("s"),          QStringLiteral("ratio"),
        QStringLiteral("index"),     QStringLiteral("mg/mmol"),    QStringLiteral("mg/g"),
        QStringLiteral("mosm/kg"),   QStringLiteral("mg/24h"),     QStringLiteral("g/24h"),
        QStringLiteral("mg/day"),    QStringLiteral("mmol/24h"),   QStringLiteral("min"),
        QStringLiteral("titre"),     QStringLiteral("kg/m2"),      QStringLiteral("mmhg")};
    return others.contains(seriesKey(unit));
}

} // namespace orvu::LabUnits
