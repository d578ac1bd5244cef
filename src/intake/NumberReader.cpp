#include "NumberReader.h"

#include "ReportVocabulary.h"

#include <QList>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace orvu::NumberReader {

namespace {

using decimal::NumberForm;
using decimal::NumberStyle;
using decimal::plainDigits;

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isNumberCharacter(QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char(','); }

// Calls visit(run) for every number of `text`: a run of digits, points and commas, without the
// points and commas that end it ("92," in "92, fasting") and a point or comma opening it that no
// digit follows.
template<typename Visit>
void forEachRun(QStringView text, Visit visit)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isNumberCharacter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isNumberCharacter(text[end]))
            ++end;
        QStringView run = text.sliced(i, end - i);
        i = end;
        while (!run.isEmpty() && !isAsciiDigit(run.back()))
            run.chop(1);
        while (!run.isEmpty() && run.front() == QLatin1Char('.') && run.size() > 1 && !isAsciiDigit(run[1]))
            run = run.sliced(1);
        while (!run.isEmpty() && run.front() == QLatin1Char(','))
            run = run.sliced(1);
        if (!run.isEmpty())
            visit(run);
    }
}

struct Bounds
{
    std::optional<double> low;
    std::optional<double> high;
};

// Whether a number written in `form` belongs to a text written in `style`: a decimal comma or a
// grouping point ("0,270", "4.500.000") only where points group, a grouping comma or a decimal
// point ("1,234.5", "0.450") only where commas group.
bool writtenIn(QStringView run, NumberForm form, NumberStyle style)
{
    if (style == NumberStyle::pointDecimals)
        return form != NumberForm::decimalComma && form != NumberForm::groupedPoint;
    return form != NumberForm::groupedComma && !(form == NumberForm::plain && run.contains(QLatin1Char('.')));
}

// A reference range ("150 - 450", "(4,0-10,0)") or limit ("<200", "≥ 60", "1:80") read in
// `style`; none when a number of it reads no way, or is written in the other style, or it is no
// range.
std::optional<Bounds> boundsOf(QStringView text, NumberStyle style)
{
    QList<double> numbers;
    bool unreadable = false;
    forEachRun(text, [&](QStringView run) {
        const NumberForm form = decimal::numberForm(run);
        const auto value = form == NumberForm::unreadable || !writtenIn(run, form, style)
                               ? std::nullopt
                               : decimal::read(plainDigits(run, form, style));
        if (value)
            numbers.append(*value);
        else
            unreadable = true;
    });
    // A titre limit ("<1:80") is its dilution.
    if (!unreadable && numbers.size() == 2 && text.contains(QLatin1Char(':')) && numbers.first() == 1)
        numbers.removeFirst();
    if (unreadable || numbers.isEmpty() || numbers.size() > 2)
        return std::nullopt;
    Bounds bounds;
    if (numbers.size() == 2) {
        if (numbers.at(0) > numbers.at(1))
            return std::nullopt; // a range runs from low to high: this reading turns it round
        bounds.low = numbers.at(0);
        bounds.high = numbers.at(1);
        return bounds;
    }
    if (text.contains(QLatin1Char('>')) || text.contains(QChar(0x2265)))
        bounds.low = numbers.first();
    else
        bounds.high = numbers.first();
    return bounds;
}

// Whether a value lies within a tenfold margin of a reference: a flagged result lies outside its
// range, but not a thousand times.
bool fits(double value, const Bounds &bounds)
{
    constexpr double margin = 10;
    if (bounds.low && value < *bounds.low / margin)
        return false;
    if (bounds.high && value > *bounds.high * margin)
        return false;
    return true;
}

// One way of reading the number, and the style its references are read in alongside.
struct Alternative
{
    double value = 0;
    NumberStyle style = NumberStyle::pointDecimals;
};

// Whether a reference writes a signed number ("-2.0 - 2.0", "(-3 - +3)", "-2 a 2"): its bounds are
// not read with their signs here.
bool writesSignedNumber(QStringView text)
{
    qsizetype first = 0;
    while (first < text.size() && (text[first].isSpace() || text[first] == QLatin1Char('(') || text[first] == QLatin1Char('[')))
        ++first;
    if (first < text.size() && (text[first] == QLatin1Char('-') || text[first] == QChar(0x2212)))
        return true;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if ((text[i] == QLatin1Char('+') || text[i] == QChar(0x2212)) && isAsciiDigit(text[i + 1]))
            return true;
    }
    return text.contains(u"- -") || text.contains(u"--");
}

