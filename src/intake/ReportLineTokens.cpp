#include "ReportLineTokens.h"

#include "ReportLineGroups.h"
#include "ReportLineWords.h"
#include "ReportVocabulary.h"

#include <QRegularExpression>

namespace orvu::ReportLine {

namespace words = ReportVocabulary;
using words::Role;
using words::UnitKind;

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isDash(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2010) || c == QChar(0x2013) || c == QChar(0x2014);
}

bool hasLetter(QStringView text)
{
    for (QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

bool isAllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

QStringView trimmedOf(QStringView text, QStringView set)
{
    while (!text.isEmpty() && set.contains(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && set.contains(text.back()))
        text.chop(1);
    return text;
}

QString bare(QStringView token)
{
    return trimmedOf(token, u",;:.()[]|\"'").toString();
}

bool isArabicDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0660 && u <= 0x0669) || (u >= 0x06f0 && u <= 0x06f9);
}

bool isArabicNumberMark(QChar c)
{
    return c.unicode() == 0x066a || c.unicode() == 0x066b || c.unicode() == 0x066c || c.unicode() == 0x060c;
}

bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x200b && u <= 0x200f) || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069)
           || u == 0x061c || u == 0xfeff;
}

QString withLatinDigits(const QString &text, bool digits)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (digits && u >= 0x0660 && u <= 0x0669)
            c = QChar(char16_t(u'0' + (u - 0x0660)));
        else if (digits && u >= 0x06f0 && u <= 0x06f9)
            c = QChar(char16_t(u'0' + (u - 0x06f0)));
        else if (u == 0x066b)
            c = QLatin1Char('.');
        else if (u == 0x066c)
            c = QChar(groupMark);
        else if (u == 0x066a)
            c = QLatin1Char('%');
    }
    // The Arabic comma between two digits separates them as a comma does: "٥،٦".
    for (qsizetype i = 1; i + 1 < out.size(); ++i) {
        if (out.at(i).unicode() == 0x060c && isAsciiDigit(out.at(i - 1)) && isAsciiDigit(out.at(i + 1)))
            out[i] = QLatin1Char(',');
    }
    return out;
}

bool isReference(const Token &token)
{
    return token.kind == Token::Kind::range || (token.kind == Token::Kind::number && !token.comparison.isEmpty());
}

bool writesAsciiNumbers(QStringView line)
{
    for (qsizetype start = 0; start < line.size();) {
        qsizetype end = line.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = line.size();
        const QStringView word = line.sliced(start, end - start);
        start = end + 1;
        if (std::any_of(word.begin(), word.end(), isAsciiDigit) && !hasLetter(word) && !word.contains(QLatin1Char('/'))
            && !word.contains(QLatin1Char('^')))
            return true;
    }
    return false;
}

QString shown(QStringView text)
{
    QString out = text.toString();
    out.replace(QChar(groupMark), QLatin1Char(' '));
    out.replace(QChar(possibleGroupMark), QLatin1Char(' '));
    return out;
}

namespace {

bool isComparisonMark(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QChar(0x2264) || c == QChar(0x2265)
           || c == QLatin1Char('=') || c == QLatin1Char('~') || c == QChar(0x2248);
}

bool isGroupCharacter(QChar c)
{
    return c == QChar(groupMark) || c == QChar(possibleGroupMark) || c == QLatin1Char('\'') || c == QChar(0x2019);
}

// A run of digits whose groups a mark sets apart: a first group of one to three digits not
// opening with zero, then groups of exactly three, the last one maybe with a fraction ("1'234.5").
// Gives the run with its marks removed, or none when the groups are not thousands.
std::optional<QString> joinedGroups(QStringView run, bool &guessed)
{
    QString joined;
    joined.reserve(run.size());
    qsizetype group = 0; // digits in the current group
    qsizetype groups = 0;
    bool fraction = false;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const QChar c = run[i];
        if (isGroupCharacter(c)) {
            if (fraction || (groups == 0 ? (group < 1 || group > 3 || run[0] == QLatin1Char('0')) : group != 3))
                return std::nullopt;
            guessed = guessed || c == QChar(possibleGroupMark);
            ++groups;
            group = 0;
            continue;
        }
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (groups == 0 || fraction || group != 3)
                return std::nullopt;
            fraction = true;
        } else if (!fraction) {
            ++group;
        }
        joined.append(c);
    }
    if (groups == 0 || (!fraction && group != 3))
        return std::nullopt;
    return joined;
}

