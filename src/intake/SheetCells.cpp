/*
 * Turns the text of single cells into the forms the importer compares and reads: trimmed views,
 * folded names, dates, and tests for yes-or-no words, questions and cut cells. Several functions
 * try a cheap test first and leave the Unicode or expression work to the texts that need it.
 * folded() decides when two texts count as equal, and foldedHash() has to stay in step with it.
 * The date readers walk a position through the trimmed cell and give nothing as soon as the
 * pattern breaks.
 */
#include "SheetCells.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvu::HealthDataSheetImporter::cells {

QStringView RowRef::trimmed(qsizetype column) const
{
    return text::trimmedView(at(column));
}

QString RowRef::string(qsizetype column, QStringView trimmed) const
{
    // Equal sizes mean that trimming cut nothing, so the row's own string is given back and shares
    // its data. Only sizes are compared, so `trimmed` must come from this same column.
    if (m_strings && trimmed.size() == m_strings[column].size())
        return m_strings[column];
    return trimmed.toString();
}

bool RowRef::holdsCutCell() const
{
    for (qsizetype c = 0; c < m_size; ++c) {
        if (mayBeCut(at(c)))
            return true;
    }
    return false;
}

QString SharedTexts::text(QStringView view)
{
    constexpr qsizetype mostTexts = 256;
    const size_t key = qHash(view);
    const auto known = m_texts.constFind(key);
    // The map is keyed by the hash alone, so the text itself is compared too. A text whose hash
    // collides with a kept one gets a fresh string, and the kept one stays.
    if (known != m_texts.constEnd() && *known == view)
        return *known;
    QString made = view.toString();
    if (known == m_texts.constEnd() && m_texts.size() < mostTexts)
        m_texts.insert(key, made);
    return made;
}

namespace {

// Whether collapsing could change `text`: it holds white space other than lone ASCII spaces.
// Above ASCII only the few characters that are, or in some Unicode version were, white space
// count; any doubt leaves the work to the expression.
bool mayHoldWhitespaceRun(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char(' '))
                return true;
        } else if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 || c == 0xA0 || c == 0x1680
                   || c == 0x180E || (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F
                   || c == 0x205F || c == 0x3000 || c == 0xFEFF) {
            return true;
        }
    }
    return false;
}

} // namespace

QString collapseWhitespace(QString text)
{
    // The option makes \s match Unicode white space beyond ASCII. A lone tab also becomes a blank,
    // which is why the test above reports it without looking for a second one.
    static const QRegularExpression whitespaceRun(QStringLiteral("\\s+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    if (mayHoldWhitespaceRun(text))
        text.replace(whitespaceRun, QStringLiteral(" "));
    return text;
}

bool isYesOrNo(QStringView text)
{
    for (const char *word : {"true", "false", "yes", "no"}) {
        if (text.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool mayBeCut(QStringView cell)
{
    // A text never has more graphemes than code units, so a shorter cell is settled without the
    // costly count.
    return cell.size() >= maximumCellCharacters && text::graphemeCount(cell.toString()) >= maximumCellCharacters;
}

QStringView withoutNoUnitWord(QStringView result)
{
    // Walks back to the start of the last word: for "5.1 NULL" `space` ends at 4, so "NULL" is
    // tested and "5.1 " is trimmed. A cell of one word ends at 0 and is given back whole, even if
    // it is a no-unit word.
    qsizetype space = result.size();
    while (space > 0 && !result[space - 1].isSpace())
        --space;
    if (space == 0 || !isNoUnit(result.sliced(space)))
        return result;
    return text::trimmedView(result.first(space));
}

QString withoutAccents(const QString &text)
{
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text;
    QString result;
    // Form D splits "é" into "e" and a non-spacing mark, and the mark is dropped. The result is
    // not composed again.
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c);
    }
    return result;
}

QString folded(QStringView text)
{
    bool plain = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || c.isSpace() || c.isUpper()) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toString();
    // Form KD also replaces compatibility characters, so "m²" and "m2" fold to the same text,
    // which form D would keep apart.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (c.isSpace() || category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
            || category == QChar::Mark_SpacingCombining)
            continue;
        result.append(c);
    }
    return result.toCaseFolded();
}