std::optional<double> withExponent(const QString &plain, int exponent)
{
    const auto value = decimal::read(exponent == 0 ? plain : plain + QLatin1Char('e') + QString::number(exponent));
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

Style lineStyle(const QStringList &references, const QStringList &otherNumbers)
{
    // Decimal commas, grouping commas or grouping points shown where no second reading exists.
    bool decimalCommas = false;
    bool groupingCommas = false;
    bool groupingPoints = false;
    const auto note = [&](QStringView run) {
        switch (decimal::numberForm(run)) {
        case NumberForm::decimalComma:
            decimalCommas = true;
            break;
        case NumberForm::groupedComma:
            groupingCommas = true;
            break;
        case NumberForm::groupedPoint:
            groupingPoints = true;
            break;
        default:
            break;
        }
    };
    for (const QString &text : references)
        forEachRun(text, note);
    for (const QString &text : otherNumbers)
        forEachRun(text, note);
    Style style;
    // A comma groups unless the line writes decimal commas and groups none; a point is a decimal
    // point unless the line groups with points or writes decimal commas.
    style.commaGroups = !(decimalCommas && !groupingCommas);
    style.pointGroups = decimalCommas || groupingPoints;
    return style;
}

std::optional<Range> rangeOf(QStringView reference, NumberStyle style)
{
    const auto bounds = boundsOf(reference, style);
    if (!bounds || !bounds->low || !bounds->high || writesSignedNumber(reference))
        return std::nullopt;
    return Range{*bounds->low, *bounds->high};
}

bool isPlausible(double value, const std::optional<ReportVocabulary::Span> &span, std::span<const Range> ranges)
{
    if (span && !span->holds(std::abs(value)))
        return false;
    if (value <= 0 || ranges.empty())
        return true;
    // Within ten times one of its ranges (a line may print a range for each sex or age); a lower
    // bound of zero bounds nothing.
    constexpr double margin = 10;
    for (const Range &range : ranges) {
        if (value <= range.high * margin && (range.low <= 0 || value >= range.low / margin))
            return true;
    }
    return false;
}

bool isPlausible(double value, const Context &context, NumberStyle style)
{
    QVarLengthArray<Range, 4> ranges;
    if (value > 0 && context.ownReferences) {
        for (const QString &reference : context.references) {
            if (const auto range = rangeOf(reference, style))
                ranges.append(*range);
        }
    }
    return isPlausible(value, ReportVocabulary::plausibleSpan(context.unit, context.analyte),
                       std::span<const Range>(ranges.constData(), std::size_t(ranges.size())));
}

std::optional<Reading> read(const Written &written, const Context &context)
{
    QStringView number = written.number;
    bool negative = false;
    if (!number.isEmpty() && (number.front() == QLatin1Char('-') || number.front() == QLatin1Char('+'))) {
        negative = number.front() == QLatin1Char('-');
        number = number.sliced(1);
    }
    const Style &style = context.style;
    // The reading taken, marked when `review` says so or when no patient's value lies there.
    const auto taken = [negative, &context](double value, NumberStyle readIn, bool review) {
        const double shown = negative ? -value : value;
        return Reading{shown, review || !isPlausible(shown, context, readIn)};
    };
    // An exponent is only written by programs: the number is plain.
    if (number.contains(QLatin1Char('e')) || number.contains(QLatin1Char('E'))) {
        if (number.contains(QLatin1Char(',')))
            return std::nullopt;
        const auto value = withExponent(number.toString(), written.exponent);
        return value ? std::optional<Reading>(taken(*value, style.numberStyle(), false)) : std::nullopt;
    }

    const NumberForm form = decimal::numberForm(number);
    if (form == NumberForm::unreadable)
        return std::nullopt;
    // The readings, the one the surroundings suggest first.
    QList<Alternative> alternatives;
    const auto add = [&](QStringView run, NumberForm runForm, NumberStyle readIn) {
        if (const auto value = withExponent(plainDigits(run, runForm, readIn), written.exponent))
            alternatives.append({*value, readIn});
    };
    bool settled = false;
    bool doubted = true;
    if (form == NumberForm::ambiguousComma || form == NumberForm::ambiguousPoint) {
        // The grouping reading is the whole count's.
        const bool comma = form == NumberForm::ambiguousComma;
        const NumberStyle grouping = comma ? NumberStyle::pointDecimals : NumberStyle::commaDecimals;
        const NumberStyle decimalMark = comma ? NumberStyle::commaDecimals : NumberStyle::pointDecimals;
        const bool groupingFirst = context.wholeCount || (comma ? style.commaGroups : style.pointGroups);
        settled = comma ? style.commaSettled : style.pointSettled;
        doubted = comma ? style.commaDoubted : style.pointDoubted;
        add(number, form, groupingFirst ? grouping : decimalMark);
        add(number, form, groupingFirst ? decimalMark : grouping);
    } else {
        add(number, form, style.numberStyle());
        if (!written.firstGroup.isEmpty()) {
            const QStringView first = written.firstGroup;
            add(first, decimal::numberForm(first), style.numberStyle());
        }
    }
    if (alternatives.isEmpty())
        return std::nullopt;
    const auto takenAt = [&](qsizetype i, bool review) {
        return taken(alternatives.at(i).value, alternatives.at(i).style, review);
    };
    if (alternatives.size() == 1 || context.wholeCount || settled)
        return takenAt(0, false);

    // The reference decides when exactly one reading fits it.
    // An upper limit alone ("< 34", "Up to 5.0") bounds no value from below: a marker or an
    // antibody may lie a hundred times above it ("Anti-TPO 1,020 UI/mL < 34"), so it never rules
    // out the reading above it.
    // A flagged value lies outside its reference: "1 320 A Menor de 500" is 1320.
    const auto fitsReferences = [&context](const Alternative &alternative) {
        if (context.references.isEmpty())
            return false;
        const double v = alternative.value;
        for (const QString &reference : context.references) {
            const auto bounds = boundsOf(reference, alternative.style);
            if (!bounds || (!fits(v, *bounds) && (bounds->low || v < *bounds->high)))
                return false;
            if (context.flagged && (!bounds->low || v >= *bounds->low) && (!bounds->high || v <= *bounds->high))
                return false;
        }
        return true;
    };
    const bool firstFits = fitsReferences(alternatives.at(0));
    const bool secondFits = fitsReferences(alternatives.at(1));
    if (firstFits != secondFits)
        return takenAt(firstFits ? 0 : 1, false);
    // Then the span the unit's or the analyte's values plausibly take.
    if (const auto span = ReportVocabulary::plausibleSpan(context.unit, context.analyte)) {
        const bool first = span->holds(alternatives.at(0).value);
        const bool second = span->holds(alternatives.at(1).value);
        // A unit's span is wide on purpose: where it alone, with no reference beside the number,
        // turns round how the surroundings read a printed point or comma, it decides only a
        // reading well inside it. One it keeps within a hundredfold of an end, where few patients'
        // values lie ("Depuración de creatinina 1,250 mL/min" read 1.25 where commas group), is
        // kept but marked. An analyte's own span decides.
        constexpr double inside = 100;
        const bool nearEnd = (span->low > 0 && alternatives.at(1).value < span->low * inside)
                             || alternatives.at(1).value > span->high / inside;
        const bool printedMarkTurned = second && nearEnd && context.references.isEmpty()
                                       && (form == NumberForm::ambiguousComma || form == NumberForm::ambiguousPoint)
                                       && !span->ofAnalyte;
        if (first != second)
            return takenAt(first ? 0 : 1, printedMarkTurned);
    }
    return takenAt(0, doubted);
}

void DocumentNumbers::count(QStringView text, Votes &votes)
{
    if (!text.contains(QLatin1Char(',')) && text.count(QLatin1Char('.')) < 2)
        return; // only commas and grouping points vote
    forEachRun(text, [&votes](QStringView run) {
        switch (decimal::numberForm(run)) {
        case NumberForm::decimalComma:
            ++votes.decimalCommas;
            if (run.contains(QLatin1Char('.')))
                ++votes.groupingPoints; // "1.234,5"
            break;
        case NumberForm::groupedComma:
            ++votes.groupingCommas;
            ++votes.certainGroupingCommas;
            break;
        case NumberForm::ambiguousComma:
            ++votes.groupingCommas;
            break;
        case NumberForm::groupedPoint:
            ++votes.groupingPoints;
            break;
        default:
            break;
        }
    });
}

NumberStyle DocumentNumbers::styleOf(const Votes &votes)
{
    constexpr qint64 outweighing = 3;
    const qint64 d = votes.decimalCommas;
    const qint64 g = votes.groupingCommas;
    if (d > 0 && (g == 0 || (d >= outweighing && d > g)))
        return NumberStyle::commaDecimals;
    return NumberStyle::pointDecimals;
}

void DocumentNumbers::add(QStringView text)
{
    count(text, m_votes);
}

NumberStyle DocumentNumbers::style() const
{
    return styleOf(m_votes);
}

Style DocumentNumbers::styleFor(QStringView number) const
{
    Votes others = m_votes;
    Votes own;
    count(number, own);
    others.decimalCommas = std::max<qint64>(0, others.decimalCommas - own.decimalCommas);
    others.groupingCommas = std::max<qint64>(0, others.groupingCommas - own.groupingCommas);
    others.certainGroupingCommas = std::max<qint64>(0, others.certainGroupingCommas - own.certainGroupingCommas);
    others.groupingPoints = std::max<qint64>(0, others.groupingPoints - own.groupingPoints);
    const NumberStyle documentStyle = styleOf(others);
    Style style;
    if (documentStyle == NumberStyle::pointDecimals) {
        style.commaGroups = true;
        style.commaSettled = others.certainGroupingCommas > 0 && others.decimalCommas == 0;
        style.commaDoubted = others.decimalCommas > 0;
    } else {
        style.commaGroups = false;
        style.commaSettled = others.certainGroupingCommas == 0;
        style.commaDoubted = !style.commaSettled;
    }
    style.pointGroups = false;
    style.pointSettled = documentStyle == NumberStyle::pointDecimals && others.groupingPoints == 0;
    style.pointDoubted = !style.pointSettled;
    return style;
}

std::optional<Reading> DocumentNumbers::read(QStringView text, Context context) const
{
    static const QString marks = QStringLiteral("<>\u2264\u2265~\u2248=");
    QStringView number = text.trimmed();
    while (!number.isEmpty() && (marks.contains(number.front()) || number.front().isSpace()))
        number = number.sliced(1);
    context.style = styleFor(number);
    return NumberReader::read(Written{number.toString(), {}, 0}, context);
}

} // namespace orvu::NumberReader
