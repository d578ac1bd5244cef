#include "OCRScanParser.h"

#include "DecimalText.h"
#include "HealthDataSheetImporter.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <array>

namespace orvu::OCRScanParser {

namespace {

constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

// Words that name the report's own date on a line. Each counts where a word starts: "reported"
// inside "unreported" does not. A bare "Date:" label counts too, after every line with one of
// these words.
constexpr std::array<const char *, 10> reportDateKeywords{
    "report date", "collection date", "collected", "specimen date", "sample date", "result date",
    "recorded", "reported", "report generated", "registered"};

// A line that mentions a birth date never gives the report date.
constexpr std::array<const char *, 3> birthWords{"dob", "born", "d.o.b"};

const std::array<QRegularExpression, 4> &datePatterns()
{
    constexpr auto options = QRegularExpression::UseUnicodePropertiesOption
                             | QRegularExpression::CaseInsensitiveOption;
    static const std::array<QRegularExpression, 4> patterns{
        QRegularExpression(QStringLiteral("\\b\\d{4}[-/]\\d{1,2}[-/]\\d{1,2}\\b"), options),
        QRegularExpression(QStringLiteral("\\b\\d{1,2}[-/]\\d{1,2}[-/]\\d{2,4}\\b"), options),
        // Day, month name and year apart by blanks, hyphens or points: 15 Jan 2024, 15-Jan-2024.
        QRegularExpression(QStringLiteral("\\b\\d{1,2}(?:\\s+|-|\\.)(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"
                                          "[a-z]*(?:\\s+|-|\\.)\\d{4}\\b"),
                           options),
        // Month name, day and year: Jan 15, 2024, Jan-15-2024.
        QRegularExpression(QStringLiteral("\\b(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*(?:\\s+|-|\\.)"
                                          "\\d{1,2}(?:,?\\s+|-|\\.)\\d{4}\\b"),
                           options),
    };
    return patterns;
}

// Names that are never a marker: dates, pages, identifiers, demographic and address words.
constexpr std::array<const char *, 40> markerStopWords{
    "date", "dob", "age", "page", "patient id", "sample id", "accession",
    "phone", "tel", "fax", "reference range", "printed", "collected", "received",
    "birth", "born", "recorded", "reported", "registered", "generated",
    "name", "patient name", "mrn", "uhid", "id", "passport", "ssn", "mobile", "gender", "sex",
    "address", "zip", "pin", "postcode", "billing", "account", "invoice", "registration", "ref. no", "lab no"};

// Flags that may follow a value after a dash ("5.4 - High") without being part of the name.
constexpr std::array<const char *, 8> flagWords{"h", "l", "high", "low", "normal", "abnormal", "positive",
                                                "negative"};

// Flags that stand where a unit would (the placeholders that say a value has none are the sheets'
// no-unit words).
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
// A bare integer this long with no unit is an identifier, a postcode or a phone number.
constexpr qsizetype identifierDigits = 5;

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

bool isAsciiDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isDash(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2010) || c == QChar(0x2013) || c == QChar(0x2014);
}

// Whether a word begins at `at`: no letter before it.
bool startsWordAt(QStringView text, qsizetype at)
{
    return at == 0 || !text[at - 1].isLetter();
}

// Whether `lower` holds `word` as a whole word.
bool containsWord(QStringView lower, QLatin1StringView word)
{
    for (qsizetype at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if (startsWordAt(lower, at) && (end == lower.size() || !lower[end].isLetter()))
            return true;
    }
    return false;
}

// How a line names a date: with one of the keywords, with only a "Date:" label (a blank may
// stand before the colon), or not at all. Read word by word without lower-casing the line: every
// line of a report is asked.
enum class DateNaming { none, label, keyword };

DateNaming dateNaming(QStringView line)
{
    DateNaming naming = DateNaming::none;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t first = line[i].unicode() | 0x20; // ASCII letters in lower case
        if ((first != u'c' && first != u'd' && first != u'r' && first != u's') || !startsWordAt(line, i))
            continue;
        const QStringView rest = line.sliced(i);
        for (const char *keyword : reportDateKeywords) {
            if (keyword[0] == char(first) && rest.startsWith(QLatin1StringView(keyword), Qt::CaseInsensitive))
                return DateNaming::keyword;
        }
        if (first == u'd' && naming == DateNaming::none && rest.startsWith(u"date", Qt::CaseInsensitive)) {
            qsizetype next = 4;
            while (next < rest.size() && rest[next] == QLatin1Char(' '))
                ++next;
            if (next < rest.size() && rest[next] == QLatin1Char(':'))
                naming = DateNaming::label;
        }
    }
    return naming;
}