std::optional<QDateTime> dottedDate(QStringView cell)
{
    const QStringView text = text::trimmedView(cell);
    // d.M.yyyy: one or two digits, a point, one or two digits, a point, four digits.
    qsizetype pos = 0;
    const auto digits = [&](int least, int most) {
        const qsizetype start = pos;
        while (pos < text.size() && pos - start < most && text[pos] >= u'0' && text[pos] <= u'9')
            ++pos;
        return pos - start >= least;
    };
    // Each bounds check stands before the read that needs it, and text[pos++] steps over the point
    // as it tests it.
    if (!digits(1, 2) || pos >= text.size() || text[pos++] != u'.' || !digits(1, 2) || pos >= text.size()
        || text[pos++] != u'.' || !digits(4, 4))
        return std::nullopt;
    // Refuses a longer year: in "12.04.20167" the four digits end before the 7, which is no white
    // space.
    if (pos < text.size() && !text[pos].isSpace())
        return std::nullopt;
    QString slashed = text.first(pos).toString();
    slashed.replace(QLatin1Char('.'), QLatin1Char('/'));
    const auto day = HealthDateParser::parseNumericDate(slashed, HealthDateParser::NumericDateOrder::dayFirst);
    if (!day)
        return std::nullopt;
    if (pos == text.size())
        return day;
    // A time of day after it, as any date's.
    const QString withTime = slashed + text.sliced(pos).toString();
    const QDateTime written = HealthDateParser::atWrittenTime(withTime, *day);
    // If the moment is still the bare day although text follows the date, hasWrittenTime() decides
    // whether a time was written there.
    if (written == *day && !text::trimmedView(text.sliced(pos)).isEmpty()
        && !HealthDateParser::hasWrittenTime(written))
        return std::nullopt; // something after the date that is no time of day
    return written;
}

std::optional<ShortYearDate> shortYearDate(QStringView cell)
{
    const QStringView text = text::trimmedView(cell);
    qsizetype pos = 0;
    const auto number = [&](int most, int &value) {
        const qsizetype start = pos;
        value = 0;
        while (pos < text.size() && pos - start < most && text[pos] >= u'0' && text[pos] <= u'9')
            value = value * 10 + (text[pos++].unicode() - u'0');
        return pos > start;
    };
    ShortYearDate date;
    if (!number(2, date.first) || pos >= text.size())
        return std::nullopt;
    const QChar separator = text[pos++];
    if (separator != u'/' && separator != u'-' && separator != u'.')
        return std::nullopt;
    // Gives the position just after the second separator, or -1. That separator must equal the
    // first, so "13/04-16" is refused.
    const qsizetype yearStart = [&] {
        if (!number(2, date.second) || pos >= text.size() || text[pos] != separator)
            return qsizetype(-1);
        return ++pos;
    }();
    // number() also accepts a single digit, so the distance is checked: "13/04/6" fails here, and
    // "13/04/2016" fails below at the third digit of its year.
    if (yearStart < 0 || !number(2, date.year) || pos - yearStart != 2)
        return std::nullopt;
    if (pos < text.size() && !text[pos].isSpace())
        return std::nullopt;
    // Either number may be the day, so both are held to 1 to 31 and neither to 12.
    if (date.first < 1 || date.second < 1 || date.first > 31 || date.second > 31)
        return std::nullopt;
    return date;
}

size_t foldedHash(QStringView text)
{
    // Both paths must give the same hash for the same folded text. For ASCII, folding only drops
    // white space and lowers capitals, which the stack buffer does without an allocation; a longer
    // text, or one with a unit from 0x80 up, goes through folded().
    constexpr qsizetype stackUnits = 128;
    if (text.size() <= stackUnits) {
        char16_t units[stackUnits];
        qsizetype size = 0;
        bool ascii = true;
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            if (unit >= 0x80) {
                ascii = false;
                break;
            }
            if (unit == u' ' || (unit >= 0x09 && unit <= 0x0D))
                continue;
            units[size++] = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
        }
        if (ascii)
            return qHash(QStringView(units, size));
    }
    return qHash(folded(text));
}

bool isQuestion(QStringView name)
{
    const QStringView trimmed = text::trimmedView(name);
    return trimmed.endsWith(QLatin1Char('?')) || trimmed.endsWith(QChar(0xFF1F));
}

} // namespace orvu::HealthDataSheetImporter::cells
