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

// A joining word of a range in `line`; a capital "A" in a line written in both cases is a high
// value's flag (alto), not "a".
bool joinsRange(const QStringList &line, qsizetype at)
{
    if (!isRangeJoiner(line.at(at)) || at + 1 >= line.size() || line.at(at + 1).isEmpty() || !line.at(at + 1).front().isDigit())
        return false;
    if (line.at(at) != QLatin1StringView("A"))
        return true;
    return std::none_of(line.begin(), line.end(),
                        [](const QString &word) { return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLower(); }); });
}

// A head that completes a known name with the words before it ("CA 125") is no group; nor is one
// after another known name ("D-Dimer C 3 563": a flag and the value), nor before a group that
// opens with zero, which is no number of its own ("C 3 060.8").
bool endsKnownName(const QStringList &line, qsizetype at)
{
    if (at + 1 < line.size() && line.at(at + 1).front() == QLatin1Char('0'))
        return false;
    for (qsizetype from = std::max<qsizetype>(0, at - 3); from < at; ++from) {
        if (LabNames::isKnown(line.mid(from, at - from + 1).join(QLatin1Char(' '))))
            return from == 0 || !LabNames::isKnown(line.mid(0, from).join(QLatin1Char(' ')));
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
    const bool upperEnd = joinsRange(line, at - 1) && at >= 2 && !line.at(at - 2).isEmpty() && line.at(at - 2).back().isDigit();
    if (upperEnd)
        return true;
    for (qsizetype words = 1; words <= 3 && words <= at; ++words) {
        if (words::phraseAt(line, at - words, Role::limit) == words) // "Hasta 150", "Menor de 200"
            return true;
    }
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
        // ... a lower end's first group of fewer than three digits ("139 135-145 158" is a value,
        // a range and a previous result), unless the line groups thousands with blanks; a bracket
        // may open it ("[150 000-450 000]").
        const QString head = trimmedOf(line.at(t - 1), u"([").toString();
        if (match.hasMatch() && isAllDigits(head) && !head.isEmpty() && (head.size() < 3 || certain)
            && isGroupTail(line.at(t + 1), more)) {
            line.replace(t, match.captured(1));
            line.insert(t + 1, match.captured(2));
            line.insert(t + 2, match.captured(3));
        }
    }
    static const QRegularExpression gluedRange(QStringLiteral("\\A[(\\[]?\\d+(?:[.,]\\d+)?[-\u2013]\\d+(?:[.,]\\d+)?[)\\]]?\\z"));
    QList<Chain> chains = chainsOf(line);
    if (chains.isEmpty())
        return line;
    QStringList out;
    qsizetype next = 0;
    for (qsizetype c = 0; c < chains.size(); ++c) {
        Chain chain = chains.at(c);
        for (; next < chain.from; ++next)
            out.append(line.at(next));
        // A range's lower end at the chain's end: as many groups as the upper end, or one fewer;
        // first where the value, the lower and the upper end have as many groups alike, as a row
        // prints them ("163 139 150 000 - 450 000 190 487": a previous result after the range).
        qsizetype valueTo = chain.to;
        if (chain.to + 1 < line.size() && joinsRange(line, chain.to)) {
            qsizetype upper = 1;
            const bool upperChain = c + 1 < chains.size() && chains.at(c + 1).from == chain.to + 1;
            if (upperChain)
                upper = chains.at(c + 1).to - chains.at(c + 1).from;
            // The whole chain is the lower end where the row prints its range before the value:
            // the range is in brackets, or a number follows it ("4 500 - 10 000 /mm³ 8 837"), or
            // it fills its cell.
            const qsizetype after = chain.to + 1 + upper;
            const bool rangeFirst = line.at(chain.from).front() == QLatin1Char('(') || line.at(chain.from).front() == QLatin1Char('[')
                                    || (chain.from == 0 && after >= line.size())
                                    || std::any_of(line.begin() + std::min(after, line.size()), line.end(),
                                                   [](const QString &word) { return !word.isEmpty() && word.front().isDigit(); });
            const auto lowerEnd = [&](qsizetype lowGroups, qsizetype highGroups) -> qsizetype {
                const qsizetype lowFrom = chain.to - lowGroups;
                if (lowGroups < 1 || lowFrom < chain.from || (lowFrom == chain.from && !rangeFirst) || !isGroupHead(line.at(lowFrom)))
                    return -1;
                const QString high = joinedWords(line, chain.to + 1, chain.to + 1 + highGroups, u' ').remove(QLatin1Char(' '));
                const QString low = joinedWords(line, lowFrom, chain.to, u' ').remove(QLatin1Char(' '));
                return low.toLongLong() <= bare(high).toLongLong() || !isAllDigits(bare(high)) ? lowFrom : -1;
            };
            qsizetype highGroups = upper;
            qsizetype lowFrom = -1;
            for (qsizetype groups = upper; upperChain && lowFrom < 0 && groups >= 2; --groups) {
                const qsizetype from = lowerEnd(groups, groups);
                if (from >= 0 && (from == chain.from || from - chain.from == groups)) {
                    lowFrom = from;
                    highGroups = groups;
                }
            }
            for (qsizetype lowGroups = upper; lowFrom < 0 && lowGroups >= 1; --lowGroups)
                lowFrom = lowerEnd(lowGroups, upper);
            if (lowFrom >= 0)
                valueTo = lowFrom;
            if (highGroups < upper) {
                // The upper end's groups end the range; those after it are a number of their own.
                Chain rest{chains.at(c + 1).from + highGroups, chains.at(c + 1).to};
                chains[c + 1].to = rest.from;
                if (rest.to - rest.from >= 2)
                    chains.insert(c + 2, rest);
            }
        }
        // Four groups or more where a line groups thousands are a value and a previous result
        // printed alike ("512 400 498 300"): no count of cells runs to 10^11.
        if (certain && valueTo == chain.to && chain.to - chain.from >= 4 && (chain.to - chain.from) % 2 == 0)
            valueTo = chain.from + (chain.to - chain.from) / 2;
        // Three where nothing says so: a value of two groups and a previous result ("1 101 917").
        const bool previousAfter = !certain && valueTo == chain.to && chain.to - chain.from == 3;
        if (previousAfter)
            valueTo = chain.from + 2;
        const qsizetype valueGroups = valueTo - chain.from;
        // ... or ends the cell ("| 1 393H |"), or a range follows it ("1 254 39 - 308").
        const bool unitFollows = valueTo == line.size() || previousAfter
                                 || (!line.at(valueTo).isEmpty() && !line.at(valueTo).front().isDigit()
                                     && !joinsRange(line, valueTo))
                                 || (valueTo + 2 < line.size() && line.at(valueTo).front().isDigit() && joinsRange(line, valueTo + 1))
                                 || (valueTo < line.size() && gluedRange.match(line.at(valueTo)).hasMatch()); // "1 436H 211-911"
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
            if ((certain || valueTo == chain.from) && chain.to - valueTo >= 2)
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
