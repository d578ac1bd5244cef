#include "ReportLine.h"

#include "DecimalText.h"
#include "NumberReader.h"
#include "ReportLineColumns.h"
#include "ReportLineEvidence.h"
#include "ReportLineNames.h"
#include "ReportLineTokens.h"
#include "ReportLineWords.h"
#include "ReportVocabulary.h"

#include "model/LabNames.h"
#include "model/TextRules.h"

#include <QRegularExpression>

#include <utility>

namespace orvu::ReportLine {

namespace {

namespace words = ReportVocabulary;
using words::Role;
using words::UnitKind;

constexpr qsizetype minimumNameLength = 2;
constexpr qsizetype maximumNameLength = 80;
constexpr qsizetype minimumNameLetters = 2;
// A known name may run over this many words, numbers of its own included ("CA 19-9").
constexpr qsizetype knownNameWords = 6;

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

} // namespace

std::optional<Reading> read(const QString &cleaned)
{
    // A line writes its numbers in ASCII digits or in those of Arabic script; in a line whose
    // numbers are ASCII, a digit of another script is a character of a word.
    bool anyDigit = false;
    bool arabicDigits = false;
    bool arabicMarks = false;
    bool directionMarks = false;
    for (QChar c : cleaned) {
        if (isAsciiDigit(c)) {
            anyDigit = true;
        } else if (c.unicode() >= 0x060c && c.unicode() <= 0x06f9) {
            arabicDigits = arabicDigits || isArabicDigit(c);
            arabicMarks = arabicMarks || isArabicNumberMark(c);
            directionMarks = directionMarks || isDirectionMark(c);
        } else if (c.unicode() >= 0x200b) {
            directionMarks = directionMarks || isDirectionMark(c);
        }
    }
    if (!anyDigit && !arabicDigits)
        return std::nullopt;
    const bool asciiNumbers = arabicDigits && anyDigit && writesAsciiNumbers(cleaned);

    const bool arabicNumbers = arabicDigits && !asciiNumbers;
    QString text = arabicNumbers || arabicMarks ? withLatinDigits(cleaned, arabicNumbers) : cleaned;
    // The marks that set the direction of mixed Arabic and Latin text are invisible: "\u200e13.5\u200e".
    if (directionMarks) {
        text.removeIf(isDirectionMark);
        text = text.simplified();
    }
    for (QChar c : cleaned) {
        if (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06) {
            text = text.normalized(QString::NormalizationForm_KC);
            break;
        }
    }
    // Emphasis of Markdown, code marks, and code annotations ("(LOINC: 718-7)").
    removeMarkdownMarks(text);
    text = LabNames::withoutCodeAnnotations(text);
    const Line line = tokenize(text);
    QList<Token> tokens = line.tokens;
    dropLineOpening(tokens);
    putReversedCellsInOrder(tokens);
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
        // What follows the first number, past the bars of a table's cells.
        qsizetype next = first + 1;
        while (first >= 0 && next < tokens.size() && tokens.at(next).kind == Token::Kind::separator)
            ++next;
        bool mayBeName = false;
        if (first >= 0 && next < tokens.size() && (next == first + 1 ? first + 1 < early.size() : first > 0)) {
            const Token &after = tokens.at(next);
            mayBeName = first == 0 || tokens.at(first).kind == Token::Kind::range || after.kind != Token::Kind::word
                        || (hasLetter(after.text) && words::unitKind(bare(after.text)) == UnitKind::none
                            && !words::is(bare(after.text), Role::flag))
                        // a unit or a flag before the value: "CA 125 U/mL < 35.0 22.1", "CA 125 HH 201.0 U/mL"
                        || (first > 0 && isAllDigits(tokens.at(first).number)
                            && (isLabUnit(after.text) || isFlagBeforeValue(after.text)
                                || (after.text.size() == 1 && after.text.front().isUpper()))
                            && anyNumberAfter(tokens, next + 1));
        }
        // The known name may follow other words of the name: an order code, "Antígeno CA 125";
        // not another known name ("Lipasa B 12 U/L": a flag and the value).
        const auto startsKnown = [&early](qsizetype words) {
            for (qsizetype k = 1; k <= words; ++k) {
                if (LabNames::isKnown(early.first(k).join(QLatin1Char(' '))))
                    return true;
            }
            return false;
        };
        for (qsizetype from = 0; mayBeName && nameEnd == 0 && from <= std::max<qsizetype>(0, first - 1); ++from) {
            for (qsizetype n = early.size(); n > first; --n) {
                if (!LabNames::key(early.at(n - 1)).isEmpty()
                    && LabNames::isKnown(early.mid(from, n - from).join(QLatin1Char(' ')))) {
                    nameEnd = from > 0 && startsKnown(from) ? -1 : n;
                    break;
                }
            }
        }
        nameEnd = std::max<qsizetype>(nameEnd, 0);
        if (nameEnd >= tokens.size())
            nameEnd = 0;
    }
    if (nameEnd == 0 && tokens.constFirst().kind != Token::Kind::word)
        return std::nullopt; // a line that opens with a number

