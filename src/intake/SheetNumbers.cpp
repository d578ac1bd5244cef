#include "SheetNumbers.h"

#include "DecimalText.h"
#include "NumberReader.h"
#include "ReportVocabulary.h"
#include "intake/HealthDataSheetImporter.h"

#include "model/LabNames.h"
#include "model/TextRules.h"

#include <cmath>

namespace orvu::HealthDataSheetImporter::numbers {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// One word after a number: a unit ("mmol/L", "%", "times/week"), a flag ("H", "(H)", "*", "↑")
// or a no-unit word ("NULL").
bool isUnitOrFlag(QStringView word)
{
    static const QString brackets = QStringLiteral("()[]{},;:");
    qsizetype first = 0;
    qsizetype last = word.size();
    while (first < last && brackets.contains(word[first]))
        ++first;
    while (last > first && brackets.contains(word[last - 1]))
        --last;
    const QStringView bare = word.sliced(first, last - first);
    if (bare.isEmpty())
        return true; // a bracket or punctuation alone
    // A laboratory's normal and abnormal marks, in capitals as laboratories print them.
    if (bare == u"N" || bare == u"A" || bare.compare(u"normal", Qt::CaseInsensitive) == 0
        || bare.compare(u"abnormal", Qt::CaseInsensitive) == 0)
        return true;
    return ReportVocabulary::is(bare, ReportVocabulary::flag) || isNoUnit(bare)
        || ReportVocabulary::unitKind(bare) != ReportVocabulary::UnitKind::none;
}

// Whether what follows a cell's number is at most three units, flags or no-unit words.
bool isUnitsAndFlags(QStringView rest)
{
    constexpr int mostWords = 3;
    int words = 0;
    qsizetype i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < rest.size() && !rest[i].isSpace())
            ++i;
        if (start == i)
            break;
        if (++words > mostWords || !isUnitOrFlag(rest.sliced(start, i - start)))
            return false;
    }
    return true;
}

// A number (as numberTextIn gives it) of digits and at most one decimal point that no document
// style reads otherwise (no comma, no exponent, no point that could group thousands): its value,
// as DocumentNumbers reads it in any document. None where that needs the document's reading.
std::optional<double> plainValue(QStringView number)
{
    bool negative = false;
    if (!number.isEmpty() && (number.front() == u'-' || number.front() == u'+')) {
        negative = number.front() == u'-';
        number = number.sliced(1);
    }
    for (const QChar c : number) {
        if (!isAsciiDigit(c) && c != u'.')
            return std::nullopt;
    }
    if (decimal::numberForm(number) != decimal::NumberForm::plain)
        return std::nullopt;
    const auto value = decimal::read(number);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return negative ? -*value : *value;
}

} // namespace

std::optional<QStringView> numberTextIn(QStringView input)
{
    static const QString marks = QStringLiteral("<>\u2264\u2265~\u2248");

    QStringView text = text::trimmedView(input);
    // One comparison mark and the white space after it.
    if (!text.isEmpty() && marks.contains(text.front()))
        text = text::trimmedView(text.sliced(1));

    // The number that opens the cell: a sign, digits with points and commas, an exponent.
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-'))
        ++end;
    bool anyDigit = false;
    while (end < text.size() && (isAsciiDigit(text[end]) || text[end] == u'.' || text[end] == u',')) {
        anyDigit = anyDigit || isAsciiDigit(text[end]);
        ++end;
    }
    if (!anyDigit)
        return std::nullopt;
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        if (exponent < text.size() && isAsciiDigit(text[exponent])) {
            while (exponent < text.size() && isAsciiDigit(text[exponent]))
                ++exponent;
            end = exponent;
        }
    }
    if (end == text.size())
        return text;
    // A digit in the rest makes the cell an identifier, a code or a range, not a value.
    const QStringView rest = text.sliced(end);
    for (const QChar c : rest) {
        if (c.isDigit())
            return std::nullopt;
    }
    // Words after the number make it part of an answer, not a value.
    if (!isUnitsAndFlags(rest))
        return std::nullopt;
    return text.first(end);
}

