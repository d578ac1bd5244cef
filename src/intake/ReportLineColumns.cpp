/*
 * Settles which number on a tokenized line is the result when the columns do not run name, value,
 * unit, reference. ReportLine::read() first has right-to-left rows put in order, then looks past
 * references for the value, then weighs pairs of limits and pairs of count and percentage. The
 * functions work on token indices and share no state; only putReversedCellsInOrder() changes the
 * list, so it must run before any index is taken.
 */
#include "ReportLineColumns.h"

#include "ReportLineNames.h"
#include "ReportLineTokens.h"
#include "ReportVocabulary.h"

#include "model/LabNames.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace orvu::ReportLine {

namespace words = ReportVocabulary;

namespace {

bool isPlainNumber(const Token &token)
{
    return token.kind == Token::Kind::number && token.comparison.isEmpty() && !token.titre;
}

// A decimal comma is read as a point, so "5,6" gives 5.6. A number with both marks, "1,234.5",
// becomes "1.234.5", does not parse and gives none, which callers take as undecided.
std::optional<double> numberOf(const Token &token)
{
    bool ok = false;
    const double value = QString(token.number).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// +1 for a lower limit ("> 60", "Mayor de 40"), -1 for an upper one ("< 5.0", "Hasta 40"), 0 when
// the words do not say.
int limitDirection(const QString &comparison)
{
    static const QStringList above{QStringLiteral("mayor"), QStringLiteral("more"), QStringLiteral("greater"),
                                   QStringLiteral("above"), QStringLiteral("over"), QStringLiteral("superior")};
    static const QStringList below{QStringLiteral("menor"), QStringLiteral("hasta"), QStringLiteral("less"),
                                   QStringLiteral("up"), QStringLiteral("below"), QStringLiteral("under"),
                                   QStringLiteral("inferior")};
    // The comparison must not be empty, as front() needs a character; resultOfTwoLimits() checks
    // this for both limits.
    const QChar mark = comparison.front();
    if (mark == QLatin1Char('>') || mark == QChar(0x2265))
        return 1;
    if (mark == QLatin1Char('<') || mark == QChar(0x2264))
        return -1;
    // Only the first word is looked up, so "Mayor de" is found as "mayor".
    const QString word = comparison.section(QLatin1Char(' '), 0, 0).toLower();
    return above.contains(word) ? 1 : below.contains(word) ? -1 : 0;
}

// The first token from `i` that is not the bar of a table's cell.
qsizetype pastBars(const QList<Token> &tokens, qsizetype i)
{
    while (i < tokens.size() && tokens.at(i).kind == Token::Kind::separator)
        ++i;
    return i;
}

// A unit in a cell of its own at `i` ("U/L", "mL/min/1.73 m²"), its words completed: set in `unit`,
// and the token after it (past the bars); `i` as it is when there is none.
qsizetype unitCellAt(const QList<Token> &tokens, qsizetype i, QString &unit)
{
    if (i >= tokens.size() || tokens.at(i).kind != Token::Kind::word || !isLabUnit(tokens.at(i).text))
        return i;
    unit = trimmedOf(tokens.at(i).text, u",;()[]").toString();
    // A unit may run over several tokens; the words that complete it are joined with blanks and
    // skipped together with it.
    const qsizetype more = unitCompletion(unit, tokens, i + 1);
    for (qsizetype k = 1; k <= more; ++k)
        unit += QLatin1Char(' ') + bare(tokens.at(i + k).text);
    return pastBars(tokens, i + 1 + more);
}

} // namespace

// Steps over an optional unit, then at most one flag, and accepts only a number without a
// comparison. In "12.0-16.0 g/dL L 10.9" it passes "g/dL" and "L" and gives the index of 10.9. The
// unit is filled in even when no value follows, so callers must test the value.
ValueAfterReference valueAfterReference(const QList<Token> &tokens, qsizetype index)
{
    ValueAfterReference out;
    qsizetype i = unitCellAt(tokens, pastBars(tokens, index + 1), out.unit);
    // ... any capital letter too, there between a reference and a number: "B" (bajo), "C" (critical).
    if (i + 1 < tokens.size() && tokens.at(i).kind == Token::Kind::word
        && (isFlagBeforeValue(tokens.at(i).text)
            || (tokens.at(i).text.size() == 1 && tokens.at(i).text.front().isUpper()))) {
        i = pastBars(tokens, i + 1);
    }
    if (i < tokens.size() && tokens.at(i).kind == Token::Kind::number && tokens.at(i).comparison.isEmpty())
        out.value = i;
    return out;
}

TwoLimits resultOfTwoLimits(const QList<Token> &tokens, qsizetype value)
{
    const Token &first = tokens.at(value);
    if (first.kind != Token::Kind::number || first.comparison.isEmpty())
        return {};
    // ... or their unit: "< 15.6 ng/L < 2.1", the value first or the reference first.
    QString unit;
    const qsizetype next = unitCellAt(tokens, pastBars(tokens, value + 1), unit);
    if (next >= tokens.size() || tokens.at(next).kind != Token::Kind::number || tokens.at(next).comparison.isEmpty())
        return {};
    const Token &second = tokens.at(next);
    const auto a = numberOf(first);
    const auto b = numberOf(second);
    // Equal or unparsable limits give nothing to choose between: the first stays the value,
    // without a doubt.
    if (!a || !b || *a == *b)
        return {value, false, {}};
    const int direction = limitDirection(first.comparison);
    // One limit up and one down, or a wording of unknown direction, cannot be ranked; the first is
    // kept and read() marks the number for checking.
    if (direction == 0 || direction != limitDirection(second.comparison))
        return {value, true, {}};
    // The tighter limit is taken as the result. In "< 15.6 ng/L < 2.1" both are upper limits and
    // 2.1 is smaller, so the second wins; for "> 60 > 90" it is 90. Choosing the second also
    // raises the doubt.
    const bool secondIsResult = direction < 0 ? *b < *a : *b > *a;
    return {secondIsResult ? next : value, secondIsResult, unit};
}

// Turns reference, unit, flag, value, name into name, value, flag, unit, reference, the order
// read() expects. Unit and flag may be missing. Each early return leaves the tokens untouched, and
// a table bar anywhere in the row leads to one.
void putReversedCellsInOrder(QList<Token> &tokens)
{
    if (tokens.size() < 3 || !isReference(tokens.constFirst()))
        return;
    qsizetype next = 1;
    qsizetype unit = -1;
    qsizetype flag = -1;
    if (tokens.at(next).kind == Token::Kind::word
        && (isLabUnit(tokens.at(next).text) || tokens.at(next).text == QLatin1StringView("%")))
        unit = next++;
    if (next < tokens.size() && tokens.at(next).kind == Token::Kind::word
        && (words::is(bare(tokens.at(next).text), words::Role::flag) || tokens.at(next).text == QLatin1StringView("*")))
        flag = next++;
    // At least one token must follow the value, or there would be no name to move to the front.
    if (next + 1 >= tokens.size() || !isPlainNumber(tokens.at(next)))
        return;
    const qsizetype value = next++;
    bool letters = false;
    for (qsizetype i = next; i < tokens.size(); ++i) {
        if (tokens.at(i).kind != Token::Kind::word)
            return; // a number or a cell after the value: the row is read as written
        letters = letters || hasLetter(tokens.at(i).text);
    }
    if (!letters)
        return;
    // One Arabic-script letter in the name is enough. Without one, the row may simply be a
    // left-to-right line that opens with a reference, and must stay as it is.
    bool rightToLeft = false;
    for (qsizetype i = next; i < tokens.size() && !rightToLeft; ++i) {
        for (QChar c : tokens.at(i).text) {
            if (c.isLetter() && c.direction() == QChar::DirAL) {
                rightToLeft = true;
                break;
            }
        }
    }
    if (!rightToLeft)
        return;
    QList<Token> ordered = tokens.mid(next);
    ordered.append(tokens.at(value));
    if (flag >= 0)
        ordered.append(tokens.at(flag));
    if (unit >= 0)
        ordered.append(tokens.at(unit));
    ordered.append(tokens.constFirst());
    tokens = ordered;
}

// Recognises a differential printed as count, percentage and a separate "%", where read() then
// moves on to the percentage. The words before the count must together be a known analyte with a
// differential count.
bool isCountBeforeShare(const QList<Token> &tokens, qsizetype value)
{
    if (value + 2 >= tokens.size())
        return false;
    const Token &count = tokens.at(value);
    const Token &share = tokens.at(value + 1);
    if (!isPlainNumber(count) || count.flagged || !isPlainNumber(share) || tokens.at(value + 2).text != QLatin1StringView("%"))
        return false;
    QStringList name;
    for (qsizetype i = 0; i < value; ++i) {
        if (tokens.at(i).kind == Token::Kind::word)
            name.append(tokens.at(i).text);
    }
    const auto analyte = LabNames::canonicalName(name.join(QLatin1Char(' ')));
    if (!analyte || !LabNames::differentialCount(*analyte))
        return false;
    const auto c = numberOf(count);
    const auto s = numberOf(share);
    if (!c || !s || *c <= 0 || *s <= 0 || *s > 100)
        return false;
    constexpr double apart = 4;
    // The two must differ more than fourfold to be count and share. With 58 %, a count of 4.2 is
    // below 14.5 and one of 4200 is above 232, so both qualify; 52 does not, and stays the value.
    return *c < *s / apart || *c > *s * apart;
}

// True when the value's limit is written in words, as in "Hasta 40", and the line has no range. A
// bare "<" has no letter and does not count. read() asks this only when no flag was found.
bool isReferenceStatement(const QList<Token> &tokens, qsizetype value)
{
    return hasLetter(tokens.at(value).comparison)
           && std::none_of(tokens.cbegin(), tokens.cend(), [](const Token &t) { return t.kind == Token::Kind::range; });
}

} // namespace orvu::ReportLine