// Whether a line (lower-cased) mentions a birth date.
bool mentionsBirth(QStringView lower)
{
    if (lower.contains(QLatin1StringView("birth")))
        return true;
    for (const char *word : birthWords) {
        if (containsWord(lower, QLatin1StringView(word)))
            return true;
    }
    return false;
}

// What a token says as a number.
struct TokenNumber
{
    enum class Kind { none, number, unreadable } kind = Kind::none;
    double value = 0;
};

// The number a token stands for, when it is one: flag and comparison characters trimmed, then an
// optional minus, digits (commas among them) and an optional fraction. Commas follow the one
// number rule; a token of that shape whose commas fit it nowhere is unreadable.
TokenNumber numberForm(const QString &token)
{
    QString form = trimCharacters(token, numberTrimCharacters);
    // A comma that no digit follows ends the number ("92, fasting"), as does a sentence's point
    // after a closing bracket ("(12).").
    while (form.endsWith(QLatin1Char(',')))
        form.chop(1);
    if (form.isEmpty())
        return {};
    if (!form.contains(QLatin1Char(','))) {
        if (!numberShape().match(form).hasMatch())
            return {};
        // Digits of other scripts match the shape but are not read.
        if (const auto value = decimal::read(form))
            return {TokenNumber::Kind::number, *value};
        return {};
    }
    QString withoutCommas = form;
    withoutCommas.remove(QLatin1Char(','));
    if (withoutCommas.isEmpty() || !numberShape().match(withoutCommas).hasMatch())
        return {};
    const auto plain = decimal::withDecimalPoints(form);
    if (!plain)
        return {TokenNumber::Kind::unreadable, 0};
    if (const auto value = decimal::read(*plain))
        return {TokenNumber::Kind::number, *value};
    return {TokenNumber::Kind::unreadable, 0};
}

// Whether the number at `index` belongs to the marker's name: it is followed by a dash and a word
// ("25 - HYDROXY", "25 -hydroxy"), or it closes a bracket opened in the name ("(CKD EPI
// Equation 2021)").
bool isPartOfName(const QStringList &tokens, qsizetype index)
{
    const QString &token = tokens.at(index);
    // The number of a kind: "Type 1 diabetes", "Procollagen type 1 N-terminal propeptide".
    if (index > 0 && tokens.at(index - 1).compare(QLatin1StringView("type"), Qt::CaseInsensitive) == 0
        && token.size() <= 2 && isAsciiDigits(token))
        return true;
    if (token.endsWith(QLatin1Char(')')) && !token.contains(QLatin1Char('('))) {
        qsizetype open = 0;
        for (qsizetype i = 0; i < index; ++i)
            open += tokens.at(i).count(QLatin1Char('(')) - tokens.at(i).count(QLatin1Char(')'));
        if (open > 0)
            return true;
    }
    if (index + 1 >= tokens.size() || !isDash(tokens.at(index + 1).front()))
        return false;
    QStringView word = tokens.at(index + 1);
    while (!word.isEmpty() && isDash(word.front()))
        word = word.sliced(1);
    if (word.isEmpty()) {
        if (index + 2 >= tokens.size())
            return false;
        word = tokens.at(index + 2);
    }
    if (!word.front().isLetter())
        return false;
    const QString lower = trimCharacters(word.toString(), unitTrimCharacters).toLower();
    for (const char *flag : flagWords) {
        if (lower == QLatin1StringView(flag))
            return false;
    }
    return true;
}