    // The value: the first number after the name that is not part of it. Reference ranges and
    // limits may stand between the name and the value ("CYFRA 21-1 0-3.3 1.8 ng/mL", "LDL mmol/L
    // < 3.4 4.1 H"), and their unit after them ("Sodium 135 - 145 mmol/L 141"); a range alone is
    // a line of reference values.
    qsizetype value = -1;
    QList<qsizetype> referencesBefore;
    QString unitBetween; // the unit between references before the value and the value
    for (qsizetype i = nameEnd; i < tokens.size(); ++i) {
        const Token &token = tokens.at(i);
        const bool numberFollows = i + 1 < tokens.size() && tokens.at(i + 1).kind == Token::Kind::number
                                   && tokens.at(i + 1).comparison.isEmpty();
        // ... and a flag between the unit and the value: "Hemoglobin 12.0-16.0 g/dL L 10.9".
        const ValueAfterReference after = isReference(token) ? valueAfterReference(tokens, i) : ValueAfterReference{};
        if (token.kind == Token::Kind::range) {
            if (i == 0 || after.value < 0)
                return std::nullopt;
            referencesBefore.append(i);
            unitBetween = unitBetween.isEmpty() ? after.unit : unitBetween;
            continue;
        }
        if (token.kind != Token::Kind::number || (i > 0 && isPartOfName(tokens, i)))
            continue;
        if (setAsideLabelledPrevious(tokens, i))
            continue;
        if (i == 0)
            return std::nullopt;
        // A date written with its month's name before the value: "Glucose 12 Feb 2026 5.6 mmol/L".
        if (isDayOfDate(tokens, i)) {
            const qsizetype from = isMonthName(tokens.at(i + 1 < tokens.size() ? i + 1 : i).text) ? i : i - 1;
            if (!anyNumberAfter(tokens, from + 2))
                return std::nullopt;
            for (qsizetype k = from; k < from + 3; ++k)
                tokens[k].kind = Token::Kind::date;
            i = from + 2;
            continue;
        }
        // A specimen's or accession's number in its own column before the value: a run of seven
        // or more digits, written without groups, with a number after it ("Sodium Serum
        // 2602160045 139 mmol/L"). No result is printed that way beside another number.
        if (numberFollows && token.comparison.isEmpty() && token.written == token.number
            && token.number.size() >= 7 && isAllDigits(token.number)) {
            tokens[i].kind = Token::Kind::date; // left out of the name as a date is
            continue;
        }
        if (!token.comparison.isEmpty() && after.value >= 0 && !isPartOfName(tokens, after.value)) {
            referencesBefore.append(i);
            unitBetween = unitBetween.isEmpty() ? after.unit : unitBetween;
            continue;
        }
        value = i;
        break;
    }
    if (value < 0)
        return std::nullopt;
    const TwoLimits twoLimits = resultOfTwoLimits(tokens, value);
    if (twoLimits.value > value) {
        referencesBefore.append(std::exchange(value, twoLimits.value));
        unitBetween = unitBetween.isEmpty() ? twoLimits.unit : unitBetween;
    }
    // A time written in two units ("2 min 30 seg") is no value this reader gives.
    if (opensTwoUnitTime(tokens, value))
        return std::nullopt;
    // A differential's absolute count before its percentage: the percentage is the value.
    const qsizetype countBefore = isCountBeforeShare(tokens, value) ? value++ : -1;
    const Token &v = tokens.at(value);
    // A number that a colon closes labels what follows it: "ADA 2024: < 5.7 %", "Grupo 2: 45".
    if (v.text.endsWith(QLatin1Char(':')) && anyNumberAfter(tokens, value))
        return std::nullopt;
    // "4. 1": a number cut in two.
    if (v.endsValue && v.text.endsWith(QLatin1Char('.')) && value + 1 < tokens.size()
        && tokens.at(value + 1).kind == Token::Kind::number && isAllDigits(tokens.at(value + 1).number))
        return std::nullopt;

