#include "OCRScanParser.h"

#include "ReportLine.h"
#include "ReportLineTokens.h"
#include "ReportVocabulary.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <array>

namespace orvu::OCRScanParser {

namespace {

constexpr qsizetype minimumLineLength = 4;
constexpr qsizetype maximumLineLength = 180;

using DateWord = ReportVocabulary::DateWord;

// The date patterns, searched in this order on a line and then in the whole text.
enum class DatePattern { yearFirst, numeric, dayMonthName, monthNameDay, dotted, foreignMonth };

struct Pattern
{
    DatePattern kind;
    QRegularExpression expression;
};

const QList<Pattern> &datePatterns()
{
    static const QList<Pattern> patterns = [] {
        constexpr auto options = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;
        QStringList months;
        for (const DateWord &word : ReportVocabulary::dateWords()) {
            if (word.kind == DateWord::Kind::month)
                months.append(QRegularExpression::escape(word.phrase));
        }
        QList<Pattern> list{
            {DatePattern::yearFirst, QRegularExpression(QStringLiteral("\\b\\d{4}[-/]\\d{1,2}[-/]\\d{1,2}\\b"), options)},
            {DatePattern::numeric, QRegularExpression(QStringLiteral("\\b\\d{1,2}[-/]\\d{1,2}[-/]\\d{2,4}\\b"), options)},
            // Day, month name and year apart by blanks, hyphens or points: 15 Jan 2024, 15-Jan-2024.
            {DatePattern::dayMonthName,
             QRegularExpression(QStringLiteral("\\b\\d{1,2}(?:\\s+|-|\\.)(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"
                                               "[a-z]*(?:\\s+|-|\\.)\\d{4}\\b"),
                                options)},
            // Month name, day and year: Jan 15, 2024, Jan-15-2024.
            {DatePattern::monthNameDay,
             QRegularExpression(QStringLiteral("\\b(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*(?:\\s+|-|\\.)"
                                               "\\d{1,2}(?:,?\\s+|-|\\.)\\d{4}\\b"),
                                options)},
            // Day, month and year apart by points, as German and Italian reports write them: 13.02.2026.
            {DatePattern::dotted, QRegularExpression(QStringLiteral("\\b\\d{1,2}\\.\\d{1,2}\\.\\d{4}\\b"), options)},
        };
        if (!months.isEmpty()) {
            // A month's name in the report's language: 4 ottobre 2022, 12. Februar 2026, 12 de febrero de 2026.
            list.append({DatePattern::foreignMonth,
                         QRegularExpression(QStringLiteral("(?<![\\p{L}\\d])(\\d{1,2})\\.?\\s+(?:de\\s+)?(%1)\\s+(?:de\\s+)?(\\d{4})\\b")
                                                .arg(months.join(QLatin1Char('|'))),
                                            options)});
        }
        return list;
    }();
    return patterns;
}

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Every run of white space to one blank, trimmed. One pass, and no copy for a line that is
// already clean.
QString cleanLine(const QString &line)
{
    bool clean = !line.isEmpty() && !line.front().isSpace() && !line.back().isSpace();
    for (qsizetype i = 0; clean && i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.isSpace() && (c != QLatin1Char(' ') || (i + 1 < line.size() && line.at(i + 1).isSpace())))
            clean = false;
    }
    if (clean)
        return line;
    QString cleaned;
    cleaned.reserve(line.size());
    bool space = false;
    for (const QChar c : line) {
        if (c.isSpace()) {
            space = !cleaned.isEmpty();
            continue;
        }
        if (space)
            cleaned.append(QLatin1Char(' '));
        space = false;
        cleaned.append(c);
    }
    return text::trimmed(cleaned);
}

// A space that prints between the digit groups of a number: no-break, narrow no-break, thin.
bool isPrintedGroupSpace(QChar c)
{
    return c == QChar(0x00a0) || c == QChar(0x202f) || c == QChar(0x2009);
}

// `cleaned` (the cleaned form of `raw`) with the printed group spaces of `raw` kept as
// ReportLine::groupMark: a space of those between a digit and exactly three digits
// ("250 000", "1 250,5"). Cleaning turns them into blanks like any other.
QString withGroupMarks(const QString &raw, const QString &cleaned)
{
    bool any = false;
    for (QChar c : raw) {
        if (isPrintedGroupSpace(c)) {
            any = true;
            break;
        }
    }
    if (!any)
        return cleaned;
    QString marked = raw;
    for (qsizetype i = 1; i + 3 < marked.size(); ++i) {
        if (!isPrintedGroupSpace(marked.at(i)) || !marked.at(i - 1).isDigit())
            continue;
        const bool threeDigits = marked.at(i + 1).isDigit() && marked.at(i + 2).isDigit() && marked.at(i + 3).isDigit()
                                 && (i + 4 >= marked.size() || !marked.at(i + 4).isDigit());
        if (threeDigits)
            marked[i] = QChar(ReportLine::groupMark);
    }
    // Clean as the line was cleaned: the group marks are no white space to it.
    QString out;
    out.reserve(marked.size());
    bool space = false;
    for (const QChar c : std::as_const(marked)) {
        if (c.isSpace() && c != QChar(ReportLine::groupMark)) {
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out.append(QLatin1Char(' '));
        space = false;
        out.append(c);
    }
    return out;
}

// How a line names a date: with a word of the report's date, with a bare date label, as a birth
// date, or not at all; and whether its language writes the day first.
struct DateNaming
{
    bool keyword = false;
    bool label = false;
    bool birth = false;
    bool dayFirst = false;
};

// The date words by their first two characters, lower-cased.
quint32 twoLetters(QChar first, QChar second)
{
    return (quint32(first.toLower().unicode()) << 16) | second.toLower().unicode();
}

const QHash<quint32, QList<const DateWord *>> &dateWordsByLetters()
{
    static const QHash<quint32, QList<const DateWord *>> byLetters = [] {
        QHash<quint32, QList<const DateWord *>> out;
        for (const DateWord &word : ReportVocabulary::dateWords()) {
            if (word.kind != DateWord::Kind::month && word.phrase.size() >= 2)
                out[twoLetters(word.phrase.at(0), word.phrase.at(1))].append(&word);
        }
        return out;
    }();
    return byLetters;
}

// Read word by word without lower-casing the line: every line of a report is asked.
DateNaming dateNaming(QStringView line)
{
    DateNaming naming;
    const auto &byLetters = dateWordsByLetters();
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (!line[i].isLetter() || (i > 0 && line[i - 1].isLetter()))
            continue;
        const auto found = byLetters.constFind(twoLetters(line[i], line[i + 1]));
        if (found == byLetters.constEnd())
            continue;
        const QStringView rest = line.sliced(i);
        for (const DateWord *word : found.value()) {
            if (!rest.startsWith(word->phrase, Qt::CaseInsensitive))
                continue;
            const qsizetype end = word->phrase.size();
            if (end < rest.size() && rest[end].isLetter() && word->phrase.back().isLetter())
                continue; // the start of a longer word
            switch (word->kind) {
            case DateWord::Kind::report:
                naming.keyword = true;
                break;
            case DateWord::Kind::label: {
                if (word->needsColon) {
                    qsizetype next = end;
                    while (next < rest.size() && rest[next] == QLatin1Char(' '))
                        ++next;
                    if (next >= rest.size() || rest[next] != QLatin1Char(':'))
                        continue;
                }
                naming.label = true;
                break;
            }
            case DateWord::Kind::birth:
                naming.birth = true;
                break;
            case DateWord::Kind::month:
                continue;
            }
            naming.dayFirst = naming.dayFirst || word->dayFirst;
        }
    }
    return naming;
}

// Whether the text around a position (its line) holds a birth date.
bool mentionsBirth(QStringView line)
{
    if (line.contains(QLatin1StringView("birth"), Qt::CaseInsensitive))
        return true;
    return dateNaming(line).birth;
}

// The instant a matched date denotes; `dayFirst` reads a numeric date whose day and month could
// be swapped day first.
std::optional<QDateTime> dateOf(const Pattern &pattern, const QRegularExpressionMatch &match, bool dayFirst)
{
    const QString matched = match.captured(0);
    switch (pattern.kind) {
    case DatePattern::dotted: {
        QString slashed = matched;
        slashed.replace(QLatin1Char('.'), QLatin1Char('/'));
        return HealthDateParser::parseNumericDate(slashed, HealthDateParser::NumericDateOrder::dayFirst);
    }
    case DatePattern::foreignMonth: {
        const QString monthName = match.captured(2).toLower();
        for (const DateWord &word : ReportVocabulary::dateWords()) {
            if (word.kind == DateWord::Kind::month && word.phrase == monthName) {
                const QString numeric = QStringLiteral("%1/%2/%3").arg(match.captured(1)).arg(word.month).arg(match.captured(3));
                return HealthDateParser::parseNumericDate(numeric, HealthDateParser::NumericDateOrder::dayFirst);
            }
        }
        return std::nullopt;
    }
    case DatePattern::numeric:
        if (const auto instant = HealthDateParser::parse(matched))
            return instant;
        if (dayFirst)
            return HealthDateParser::parseNumericDate(matched, HealthDateParser::NumericDateOrder::dayFirst);
        return std::nullopt;
    default:
        return HealthDateParser::parse(matched);
    }
}

} // namespace

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i).unicode())) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

