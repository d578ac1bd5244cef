/*
 * Turns sheet rows and typed measurement entries into the cells, counts, search matches and
 * default units that the capture screens show. The functions in the rules namespace work from
 * their arguments alone. For a search, normalisedQuery() and searchText() lower-case the two sides
 * beforehand, and matchesQuery() compares them as they come. The CaptureRules methods at the end
 * hand the same results to QML, with enumerations as ints and an absent date as null.
 */
#include "CaptureRules.h"

#include "model/Fmt.h"
#include "ui/kit/ViewRules.h"
#include "model/TextRules.h"

#include <QRegularExpression>

#include <cmath>

namespace orvu::ui::rules {

QString rowFilterTitle(RowFilter filter)
{
    switch (filter) {
    case RowFilter::missingDate:
        return QStringLiteral("Missing date");
    case RowFilter::missingUnit:
        return QStringLiteral("Missing unit");
    case RowFilter::all:
        break;
    }
    return QStringLiteral("All rows");
}

bool isUnitMissing(const SheetBiomarker &row)
{
    return text::isBlank(row.unit);
}

bool passesFilter(const SheetBiomarker &row, RowFilter filter)
{
    // A value outside the enumeration ends up with `all`: it keeps every row, just as
    // rowFilterTitle() names it "All rows".
    switch (filter) {
    case RowFilter::missingDate:
        return !row.observedAt.has_value();
    case RowFilter::missingUnit:
        return isUnitMissing(row);
    case RowFilter::all:
        break;
    }
    return true;
}

QString normalisedQuery(const QString &query)
{
    // Lower-cased because searchText() is too and matchesQuery() compares case-sensitively;
    // leaving out either step would lose matches.
    return text::trimmed(query).toLower();
}

QString searchText(const SheetBiomarker &row)
{
    // The spaces keep two fields from running together, yet let a query span them: "glucose 5.4"
    // finds the name "Glucose" with the result "5.4".
    return (row.name + QLatin1Char(' ') + row.resultText + QLatin1Char(' ') + row.unit + QLatin1Char(' ')
            + row.sourceLocation())
        .toLower();
}

bool matchesQuery(const QString &searchText, const QString &normalisedQuery)
{
    return normalisedQuery.isEmpty() || searchText.contains(normalisedQuery);
}

SheetMetrics sheetMetrics(const HealthDataSheet &sheet)
{
    // A row without date and unit counts in both tallies, so together they can exceed
    // detectedRows.
    SheetMetrics metrics;
    metrics.detectedRows = sheet.biomarkers.size();
    for (const SheetBiomarker &row : sheet.biomarkers) {
        if (!row.observedAt)
            ++metrics.missingDate;
        if (isUnitMissing(row))
            ++metrics.missingUnit;
    }
    metrics.reviewed = sheet.isReviewed;
    return metrics;
}

QString reviewedText(bool reviewed)
{
    return reviewed ? QStringLiteral("Yes") : QStringLiteral("No");
}

namespace {

// The digits after the decimal mark of the number a result opens with (after comparison marks),
// or -1 when it holds none. A comma counts as a decimal mark here only before more than three
// digits (a grouping comma stands before exactly three).
qsizetype fractionDigits(QStringView result)
{
    // Skips whatever stands before the first digit, so "< 12.3456" is read from the 1. Text
    // without a digit runs to the end and gives -1 below.
    qsizetype i = 0;
    while (i < result.size() && !(result[i] >= u'0' && result[i] <= u'9'))
        ++i;
    while (i < result.size() && result[i] >= u'0' && result[i] <= u'9')
        ++i;
    // The bound covers both reads that follow, the mark and the digit after it. "12" and "12."
    // both stop here with -1.
    if (i + 1 >= result.size() || (result[i] != u'.' && result[i] != u',')
        || !(result[i + 1] >= u'0' && result[i + 1] <= u'9'))
        return -1;
    const bool comma = result[i] == u',';
    qsizetype digits = 0;
    for (++i; i < result.size() && result[i] >= u'0' && result[i] <= u'9'; ++i)
        ++digits;
    // "1,234" has three digits after its comma and gives -1, "0,12345" gives 5, and "1.234" gives
    // 3, since a point is never taken for grouping.
    return comma && digits <= 3 ? -1 : digits;
}

} // namespace

QString resultCell(const SheetBiomarker &row)
{
    // A source with more digits than a reading needs (a workbook stores every digit of a
    // computed value): the value rounded, then the source as stored.
    constexpr int shownFractionDigits = 3;
    // Values under 1 in size are left to resultAsUsed(), because three decimals could wipe them
    // out: 0.00042 would read as zero. NaN and infinity go the same way.
    if (std::isfinite(row.numericValue) && std::abs(row.numericValue) >= 1
        && fractionDigits(row.resultText) > shownFractionDigits) {
        // The space belongs to the unit, so a result without one gets no double space before
        // "(source: ".
        const QString unit = row.unit.isEmpty() ? QString() : QLatin1Char(' ') + row.unit;
        return Fmt::number(row.numericValue, shownFractionDigits) + unit + QStringLiteral(" (source: ") + row.resultText
               + QLatin1Char(')');
    }
    return rules::resultAsUsed(row.resultText, row.numericValue, row.unit);
}

QString dateCell(const SheetBiomarker &row)
{
    if (!row.observedAt)
        return QStringLiteral("Missing");
    // The time too, where the sheet wrote one: readings of one day stay apart.
    return Fmt::showsTimeOfDay(*row.observedAt) ? Fmt::abbreviatedDateTime(*row.observedAt)
                                                : Fmt::abbreviatedDate(*row.observedAt);
}

QString countText(qint64 count)
{
    return Fmt::number(double(count), 0);
}

QString shownCountText(qint64 count)
{
    return countText(count) + QStringLiteral(" shown");
}

QString reviewButtonTitle(bool reviewed)
{
    return reviewed ? QStringLiteral("Confirm review again") : QStringLiteral("Mark rows reviewed");
}

QString defaultUnit(MeasurementKind kind)
{
    switch (kind) {
    case MeasurementKind::bloodPressure:
        return QStringLiteral("mmHg");
    case MeasurementKind::weight:
        return QStringLiteral("kg");
    case MeasurementKind::waist:
        return QStringLiteral("cm");
    case MeasurementKind::restingHeartRate:
        return QStringLiteral("bpm");
    case MeasurementKind::fastingGlucose:
        return QStringLiteral("mmol/L");
    case MeasurementKind::sleepDuration:
        return QStringLiteral("hours");
    case MeasurementKind::steps:
        return QStringLiteral("steps");
    case MeasurementKind::custom:
        break;
    }
    return QString();
}

KindChange afterKindChange(MeasurementKind kind, const QString &name)
{
    // The braces fill KindChange in member order, unit first and then name; reordering its members
    // would swap the two texts.
    return {defaultUnit(kind), kind == MeasurementKind::custom ? name : QString()};
}

QString entryDateTimeText(const QDateTime &when)
{
    // Writes the form parseEntryDateTime() reads back. Seconds are lost on the way: 14:05:37
    // returns as 14:05:00.
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

std::optional<QDateTime> parseEntryDateTime(const QString &text)
{
    // Static, so the pattern is compiled once. Every part needs its full width: "2026-03-02T14:05"
    // matches, "2026-3-2 14:05" does not.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text::trimmed(text));
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt());
    // The pattern checks only the number of digits. "2026-02-30 10:00" and an hour of 24 both
    // match it and are refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime when(date, time, Qt::LocalTime);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

} // namespace orvu::ui::rules

namespace orvu::ui {

QVariantList CaptureRules::rowFilters()
{
    QVariantList filters;
    // This list sets the picker's order. The int given as "filter" is the value
    // DataSheetReview::setFilter() takes.
    for (rules::RowFilter filter : {rules::RowFilter::all, rules::RowFilter::missingDate, rules::RowFilter::missingUnit})
        filters.append(QVariantMap{{QStringLiteral("filter"), int(filter)},
                                   {QStringLiteral("title"), rules::rowFilterTitle(filter)}});
    return filters;
}

QVariantList CaptureRules::measurementKinds()
{
    QVariantList kinds;
    for (MeasurementKind kind : allCases<MeasurementKind>())
        kinds.append(QVariantMap{
            {QStringLiteral("kind"), int(kind)},
            {QStringLiteral("title"), measurementkind::title(kind)},
            {QStringLiteral("symbol"), measurementkind::symbol(kind)},
            {QStringLiteral("primaryLabel"), measurementkind::primaryLabel(kind).toUpper()},
            {QStringLiteral("secondaryLabel"), measurementkind::secondaryLabel(kind).value_or(QString()).toUpper()},
            {QStringLiteral("defaultUnit"), rules::defaultUnit(kind)}});
    return kinds;
}

QString CaptureRules::defaultUnit(int kind)
{
    return rules::defaultUnit(MeasurementKind(kind));
}

QVariant CaptureRules::parseEntryDateTime(const QString &text)
{
    const std::optional<QDateTime> when = rules::parseEntryDateTime(text);
    // A variant holding nullptr reaches QML as null, whereas an empty QVariant would arrive as
    // undefined.
    return when ? QVariant(*when) : QVariant::fromValue(nullptr);
}

} // namespace orvu::ui