std::optional<double> numberIn(QStringView input, bool &readsOneWay)
{
    readsOneWay = false;
    const auto number = numberTextIn(input);
    if (!number)
        return std::nullopt;
    if (const auto plain = plainValue(*number)) {
        readsOneWay = true;
        return plain;
    }
    const auto reading = NumberReader::DocumentNumbers().read(*number);
    if (!reading)
        return std::nullopt;
    return reading->value;
}

std::optional<double> numberIn(QStringView input)
{
    bool oneWay = false;
    return numberIn(input, oneWay);
}

namespace {

// A hash of a short text (a name, a unit, a range) that costs a few instructions a character: a
// sheet looks one up for every value it keeps.
size_t quickHash(QStringView text, size_t seed = 14695981039346656037ull)
{
    size_t hash = seed;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

const Surroundings::Marker &Surroundings::markerOf(const SheetBiomarker &value)
{
    size_t key = quickHash(value.unit, quickHash(value.name) ^ 0x9e3779b97f4a7c15ull);
    while (true) {
        const auto found = m_markers.constFind(key);
        if (found == m_markers.constEnd()) {
            const QString analyte = LabNames::canonicalName(value.name).value_or(QString());
            return m_markers
                .insert(key, Marker{value.name, value.unit, analyte, ReportVocabulary::plausibleSpan(value.unit, analyte)})
                .value();
        }
        if (found->name == value.name && found->unit == value.unit)
            return found.value();
        ++key; // another name and unit of the same hash
    }
}

NumberReader::Context Surroundings::contextOf(const SheetBiomarker &value, QStringView reference)
{
    NumberReader::Context context;
    context.wholeCount = ReportVocabulary::unitKind(value.unit) == ReportVocabulary::UnitKind::count;
    context.unit = value.unit;
    context.analyte = markerOf(value).analyte;
    if (!reference.isEmpty())
        context.references.append(reference.toString());
    return context;
}

void Surroundings::markImplausible(SheetBiomarker &value, QStringView reference)
{
    std::optional<NumberReader::Range> range;
    if (!reference.isEmpty() && value.numericValue > 0) {
        size_t key = quickHash(reference);
        while (true) {
            auto found = m_references.constFind(key);
            if (found == m_references.constEnd())
                found = m_references.insert(key, Reference{reference.toString(), NumberReader::rangeOf(reference)});
            else if (found->text != reference) {
                ++key;
                continue;
            }
            range = found->range;
            break;
        }
    }
    const std::span<const NumberReader::Range> ranges = range ? std::span<const NumberReader::Range>(&*range, 1)
                                                              : std::span<const NumberReader::Range>();
    if (!NumberReader::isPlausible(value.numericValue, markerOf(value).span, ranges))
        value.needsReview = true;
}

void readInSheetStyle(QList<SheetBiomarker> &values, const TypedCells &typed, const References &references)
{
    const auto cellOf = [](const SheetBiomarker &value) {
        return TypedCell{value.sourceSheet, {value.sourceRow, value.sourceColumn.value_or(0)}};
    };
    const auto isTyped = [&typed, &cellOf](const SheetBiomarker &value) {
        return !typed.isEmpty() && typed.contains(cellOf(value));
    };
    NumberReader::DocumentNumbers numbers;
    for (const SheetBiomarker &value : std::as_const(values)) {
        if (!isTyped(value))
            numbers.add(value.resultText);
    }
    Surroundings surroundings;
    for (SheetBiomarker &value : values) {
        if (isTyped(value))
            continue;
        const auto number = numberTextIn(value.resultText);
        if (!number)
            continue;
        // Read so when the value was found: no style changes it.
        if (plainValue(*number))
            continue;
        const QString reference = references.isEmpty() ? QString() : references.value(cellOf(value));
        if (const auto reading = numbers.read(*number, surroundings.contextOf(value, reference))) {
            value.numericValue = reading->value;
            value.needsReview = value.needsReview || reading->needsReview;
        }
    }
}

} // namespace orvu::HealthDataSheetImporter::numbers