LocalOCRScan makeScan(const ExtractedPDFText &extracted, const QDateTime &scannedAt)
{
    LocalOCRScan scan;
    scan.scannedAt = scannedAt;
    if (const auto found = detectDate(extracted.text)) {
        scan.reportDate = found->first;
        scan.reportDateText = found->second;
    }
    scan.usedOCRPages = extracted.usedOCRPages;
    scan.truncated = extracted.truncated;
    scan.extractedText = extracted.text;
    scan.markers = extractMarkers(extracted);
    return scan;
}

std::optional<std::pair<QDateTime, QString>> detectDate(const QString &text)
{
    const auto &patterns = datePatterns();
    auto readLine = [&](const QString &line, bool dayFirst) -> std::optional<std::pair<QDateTime, QString>> {
        for (const Pattern &pattern : patterns) {
            const auto match = pattern.expression.match(line);
            if (!match.hasMatch())
                continue;
            if (const auto instant = dateOf(pattern, match, dayFirst))
                return std::make_pair(*instant, match.captured(0));
        }
        return std::nullopt;
    };

    // Lines with a word of the report's date first; the first labelled line's date only when none
    // of them has one. A line of labels without a date has its dates on the next line, as a
    // header's columns print them ("Del    Data referto" over "04/10/2022    05/10/2022").
    std::optional<std::pair<QDateTime, QString>> labelled;
    const QStringList lines = splitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const DateNaming naming = dateNaming(line);
        if (naming.birth || (!naming.keyword && (labelled || !naming.label)))
            continue;
        if (line.contains(QLatin1StringView("birth"), Qt::CaseInsensitive))
            continue;
        auto found = readLine(line, naming.dayFirst);
        if (!found) {
            qsizetype next = i + 1;
            while (next < lines.size() && text::isBlank(lines.at(next)))
                ++next;
            if (next < lines.size() && !mentionsBirth(lines.at(next))) {
                const DateNaming below = dateNaming(lines.at(next));
                if (!below.keyword && !below.label)
                    found = readLine(lines.at(next), naming.dayFirst);
            }
        }
        if (found && naming.keyword)
            return found;
        if (found)
            labelled = std::move(found);
    }
    if (labelled)
        return labelled;
    // The whole text: the first match of each pattern that does not stand on a birth line.
    for (const Pattern &pattern : patterns) {
        auto matches = pattern.expression.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            qsizetype start = match.capturedStart(0);
            while (start > 0 && !isLineBreak(text.at(start - 1).unicode()))
                --start;
            qsizetype end = match.capturedEnd(0);
            while (end < text.size() && !isLineBreak(text.at(end).unicode()))
                ++end;
            if (mentionsBirth(QStringView(text).sliced(start, end - start)))
                continue;
            if (auto instant = dateOf(pattern, match, false))
                return std::make_pair(*instant, match.captured(0));
            break;
        }
    }
    return std::nullopt;
}