    // The name: what stands before the value (in a table, the last cell with words before it),
    // without the dates, codes, flags and units written between it and the value.
    const qsizetype nameStop = referencesBefore.isEmpty() ? value : referencesBefore.constFirst();
    QList<const Token *> nameTokens;
    qsizetype knownWords = 0;
    bool newCell = false;
    for (qsizetype i = 0; i < nameStop; ++i) {
        const Token &token = tokens.at(i);
        if (token.kind == Token::Kind::separator) {
            newCell = true;
            continue;
        }
        // An earlier cell of the table; not for a flag that opens the value's cell ("| ** 22.8 |")
        // nor a cell of the unit alone ("Total PSA | ng/mL | 22.8").
        if (newCell && !(i + 1 == nameStop && isFlagBeforeValue(token.text))
            && !(i + 1 < tokens.size() && (i + 1 == nameStop || tokens.at(i + 1).kind == Token::Kind::separator)
                 && isLabUnit(token.text)))
            nameTokens.clear();
        newCell = false;
        if (token.kind != Token::Kind::date && i != countBefore)
            nameTokens.append(&token);
        if (i < nameEnd)
            knownWords = nameTokens.size();
    }
    NameEnd end = nameEndOf(nameTokens, knownWords);
    Evidence e = evidenceAfter(tokens, value);
    if (countBefore >= 0)
        e.otherNumbers.prepend(tokens.at(countBefore).number);
    // A unit before the value with another after it belongs to the name: "Neutrófilos % 58.2 %";
    // not a unit in words, which the unit after it writes again ("Temperature Celsius 36.7 °C").
    const bool unitAfter = !end.unit.isEmpty() && !e.unit.isEmpty() && !end.unitOfName;
    const qsizetype nameWordCount = unitAfter ? end.words + 1 : end.words;
    if (unitAfter)
        end.unit.clear();
    QString name = nameText(nameTokens, nameWordCount);
    if (name.size() < minimumNameLength || text::graphemeCount(name) < minimumNameLength
        || text::exceeds(name, maximumNameLength)
        || (text::letterCount(name) < minimumNameLetters && !LabNames::isKnown(name)) // "B12", "T4"
        || endsWithStopWord(name))
        return std::nullopt;
    const QStringList nameWords = wordsOf(name);

    for (qsizetype r = referencesBefore.size() - 1; r >= 0; --r)
        e.references.prepend(referenceText(tokens.at(referencesBefore.at(r))));
    e.flag = e.flag || end.flag;
    if (e.unit.isEmpty() && !unitBetween.isEmpty()) {
        e.unit = unitBetween;
        e.unitKind = words::unitKind(e.unit);
    }
    if (e.unit.isEmpty() && !end.unit.isEmpty()) {
        e.unit = end.unit;
        e.unitKind = words::unitKind(end.unit);
    }

