// Marker names as the history shows them: white space made one blank, code annotations left
// out, an analyte the laboratory names know under its display name, another name capitalised
// word by word with the capitals of its acronyms kept (HealthHistoryBuilder::normalizedName and
// DataSheetHistoryBuilder::normalize). Pure.

#include "HistoryBuilders.h"
#include "HistoryNames.h"

#include "model/LabNames.h"
#include "model/TextForms.h"
#include "model/TextRules.h"

#include <utility>

namespace orvu {

namespace {

// The white space a run of which becomes one blank inside a marker name: tab, line feed, form
// feed, carriage return and every space separator (Unicode category Z).
bool isInnerWhitespace(char32_t ch)
{
    if (ch == u'\t' || ch == u'\n' || ch == u'\f' || ch == u'\r')
        return true;
    switch (QChar::category(ch)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString collapseWhitespace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Category Z holds no characters outside the Basic Multilingual Plane.
        if (!c.isSurrogate() && isInnerWhitespace(c.unicode())) {
            if (!inRun)
                out.append(QLatin1Char(' '));
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return out;
}

} // namespace

namespace history::detail {

// A name of one word of two to five capital letters, digits allowed ("DALY", "QALY", "HOMA2").
bool isCapitalWord(QStringView name)
{
    qsizetype letters = 0;
    for (const QChar c : name) {
        if (c.isLetter()) {
            if (!c.isUpper())
                return false;
            ++letters;
        } else if (!c.isDigit()) {
            return false;
        }
    }
    return letters >= 2 && letters <= 5;
}

} // namespace history::detail

namespace HealthHistoryBuilder {

using history::detail::isCapitalWord;

namespace {

// Trimmed, inner white space runs made one space, then capitalised word by word.
QString titleCased(const QString &name)
{
    if (!QtPrivate::isAscii(QStringView(name)))
        return text::capitalized(collapseWhitespace(text::trimmed(name)));
    // The same three steps in one pass for plain ASCII names, the common case.
    const auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isSpace(name.at(begin).unicode()))
        ++begin;
    while (end > begin && isSpace(name.at(end - 1).unicode()))
        --end;
    QString out(end - begin, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    qsizetype length = 0;
    bool afterLetter = false;
    bool inSpace = false;
    for (qsizetype i = begin; i < end; ++i) {
        char16_t c = name.at(i).unicode();
        // U+000B is not inner white space (it is trimmed at the ends only).
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r') {
            if (!inSpace)
                to[length++] = u' ';
            inSpace = true;
            afterLetter = false;
            continue;
        }
        inSpace = false;
        const bool upper = c >= u'A' && c <= u'Z';
        const bool lower = c >= u'a' && c <= u'z';
        if (upper || lower) {
            if (afterLetter && upper)
                c = char16_t(c + 32);
            else if (!afterLetter && lower)
                c = char16_t(c - 32);
            afterLetter = true;
        } else {
            afterLetter = false;
        }
        to[length++] = c;
    }
    out.truncate(length);
    return out;
}

// Each word that an acronym of the laboratory names spells, in its capitals ("Cholesterol/Hdl
// Ratio" -> "Cholesterol/HDL Ratio").
QString withAcronymCapitals(QString text)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text.at(i).isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        if (inWord || start < 0)
            continue;
        if (const auto capitals = LabNames::acronym(QStringView(text).sliced(start, i - start)))
            text.replace(start, i - start, *capitals);
        start = -1;
    }
    return text;
}

// The runs of letters and digits of `text`: (start, length).
QList<std::pair<qsizetype, qsizetype>> wordSpans(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text.at(i).isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            spans.append({start, i - start});
            start = -1;
        }
    }
    return spans;
}

// `titled` with the capitals of the words `written` prints as acronyms: in a name of mixed case,
// a word of two to five letters all in capitals ("Glucose PP"); in a name all in capitals, a word
// of two or three such letters that is no joining word ("GLUCOSE PP", not "AND").
QString withWrittenCapitals(QString titled, const QString &written)
{
    static const QStringList joining{QStringLiteral("and"), QStringLiteral("of"), QStringLiteral("in"),
                                     QStringLiteral("on"),  QStringLiteral("to"), QStringLiteral("for"),
                                     QStringLiteral("the"), QStringLiteral("per"), QStringLiteral("by"),
                                     QStringLiteral("at"),  QStringLiteral("de"), QStringLiteral("du"),
                                     QStringLiteral("des"), QStringLiteral("la"), QStringLiteral("le"),
                                     QStringLiteral("di"),  QStringLiteral("del"), QStringLiteral("da"),
                                     QStringLiteral("do"),  QStringLiteral("und"), QStringLiteral("im"),
                                     QStringLiteral("en"),  QStringLiteral("et"), QStringLiteral("von")};
    const auto spans = wordSpans(written);
    const auto titledSpans = wordSpans(titled);
    if (spans.size() != titledSpans.size())
        return titled;
    bool anyLower = false;
    for (QChar c : written)
        anyLower = anyLower || c.isLower();
    for (qsizetype w = 0; w < spans.size(); ++w) {
        const QStringView word = QStringView(written).sliced(spans.at(w).first, spans.at(w).second);
        qsizetype letters = 0;
        bool capitals = true;
        for (QChar c : word) {
            if (c.isLetter()) {
                ++letters;
                capitals = capitals && c.isUpper();
            }
        }
        const bool keep = capitals && letters >= 2
                          && (anyLower ? letters <= 5 : letters <= 3 && !joining.contains(word.toString().toLower()));
        if (keep && titledSpans.at(w).second == word.size())
            titled.replace(titledSpans.at(w).first, word.size(), word.toString());
    }
    return titled;
}

} // namespace

QString normalizedName(const QString &name)
{
    return normalizedName(name, QString());
}

QString normalizedName(const QString &name, const QString &unit, bool capitalsAreAcronyms)
{
    // A name the laboratory table knows meets the other names of its analyte under its display
    // name, acronym capitals kept ("Tsh" and "Thyroid Stimulating Hormone" -> "TSH"); code
    // annotations are no part of a name ("Haemoglobin (LOINC: 718-7)"). Another name keeps the
    // capitals of the acronyms it prints ("Glucose PP").
    const QString plain = LabNames::withoutCodeAnnotations(titleCased(name));
    if (const auto canonical = LabNames::canonicalName(plain, unit))
        return *canonical;
    const QString written = LabNames::withoutCodeAnnotations(name.simplified());
    if (capitalsAreAcronyms && isCapitalWord(written))
        return written;
    return withAcronymCapitals(withWrittenCapitals(plain, written));
}

} // namespace HealthHistoryBuilder

namespace DataSheetHistoryBuilder {

QString normalize(const QString &name)
{
    return HealthHistoryBuilder::normalizedName(name);
}

} // namespace DataSheetHistoryBuilder

} // namespace orvu