QList<OCRMarkerCandidate> extractMarkers(const ExtractedPDFText &extracted)
{
    qint64 page = 1;
    QSet<QString> seen;
    QList<OCRMarkerCandidate> candidates;

    for (const QString &rawLine : splitLines(extracted.text)) {
        if (candidates.size() >= maximumCandidates)
            break;
        const QString line = cleanLine(rawLine);
        if (const auto number = sourcePageNumber(line)) {
            page = *number;
            continue;
        }
        // Cheap bounds first: UTF-16 units never undercount user-perceived characters.
        if (line.size() < minimumLineLength || text::graphemeCount(line) < minimumLineLength)
            continue;
        if (text::exceeds(line, maximumLineLength))
            continue;
        // Recognition marks a number it does not trust with U+FFFD (and a text layer has it
        // where a glyph maps to no character): a wrong number is worse than none.
        if (line.contains(QChar(QChar::ReplacementCharacter)))
            continue;
        auto reading = ReportLine::read(withGroupMarks(rawLine, line));
        if (!reading)
            continue;
        const QString key = QString::number(page) + QLatin1Char('|') + reading->name.toLower() + QLatin1Char('|')
                            + reading->resultText + QLatin1Char('|') + reading->unit.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        OCRMarkerCandidate candidate;
        candidate.name = std::move(reading->name);
        candidate.resultText = std::move(reading->resultText);
        candidate.numericValue = reading->value;
        candidate.unit = std::move(reading->unit);
        candidate.needsReview = !reading->doubts.isEmpty();
        candidate.reviewReason = reading->doubts.join(QLatin1Char(','));
        candidate.sourcePage = page;
        candidate.rawLine = text::prefix(line, maximumLineLength);
        candidate.confidence = extracted.usedOCRPages.contains(page) ? recognisedPageConfidence : textLayerConfidence;
        candidates.append(std::move(candidate));
    }
    return candidates;
}

std::optional<qint64> sourcePageNumber(const QString &line)
{
    if (!line.startsWith(QLatin1StringView("--- SOURCE PAGE")))
        return std::nullopt;
    for (const QString &part : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        qsizetype digitsFrom = (part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-'))) ? 1 : 0;
        if (part.size() == digitsFrom)
            continue;
        bool digitsOnly = true;
        for (qsizetype i = digitsFrom; i < part.size(); ++i) {
            if (part.at(i) < QLatin1Char('0') || part.at(i) > QLatin1Char('9')) {
                digitsOnly = false;
                break;
            }
        }
        if (!digitsOnly)
            continue;
        bool ok = false;
        const qint64 number = part.toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

} // namespace orvu::OCRScanParser