// A power of ten that stands for a factor: "x10^4", "10^4", "×10E6", "10*9", "10⁴"; its exponent.
std::optional<int> powerOfTen(QStringView word)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[xX\u00d7]?10(?:[\\^*eE]([+-]?\\d{1,2})|([\u2070\u00b9\u00b2\u00b3\u2074-\u2079]{1,2}))\\z"));
    const qsizetype ten = word.indexOf(u"10");
    if (ten < 0 || ten > 1)
        return std::nullopt;
    const auto match = pattern.match(word);
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(1))
        return match.captured(1).toInt();
    int exponent = 0;
    for (QChar c : match.capturedView(2)) {
        const char16_t u = c.unicode();
        const int digit = u == 0x00b9 ? 1 : u == 0x00b2 ? 2 : u == 0x00b3 ? 3 : u == 0x2070 ? 0 : u - 0x2070;
        exponent = exponent * 10 + digit;
    }
    return exponent;
}

bool isDateText(QStringView word)
{
    static const QRegularExpression date(QStringLiteral(
        "\\A(?:\\d{1,2}[./-]\\d{1,2}[./-](?:\\d{4}|\\d{2})|\\d{4}[./-]\\d{1,2}[./-]\\d{1,2})[,;]?\\z"));
    // A month's name between day and year: "12-Feb-26", "03/fev/2026", "12.Jan.2026".
    static const QRegularExpression named(
        QStringLiteral("\\A\\d{1,2}([./-])(?:jan|feb|fev|f\u00e9v|mar|apr|abr|avr|may|mai|jun|jul|aug|ago|ao\u00fb|sep|set|oct|out|okt|"
                       "nov|dec|dic|dez|d\u00e9c|ene|gen|mag|giu|lug|ott)[a-z\u00e9\u00fb]{0,6}\\.?\\1\\d{2}(?:\\d{2})?[,;]?\\z"),
        QRegularExpression::CaseInsensitiveOption);
    if (word.size() < 6 || !isAsciiDigit(word.front()))
        return false;
    return date.match(word).hasMatch() || (word.size() >= 8 && hasLetter(word) && named.match(word).hasMatch());
}

