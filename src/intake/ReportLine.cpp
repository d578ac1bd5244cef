#include "ReportLine.h"

#include "HealthDataSheetImporter.h"
#include "ReportVocabulary.h"

#include "model/LabNames.h"
#include "model/TextRules.h"

#include <QRegularExpression>

namespace orvu::ReportLine {

namespace {

namespace words = ReportVocabulary;
using words::Role;
using words::UnitKind;

constexpr qsizetype minimumNameLength = 2;
constexpr qsizetype maximumNameLength = 80;
constexpr qsizetype minimumNameLetters = 2;
constexpr qsizetype maximumUnitLength = 24;
// A bare integer this long, with no evidence of a result, is an identifier or a postcode.
constexpr qsizetype identifierDigits = 5;
// A prose line: this many words with a verb among them, or this many words at all.
constexpr qsizetype proseWordsWithVerb = 5;
constexpr qsizetype proseWords = 10;
// How far after a value its unit may stand (past flags, ranges and previous results).
constexpr qsizetype unitSearchTokens = 6;
// A known name may run over this many words, numbers of its own included ("CA 19-9").
constexpr qsizetype knownNameWords = 6;
// A numbered list's line is a result only with a unit and a short name ("1. Glucose 92 mg/dL").
constexpr qsizetype numberedResultWords = 4;

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isDash(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2010) || c == QChar(0x2013) || c == QChar(0x2014);
}

bool isComparisonMark(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QChar(0x2264) || c == QChar(0x2265)
           || c == QLatin1Char('=') || c == QLatin1Char('~') || c == QChar(0x2248);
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

// `text` without the characters of `set` at either end.
QStringView trimmedOf(QStringView text, QStringView set)
{
    while (!text.isEmpty() && set.contains(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && set.contains(text.back()))
        text.chop(1);
    return text;
}

// A word as the vocabulary compares it: without brackets and closing punctuation.
QString bare(QStringView token)
{
    return trimmedOf(token, u",;:.()[]|\"'").toString();
}

struct Token
{
    enum class Kind { word, number, range, separator };
    Kind kind = Kind::word;
    QString text;       // as written on the line (merged tokens joined with a blank)
    QString number;     // number: sign and digits with their separators
    QString comparison; // number: the comparison written before it ("<", "> OR =", "até")
    bool flagged = false;     // number: a flag glued to it ("160H", "2000*")
    bool endsValue = false;   // number: a comma or point closes it ("92,", "12.")
    bool opensBracket = false;
    bool closesBracket = false;
    int cell = 0;
};

// Splits a number that opens a token from what is glued to it: "82%", "160H", "13.0-17.0",
// "140mmol/L". Gives the token's pieces, or the token as a word.
QList<Token> classify(const QString &text, int cell)
{
    Token token;
    token.text = text;
    token.cell = cell;
    QStringView s(text);
    while (!s.isEmpty() && (s.front() == QLatin1Char('(') || s.front() == QLatin1Char('['))) {
        token.opensBracket = true;
        s = s.sliced(1);
    }
    qsizetype i = 0;
    while (i < s.size() && i < 2 && isComparisonMark(s[i]))
        ++i;
    const QStringView comparison = s.first(i);
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')) && i + 1 < s.size()
        && isAsciiDigit(s[i + 1]))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < s.size() && (isAsciiDigit(s[i]) || s[i] == QLatin1Char('.') || s[i] == QLatin1Char(',')))
        ++i;
    QStringView run = s.sliced(digitsFrom, i - digitsFrom);
    const qsizetype signLength = digitsFrom - comparison.size();
    if (run.isEmpty() || !isAsciiDigit(run.front()))
        return {token};
    QStringView rest = s.sliced(i);
    bool endsValue = false;
    while (!run.isEmpty() && !isAsciiDigit(run.back())) {
        endsValue = true;
        run.chop(1);
    }
    const QString number = s.sliced(digitsFrom - signLength, signLength).toString() + run.toString();

    const auto numberToken = [&](bool flagged) {
        Token n = token;
        n.kind = Token::Kind::number;
        n.number = number;
        n.comparison = comparison.toString();
        n.flagged = flagged;
        n.endsValue = endsValue;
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
        if (!(rest.front() == QLatin1Char('*') && rest.size() > 1 && !isAsciiDigit(rest[1])))
            return {token};
    }
    // A flag glued to the value: "160H", "2000*", "5.9H", "12↑".
    static const QRegularExpression gluedFlag(QStringLiteral("\\A(?:H|L|HH|LL|\\*+|\u2191|\u2193|\\(H\\)|\\(L\\))[)\\],;:]*\\z"));
    if (gluedFlag.match(rest).hasMatch())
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
            range.closesBracket = rest.contains(QLatin1Char(')'));
            return {range};
        }
        return {token}; // "1800-425-1234", "25-OH"
    }
    // A unit glued to the value: "82%", "9.1%", "140mmol/L".
    const QString unit = trimmedOf(rest, u",;)]").toString();
    if (unit == QLatin1StringView("%") || words::isListedUnit(unit)) {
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

// Joins comparison marks to the number after them ("<", "2.0"; "> OR =", "60"; "até", "40"),
// two numbers and the word between them into a range ("13,0", "-", "17,0"; "30", "à", "100"),
// and a power of ten to the "x" before it ("x", "10^3/uL").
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
        // A range: number, joining word, number.
        if (token.kind == Token::Kind::number && token.comparison.isEmpty() && !token.endsValue
            && i + 2 < tokens.size() && tokens.at(i + 2).kind == Token::Kind::number
            && tokens.at(i + 2).comparison.isEmpty() && tokens.at(i + 1).kind == Token::Kind::word
            && words::is(tokens.at(i + 1).text, Role::joiner)) {
            Token range = token;
            range.kind = Token::Kind::range;
            range.text = token.text + QLatin1Char(' ') + tokens.at(i + 1).text + QLatin1Char(' ') + tokens.at(i + 2).text;
            range.closesBracket = tokens.at(i + 2).closesBracket;
            out.append(range);
            i += 2;
            continue;
        }
        // "x 10^3/uL" is one unit.
        if (token.kind == Token::Kind::word && i + 1 < tokens.size()
            && (token.text == QLatin1StringView("x") || token.text == QLatin1StringView("X")
                || token.text == QStringLiteral("\u00d7"))
            && tokens.at(i + 1).kind == Token::Kind::word && tokens.at(i + 1).text.startsWith(QLatin1StringView("10"))) {
            Token unit = tokens.at(i + 1);
            unit.kind = Token::Kind::word;
            unit.text = token.text + tokens.at(i + 1).text;
            out.append(unit);
            ++i;
            continue;
        }
        out.append(token);
    }
    return out;
}

