#include "OCRScanParser.h"

#include "DecimalText.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <array>

namespace orvu::OCRScanParser {

namespace {

constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

constexpr std::array<const char *, 6> reportDateKeywords{
    "report date", "collection date", "collected", "specimen date", "sample date", "result date"};

const std::array<QRegularExpression, 4> &datePatterns()
{
    constexpr auto options = QRegularExpression::UseUnicodePropertiesOption
                             | QRegularExpression::CaseInsensitiveOption;
    static const std::array<QRegularExpression, 4> patterns{
        QRegularExpression(QStringLiteral("\\b\\d{4}[-/]\\d{1,2}[-/]\\d{1,2}\\b"), options),
        QRegularExpression(QStringLiteral("\\b\\d{1,2}[-/]\\d{1,2}[-/]\\d{2,4}\\b"), options),
        QRegularExpression(
            QStringLiteral("\\b\\d{1,2}\\s+(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\\s+\\d{4}\\b"),
            options),
        QRegularExpression(
            QStringLiteral("\\b(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\\s+\\d{1,2},?\\s+\\d{4}\\b"),
            options),
    };
    return patterns;
}

constexpr std::array<const char *, 14> markerStopWords{
    "date", "dob", "age", "page", "patient id", "sample id", "accession",
    "phone", "tel", "fax", "reference range", "printed", "collected", "received"};

constexpr std::array<const char *, 4> nonUnitWords{"h", "l", "high", "low"};

const QString numberTrimCharacters = QStringLiteral("<>~=*()[]HLhl");
const QString resultTrimCharacters = QStringLiteral("*()[]HLhl");
const QString nameTrimCharacters = QStringLiteral(":|-");
const QString unitTrimCharacters = QStringLiteral(",;()[]");

constexpr qsizetype minimumLineLength = 4;
constexpr qsizetype maximumLineLength = 180;
constexpr qsizetype minimumNameLength = 2;
constexpr qsizetype maximumNameLength = 80;
constexpr qsizetype minimumNameLetters = 2;
constexpr qsizetype maximumUnitLength = 24;

const QRegularExpression &whitespaceRun()
{
    static const QRegularExpression re(QStringLiteral("\\s+"), unicode);
    return re;
}

const QRegularExpression &numberShape()
{
    static const QRegularExpression re(QStringLiteral("\\A-?\\d+(?:\\.\\d+)?\\z"), unicode);
    return re;
}

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// `text` without the characters of `set` at either end.
QString trimCharacters(const QString &text, const QString &set)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && set.contains(text.at(first)))
        ++first;
    while (last > first && set.contains(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QString collapseWhitespace(const QString &text)
{
    QString result = text;
    result.replace(whitespaceRun(), QStringLiteral(" "));
    return result;
}

// Tab to blank, every white-space run to one blank, trimmed.
QString cleanLine(const QString &line)
{
    QString cleaned = line;
    cleaned.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text::trimmed(collapseWhitespace(cleaned));
}

// The number a token stands for, when it is one: commas removed, flag and comparison characters
// trimmed, then an optional minus, digits and an optional fraction.
std::optional<double> numberForm(const QString &token)
{
    QString form = token;
    form.remove(QLatin1Char(','));
    form = trimCharacters(form, numberTrimCharacters);
    if (form.isEmpty() || !numberShape().match(form).hasMatch())
        return std::nullopt;
    // Digits of other scripts match the shape but are not read.
    return decimal::read(form);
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
    auto tryPatternAt = [](const QRegularExpression &pattern, const QString &subject)
        -> std::optional<std::pair<QDateTime, QString>> {
        const auto match = pattern.match(subject);
        if (!match.hasMatch())
            return std::nullopt;
        const QString matched = match.captured(0);
        if (const auto instant = HealthDateParser::parse(matched))
            return std::make_pair(*instant, matched);
        return std::nullopt;
    };

    for (const QString &line : splitLines(text)) {
        const QString lower = line.toLower();
        bool named = false;
        for (const char *keyword : reportDateKeywords) {
            if (lower.contains(QLatin1StringView(keyword))) {
                named = true;
                break;
            }
        }
        if (!named)
            continue;
        for (const auto &pattern : patterns) {
            if (auto found = tryPatternAt(pattern, line))
                return found;
        }
    }
    for (const auto &pattern : patterns) {
        if (auto found = tryPatternAt(pattern, text))
            return found;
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
            break; // the rest would be cut anyway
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

        const QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (tokens.size() < 2)
            continue;

        qsizetype resultIndex = -1;
        double value = 0;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            if (const auto number = numberForm(tokens.at(i))) {
                resultIndex = i;
                value = *number;
                break;
            }
        }
        if (resultIndex <= 0)
            continue; // no number, or the line opens with one

        const QString name = text::trimmed(
            trimCharacters(tokens.mid(0, resultIndex).join(QLatin1Char(' ')), nameTrimCharacters));
        if (!isPlausibleMarkerName(name))
            continue;

        const QString resultText = trimCharacters(tokens.at(resultIndex), resultTrimCharacters);
        const QString unit = unitAfterResult(tokens, resultIndex);
        const QString normalizedName = collapseWhitespace(name);

        const QString key = QString::number(page) + QLatin1Char('|') + normalizedName.toLower()
                            + QLatin1Char('|') + resultText + QLatin1Char('|') + unit.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);

        OCRMarkerCandidate candidate;
        candidate.name = normalizedName;
        candidate.resultText = resultText;
        candidate.numericValue = value;
        candidate.unit = unit;
        candidate.sourcePage = page;
        candidate.rawLine = text::prefix(line, maximumLineLength);
        candidate.confidence = extracted.usedOCRPages.contains(page) ? recognisedPageConfidence
                                                                     : textLayerConfidence;
        candidates.append(candidate);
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

bool isPlausibleMarkerName(const QString &name)
{
    if (name.size() < minimumNameLength || text::graphemeCount(name) < minimumNameLength
        || text::exceeds(name, maximumNameLength) || text::letterCount(name) < minimumNameLetters)
        return false;
    const QString lower = name.toLower();
    for (const char *stopWord : markerStopWords) {
        const QLatin1StringView word(stopWord);
        if (lower == word)
            return false;
        if (lower.size() > word.size() && lower.endsWith(word)
            && lower.at(lower.size() - word.size() - 1) == QLatin1Char(' '))
            return false;
    }
    return true;
}

QString unitAfterResult(const QStringList &tokens, qsizetype resultIndex)
{
    if (resultIndex < 0 || resultIndex + 1 >= tokens.size())
        return QString();
    const QString unit = trimCharacters(tokens.at(resultIndex + 1), unitTrimCharacters);
    if (text::exceeds(unit, maximumUnitLength))
        return QString();
    bool hasUnitCharacter = false;
    for (QChar c : unit) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || c == QChar(0x00B5) || c == QChar(0x03BC) || c == QLatin1Char('%') || c == QLatin1Char('/')) {
            hasUnitCharacter = true;
            break;
        }
    }
    if (!hasUnitCharacter)
        return QString();
    const QString lower = unit.toLower();
    for (const char *word : nonUnitWords) {
        if (lower == QLatin1StringView(word))
            return QString();
    }
    return unit;
}

} // namespace orvu::OCRScanParser
