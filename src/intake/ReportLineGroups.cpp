#include "ReportLineGroups.h"

#include "ReportLineTokens.h"
#include "ReportLineWords.h"
#include "ReportVocabulary.h"

#include "model/LabNames.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvu::ReportLine {

namespace words = ReportVocabulary;
using words::Role;
using words::UnitKind;

namespace {

// Word shapes of digit groups apart by blanks: a first group ("250", "<10", "(1") and the groups
// of exactly three digits after it ("000", "000/mm3", "500,5").
bool isGroupHead(QStringView word)
{
    static const QRegularExpression head(QStringLiteral("\\A[(\\[]?[<>\u2264\u2265]?=?[+-]?[1-9]\\d{0,2}\\z"));
    return !word.isEmpty() && word.size() <= 8 && isAsciiDigit(word.back()) && head.match(word).hasMatch();
}

// Whether `word` is a group of three digits; `more` says that nothing is glued to it, so another
// group may follow.
bool isGroupTail(QStringView word, bool &more)
{
    if (word.size() < 3 || !isAsciiDigit(word[0]) || !isAsciiDigit(word[1]) || !isAsciiDigit(word[2]))
        return false;
    if (word.size() > 3 && isFlatPowerOfTen(word))
        return false; // "262 103/µL": 262 × 10³ per µL
    QStringView rest = word.sliced(3);
    more = rest.isEmpty();
    if (!rest.isEmpty() && (rest.front() == QLatin1Char('.') || rest.front() == QLatin1Char(',')) && rest.size() > 1
        && isAsciiDigit(rest[1])) {
        qsizetype k = 1;
        while (k < rest.size() && isAsciiDigit(rest[k]))
            ++k;
        rest = rest.sliced(k);
    }
    // A unit or a flag may be glued to the last group ("000/mm3", "000H"), not a range's dash.
    return rest.isEmpty() || !(isDash(rest.front()) || rest.front().isDigit());
}

bool isRangeJoiner(QStringView word)
{
    return (word.size() == 1 && isDash(word.front())) || words::is(word, Role::joiner);
}

// A head that completes a known name with the words before it ("CA 125") is no group.
bool endsKnownName(const QStringList &line, qsizetype at)
{
    for (qsizetype from = std::max<qsizetype>(0, at - 3); from < at; ++from) {
        if (LabNames::isKnown(line.mid(from, at - from + 1).join(QLatin1Char(' '))))
            return true;
    }
    return false;
}

// Whether the number at `at` is a limit or a range's upper end: "<150", "< 150", "Hasta 150", "28 a 100".
bool opensLimit(const QStringList &line, qsizetype at)
{
    const QString &word = line.at(at);
    if (!word.isEmpty() && !word.front().isDigit() && !isDash(word.front()) && word.front() != QLatin1Char('+'))
        return word.front() != QLatin1Char('(') && word.front() != QLatin1Char('[');
    if (at == 0)
        return false;
    // The upper end of a range, a limit in words: "28 a 100 279", "Hasta 150 236".
    const QString &before = line.at(at - 1);
    const bool upperEnd = isRangeJoiner(before) && at >= 2 && !line.at(at - 2).isEmpty() && line.at(at - 2).back().isDigit();
    if (upperEnd || words::is(before, Role::limit))
        return true;
    return !before.isEmpty() && before.size() <= 2
           && std::all_of(before.begin(), before.end(), [](QChar c) {
                  return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') || c == QChar(0x2264)
                         || c == QChar(0x2265);
              });
}

struct Chain
{
    qsizetype from = 0;
    qsizetype to = 0; // past the last group
};

QList<Chain> chainsOf(const QStringList &line)
{
    QList<Chain> chains;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (!isGroupHead(line.at(i)) || endsKnownName(line, i))
            continue;
        qsizetype j = i + 1;
        bool more = true;
        while (more && j < line.size() && isGroupTail(line.at(j), more))
            ++j;
        if (j - i >= 2) {
            chains.append({i, j});
            i = j - 1;
        }
    }
    return chains;
}

QString joinedWords(const QStringList &line, qsizetype from, qsizetype to, char16_t mark)
{
    QString out = line.at(from);
    for (qsizetype k = from + 1; k < to; ++k)
        out += QChar(mark) + line.at(k);
    return out;
}

} // namespace