// The line's tokens: pipe-table cells apart, list numbers, bullets and dot leaders left out.
struct Line
{
    QList<Token> tokens;
    bool pipeTable = false;
    bool listNumbered = false;
    bool bulleted = false;
};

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
    QList<Token> raw;
    int cell = 0;
    for (const QString &cellText : std::as_const(cells)) {
        const QString trimmed = cellText.trimmed();
        if (trimmed.isEmpty())
            continue;
        // A table's first cell holding only a row number.
        if (line.pipeTable && raw.isEmpty() && isAllDigits(trimmed))
            continue;
        if (!raw.isEmpty()) {
            Token separator;
            separator.kind = Token::Kind::separator;
            separator.text = QStringLiteral("|");
            raw.append(separator);
        }
        ++cell;
        for (const QString &word : trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Dot leaders and stray points between a name and its value.
            if (trimmedOf(word, u".\u2026").isEmpty())
                continue;
            raw.append(classify(word, cell));
        }
    }
    // Bullets and list numbers that open the line.
    static const QRegularExpression listNumber(QStringLiteral("\\A\\(?\\d{1,2}[.)]\\z"));
    while (raw.size() > 1) {
        const QString &first = raw.constFirst().text;
        if (raw.constFirst().kind == Token::Kind::separator) {
            raw.removeFirst();
        } else if (words::is(first, Role::bullet)) {
            line.bulleted = true;
            raw.removeFirst();
        } else if (listNumber.match(first).hasMatch() && hasLetter(raw.at(1).text)) {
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

bool isMonthName(QStringView word)
{
    static const QRegularExpression month(
        QStringLiteral("\\A(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\\.?,?\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return word.size() >= 3 && month.match(word.toString()).hasMatch();
}

bool isYearText(QStringView text)
{
    const QStringView digits = trimmedOf(text, u",.;:");
    return digits.size() == 4 && isAllDigits(digits);
}

// Whether the number at `index` is the day of a written date: "24 May 1977", "February 12, 2026".
bool isDayOfDate(const QList<Token> &tokens, qsizetype index)
{
    if (index + 2 < tokens.size() && isMonthName(tokens.at(index + 1).text) && isYearText(tokens.at(index + 2).text))
        return true;
    return index > 0 && index + 1 < tokens.size() && isMonthName(tokens.at(index - 1).text)
           && isYearText(tokens.at(index + 1).text);
}

// Whether the number at `index` belongs to the name: the number of a kind ("Type 1 diabetes"),
// a number before a dash and a word ("25 - HYDROXY"), or one that closes a bracket opened in the
// name ("(CKD EPI Equation 2021)").
bool isPartOfName(const QList<Token> &tokens, qsizetype index)
{
    const Token &token = tokens.at(index);
    if (token.kind != Token::Kind::number)
        return false;
    const bool wordFollows = index + 1 < tokens.size() && tokens.at(index + 1).kind == Token::Kind::word
                             && hasLetter(tokens.at(index + 1).text);
    if (index > 0 && bare(tokens.at(index - 1).text).compare(QLatin1StringView("type"), Qt::CaseInsensitive) == 0
        && token.number.size() <= 2 && isAllDigits(token.number) && wordFollows)
        return true;
    if (token.closesBracket && !token.opensBracket) {
        qsizetype open = 0;
        for (qsizetype i = 0; i < index; ++i)
            open += tokens.at(i).text.count(QLatin1Char('(')) - tokens.at(i).text.count(QLatin1Char(')'));
        if (open > 0)
            return true;
    }
    if (index + 1 >= tokens.size() || tokens.at(index + 1).text.isEmpty() || !isDash(tokens.at(index + 1).text.front()))
        return false;
    QStringView word = tokens.at(index + 1).text;
    while (!word.isEmpty() && isDash(word.front()))
        word = word.sliced(1);
    if (word.isEmpty()) {
        if (index + 2 >= tokens.size())
            return false;
        word = tokens.at(index + 2).text;
    }
    if (word.isEmpty() || !word.front().isLetter())
        return false;
    return !words::is(bare(word), Role::flag) && bare(word).compare(QLatin1StringView("normal"), Qt::CaseInsensitive) != 0;
}

// The stop words of marker names: a name equal to one, or ending in one after a blank or "/".
bool endsWithStopWord(const QString &name)
{
    QString lower = name.toLower();
    while (!lower.isEmpty() && QStringLiteral(".#: ").contains(lower.back()))
        lower.chop(1);
    const auto check = [](QStringView text) {
        if (text.isEmpty())
            return false;
        if (words::is(text, Role::stop))
            return true;
        // The last one or two words.
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        const qsizetype cut = std::max(blank, slash);
        if (cut >= 0 && words::is(trimmedOf(text.sliced(cut + 1), u".#:"), Role::stop))
            return true;
        if (blank > 0) {
            const qsizetype before = text.first(blank).lastIndexOf(QLatin1Char(' '));
            if (words::is(text.sliced(before + 1), Role::stop))
                return true;
        }
        return false;
    };
    if (check(lower))
        return true;
    const qsizetype slash = lower.lastIndexOf(QLatin1Char('/'));
    return slash > 0 && check(text::trimmedView(QStringView(lower).first(slash)));
}

QStringList wordsOf(const QString &name)
{
    static const QRegularExpression separators(QStringLiteral("[\\s/|,;:()\\[\\]]+"));
    QStringList out;
    for (const QString &part : name.split(separators, Qt::SkipEmptyParts)) {
        const QString word = bare(part);
        if (!word.isEmpty() && hasLetter(word))
            out.append(word);
    }
    return out;
}

// A name of only guideline categories and reference groups: "Desirable", "Very High", "Adults",
// "Pregnancy, first trimester", "Near optimal/above optimal".
bool isCategoryName(const QStringList &nameWords)
{
    if (nameWords.isEmpty())
        return false;
    for (const QString &word : nameWords) {
        if (!(words::roles(word) & (Role::category | Role::population | Role::function)))
            return false;
    }
    return true;
}

bool containsRole(const QStringList &nameWords, quint32 roles)
{
    for (const QString &word : nameWords) {
        if (words::roles(word) & roles)
            return true;
    }
    return false;
}

// What a line says around its value.
struct Evidence
{
    QString unit;
    UnitKind unitKind = UnitKind::none;
    bool flag = false;
    QStringList references;
    bool threshold = false;
    bool frequency = false;
    bool addressAfter = false;
    bool phoneAfter = false;
    bool ofCount = false;
};

Evidence evidenceAfter(const QList<Token> &tokens, qsizetype value)
{
    Evidence e;
    const Token &v = tokens.at(value);
    e.flag = v.flagged;
    QStringList texts;
    for (const Token &token : tokens)
        texts.append(bare(token.text));
    bool unitOpen = !v.endsValue;
    for (qsizetype i = value + 1; i < tokens.size(); ++i) {
        const Token &token = tokens.at(i);
        const qsizetype distance = i - value;
        if (token.kind == Token::Kind::range || (token.kind == Token::Kind::number && !token.comparison.isEmpty())) {
            e.references.append(token.text);
            continue;
        }
        if (token.kind == Token::Kind::number) {
            if (distance == 1 && isAllDigits(token.number) && token.number.size() >= 3 && isAllDigits(v.number))
                e.phoneAfter = true;
            // "1 of 3", "1 von 2": a count of pages or orders.
            if (distance == 2 && words::is(texts.at(i - 1), Role::function) && isAllDigits(token.number))
                e.ofCount = true;
            continue;
        }
        if (token.kind == Token::Kind::separator)
            continue;
        const QString word = bare(token.text);
        if (words::phraseAt(texts, i, Role::threshold) > 0)
            e.threshold = true;
        if (words::phraseAt(texts, i, Role::frequency) > 0)
            e.frequency = true;
        if (distance <= 3 && (words::is(word, Role::address) || words::endsWithStreetWord(word)))
            e.addressAfter = true;
        if (words::is(word, Role::flag) || token.text == QLatin1StringView("*")) {
            // "1 High Street": a flag word that names a street is no flag.
            const bool streetName = i + 1 < tokens.size()
                                    && (words::is(texts.at(i + 1), Role::address) || words::endsWithStreetWord(texts.at(i + 1)));
            if (distance <= 3 && !streetName)
                e.flag = true;
            continue;
        }
        if (!unitOpen || !e.unit.isEmpty() || distance > unitSearchTokens)
            continue;
        if (!hasLetter(token.text) && !token.text.contains(QLatin1Char('%')))
            continue; // a date, a time or a previous result between the value and its unit
        QString unit = trimmedOf(token.text, u",;()[]").toString();
        while (unit.endsWith(QLatin1Char('.')) && unit.size() > 1)
            unit.chop(1);
        if (const auto repaired = words::repairedUnit(unit))
            unit = *repaired;
        UnitKind kind = words::unitKind(unit);
        if (kind == UnitKind::none || HealthDataSheetImporter::isNoUnit(unit) || text::exceeds(unit, maximumUnitLength)) {
            unitOpen = false; // a word: whatever follows is not this value's unit
            continue;
        }
        e.unit = unit;
        e.unitKind = kind;
    }
    return e;
}

bool isProse(const QStringList &nameWords, const QList<Token> &tokens, qsizetype value, const Evidence &e)
{
    if (nameWords.size() >= 2 && words::is(nameWords.constLast(), Role::function))
        return true;
    qsizetype count = 0;
    bool verb = false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // The words of merged tokens too ("below" in "below 15").
        const QString &text = tokens.at(i).text;
        const QStringList parts = text.contains(QLatin1Char(' ')) ? text.split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                                                 : QStringList{text};
        for (const QString &part : parts) {
            if (!hasLetter(part))
                continue;
            const QString word = bare(part);
            if (word.isEmpty() || word == e.unit || words::is(word, Role::flag) || words::unitKind(word) != UnitKind::none)
                continue;
            ++count;
            verb = verb || words::is(word, Role::verb);
        }
    }
    Q_UNUSED(value);
    return count >= proseWords || (verb && count >= proseWordsWithVerb);
}

} // namespace

std::optional<Reading> read(const QString &cleaned)
{
    bool anyDigit = false;
    for (QChar c : cleaned) {
        if (isAsciiDigit(c)) {
            anyDigit = true;
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;

    QString text = cleaned;
    for (QChar c : cleaned) {
        if (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06) {
            text = text.normalized(QString::NormalizationForm_KC);
            break;
        }
    }
    // Emphasis of Markdown ("**LDL**"), code marks, and code annotations ("(LOINC: 718-7)").
    text.remove(QStringLiteral("**"));
    text.remove(QStringLiteral("__"));
    text.remove(QLatin1Char('`'));
    text = LabNames::withoutCodeAnnotations(text);
    const Line line = tokenize(text);
    const QList<Token> &tokens = line.tokens;
    if (tokens.size() < 2)
        return std::nullopt;

    // A name the table knows may hold numbers of its own ("CA 19-9", "25 (OH) Vitamin D").
    // Looked for only where the first number may be part of a name: it opens the line, it is a
    // range, or words or another number follow it.
    qsizetype nameEnd = 0;
    {
        qsizetype first = -1;
        QStringList early;
        for (qsizetype i = 0; i < tokens.size() && i < knownNameWords; ++i) {
            if (tokens.at(i).kind == Token::Kind::separator)
                break;
            if (first < 0 && tokens.at(i).kind != Token::Kind::word)
                first = i;
            early.append(tokens.at(i).text);
        }
        bool mayBeName = false;
        if (first >= 0 && first + 1 < early.size()) {
            const Token &after = tokens.at(first + 1);
            mayBeName = first == 0 || tokens.at(first).kind == Token::Kind::range || after.kind != Token::Kind::word
                        || (hasLetter(after.text) && words::unitKind(bare(after.text)) == UnitKind::none
                            && !words::is(bare(after.text), Role::flag));
        }
        if (mayBeName) {
            for (qsizetype n = early.size(); n > first; --n) {
                if (!LabNames::key(early.at(n - 1)).isEmpty()
                    && LabNames::isKnown(early.first(n).join(QLatin1Char(' ')))) {
                    nameEnd = n;
                    break;
                }
            }
        }
        if (nameEnd >= tokens.size())
            nameEnd = 0;
    }
    if (nameEnd == 0 && tokens.constFirst().kind != Token::Kind::word)
        return std::nullopt; // a line that opens with a number

    // The value: the first number after the name that is not part of it. A range may stand
    // between the name and the value ("CYFRA 21-1 0-3.3 1.8 ng/mL"); a range alone is a line of
    // reference values.
    qsizetype value = -1;
    qsizetype rangeBefore = -1;
    for (qsizetype i = nameEnd; i < tokens.size(); ++i) {
        const Token &token = tokens.at(i);
        if (token.kind == Token::Kind::range) {
            if (i == 0)
                return std::nullopt;
            if (i + 1 < tokens.size() && tokens.at(i + 1).kind == Token::Kind::number
                && tokens.at(i + 1).comparison.isEmpty()) {
                rangeBefore = i;
                value = i + 1;
            }
            break;
        }
        if (token.kind != Token::Kind::number || (i > 0 && isPartOfName(tokens, i)))
            continue;
        if (i == 0)
            return std::nullopt;
        value = i;
        break;
    }
    if (value < 0 || isDayOfDate(tokens, value))
        return std::nullopt;
    const Token &v = tokens.at(value);
    // "4. 1": a number cut in two.
    if (v.endsValue && v.text.endsWith(QLatin1Char('.')) && value + 1 < tokens.size()
        && tokens.at(value + 1).kind == Token::Kind::number && isAllDigits(tokens.at(value + 1).number))
        return std::nullopt;

    // The name: what stands before the value (in a table, the last cell with words before it).
    const qsizetype nameStop = rangeBefore >= 0 ? rangeBefore : value;
    QStringList nameParts;
    bool newCell = false;
    for (qsizetype i = 0; i < nameStop; ++i) {
        const Token &token = tokens.at(i);
        if (token.kind == Token::Kind::separator) {
            newCell = true;
            continue;
        }
        if (newCell) {
            nameParts.clear(); // an earlier cell of the table
            newCell = false;
        }
        nameParts.append(token.text);
    }
    QString name = text::trimmed(trimmedOf(nameParts.join(QLatin1Char(' ')), u":|-=\u2013\u2014\u00b7\u2022*.").toString());
    name = text::trimmed(name);
    if (name.size() < minimumNameLength || text::graphemeCount(name) < minimumNameLength
        || text::exceeds(name, maximumNameLength)
        || (text::letterCount(name) < minimumNameLetters && !LabNames::isKnown(name)) // "B12", "T4"
        || endsWithStopWord(name))
        return std::nullopt;
    const QStringList nameWords = wordsOf(name);

    Evidence e = evidenceAfter(tokens, value);
    if (rangeBefore >= 0)
        e.references.prepend(tokens.at(rangeBefore).text);

    // A name the table knows as written, or the one a misreading stands for.
    bool known = LabNames::isKnown(name);
    if (!known) {
        std::optional<QString> repaired = words::repairedName(name);
        if (!repaired)
            repaired = LabNames::repairedName(name);
        if (repaired) {
            name = *repaired;
            known = true;
        }
    }

    // Never a result: a guideline's categories and reference groups, prose, thresholds.
    if (isCategoryName(nameWords))
        return std::nullopt;
    if (!known && containsRole(nameWords, Role::guideline))
        return std::nullopt;
    if (!v.comparison.isEmpty() && containsRole(nameWords, Role::category | Role::population | Role::guideline))
        return std::nullopt;
    qsizetype rangesInName = 0;
    for (qsizetype i = 0; i < nameStop; ++i) {
        const Token &token = tokens.at(i);
        rangesInName += (i >= nameEnd && (token.kind == Token::Kind::range
                                          || (token.kind == Token::Kind::number && !token.comparison.isEmpty())))
                            ? 1
                            : 0;
    }
    if (rangesInName >= 2)
        return std::nullopt;
    if (e.threshold || isProse(nameWords, tokens, value, e))
        return std::nullopt;
    // A row of a guideline's thresholds: the value is itself a limit, and more follow it.
    if (!v.comparison.isEmpty() && e.references.size() >= 2)
        return std::nullopt;
    // A telephone number: an area code in brackets and the digits after it.
    if (v.opensBracket && v.closesBracket && value + 1 < tokens.size() && !tokens.at(value + 1).text.isEmpty()
        && isAsciiDigit(tokens.at(value + 1).text.front()))
        return std::nullopt;

    // Evidence that the number is a result.
    const bool labUnit = e.unitKind == UnitKind::lab || e.unitKind == UnitKind::count;
    const bool doseOrTime = e.unitKind == UnitKind::dose || e.unitKind == UnitKind::period
                            || e.unitKind == UnitKind::schedule || e.frequency;
    const bool evidence = labUnit || !e.references.isEmpty() || e.flag || (known && !doseOrTime);

    if (!evidence) {
        const QString &digits = v.number;
        const bool integer = isAllDigits(digits);
        const QString last = nameWords.isEmpty() ? QString() : nameWords.constLast();
        const bool cue =
            doseOrTime || e.unitKind == UnitKind::measure
            || containsRole(nameWords, Role::medication | Role::instrument)
            || (!last.isEmpty() && words::is(last, Role::label))
            || (integer && digits.size() <= 2 && !last.isEmpty() && words::is(last, Role::edition))
            // an aside in brackets the line goes on after, or a telephone's area code
            || (v.opensBracket && (!v.closesBracket || e.phoneAfter || (value + 1 < tokens.size()
                                                                          && tokens.at(value + 1).kind != Token::Kind::word)))
            || e.phoneAfter || e.ofCount
            // a number that opens a heading or a note ("Visit 1: feeling well", "Week 3:")
            || v.text.endsWith(QLatin1Char(':'))
            || (integer && (e.addressAfter || containsRole(nameWords.mid(std::max<qsizetype>(0, nameWords.size() - 2)), Role::address)
                            || (!last.isEmpty() && words::endsWithStreetWord(last))))
            || (integer && digits.size() == 4 && digits.toInt() >= 1900 && digits.toInt() <= 2100)
            || (integer && (digits.size() >= identifierDigits || (digits.size() >= 2 && digits.front() == QLatin1Char('0'))))
            || (line.listNumbered && (e.unit.isEmpty() || nameWords.size() >= numberedResultWords));
        if (cue)
            return std::nullopt;
    } else if (line.listNumbered && e.unit.isEmpty() && !known && e.references.isEmpty()) {
        return std::nullopt; // a numbered note with a flag-like word
    }

    Reading reading;
    reading.name = name.simplified();
    QString result = v.comparison.isEmpty() ? v.number : v.comparison + (v.text.startsWith(v.comparison + QLatin1Char(' ')) ? QStringLiteral(" ") : QString()) + v.number;
    reading.resultText = result;
    reading.numberText = v.number;
    reading.unit = e.unit;
    reading.wholeCount = e.unitKind == UnitKind::count;
    reading.references = e.references;
    return reading;
}

} // namespace orvu::ReportLine