// Splits a number that opens a token from what is glued to it: "82%", "160H", "13.0-17.0",
// "140mmol/L", "1.2E+05", "1:160". Gives the token's pieces, or the token as a word.
QList<Token> classify(const QString &text, int cell)
{
    Token token;
    token.text = text;
    token.cell = cell;
    if (isDateText(text)) {
        token.kind = Token::Kind::date;
        return {token};
    }
    if (isFlatPowerOfTen(text))
        return {token}; // a unit: "103/µL" is 10^3 per µL, not a value of 103
    QStringView s(text);
    while (!s.isEmpty() && (s.front() == QLatin1Char('(') || s.front() == QLatin1Char('['))) {
        token.opensBracket = true;
        s = s.sliced(1);
    }
    // A flag printed against the value's left: "*122", "↑7.8", and a capital "H" or "L" before a
    // number with a fraction ("H7.8"), not one of a name ("L5", "H2").
    bool flaggedBefore = false;
    while (s.size() > 1 && s.front() == QLatin1Char('*') && (isAsciiDigit(s[1]) || s[1] == QLatin1Char('*'))) {
        flaggedBefore = true;
        s = s.sliced(1);
    }
    const auto isFraction = [](QStringView number) {
        const qsizetype mark = std::max(number.indexOf(QLatin1Char('.')), number.indexOf(QLatin1Char(',')));
        return mark > 0 && mark <= 4 && isAllDigits(number.first(mark)) && isAllDigits(number.sliced(mark + 1));
    };
    if (s.size() > 1 && isAsciiDigit(s[1])
        && (s.front() == QChar(0x2191) || s.front() == QChar(0x2193)
            || ((s.front() == QLatin1Char('H') || s.front() == QLatin1Char('L')) && isFraction(s.sliced(1))))) {
        flaggedBefore = true;
        s = s.sliced(1);
    }
    qsizetype i = 0;
    while (i < s.size() && i < 2 && isComparisonMark(s[i]))
        ++i;
    const QStringView comparison = s.first(i);
    // A titre: "1:160", "<1:80", and with a slash where the number is a dilution ("1/160"), not
    // a pair ("HIV 1/2").
    static const QRegularExpression titre(QStringLiteral("\\A1([:/])([1-9]\\d{0,5})([)\\],;]*)\\z"));
    if (const auto match = s.sliced(i).startsWith(u"1:") || s.sliced(i).startsWith(u"1/") ? titre.match(s.sliced(i))
                                                                                          : QRegularExpressionMatch();
        match.hasMatch() && (match.capturedView(1) == u":" || isDilution(match.capturedView(2).toInt()))) {
        Token n = token;
        n.kind = Token::Kind::number;
        n.number = match.captured(2);
        n.plain = n.number;
        n.written = QStringLiteral("1") + match.captured(1) + n.number;
        n.comparison = comparison.toString();
        n.titre = true;
        n.closesBracket = !match.capturedView(3).isEmpty() && !match.capturedView(3).startsWith(QLatin1Char(','));
        return {n};
    }
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')) && i + 1 < s.size()
        && isAsciiDigit(s[i + 1]))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < s.size()) {
        const QChar c = s[i];
        if (isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            ++i;
        } else if (isGroupCharacter(c) && i > digitsFrom && isAsciiDigit(s[i - 1]) && i + 1 < s.size()
                   && isAsciiDigit(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    QStringView run = s.sliced(digitsFrom, i - digitsFrom);
    const qsizetype signLength = digitsFrom - comparison.size();
    // A fraction written without its zero: ".8".
    const bool bareFraction = run.size() > 1 && run.front() == QLatin1Char('.') && isAllDigits(run.sliced(1))
                              && digitsFrom == comparison.size();
    if (bareFraction) {
        const QStringView rest = s.sliced(i);
        if (rest.isEmpty() || !(rest.front().isLetterOrNumber() || rest.front() == QLatin1Char('%')
                                || rest.front() == QLatin1Char('/'))) {
            Token n = token;
            n.kind = Token::Kind::number;
            n.number = QLatin1Char('0') + run.toString();
            n.plain = n.number;
            n.written = run.toString();
            n.comparison = comparison.toString();
            n.closesBracket = rest.contains(QLatin1Char(')')) || rest.contains(QLatin1Char(']'));
            return {n};
        }
    }
    if (run.isEmpty() || !isAsciiDigit(run.front()))
        return {token};
    QStringView rest = s.sliced(i);
    bool endsValue = false;
    while (!run.isEmpty() && !isAsciiDigit(run.back())) {
        endsValue = true;
        run.chop(1);
    }
    QString digits = run.toString();
    QString written = s.sliced(digitsFrom - signLength, signLength).toString() + run.toString();
    bool guessed = false;
    if (std::any_of(run.begin(), run.end(), isGroupCharacter)) {
        const auto joined = joinedGroups(run, guessed);
        if (!joined)
            return {token}; // apostrophes or blanks that do not group thousands: "26-0088'412"
        digits = *joined;
    }
    // E-notation belongs to the number: "1.2E+05", "3e6"; "10E3/uL" opens a unit.
    static const QRegularExpression exponentAfter(QStringLiteral("\\A[eE][+-]?\\d{1,3}"));
    if (!endsValue && run != u"10" && !std::any_of(run.begin(), run.end(), isGroupCharacter)) {
        if (const auto match = rest.size() > 1 && (rest.front() == QLatin1Char('e') || rest.front() == QLatin1Char('E'))
                                   ? exponentAfter.match(rest)
                                   : QRegularExpressionMatch();
            match.hasMatch()) {
            digits += match.captured(0);
            written += match.captured(0);
            rest = rest.sliced(match.capturedLength(0));
        }
    }
    QString number = s.sliced(digitsFrom - signLength, signLength).toString() + digits;

    const auto numberToken = [&](bool flagged) {
        Token n = token;
        n.kind = Token::Kind::number;
        n.number = number;
        n.plain = number;
        n.written = written;
        n.comparison = comparison.toString();
        n.flagged = flagged || flaggedBefore;
        n.endsValue = endsValue;
        if (guessed) {
            const qsizetype mark = run.indexOf(QChar(possibleGroupMark));
            n.firstGroup = run.first(mark).toString();
        }
        return n;
    };
    // Closing brackets and punctuation.
    const QStringView closing = trimmedOf(rest, u")],;:");
    if (closing.isEmpty() || closing == u".") {
        Token n = numberToken(false);
        n.closesBracket = rest.contains(QLatin1Char(')')) || rest.contains(QLatin1Char(']'));
        n.endsValue = n.endsValue || rest.contains(QLatin1Char(',')) || closing == u".";
        if (endsValue && rest.isEmpty() && s.back() == QLatin1Char(',')) // "92," before a word
            n.endsValue = true;
        return {n};
    }
    if (endsValue)
        return {token}; // "14.l": a digit read as a letter after a point
    // A power of ten opens a unit ("10^3/uL", "10*9/L", "10E3/uL", "10³/µL"), not a value.
    if (rest.front() == QLatin1Char('^') || rest.front() == QLatin1Char('*') || rest.front() == QChar(0x00b3)
        || rest.front() == QChar(0x00b2) || rest.front() == QChar(0x2076) || rest.front() == QChar(0x2079)
        || ((rest.front() == QLatin1Char('E') || rest.front() == QLatin1Char('e')) && rest.size() > 1
            && isAsciiDigit(rest[1]))) {
        if (rest.front() != QLatin1Char('*') || (rest.size() > 1 && isAsciiDigit(rest[1])))
            return {token};
    }
    // A flag glued to the value: "160H", "2000*", "5.9H", "12↑", "418↑↑", "52[H]".
    static const QRegularExpression gluedFlag(QStringLiteral("\\A(?:H|L|HH|LL|\\*+|\u2191\u2191?|\u2193\u2193?|[(\\[](?:H|L|HH|LL|A)[)\\]])[)\\],;:]*\\z"));
    if (!rest.isEmpty() && gluedFlag.match(rest).hasMatch())
        return {numberToken(true)};
    // A range written as one token: "13.0-17.0", "4,28-5,79", "0-3.3".
    if (comparison.isEmpty() && rest.size() >= 2 && isDash(rest.front()) && isAsciiDigit(rest[1])) {
        qsizetype j = 1;
        while (j < rest.size() && (isAsciiDigit(rest[j]) || rest[j] == QLatin1Char('.') || rest[j] == QLatin1Char(',')))
            ++j;
        const QStringView after = trimmedOf(rest.sliced(j), u")],;:.");
        // Two whole numbers, the first the larger, are a code, not a range: "27215-3361", "718-7".
        const QStringView upper = rest.sliced(1, j - 1);
        const bool descending = isAllDigits(number) && isAllDigits(upper)
                                && number.toLongLong() > upper.toLongLong();
        if (after.isEmpty() && isAsciiDigit(rest[j - 1]) && !descending) {
            Token range = token;
            range.kind = Token::Kind::range;
            range.plain = QString(text).remove(QChar(groupMark)).remove(QChar(possibleGroupMark));
            range.closesBracket = rest.contains(QLatin1Char(')'));
            return {range};
        }
        return {token}; // "1800-425-1234", "25-OH"
    }
    // A unit or a power of ten glued to the value: "82%", "9.1%", "140mmol/L", "2.3x10^4".
    const QString unit = trimmedOf(rest, u",;)]").toString();
    if (unit == QLatin1StringView("%") || words::isListedUnit(unit) || powerOfTen(unit)
        || ((unit.startsWith(QLatin1Char('x')) || unit.startsWith(QChar(0x00d7))) && unit.contains(QLatin1Char('/'))
            && powerOfTen(unit.first(unit.indexOf(QLatin1Char('/')))))) {
        Token n = numberToken(false);
        n.text = text.left(text.size() - rest.size());
        Token u;
        u.text = unit;
        u.cell = cell;
        return {n, u};
    }
    return {token};
}

bool isComparisonWord(const Token &token)
{
    if (token.kind != Token::Kind::word)
        return false;
    const QString &t = token.text;
    if (!t.isEmpty() && t.size() <= 2) {
        bool marks = true;
        for (QChar c : t)
            marks = marks && isComparisonMark(c);
        if (marks)
            return true;
    }
    return t.compare(QLatin1StringView("or"), Qt::CaseInsensitive) == 0;
}

bool isTimesSign(QStringView text)
{
    return text == u"x" || text == u"X" || text == u"\u00d7";
}

// A unit with a quantity of its own before its volume ("IU/mL", "copies/mL", "U/L"): a power of
// ten before it multiplies the value.
bool isUnitWithQuantity(QStringView text)
{
    const QString unit = bare(text);
    return !unit.isEmpty() && !unit.startsWith(QLatin1Char('/')) && unit.contains(QLatin1Char('/'))
           && !powerOfTen(unit.first(unit.indexOf(QLatin1Char('/'))))
           && words::unitKind(unit) == UnitKind::lab;
}

// Whether the number at `index` is the low end of a range written after it: "70 - 100".
bool opensRange(const QList<Token> &tokens, qsizetype index)
{
    return index + 2 < tokens.size() && tokens.at(index + 2).kind == Token::Kind::number
           && tokens.at(index + 1).text.size() == 1 && isDash(tokens.at(index + 1).text.front());
}

// Joins comparison marks to the number after them ("<", "2.0"; "> OR =", "60"; "até", "40"),
// two numbers and the word between them into a range ("13,0", "-", "17,0"; "30", "à", "100"),
// a power of ten to the value before it when a unit with a quantity follows ("2.3", "x", "10^4",
// "IU/mL"), and otherwise to the unit it opens ("x", "10^3/uL"; "x", "E9/L").
bool writesLowerCase(const QList<Token> &tokens)
{
    for (const Token &token : tokens) {
        if (token.kind == Token::Kind::word && std::any_of(token.text.begin(), token.text.end(), [](QChar c) { return c.isLower(); }))
            return true;
    }
    return false;
}

QList<Token> merged(const QList<Token> &tokens)
{
    QStringList texts;
    texts.reserve(tokens.size());
    for (const Token &token : tokens)
        texts.append(token.text);
    QList<Token> out;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Token token = tokens.at(i);
        // Comparison marks and words before a number.
        if (isComparisonWord(token) && token.text.compare(QLatin1StringView("or"), Qt::CaseInsensitive) != 0
            && token.text != QLatin1StringView("=")) {
            qsizetype j = i;
            QStringList marks;
            while (j < tokens.size() && isComparisonWord(tokens.at(j)) && j - i < 3)
                marks.append(tokens.at(j++).text);
            if (j < tokens.size() && tokens.at(j).kind == Token::Kind::number && tokens.at(j).comparison.isEmpty()) {
                Token number = tokens.at(j);
                number.comparison = marks.join(QLatin1Char(' '));
                number.text = number.comparison + QLatin1Char(' ') + number.text;
                number.opensBracket = number.opensBracket || token.text.startsWith(QLatin1Char('('));
                out.append(number);
                i = j;
                continue;
            }
        }
        if (token.kind == Token::Kind::word && i + 1 < tokens.size()) {
            const qsizetype limitWords = words::phraseAt(texts, i, Role::limit);
            if (limitWords > 0 && i + limitWords < tokens.size()
                && tokens.at(i + limitWords).kind == Token::Kind::number
                && tokens.at(i + limitWords).comparison.isEmpty() && !out.isEmpty()) {
                Token number = tokens.at(i + limitWords);
                number.comparison = texts.mid(i, limitWords).join(QLatin1Char(' '));
                number.text = number.comparison + QLatin1Char(' ') + number.text;
                out.append(number);
                i += limitWords;
                continue;
            }
        }
        // A range: number, joining word, number. A capital "A" between two numbers of a line
        // written in both cases is a high value's flag (alto), not "a": "236 A 241".
        if (token.kind == Token::Kind::number && token.comparison.isEmpty() && !token.endsValue && !token.titre
            && i + 2 < tokens.size() && tokens.at(i + 2).kind == Token::Kind::number
            && tokens.at(i + 2).comparison.isEmpty() && tokens.at(i + 1).kind == Token::Kind::word
            && words::is(tokens.at(i + 1).text, Role::joiner) && !opensRange(tokens, i + 2)
            && !(tokens.at(i + 1).text == QLatin1StringView("A") && writesLowerCase(tokens))) {
            Token range = token;
            range.kind = Token::Kind::range;
            range.text = token.text + QLatin1Char(' ') + tokens.at(i + 1).text + QLatin1Char(' ') + tokens.at(i + 2).text;
            range.plain = token.plain + QLatin1Char(' ') + tokens.at(i + 1).text + QLatin1Char(' ') + tokens.at(i + 2).plain;
            range.closesBracket = tokens.at(i + 2).closesBracket;
            out.append(range);
            i += 2;
            continue;
        }
        // A power of ten after the value, before a unit of its own: "2.3 x 10^4 IU/mL".
        if (token.kind == Token::Kind::number && !token.titre && token.exponent == 0
            && !token.number.contains(QLatin1Char('e')) && !token.number.contains(QLatin1Char('E'))) {
            qsizetype p = i + 1;
            if (p < tokens.size() && isTimesSign(tokens.at(p).text))
                ++p;
            if (p + 1 < tokens.size() && tokens.at(p).kind == Token::Kind::word && isUnitWithQuantity(tokens.at(p + 1).text)) {
                if (const auto exponent = powerOfTen(tokens.at(p).text)) {
                    Token number = token;
                    number.exponent = *exponent;
                    for (qsizetype k = i + 1; k <= p; ++k) {
                        number.text += QLatin1Char(' ') + tokens.at(k).text;
                        number.written += QLatin1Char(' ') + tokens.at(k).text;
                    }
                    out.append(number);
                    i = p;
                    continue;
                }
            }
        }
        // "x 10^3/uL" and "x E9/L" are one unit.
        if (token.kind == Token::Kind::word && i + 1 < tokens.size() && isTimesSign(token.text)
            && tokens.at(i + 1).kind == Token::Kind::word
            && (tokens.at(i + 1).text.startsWith(QLatin1StringView("10"))
                || (tokens.at(i + 1).text.size() > 1 && (tokens.at(i + 1).text.front() == QLatin1Char('E')
                                                         || tokens.at(i + 1).text.front() == QLatin1Char('e'))
                    && isAsciiDigit(tokens.at(i + 1).text.at(1))))) {
            Token unit = tokens.at(i + 1);
            unit.kind = Token::Kind::word;
            unit.text = token.text + QLatin1Char(' ') + tokens.at(i + 1).text;
            out.append(unit);
            ++i;
            continue;
        }
        out.append(token);
    }
    return out;
}

} // namespace