    // A name the table knows as written, or the one a misreading stands for.
    std::optional<QString> analyte = LabNames::canonicalName(name);
    if (!analyte)
        analyte = LabNames::canonicalName(withoutFirstHour(name));
    bool known = analyte.has_value();
    bool nameRepaired = false;
    if (!known) {
        std::optional<QString> repaired = words::repairedName(name);
        if (!repaired)
            repaired = LabNames::repairedName(name);
        if (repaired) {
            name = *repaired;
            analyte = LabNames::canonicalName(name);
            known = true;
            nameRepaired = true;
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
    if (e.threshold || isProse(nameWords, tokens, e))
        return std::nullopt;
    // A row of a guideline's thresholds: the value is itself a limit, and more follow it.
    if (!v.comparison.isEmpty() && e.references.size() >= 2)
        return std::nullopt;
    if (!e.flag && isReferenceStatement(tokens, value))
        return std::nullopt;
    // A telephone number: an area code in brackets and the digits after it.
    if (v.opensBracket && v.closesBracket && value + 1 < tokens.size() && !tokens.at(value + 1).text.isEmpty()
        && isAsciiDigit(tokens.at(value + 1).text.front()))
        return std::nullopt;

    // Evidence that the number is a result, or nothing: a laboratory unit after it, or, unless a
    // dose or a time follows it, a reference range or limit, a flag, a titre or a known analyte's
    // name.
    const bool labUnit = e.unitKind == UnitKind::lab || e.unitKind == UnitKind::count;
    const bool doseOrTime = e.unitKind == UnitKind::dose || e.unitKind == UnitKind::period
                            || e.unitKind == UnitKind::schedule || e.frequency;
    if (!labUnit && (doseOrTime || (e.references.isEmpty() && !e.flag && !known && !v.titre)))
        return std::nullopt;
    if (line.listNumbered && e.unit.isEmpty() && !known && e.references.isEmpty())
        return std::nullopt; // a numbered note with a flag-like word

    NumberReader::Context context;
    context.style = NumberReader::lineStyle(e.references, e.otherNumbers);
    context.wholeCount = e.unitKind == UnitKind::count;
    context.references = e.references;
    context.ownReferences = e.otherNumbers.isEmpty();
    context.unit = e.unit;
    context.analyte = analyte.value_or(QString());
    context.flagged = e.flag
                      || (value > 0 && tokens.at(value - 1).kind == Token::Kind::word && isFlagBeforeValue(tokens.at(value - 1).text));
    NumberReader::Written written{v.number, v.firstGroup, v.exponent};
    const auto number = NumberReader::read(written, context);
    if (!number)
        return std::nullopt; // its separators read no way

    Reading reading;
    reading.name = name.simplified();
    const QString shownNumber = shown(v.written.isEmpty() ? v.number : v.written);
    reading.resultText = v.comparison.isEmpty()
                             ? shownNumber
                             : v.comparison + (v.text.startsWith(v.comparison + QLatin1Char(' ')) ? QStringLiteral(" ") : QString())
                                   + shownNumber;
    reading.value = number->value;
    reading.unit = e.unit;
    // A number opening with a zero before another digit ("060.8") is no value as printed.
    const bool zeroOpens = v.number.size() > 1 && v.number.front() == QLatin1Char('0') && isAsciiDigit(v.number.at(1));
    if (number->needsReview || twoLimits.doubt || zeroOpens)
        reading.doubts.append(QStringLiteral("number"));
    if (e.unitRepaired || end.unitRepaired || looksDamagedUnit(e.unit))
        reading.doubts.append(QStringLiteral("unit"));
    if (nameRepaired || looksDamagedName(reading.name))
        reading.doubts.append(QStringLiteral("name"));
    return reading;
}

} // namespace orvu::ReportLine
