#include "ReportLineEvidence.h"

#include "HealthDataSheetImporter.h"
#include "ReportLineNames.h"

#include "model/TextRules.h"

namespace orvu::ReportLine {

namespace {

namespace words = ReportVocabulary;
using words::Role;
using words::UnitKind;

constexpr qsizetype maximumUnitLength = 24;
// A prose line: this many words with a verb among them, or this many words at all.
constexpr qsizetype proseWordsWithVerb = 5;
constexpr qsizetype proseWords = 10;
// How far after a value its unit may stand (past flags, ranges and previous results).
constexpr qsizetype unitSearchTokens = 6;

// A comment in a table's cell with the value's unit in the next cell: "| 205 (Borderline)| mg/dL |",
// "| 104 | Above range | mg/dL |". Only words stand from `at` to the end of the cell, and the
// next cell is one laboratory unit.
bool commentBeforeUnitCell(const QList<Token> &tokens, qsizetype at)
{
    qsizetype end = at;
    while (end < tokens.size() && tokens.at(end).kind == Token::Kind::word)
        ++end;
    const qsizetype unit = end + 1;
    if (end >= tokens.size() || tokens.at(end).kind != Token::Kind::separator || unit >= tokens.size()
        || tokens.at(unit).kind != Token::Kind::word
        || (unit + 1 < tokens.size() && tokens.at(unit + 1).kind != Token::Kind::separator))
        return false;
    const UnitKind kind = words::unitKind(trimmedOf(tokens.at(unit).text, u",;()[]"));
    return kind == UnitKind::lab || kind == UnitKind::count;
}

} // namespace

QString referenceText(const Token &token)
{
    if (token.kind == Token::Kind::range)
        return token.plain.isEmpty() ? token.text : token.plain;
    const QString number = token.titre ? QStringLiteral("1:") + token.number : token.number;
    return token.comparison.isEmpty() ? number : token.comparison + QLatin1Char(' ') + number;
}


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
        if (isReference(token)) {
            e.references.append(referenceText(token));
            continue;
        }
        if (token.kind == Token::Kind::number) {
            e.otherNumbers.append(token.number);
            continue;
        }
        if (token.kind == Token::Kind::separator)
            continue;
        const QString word = bare(token.text);
        if (words::phraseAt(texts, i, Role::threshold) > 0)
            e.threshold = true;
        if (words::phraseAt(texts, i, Role::frequency) > 0)
            e.frequency = true;
        // "8 h": hours, where a high value's flag is a capital.
        if (token.text == QLatin1StringView("h") && distance == 1 && unitOpen && e.unit.isEmpty()) {
            e.unit = token.text;
            e.unitKind = UnitKind::period;
            continue;
        }
        if (words::is(word, Role::flag) || token.text == QLatin1StringView("*")
            || (token.text.size() == 2 && token.text.back() == QLatin1Char('*') && words::is(token.text.first(1), Role::flag))) {
            // "1 High Street": a flag word that names a street is no flag.
            const bool streetName = i + 1 < tokens.size()
                                    && (words::is(texts.at(i + 1), Role::address) || words::endsWithStreetWord(texts.at(i + 1)));
            if (distance <= 3 && !streetName)
                e.flag = true;
            continue;
        }
        // A normal result's mark in the flag column: "13.5 N g/dL", "13.5 Normal g/dL".
        if (distance == 1 && (token.text == QLatin1StringView("N") || word.compare(u"normal", Qt::CaseInsensitive) == 0))
            continue;
        // A high or low value's initial in the flag column: "126 A mg/dL" (alto), "11.2 B g/dL"
        // (bajo); any capital there before the unit: "118 C mmol/L" (critical).
        if (distance == 1 && token.text.size() == 1
            && (token.text.front() == QLatin1Char('A') || token.text.front() == QLatin1Char('B')
                || (token.text.front().isUpper() && i + 1 < tokens.size() && isLabUnit(tokens.at(i + 1).text)))) {
            e.flag = true;
            continue;
        }
        if (!unitOpen || !e.unit.isEmpty() || distance > unitSearchTokens)
            continue;
        if (token.text == QLatin1StringView("/100") && unitCompletion(token.text, tokens, i + 1) > 0) {
            e.unit = token.text + QLatin1Char(' ') + bare(tokens.at(i + 1).text);
            e.unitKind = UnitKind::lab;
            ++i;
            continue;
        }
        // A microscope's field written in words: "8 por campo", "6 x campo".
        if ((word.compare(u"por", Qt::CaseInsensitive) == 0 || word.compare(u"x", Qt::CaseInsensitive) == 0)
            && i + 1 < tokens.size() && tokens.at(i + 1).kind == Token::Kind::word
            && bare(tokens.at(i + 1).text).compare(u"campo", Qt::CaseInsensitive) == 0) {
            e.unit = word + QLatin1Char(' ') + bare(tokens.at(i + 1).text);
            e.unitKind = UnitKind::lab;
            ++i;
            continue;
        }
        if (!hasLetter(token.text) && !token.text.contains(QLatin1Char('%')))
            continue; // a date, a time or a previous result between the value and its unit
        QString unit = trimmedOf(token.text, u",;()[]").toString();
        while (unit.endsWith(QLatin1Char('.')) && unit.size() > 1)
            unit.chop(1);
        // "log IU/mL": a logarithm of the unit after it.
        if (isLogWord(unit) && i + 1 < tokens.size() && tokens.at(i + 1).kind == Token::Kind::word) {
            const QString after = trimmedOf(tokens.at(i + 1).text, u",;()[]").toString();
            if (words::unitKind(after) == UnitKind::lab) {
                e.unit = unit + QLatin1Char(' ') + after;
                e.unitKind = UnitKind::lab;
                ++i;
                continue;
            }
        }
        if (const auto repaired = words::repairedUnit(unit)) {
            unit = *repaired;
            e.unitRepaired = true;
        }
        UnitKind kind = words::unitKind(unit);
        if (kind == UnitKind::none || HealthDataSheetImporter::isNoUnit(unit) || text::exceeds(unit, maximumUnitLength)) {
            e.unitRepaired = false;
            // A word: whatever follows is not this value's unit, unless the word labels a previous
            // result between the value and the unit both share ("98 Resultado anterior: 102 mg/dL").
            unitOpen = (words::roles(word) & (Role::result | Role::previous)) != 0 || commentBeforeUnitCell(tokens, i);
            continue;
        }
        if (const qsizetype more = unitCompletion(unit, tokens, i + 1); more > 0) {
            for (qsizetype k = 1; k <= more; ++k)
                unit += QLatin1Char(' ') + bare(tokens.at(i + k).text);
            i += more;
            if (const UnitKind completed = words::unitKind(unit); completed != UnitKind::none)
                kind = completed; // "/cu mm": a count
            else if (kind == UnitKind::measure)
                kind = UnitKind::lab; // millimetres in the first hour: a sedimentation rate
        }
        e.unit = unit;
        e.unitKind = kind;
    }
    return e;
}

bool isProse(const QStringList &nameWords, const QList<Token> &tokens, const Evidence &e)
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
    return count >= proseWords || (verb && count >= proseWordsWithVerb);
}

} // namespace orvu::ReportLine