Line tokenize(const QString &text)
{
    Line line;
    QStringList cells;
    if (text.contains(QLatin1Char('|'))) {
        line.pipeTable = true;
        cells = text.split(QLatin1Char('|'));
    } else {
        cells = {text};
    }
    QList<QStringList> cellWords;
    QStringList all;
    for (const QString &cellText : std::as_const(cells)) {
        QStringList words;
        for (const QString &word : cellText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Dot leaders and stray points between a name and its value.
            if (!trimmedOf(word, u".\u2026").isEmpty())
                words.append(word);
        }
        mendWords(words);
        all += words;
        cellWords.append(words);
    }
    const bool certain = groupsThousandsWithBlanks(all);
    QList<Token> raw;
    int cell = 0;
    for (const QStringList &cellList : std::as_const(cellWords)) {
        if (cellList.isEmpty())
            continue;
        // A table's first cell holding only a row number.
        if (line.pipeTable && raw.isEmpty() && cellList.size() == 1 && isAllDigits(cellList.constFirst()))
            continue;
        if (!raw.isEmpty()) {
            Token separator;
            separator.kind = Token::Kind::separator;
            separator.text = QStringLiteral("|");
            raw.append(separator);
        }
        ++cell;
        for (const QString &word : joinDigitGroups(cellList, certain))
            raw.append(classify(word, cell));
    }
    // Bullets and list numbers that open the line.
    static const QRegularExpression listNumber(QStringLiteral("\\A(?:\\(?\\d{1,2}(?:[.)]|\\.-|\\)-)|[a-z]\\))\\z"));
    while (raw.size() > 1) {
        const QString &first = raw.constFirst().text;
        if (raw.constFirst().kind == Token::Kind::separator) {
            raw.removeFirst();
        } else if (words::is(first, Role::bullet)
                   // A quote's ">" before a number is the number's limit: "> 1.04 mmol/L".
                   && !(first.size() == 1 && isComparisonMark(first.front()) && raw.at(1).kind == Token::Kind::number)) {
            line.bulleted = true;
            raw.removeFirst();
        } else if (first.size() <= 4 && listNumber.match(first).hasMatch() && hasLetter(raw.at(1).text)) {
            line.listNumbered = true;
            raw.removeFirst();
        } else {
            break;
        }
    }
    if (!raw.isEmpty() && raw.constFirst().kind == Token::Kind::word) {
        // A bullet glued to the first word: "·Optimal", "•Glucose".
        Token &first = raw.first();
        if (first.text.size() > 1 && words::is(first.text.first(1), Role::bullet) && first.text.at(1).isLetter()) {
            first.text.remove(0, 1);
            line.bulleted = true;
        }
    }
    line.tokens = merged(raw);
    return line;
}

} // namespace orvu::ReportLine