// The words of one cell with digit groups apart by blanks joined where the line says they group
// thousands (`certain`: a count of cells per volume, printed group marks or several such numbers
// on the line), or where a unit follows a value of two groups (a guess its reading checks). A
// range after a value takes as many groups as its upper end has ("250 000 150 000 - 400 000").
QStringList joinDigitGroups(QStringList line, bool certain)
{
    // "800-7" of "1 800-7 500": the dash of a range between groups.
    static const QRegularExpression glued(QStringLiteral("\\A(\\d{3})([-\u2013])(\\d{1,3})\\z"));
    for (qsizetype t = 1; t + 1 < line.size(); ++t) {
        const QString &word = line.at(t);
        if (word.size() < 5 || word.size() > 7 || !isDash(word.at(3)))
            continue;
        const auto match = glued.match(word);
        bool more = false;
        if (match.hasMatch() && isAllDigits(line.at(t - 1)) && line.at(t - 1).size() <= 3 && isGroupTail(line.at(t + 1), more)) {
            line.replace(t, match.captured(1));
            line.insert(t + 1, match.captured(2));
            line.insert(t + 2, match.captured(3));
        }
    }
    const QList<Chain> chains = chainsOf(line);
    if (chains.isEmpty())
        return line;
    QStringList out;
    qsizetype next = 0;
    for (qsizetype c = 0; c < chains.size(); ++c) {
        Chain chain = chains.at(c);
        for (; next < chain.from; ++next)
            out.append(line.at(next));
        // A range's lower end at the chain's end: as many groups as the upper end, or one fewer.
        qsizetype valueTo = chain.to;
        if (chain.to + 1 < line.size() && isRangeJoiner(line.at(chain.to))) {
            qsizetype upper = 1;
            if (c + 1 < chains.size() && chains.at(c + 1).from == chain.to + 1)
                upper = chains.at(c + 1).to - chains.at(c + 1).from;
            const QString high = joinedWords(line, chain.to + 1, chain.to + 1 + upper, u' ').remove(QLatin1Char(' '));
            for (qsizetype lowGroups = upper; lowGroups >= 1; --lowGroups) {
                const qsizetype lowFrom = chain.to - lowGroups;
                if (lowFrom <= chain.from || !isGroupHead(line.at(lowFrom)))
                    continue;
                const QString low = joinedWords(line, lowFrom, chain.to, u' ').remove(QLatin1Char(' '));
                if (low.toLongLong() <= bare(high).toLongLong() || !isAllDigits(bare(high))) {
                    valueTo = lowFrom;
                    break;
                }
            }
        }
        const qsizetype valueGroups = valueTo - chain.from;
        const bool unitFollows = valueTo < line.size() && !line.at(valueTo).isEmpty() && !line.at(valueTo).front().isDigit()
                                 && !isRangeJoiner(line.at(valueTo));
        // A group that opens with zero is no number of its own: "3 060.8" is one number.
        const bool zeroGroup = valueGroups >= 2 && line.at(chain.from + 1).front() == QLatin1Char('0');
        if ((certain || zeroGroup) && valueGroups >= 2)
            out.append(joinedWords(line, chain.from, valueTo, groupMark));
        // A limit's groups are not guessed: "< 150 653 HH" is a limit and the value after it.
        else if (valueGroups == 2 && unitFollows && !opensLimit(line, chain.from))
            out.append(joinedWords(line, chain.from, valueTo, possibleGroupMark));
        else
            out.append(line.mid(chain.from, valueGroups));
        if (valueTo < chain.to) {
            if (certain && chain.to - valueTo >= 2)
                out.append(joinedWords(line, valueTo, chain.to, groupMark));
            else
                out.append(line.mid(valueTo, chain.to - valueTo));
        }
        next = chain.to;
    }
    for (; next < line.size(); ++next)
        out.append(line.at(next));
    return out;
}

// Whether the line says its blank-apart digit groups group thousands: a count of cells per
// volume, a printed group mark, or more than one number so written.
bool groupsThousandsWithBlanks(const QStringList &line)
{
    static const QRegularExpression apostropheGroup(QStringLiteral("\\d['\u2019]\\d{3}(?!\\d)"));
    for (const QString &word : line) {
        if (word.contains(QChar(groupMark))
            || ((word.contains(QLatin1Char('\'')) || word.contains(QChar(0x2019))) && apostropheGroup.match(word).hasMatch()))
            return true;
        // Every count of cells is per a volume: "/mm³", "cells/µL".
        if (!word.contains(QLatin1Char('/')))
            continue;
        qsizetype start = 0;
        while (start < word.size() && (isAsciiDigit(word.at(start)) || word.at(start) == QLatin1Char('.')
                                       || word.at(start) == QLatin1Char(',')))
            ++start;
        const QString unit = bare(QStringView(word).sliced(start));
        if (!unit.isEmpty() && words::unitKind(unit) == UnitKind::count && !isFlatPowerOfTen(word))
            return true;
    }
    return chainsOf(line).size() >= 2;
}

} // namespace orvu::ReportLine