// Whether the number at `index` is the day of a written date: a month name and a year follow
// ("24 May 1977").
bool isDayOfDate(const QStringList &tokens, qsizetype index)
{
    static const QRegularExpression monthName(
        QStringLiteral("\\A(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\\.?,?\\z"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression year(QStringLiteral("\\A\\d{4}\\b"));
    if (index + 2 >= tokens.size() || tokens.at(index + 1).size() < 3
        || !QStringLiteral("JFMASONDjfmasond").contains(tokens.at(index + 1).front()))
        return false;
    return monthName.match(tokens.at(index + 1)).hasMatch() && year.match(tokens.at(index + 2)).hasMatch();
}

// Whether a result is an identifier rather than a measurement: a bare integer of five or more
// digits without a unit (a record number, a postcode), or one written with a leading zero (a
// dialling code).
bool looksLikeIdentifier(const QString &resultText, const QString &unit)
{
    QStringView digits = resultText;
    while (!digits.isEmpty() && QStringLiteral("<>~=").contains(digits.front()))
        digits = digits.sliced(1);
    if (!isAsciiDigits(digits))
        return false;
    if (digits.size() >= 2 && digits.front() == QLatin1Char('0'))
        return true;
    return digits.size() >= identifierDigits && unit.isEmpty();
}

// --- Lines that hold a number but no result -----------------------------------------------------
//
// Reports carry advice, schedules, prescriptions, addresses, references and guideline tables
// between their results. Each rule below names one such shape; a line of any of them gives no
// candidate.

// `token` lower-cased, without brackets and closing punctuation.
QString bareWord(QStringView token)
{
    qsizetype first = 0;
    qsizetype last = token.size();
    static const QString trim = QStringLiteral(",;:.()[]|");
    while (first < last && trim.contains(token[first]))
        ++first;
    while (last > first && trim.contains(token[last - 1]))
        --last;
    QString word = token.sliced(first, last - first).toString().toLower();
    // Typeset text writes "fi", "ffi" and "fl" as one ligature character ("Insu\uFB03cient").
    for (QChar c : std::as_const(word)) {
        if (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06)
            return word.normalized(QString::NormalizationForm_KC);
    }
    return word;
}

template<std::size_t N>
bool isOneOf(const QString &word, const std::array<const char *, N> &words)
{
    for (const char *candidate : words) {
        if (word == QLatin1StringView(candidate))
            return true;
    }
    return false;
}

// Units laboratories write as words or short symbols.
constexpr std::array<const char *, 44> unitWords{
    "mcg", "gm", "gms", "units", "unit", "cells", "copies", "ratio", "index", "sec", "secs", "seconds",
    "s", "min", "mins", "bpm", "mmhg", "cm", "mm", "kcal", "lb", "lbs", "titer", "titre", "au", "eu",
    "gpl", "mpl", "cfu", "pct", "percent", "ppm", "mm3", "cmm", "hpf", "lpf", "\u00b0c", "\u00b0f", "c",
    "f", "x", "mosm", "iu", "meq"};

// Whether a bare word (see bareWord) after a number is a unit of measure: a known laboratory
// unit, a prefix and a base unit ("mg", "\u00b5mol", "miu", "fl", "ku"), or a unit's form (a "/",
// "%", "^", a power of ten).
bool isUnitOfMeasure(const QString &word)
{
    if (word.isEmpty())
        return false;
    for (QChar c : word) {
        if (c == QLatin1Char('/') || c == QLatin1Char('%') || c == QLatin1Char('^') || c == QChar(0x00D7))
            return true;
    }
    if (word.contains(QLatin1StringView("10*")) || word.startsWith(QLatin1StringView("x10")))
        return true;
    if (isOneOf(word, unitWords))
        return true;
    if (word.size() > 5)
        return false;
    static const QRegularExpression prefixAndBase(
        QStringLiteral("\\A(?:mc|m|\u00b5|\u03bc|u|n|p|f|k|d|c)?(?:g|l|mol|eq|iu|u|osm|kat)\\z"));
    return prefixAndBase.match(word).hasMatch();
}

// What follows the number: the next token as a bare word, and whether it is a unit.
struct AfterValue
{
    QString word; // empty when the number ends the line
    bool unit = false;
};

// A time span after the number: "in 8 weeks", "for at least 6 months", "2 weeks apart".
constexpr std::array<const char *, 22> periodWords{
    "day", "days", "week", "weeks", "wk", "wks", "month", "months", "mo", "mos", "mth", "mths",
    "year", "years", "yr", "yrs", "hour", "hours", "hr", "hrs", "decade", "decades"};

// Time over time: "200 minutes/week", "3 times/week", "2 hours/day".
bool isSchedule(const QString &word)
{
    if (!word.contains(QLatin1Char('/')))
        return false;
    static const QRegularExpression schedule(
        QStringLiteral("\\A(?:min|mins|minute|minutes|hour|hours|hr|hrs|day|days|times|sessions)/"
                       "(?:day|week|wk|month|year)\\z"));
    return schedule.match(word).hasMatch();
}

bool isDurationOrSchedule(const AfterValue &after)
{
    return isOneOf(after.word, periodWords) || isSchedule(after.word);
}

// How often a dose is taken, after its unit: "400 mcg daily", "1000 IU at night".
constexpr std::array<const char *, 17> frequencyWords{
    "daily", "weekly", "monthly", "nightly", "twice", "once", "thrice", "bid", "tid", "qid", "qd",
    "od", "bd", "qhs", "every", "each", "fortnightly"};
constexpr std::array<const char *, 6> frequencyPhrases{"per day", "per week", "a day", "a week", "at night",
                                                       "at bedtime"};

bool isDose(const QStringList &tokens, qsizetype resultIndex, const AfterValue &after)
{
    if (!after.unit || resultIndex + 2 >= tokens.size() || !tokens.at(resultIndex + 2).front().isLetter())
        return false;
    const QString next = bareWord(tokens.at(resultIndex + 2));
    if (isOneOf(next, frequencyWords))
        return true;
    if (resultIndex + 3 >= tokens.size())
        return false;
    const QString phrase = next + QLatin1Char(' ') + bareWord(tokens.at(resultIndex + 3));
    return isOneOf(phrase, frequencyPhrases);
}

// A number inside an aside that the line's text goes on with ("detected (12 ng/mL).", "(<12
// years)"), or a telephone area code ("(555) 201-7788").
bool isInParentheses(const QStringList &tokens, qsizetype resultIndex)
{
    const QString &token = tokens.at(resultIndex);
    if (!token.startsWith(QLatin1Char('(')))
        return false;
    if (!token.contains(QLatin1Char(')')))
        return true;
    return resultIndex + 1 < tokens.size() && tokens.at(resultIndex + 1).front().isDigit();
}

// A house number before its street: "88 Elm Street", "12 Harbour Rd".
constexpr std::array<const char *, 31> streetWords{
    "street", "st", "avenue", "ave", "road", "rd", "lane", "ln", "drive", "dr", "boulevard", "blvd",
    "way", "suite", "ste", "floor", "court", "ct", "place", "plaza", "highway", "hwy", "parkway",
    "pkwy", "square", "sq", "terrace", "crescent", "building", "bldg", "close"};

bool isAddress(const QStringList &tokens, qsizetype resultIndex, const QString &resultText, const AfterValue &after)
{
    if (after.word.isEmpty() || after.unit || !isAsciiDigits(resultText))
        return false;
    for (qsizetype i = resultIndex + 1; i < tokens.size() && i <= resultIndex + 3; ++i) {
        if (isOneOf(bareWord(tokens.at(i)), streetWords))
            return true;
    }
    return false;
}

// A year in a sentence or a heading: four digits from 1900 to 2100 with no unit after them.
bool isYear(const QString &resultText, const AfterValue &after)
{
    if (resultText.size() != 4 || !isAsciiDigits(resultText))
        return false;
    const int year = resultText.toInt();
    return year >= 1900 && year <= 2100 && !after.unit;
}

// Words that close a phrase, never a marker's name: "Recheck ferritin in", "staged per the".
constexpr std::array<const char *, 31> functionWords{
    "in", "of", "the", "than", "between", "using", "with", "for", "to", "at", "on", "by", "from",
    "per", "and", "or", "as", "after", "before", "within", "least", "about", "every", "into",
    "during", "until", "since", "is", "are", "was", "were"};

// Verbs of advice and report prose.
constexpr std::array<const char *, 37> proseVerbs{
    "is", "are", "was", "were", "be", "been", "may", "might", "can", "should", "will", "would",
    "has", "have", "had", "advised", "recommended", "detected", "indicates", "indicate", "suggests",
    "suggest", "reflect", "reflects", "consider", "repeat", "recheck", "noted", "seen", "shows",
    "show", "take", "continue", "start", "increase", "reduce", "avoid"};

// A name that is a sentence: it ends in a function word, or runs past six words with a verb.
constexpr qsizetype sentenceWords = 6;

bool isSentence(const QString &name)
{
    const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
    if (blank < 0)
        return false; // one word
    if (name.size() - blank - 1 <= 7 && isOneOf(bareWord(QStringView(name).sliced(blank + 1)), functionWords))
        return true;
    if (name.count(QLatin1Char(' ')) < sentenceWords)
        return false;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (isOneOf(bareWord(word), proseVerbs))
            return true;
    }
    return false;
}

// A numbered note: "2. Results <0.01 may reflect assay limits". A numbered line is still a
// result when a unit follows its value and its name is short ("1. Glucose 92 mg/dL").
constexpr qsizetype numberedResultWords = 3;

bool isNumberedNote(const QString &name, const AfterValue &after)
{
    if (name.isEmpty() || !name.front().isDigit())
        return false;
    static const QRegularExpression listNumber(QStringLiteral("\\A\\d{1,2}[.)] "));
    if (!listNumber.match(name).hasMatch())
        return false;
    return !after.unit || name.count(QLatin1Char(' ')) > numberedResultWords;
}

// The rows of guideline and category tables: "| Very high | <55 | <70 |", "Borderline high 130".
constexpr std::array<const char *, 39> categoryWords{
    "extreme", "extremely", "very", "high", "moderate", "moderately", "low", "optimal", "optimum",
    "deficient", "deficiency", "insufficient", "insufficiency", "sufficient", "sufficiency",
    "potential", "potentially", "borderline", "desirable", "normal", "abnormal", "near", "above",
    "below", "ideal", "acceptable", "elevated", "increased", "decreased", "intermediate", "risk",
    "toxic", "toxicity", "average", "diabetes", "prediabetes", "and", "or", "to"};

// A name made of category words only.
bool isCategoryName(const QString &name)
{
    static const QRegularExpression separators(QStringLiteral("[ /|]"));
    bool any = false;
    for (const QString &part : name.split(separators, Qt::SkipEmptyParts)) {
        const QString word = bareWord(part);
        if (word.isEmpty() || word == QLatin1StringView("-"))
            continue;
        if (!isOneOf(word, categoryWords))
            return false;
        any = true;
    }
    return any;
}

// Whether a token is a range ("70-99", "100\u2013125") or a limit (">=", "<55", "\u2265126").
bool isRangeOrLimit(QStringView token)
{
    if (token.isEmpty())
        return false;
    const QChar first = token.front();
    if (first == QLatin1Char('<') || first == QLatin1Char('>') || first == QChar(0x2264) || first == QChar(0x2265)) {
        for (QChar c : token.sliced(1)) {
            if (!c.isDigit() && c != QLatin1Char('=') && c != QLatin1Char('.'))
                return false;
        }
        return true;
    }
    for (qsizetype i = 1; i + 1 < token.size(); ++i) {
        if ((token[i] == QLatin1Char('-') || token[i] == QChar(0x2013)) && token[i - 1].isDigit() && token[i + 1].isDigit())
            return true;
    }
    return false;
}

// A name that holds ranges or limits itself, as the first column of a guideline table does:
// "Fasting glucose mg/dL | 70-99 | 100-125 | >=". One such token may be a marker's own name
// ("CA 19-9").
bool holdsRanges(const QStringList &tokens, qsizetype resultIndex)
{
    qsizetype ranges = 0;
    for (qsizetype i = 0; i < resultIndex; ++i) {
        if (isRangeOrLimit(tokens.at(i)))
            ++ranges;
    }
    return ranges >= 2;
}

// A product named with a number: "WellCheck Plus 4".
constexpr std::array<const char *, 11> editionWords{"plus", "pro", "max", "premium", "package", "deluxe",
                                                    "ultra", "gold", "silver", "platinum", "elite"};

bool isProductName(const QString &name, const QString &resultText, const AfterValue &after)
{
    if (resultText.size() > 2 || !isAsciiDigits(resultText) || after.unit)
        return false;
    const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
    return blank > 0 && isOneOf(bareWord(QStringView(name).sliced(blank + 1)), editionWords);
}

// Whether the line around a number reads as one of the shapes above rather than a result.
bool isNotAResult(const QStringList &tokens, qsizetype resultIndex, const QString &name, const QString &resultText)
{
    AfterValue after;
    if (resultIndex + 1 < tokens.size()) {
        after.word = bareWord(tokens.at(resultIndex + 1));
        after.unit = isUnitOfMeasure(after.word);
    }
    return isDurationOrSchedule(after) || isDose(tokens, resultIndex, after) || isInParentheses(tokens, resultIndex)
           || isAddress(tokens, resultIndex, resultText, after) || isYear(resultText, after) || isSentence(name)
           || isNumberedNote(name, after) || isCategoryName(name) || holdsRanges(tokens, resultIndex)
           || isProductName(name, resultText, after);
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
    auto readMatch = [](const QRegularExpressionMatch &match) -> std::optional<std::pair<QDateTime, QString>> {
        const QString matched = match.captured(0);
        if (const auto instant = HealthDateParser::parse(matched))
            return std::make_pair(*instant, matched);
        return std::nullopt;
    };

    auto readLine = [&](const QString &line) -> std::optional<std::pair<QDateTime, QString>> {
        for (const auto &pattern : patterns) {
            const auto match = pattern.match(line);
            if (!match.hasMatch())
                continue;
            if (auto found = readMatch(match))
                return found;
        }
        return std::nullopt;
    };

    // Lines with a keyword first; the first "Date:" line's date only when none of them has one.
    std::optional<std::pair<QDateTime, QString>> labelled;
    for (const QString &line : splitLines(text)) {
        const DateNaming naming = dateNaming(line);
        const bool keyword = naming == DateNaming::keyword;
        if ((!keyword && (labelled || naming == DateNaming::none)) || mentionsBirth(line.toLower()))
            continue;
        auto found = readLine(line);
        if (found && keyword)
            return found;
        if (found)
            labelled = std::move(found);
    }
    if (labelled)
        return labelled;
    // The whole text: the first match of each pattern that does not stand on a birth line.
    for (const auto &pattern : patterns) {
        auto matches = pattern.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            qsizetype start = match.capturedStart(0);
            while (start > 0 && !isLineBreak(text.at(start - 1).unicode()))
                --start;
            qsizetype end = match.capturedEnd(0);
            while (end < text.size() && !isLineBreak(text.at(end).unicode()))
                ++end;
            if (mentionsBirth(QStringView(text).sliced(start, end - start).toString().toLower()))
                continue;
            if (auto found = readMatch(match))
                return found;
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

        // The result: the first number that is not part of the name. A number whose commas read
        // no way, or one that opens the line, leaves the whole line out.
        qsizetype resultIndex = -1;
        double value = 0;
        bool readable = true;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const TokenNumber number = numberForm(tokens.at(i));
            if (number.kind == TokenNumber::Kind::none)
                continue;
            if (number.kind == TokenNumber::Kind::unreadable) {
                readable = false;
                break;
            }
            if (i > 0 && isPartOfName(tokens, i))
                continue;
            resultIndex = i;
            value = number.value;
            break;
        }
        if (!readable || resultIndex <= 0 || isDayOfDate(tokens, resultIndex))
            continue; // no number, an unreadable one, the line opens with one, or a date

        const QString name = text::trimmed(
            trimCharacters(tokens.mid(0, resultIndex).join(QLatin1Char(' ')), nameTrimCharacters));
        if (!isPlausibleMarkerName(name))
            continue;

        QString resultText = trimCharacters(tokens.at(resultIndex), resultTrimCharacters);
        while (resultText.endsWith(QLatin1Char(',')))
            resultText.chop(1);
        const QString unit = unitAfterResult(tokens, resultIndex);
        if (looksLikeIdentifier(resultText, unit) || isNotAResult(tokens, resultIndex, name, resultText))
            continue;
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
    // A report whose values write decimals with a comma, and none groups thousands with one,
    // reads "1,025" as 1.025 and "250.000" as 250000.
    decimal::readInDocumentStyle(candidates, [](const QString &text) -> std::optional<double> {
        static const QString comparison = QStringLiteral("<>~=");
        const auto plain = decimal::withDecimalPoints(trimCharacters(text, comparison),
                                                      decimal::NumberStyle::commaDecimals);
        return plain ? decimal::read(*plain) : std::nullopt;
    });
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
    // Compared without a closing point, hash or colon ("Lab No.", "MRN #"), and also without a
    // trailing "/" group ("Age / Gender", "Sex/Age").
    QString lower = name.toLower();
    while (!lower.isEmpty() && QStringLiteral(".#: ").contains(lower.back()))
        lower.chop(1);
    const auto endsWithStopWord = [](QStringView text) {
        for (const char *stopWord : markerStopWords) {
            const QLatin1StringView word(stopWord);
            if (text.size() < word.size())
                continue;
            if (text.size() == word.size()) {
                if (text == word)
                    return true;
                continue;
            }
            const QChar before = text.at(text.size() - word.size() - 1);
            if ((before == QLatin1Char(' ') || before == QLatin1Char('/')) && text.endsWith(word))
                return true;
        }
        return false;
    };
    if (endsWithStopWord(lower))
        return false;
    const qsizetype slash = lower.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && endsWithStopWord(text::trimmedView(QStringView(lower).first(slash))))
        return false;
    return true;
}

QString unitAfterResult(const QStringList &tokens, qsizetype resultIndex)
{
    if (resultIndex < 0 || resultIndex + 1 >= tokens.size())
        return QString();
    // A comma after the value ends it: "Glucose 92, fasting".
    if (tokens.at(resultIndex).endsWith(QLatin1Char(',')))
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
    if (HealthDataSheetImporter::isNoUnit(unit))
        return QString();
    const QString lower = unit.toLower();
    for (const char *word : nonUnitWords) {
        if (lower == QLatin1StringView(word))
            return QString();
    }
    return unit;
}

} // namespace orvu::OCRScanParser
