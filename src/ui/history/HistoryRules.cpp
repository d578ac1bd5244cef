/*
 * Turns the data behind a history chart into what the view shows: wording, axis ranges with their
 * grid lines, the source to show and the text for an empty chart. The functions keep no state
 * between calls; counts, values and a source id go in, and text, an axis or a small choice comes
 * out. The source id ties them together: title, description, caption, card and column texts each
 * branch on the same three fixed ids, and most of them treat any other id as an AI provider. At
 * the end, HistoryRules members wrap some of these functions for callers that hold plain strings.
 */
#include "HistoryRules.h"

#include "insights/DashboardBuilder.h"
#include "model/Fmt.h"
#include "model/RawEnum.h"
#include "ui/kit/ViewRules.h"

#include <algorithm>
#include <cmath>

namespace orvu::ui::longitudinal {

namespace {

// These ids are compared literally throughout the code below. A source that matches none of the
// three falls through to the provider wording, so a changed spelling here would quietly show AI
// texts for a local source.
const QString ocr = QStringLiteral("ocr");
const QString dataSheets = QStringLiteral("data-sheets");
const QString manual = QStringLiteral("manual");

// Only a value above zero gets the plus; zero and negative values go to the formatter as they are.
QString signedNumber(double value, int digits)
{
    return (value > 0 ? QStringLiteral("+") : QString()) + Fmt::number(value, digits);
}

} // namespace

// --- comparison ---------------------------------------------------------------------------------

QString directionWord(const HistoryComparison &comparison)
{
    return DashboardBuilder::direction(comparison);
}

QString changeText(double change, const QString &unit)
{
    return signedNumber(change, 2) + QLatin1Char(' ') + unit;
}

// A missing percentage gives empty text, which keeps it apart from a real change of 0, which still
// ends in a percent sign.
QString percentageText(const std::optional<double> &percentage)
{
    if (!percentage)
        return QString();
    return signedNumber(*percentage, 1) + QLatin1Char('%');
}

QString resultWithUnit(const QString &resultText, double value, const QString &unit)
{
    return rules::resultAsUsed(resultText, value, unit);
}

// --- series card --------------------------------------------------------------------------------

QString seriesCardTitle(const QString &markerName)
{
    return markerName.isEmpty() ? QStringLiteral("Biomarker") : markerName;
}

namespace {
// "1 MARKED FOR REVIEW"; empty for none.
QString markedPart(qsizetype marked)
{
    return marked > 0 ? rules::countNumber(marked) + QStringLiteral(" MARKED FOR REVIEW") : QString();
}
} // namespace

// `count` is the total of marked values and `elsewhere` the part of it in other units. With 3 and
// 1 the bracket reads "2 are rings on the chart; 1 is in another unit and not on it". A count of 0
// still gives a full sentence, so whether to show the text at all is the caller's decision.
QString markedValuesWhy(qsizetype count, qsizetype elsewhere)
{
    const bool one = count == 1;
    const qsizetype onChart = count - elsewhere;
    QString where;
    // The order of the tests matters: the second is reached only with something elsewhere, so the
    // last branch can rely on both parts being at least 1 and needs only singular and plural
    // forms.
    if (elsewhere <= 0)
        where = QStringLiteral("a ring on the chart");
    else if (onChart <= 0)
        where = one ? QStringLiteral("it is in another unit than the chart and not on it")
                    : QStringLiteral("they are in other units than the chart and not on it");
    else
        where = rules::countNumber(onChart) + (onChart == 1 ? QStringLiteral(" is a ring") : QStringLiteral(" are rings"))
            + QStringLiteral(" on the chart; ") + rules::countNumber(elsewhere)
            + (elsewhere == 1 ? QStringLiteral(" is in another unit and not on it")
                              : QStringLiteral(" are in other units and not on it"));
    return (one ? QStringLiteral("1 value of this marker is")
                : rules::countNumber(count) + QStringLiteral(" values of this marker are"))
        + QStringLiteral(" marked for review: the reading was in doubt, so ")
        + (one ? QStringLiteral("it stays") : QStringLiteral("they stay")) + QStringLiteral(" off the line (") + where
        + QStringLiteral(") until you confirm or correct ") + (one ? QStringLiteral("it.") : QStringLiteral("them."));
}

QString seriesCardDetail(qsizetype count, const QString &firstUnit, qsizetype marked)
{
    // Both counts must be zero for this wording. A series whose values are all marked for review
    // does have a unit to show, so it goes on to the normal line with a point count of 0.
    if (count == 0 && marked == 0)
        return QStringLiteral("NO COMPARABLE UNIT");
    return rules::joinParts({rules::countText(count, QStringLiteral("POINT")), markedPart(marked), firstUnit});
}

// Explains why values of a marker are absent from its chart. The text is empty when nothing was
// left out; otherwise it gives the number left out, the marker's total, the units of the absent
// values and the unit that the chart uses.
QString unitNoticeLine(const history::UnitNotice &notice)
{
    const qsizetype leftOut = notice.leftOutCount();
    if (leftOut <= 0)
        return QString();
    QString detail;
    // A single group needs no number of its own, because the total at the start of the sentence
    // already gives it; that total picks "it" or "they". Several groups are listed with their own
    // counts, such as "2 in mg/L, 1 without a unit".
    if (notice.leftOut.size() == 1) {
        const bool one = leftOut == 1;
        const QString &unit = notice.leftOut.constFirst().unit;
        detail = unit.isEmpty() ? (one ? QStringLiteral("it has no unit") : QStringLiteral("they have no unit"))
                                : (one ? QStringLiteral("it is in ") : QStringLiteral("they are in ")) + unit;
    } else {
        QStringList parts;
        for (const history::UnitNotice::LeftOut &entry : notice.leftOut)
            parts << rules::countNumber(entry.count)
                    + (entry.unit.isEmpty() ? QStringLiteral(" without a unit") : QStringLiteral(" in ") + entry.unit);
        detail = parts.join(QStringLiteral(", "));
    }
    // An empty series unit means that the plotted values are themselves unitless, so the sentence
    // must say so instead of ending after "the chart shows".
    const QString chart = notice.seriesUnit.isEmpty() ? QStringLiteral("the chart's values have no unit")
                                                      : QStringLiteral("the chart shows ") + notice.seriesUnit;
    return rules::countNumber(leftOut) + QStringLiteral(" of ")
        + rules::countText(notice.markerValues, QStringLiteral("value")) + QStringLiteral(" not shown: ") + detail
        + QStringLiteral("; ") + chart + QLatin1Char('.');
}

// --- chart axes ---------------------------------------------------------------------------------

ChartAxis dateAxis(const QList<QDateTime> &dates, const QTimeZone &zone)
{
    // The zeros are placeholders until `any` is set. The first valid date sets both ends;
    // comparing against 0 instead would stretch each range back to the epoch, and dates before
    // 1970 are negative numbers here.
    qint64 low = 0;
    qint64 high = 0;
    bool any = false;
    for (const QDateTime &date : dates) {
        if (!date.isValid())
            continue;
        const qint64 ms = date.toMSecsSinceEpoch();
        low = any ? std::min(low, ms) : ms;
        high = any ? std::max(high, ms) : ms;
        any = true;
    }
    if (!any)
        return ChartAxis{};

    constexpr qint64 day = 24LL * 60 * 60 * 1000;
    // The padding is a twentieth of the span but at least 45 days, so the minimum applies up to a
    // span of 900 days and a span of 1000 days gets 50 on each side. A single date has a span of 0
    // and still gets a range 90 days wide, never one of zero width.
    const qint64 pad = std::max<qint64>((high - low) / 20, 45 * day);
    ChartAxis axis;
    axis.min = double(low - pad);
    axis.max = double(high + pad);

    // The month starts inside the range, as month indices (year × 12 + month − 1).
    const QDate first = QDateTime::fromMSecsSinceEpoch(low - pad, zone).date();
    QList<int> months;
    // The walk begins at the first of the month that contains the left edge, which mostly lies
    // before the range and is then dropped by the test below. The loop has no condition of its
    // own; the break past the right edge ends it.
    for (QDate month(first.year(), first.month(), 1);; month = month.addMonths(1)) {
        // Month starts are taken at midnight in the given zone, so grid lines follow the user's
        // calendar and not UTC.
        const qint64 start = QDateTime(month, QTime(0, 0), zone).toMSecsSinceEpoch();
        if (start > high + pad)
            break;
        // A month start exactly on the left edge gets no line, while one exactly on the right edge
        // does.
        if (start > low - pad)
            months.append(month.year() * 12 + month.month() - 1);
    }
    // Each of these steps divides 12, so the lines fall on the same months every year. A step of 5
    // would drift through the calendar.
    static const int steps[] = {1, 2, 3, 4, 6, 12};
    int step = 0;
    // Takes the first step that leaves at most six lines. Ten month starts from January to October
    // 2024 are too many for step 1, while step 2 leaves January, March, May, July and September,
    // so 2 is used. Candidates past the sixth continue in whole years: the seventh gives 24
    // months, the eighth 36.
    for (int candidate = 1;; ++candidate) {
        const int every = candidate <= 6 ? steps[candidate - 1] : 12 * (candidate - 5);
        // Counts the months that would really get a line, not the range divided by the step, since
        // the result depends on where the range begins. With step 12 only indices of January leave
        // no remainder.
        const auto aligned = std::count_if(months.cbegin(), months.cend(),
                                           [every](int index) { return index % every == 0; });
        if (aligned <= 6) {
            step = every;
            break;
        }
    }
    for (int index : std::as_const(months)) {
        if (index % step != 0)
            continue;
        // Undoes the month index: 24299 / 12 is 2024 with remainder 11, which gives December 2024.
        // Tick and label are appended together, so the two lists keep equal length and matching
        // positions.
        const QDateTime start(QDate(index / 12, index % 12 + 1, 1), QTime(0, 0), zone);
        axis.ticks.append(double(start.toMSecsSinceEpoch()));
        axis.labels.append(Fmt::monthYear(start));
    }
    return axis;
}

// Finds the value range, picks a round grid step and then sets the axis half a step beyond the
// lowest and highest value. Values 12 and 47 give step 10, an axis from 7 to 52 and lines at 10,
// 20, 30, 40 and 50.
ChartAxis valueAxis(const QList<double> &values)
{
    double low = 0;
    double high = 0;
    bool any = false;
    for (double value : values) {
        // NaN and infinities are left out, because one infinite value would make the range
        // infinite and no step could be worked out from it.
        if (!std::isfinite(value))
            continue;
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    }
    if (!any)
        return ChartAxis{};
    // A flat series must be widened first, since the logarithm of a zero range below has no finite
    // result. The tolerance grows with the size of the values, so rounding noise between large
    // numbers also counts as flat. All values at 5 give 4.5 to 5.5; all at 0 give -1 to 1.
    if (high - low <= 1e-12 * std::max(1.0, std::fabs(high))) {
        const double spread = low == 0 ? 1.0 : std::fabs(low) * 0.1;
        low -= spread;
        high += spread;
    }

    // The smallest round step that gives at most six grid lines over the range padded by half a
    // step each way.
    const double magnitude = std::pow(10.0, std::floor(std::log10((high - low) / 6)) - 1);
    static const double multiples[] = {1, 2, 2.5, 5};
    double step = magnitude;
    // Tries the multiples in rising order and moves up a decade when none fits. For 12 to 47 the
    // search starts at 0.1; step 5 would still give 8 lines, and the next one, 10, gives 5.
    // Starting well below the expected step is what makes the first hit the smallest one that
    // fits.
    for (double scale = magnitude;; scale *= 10) {
        bool found = false;
        for (double multiple : multiples) {
            step = multiple * scale;
            // The difference of the two floors is the number of multiples of the step above the
            // lower edge and up to the upper one. The tick loop below uses the same edges, so both
            // must change together or the limit of six no longer holds.
            const double count = std::floor((high + step / 2) / step) - std::floor((low - step / 2) / step);
            if (count <= 6) {
                // The inner break leaves only the loop over the multiples; the flag carries the
                // success to the outer loop, and `step` keeps the value that fitted.
                found = true;
                break;
            }
        }
        if (found)
            break;
    }

    // Counts the decimals needed to write the step itself, at most three: 10 needs none, 2.5 one
    // and 0.25 two. The small tolerance absorbs binary rounding, which would otherwise add
    // needless digits to the labels.
    int digits = 0;
    while (digits < 3 && std::fabs(step * std::pow(10.0, digits) - std::round(step * std::pow(10.0, digits))) > 1e-9)
        ++digits;

    ChartAxis axis;
    axis.min = low - step / 2;
    axis.max = high + step / 2;
    // Each tick is a whole multiple of the step, not the previous tick plus the step, so rounding
    // errors don't add up along the axis.
    for (double k = std::floor(axis.min / step) + 1; k * step <= axis.max; k += 1) {
        // Negative zero compares equal to zero, so this also turns it into a plain 0.0 before it
        // is formatted.
        const double tick = k * step == 0 ? 0.0 : k * step;
        axis.ticks.append(tick);
        axis.labels.append(Fmt::number(tick, digits));
    }
    return axis;
}

// --- History screen -----------------------------------------------------------------------------

QStringList sourceIDs()
{
    // The order counts: HistoryRules::sourceLabels walks this list, so a label and its id share
    // the same position.
    QStringList ids{ocr, dataSheets, manual};
    for (AIProvider provider : allCases<AIProvider>())
        ids.append(rawValue(provider));
    return ids;
}

// Only "data-sheets" is translated, to "sheet"; every other id, those of providers included,
// passes unchanged.
QString pointSourceKey(const QString &source)
{
    return source == dataSheets ? QStringLiteral("sheet") : source;
}

QString sourceLabel(const QString &source)
{
    if (source == ocr)
        return QStringLiteral("Local extraction \u00B7 no AI");
    if (source == dataSheets)
        return QStringLiteral("Reviewed data sheets");
    if (source == manual)
        return QStringLiteral("Manual measurements");
    // Provider ids are looked up last. An id that no provider has gives an empty label here,
    // whereas the page and chart texts below treat it like a provider.
    if (const auto provider = fromRawValue<AIProvider>(source))
        return provider::displayName(*provider);
    return QString();
}

// Keeps the current source as long as local extraction has points, whichever source that is.
// Otherwise it returns the first source in the fallback order that has points, even if the current
// one has some too, and the current one when none has any. `hasPoints` must hold a callable, as
// calling an empty std::function throws.
QString chosenSource(const QString &current, const std::function<bool(const QString &)> &hasPoints)
{
    if (hasPoints(ocr))
        return current;
    // Local extraction is missing from this order because the test above has just shown that it
    // has no points. Manual entries come before data sheets here, the reverse of sourceIDs().
    QStringList order{manual, dataSheets};
    for (AIProvider provider : allCases<AIProvider>())
        order.append(rawValue(provider));
    for (const QString &source : std::as_const(order)) {
        if (hasPoints(source))
            return source;
    }
    return current;
}

QString pageKicker(const QString &source)
{
    if (source == ocr)
        return QStringLiteral("PRIVATE LOCAL PREVIEW");
    if (source == dataSheets)
        return QStringLiteral("REVIEWED DATA HISTORY");
    if (source == manual)
        return QStringLiteral("USER-ENTERED HISTORY");
    return QStringLiteral("VERIFIED AI HISTORY");
}

QString pageDescription(const QString &source)
{
    if (source == ocr)
        return QStringLiteral("Extract reports privately before connecting AI. Candidates are source-linked previews "
                              "and must be checked against each original record.");
    if (source == dataSheets)
        return QStringLiteral("Compare numeric rows reviewed against their original data sheets. Missing dates, "
                              "units, and results are never filled in.");
    if (source == manual)
        return QStringLiteral("Track measurements entered by the user. Orvu preserves the stated name, value, unit, "
                              "date, and note without medical interpretation.");
    return QStringLiteral("Compare only numeric values reviewed against their original reports. Missing dates and "
                          "results are never filled in.");
}

QString chartDetail(const QString &source, qsizetype count, const QString &firstUnit, qsizetype marked)
{
    // Only local extraction gets the preview wording; manual entries and data sheets count as
    // verified points like the AI sources. A missing unit is spelled out below, whereas
    // seriesCardDetail passes it on empty.
    const QString noun = source == ocr ? QStringLiteral("OCR PREVIEW POINT") : QStringLiteral("VERIFIED POINT");
    return rules::joinParts({rules::countText(count, noun), markedPart(marked),
                             firstUnit.isEmpty() ? QStringLiteral("UNIT NOT DETECTED") : firstUnit});
}

QString chartCaption(const QString &source, qsizetype count)
{
    // A line needs two points. Any smaller count, 0 included, takes the snapshot wording, which
    // speaks of one value.
    const bool line = count >= 2;
    if (source == ocr)
        return line ? QStringLiteral("This straight line connects dated local extraction candidates only. It is not AI "
                                     "analysis or medical interpretation; verify every value, date, unit, and source "
                                     "location against the originals.")
                    : QStringLiteral("One dated local extraction candidate is shown as a snapshot. Scan another dated "
                                     "report to form a preview line. Check the value, date, unit, and source location "
                                     "against the original.");
    if (source == dataSheets)
        return line ? QStringLiteral("The straight line connects reviewed, dated source rows only. Higher or lower "
                                     "describes direction, not whether health improved or declined.")
                    : QStringLiteral("One reviewed, dated sheet value is shown as a snapshot. Add another value with the "
                                     "same marker name and unit to compare.");
    if (source == manual)
        return line ? QStringLiteral("The line connects values entered by the user. Direction is descriptive only and "
                                     "does not establish improvement, decline, diagnosis, or cause.")
                    : QStringLiteral("One user-entered value is shown as a snapshot. Add another value with the same "
                                     "name and unit to compare.");
    return line ? QStringLiteral("The straight line connects verified observations only. It does not estimate values "
                                 "between dates or establish a diagnosis, cause, or treatment effect.")
                : QStringLiteral("One verified, dated point is shown as a snapshot. A trend requires another comparable "
                                 "report.");
}

// A card needs both the matching source and at least one item behind it; the counts of the other
// sources are ignored. AI sources have no card, whatever the counts are.
SourceCard sourceCard(const QString &source, qint64 scannedReports, qint64 sheets, qint64 measurements)
{
    if (source == ocr && scannedReports >= 1)
        return SourceCard::ocr;
    if (source == dataSheets && sheets > 0)
        return SourceCard::dataSheets;
    if (source == manual && measurements > 0)
        return SourceCard::manual;
    return SourceCard::none;
}

QString sourceCardKicker(SourceCard card)
{
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added card. The return after the switch serves `none`.
    switch (card) {
    case SourceCard::ocr:
        return QStringLiteral("LOCAL EXTRACTION \u00B7 NO AI CONNECTION");
    case SourceCard::dataSheets:
        return QStringLiteral("REVIEWED DATA SHEETS");
    case SourceCard::manual:
        return QStringLiteral("USER-ENTERED MEASUREMENTS");
    case SourceCard::none:
        break;
    }
    return QString();
}

QString sourceCardNote(SourceCard card)
{
    switch (card) {
    case SourceCard::ocr:
        return QStringLiteral("Only records with an unambiguous detected report date enter this chart. The file-import "
                              "date is never substituted for a missing clinical date.");
    case SourceCard::dataSheets:
        return QStringLiteral("Only client-reviewed rows with a stated date and unit enter this history. Orvu does not "
                              "add ranges or interpret direction as improvement or decline.");
    case SourceCard::manual:
        return QStringLiteral("Values and units are displayed exactly as entered. Orvu does not validate the device, "
                              "convert units, or classify a result.");
    case SourceCard::none:
        break;
    }
    return QString();
}

// Builds the line from left to right, adding the parts on dates and marks only when they apply.
// With 9 candidates, 6 of them dated and 1 undated report, the middle part reads ", 6 dated; 3
// without a report date are listed with their report in Records".
QString ocrSummary(const OcrCounts &counts)
{
    QString text = rules::countText(counts.scannedReports, QStringLiteral("report"))
        + QStringLiteral(" extracted \u00B7 ") + rules::countText(counts.candidates, QStringLiteral("numeric candidate"));
    // `dated` is taken as a part of `candidates`. When the two are equal, also at 0 each, dates go
    // unmentioned, and inside the branch the difference is at least 1.
    if (counts.dated < counts.candidates) {
        const qint64 undated = counts.candidates - counts.dated;
        // The noun follows the number of reports and the verb the number of values, because
        // several undated values can come from one report.
        const QString where = counts.undatedReports == 1 ? QStringLiteral("report") : QStringLiteral("reports");
        if (counts.dated == 0)
            text += (undated == 1 ? QStringLiteral(", none dated; it is listed with its ")
                                  : QStringLiteral(", none dated; they are listed with their "))
                + where + QStringLiteral(" in Records");
        else
            text += QStringLiteral(", ") + rules::countNumber(counts.dated) + QStringLiteral(" dated; ")
                + rules::countNumber(undated) + QStringLiteral(" without a report date ")
                + (undated == 1 ? QStringLiteral("is listed with its ") : QStringLiteral("are listed with their "))
                + where + QStringLiteral(" in Records");
    }
    if (counts.marked > 0)
        text += QStringLiteral(" \u00B7 ") + rules::countNumber(counts.marked) + QStringLiteral(" marked for review");
    return text;
}

// Says which reviewed rows stay out of charts and why: no unit, no date, or both kinds side by
// side. Two local helpers word the columns and the row numbers; then no sheets, one sheet and
// several sheets are worded separately.
QString unitlessRowsLine(const QList<history::UnitlessRows> &sheets)
{
    const auto columnsOf = [](const history::UnitlessRows &sheet) {
        // At most four columns are named and the rest are only counted: six columns give four
        // names and then the remaining 2 as a number.
        constexpr qsizetype named = 4;
        QStringList columns;
        for (qsizetype i = 0; i < sheet.columns.size() && i < named; ++i) {
            const history::UnitlessRows::Column &column = sheet.columns.at(i);
            columns << (column.letters.isEmpty() ? QString() : column.letters + QLatin1Char(' '))
                    + QStringLiteral("\u201C") + column.name + QStringLiteral("\u201D");
        }
        if (sheet.columns.size() > named)
            columns << QStringLiteral("and ") + rules::countText(sheet.columns.size() - named, QStringLiteral("more column"));
        return (sheet.columns.size() == 1 ? QStringLiteral("column ") : QStringLiteral("columns "))
            + columns.join(QStringLiteral(", "));
    };
    // "rows 4, 9 and 12", "rows 4, 9, 12, 14, 20 and 3 more", "row 4"; ", 2 of them without a unit
    // either" before it when some are.
    const auto undatedOf = [](const history::UnitlessRows &sheet) {
        QStringList numbers;
        for (const qint64 row : sheet.undatedRows)
            numbers << rules::countNumber(row);
        QString rows = (sheet.undated == 1 ? QStringLiteral("row ") : QStringLiteral("rows "));
        // `undated` is the full count, while `undatedRows` may list only some of the row numbers.
        // The gap between them becomes "and 3 more"; without a gap the last number is joined by
        // "and", and a lone number stands by itself.
        if (sheet.undated > numbers.size())
            rows += numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ")
                  + rules::countNumber(sheet.undated - numbers.size()) + QStringLiteral(" more");
        else if (numbers.size() > 1)
            rows += QStringList(numbers.mid(0, numbers.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
                  + numbers.constLast();
        else
            rows += numbers.join(QString());
        if (sheet.undatedWithoutUnit == 0)
            return rows;
        // The wording continues "no date (" in the sentence around it. One row reads "nor a unit;
        // row 4", several that all lack a unit begin "none a unit either", and a part of them
        // gives "2 of them no unit either; rows 4, 9 and 12".
        const QString either = sheet.undatedWithoutUnit == sheet.undated
                                   ? (sheet.undated == 1 ? QStringLiteral("nor a unit") : QStringLiteral("none a unit either"))
                                   : rules::countNumber(sheet.undatedWithoutUnit) + QStringLiteral(" of them no unit either");
        return either + QStringLiteral("; ") + rows;
    };
    if (sheets.isEmpty())
        return QString();
    if (sheets.size() == 1) {
        const history::UnitlessRows &sheet = sheets.constFirst();
        // Both reasons are prepared before the count tests, since the mixed case uses the two of
        // them and each simple case just one.
        const QString why = QStringLiteral(" because the sheet gives no unit for ")
                            + (sheet.rows == 1 ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" (")
                            + columnsOf(sheet) + QLatin1Char(')');
        const QString undated = QStringLiteral(" because ") + (sheet.undated == 1 ? QStringLiteral("it has") : QStringLiteral("they have"))
                                + QStringLiteral(" no date (") + undatedOf(sheet) + QLatin1Char(')');
        // The two counts are added, so a row that lacks both date and unit must be in `undated`
        // alone, where `undatedWithoutUnit` accounts for it; in both it would be counted twice.
        const qsizetype all = sheet.rows + sheet.undated;
        const QString head = rules::countText(all, QStringLiteral("reviewed row")) + QStringLiteral(" of ") + sheet.sheetName
                             + (all == 1 ? QStringLiteral(" stays") : QStringLiteral(" stay")) + QStringLiteral(" out of charts");
        if (sheet.undated == 0)
            return head + why + QLatin1Char('.');
        if (sheet.rows == 0)
            return head + undated + QLatin1Char('.');
        return head + QStringLiteral(": ") + rules::countNumber(sheet.rows) + why + QStringLiteral(", ")
             + rules::countNumber(sheet.undated) + undated + QLatin1Char('.');
    }
    // With several sheets the text is grouped by reason, not by sheet. Totals run over all sheets,
    // and a sheet is named under a reason only if it has rows there, so one with both kinds of
    // rows appears in both lists.
    qint64 rows = 0;
    qint64 undated = 0;
    QStringList parts;
    QStringList undatedParts;
    for (const history::UnitlessRows &sheet : sheets) {
        rows += sheet.rows;
        undated += sheet.undated;
        if (sheet.rows > 0)
            parts << rules::countNumber(sheet.rows) + QStringLiteral(" of ") + sheet.sheetName + QStringLiteral(" (")
                    + columnsOf(sheet) + QLatin1Char(')');
        if (sheet.undated > 0)
            undatedParts << rules::countNumber(sheet.undated) + QStringLiteral(" of ") + sheet.sheetName
                           + QStringLiteral(" (") + undatedOf(sheet) + QLatin1Char(')');
    }
    // Holds no, one or two sentences. If each count is 0 the result is empty, which emptyText
    // treats like having no text at all.
    QStringList sentences;
    if (rows > 0)
        sentences << rules::countText(rows, QStringLiteral("reviewed row"))
                         + (rows == 1 ? QStringLiteral(" stays") : QStringLiteral(" stay"))
                         + QStringLiteral(" out of charts because their sheets give no unit for them: ")
                         + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (undated > 0)
        sentences << rules::countText(undated, QStringLiteral("reviewed row"))
                         + (undated == 1 ? QStringLiteral(" stays") : QStringLiteral(" stay"))
                         + QStringLiteral(" out of charts because they have no date: ") + undatedParts.join(QStringLiteral(", "))
                         + QLatin1Char('.');
    return sentences.join(QLatin1Char(' '));
}

QString dataSheetSummary(qint64 reviewedSheets, qint64 points)
{
    return rules::joinParts({rules::countText(reviewedSheets, QStringLiteral("reviewed sheet")),
                             rules::countText(points, QStringLiteral("comparable row"))});
}

QString manualSummary(qint64 measurements, qint64 points)
{
    return rules::joinParts({rules::countText(measurements, QStringLiteral("local measurement")),
                             rules::countText(points, QStringLiteral("chart point"))});
}

QString fourthColumnHeader(const QString &source)
{
    if (source == dataSheets)
        return QStringLiteral("ROW");
    if (source == manual)
        return QStringLiteral("TYPE");
    return QStringLiteral("PAGE");
}

// Goes with fourthColumnHeader: the number is read as a row for data sheets and as a page
// otherwise, and manual entries show a fixed word in place of the number. Change the two together.
QString fourthColumnText(const QString &source, qint64 sourcePage)
{
    return source == manual ? QStringLiteral("ENTRY") : QString::number(sourcePage);
}

EmptyText emptyText(const QString &source, const OcrCounts &ocrCounts, const QString &unitless)
{
    // This narrower case must come before the general one for local extraction, which would
    // otherwise tell users to extract reports they have already extracted. It separates values
    // found without a date from no values found.
    if (source == ocr && ocrCounts.scannedReports > 0 && ocrCounts.dated == 0) {
        if (ocrCounts.candidates > 0)
            return {QStringLiteral("No dated local extraction yet."),
                    QStringLiteral("No report date was detected in the extracted reports, so their values stay out of "
                                   "this chart. Each report lists its values with their page and source text in "
                                   "Records; the file-import date is never used instead."),
                    QStringLiteral("Open reports"), QStringLiteral("records")};
        return {QStringLiteral("No local trend yet."),
                QStringLiteral("Local extraction found no numeric candidates in the extracted reports. Check each "
                               "original in Records, or extract another report."),
                QStringLiteral("Open reports"), QStringLiteral("records")};
    }
    if (source == ocr)
        return {QStringLiteral("No local trend yet."),
                QStringLiteral("Open Records and choose local extraction. No AI account or model connection is "
                               "required."),
                QStringLiteral("Open reports"), QStringLiteral("records")};
    if (source == manual)
        return {QStringLiteral("No manual measurements yet."),
                QStringLiteral("Add a source-labelled measurement. One value becomes a snapshot; two matching values "
                               "can form a line."),
                QStringLiteral("Add measurement"), QStringLiteral("quickEntry")};
    // The passed text is placed directly before another sentence, so it should end with a full
    // stop, as the text of unitlessRowsLine does. Without such text, data sheets fall through to
    // the general answer at the end.
    if (source == dataSheets && !unitless.isEmpty())
        return {QStringLiteral("No reviewed row with a date and a unit yet."),
                unitless + QStringLiteral(" Correct a row with the date and unit its source states to chart it."),
                QStringLiteral("Review biomarker rows"), QStringLiteral("biomarkers")};
    return {QStringLiteral("No comparable verified history yet."),
            QStringLiteral("Analyze and verify the same marker in at least two reports using the same AI source and "
                           "unit."),
            QStringLiteral("Open reports"), QStringLiteral("records")};
}

// --- health timeline ----------------------------------------------------------------------------

QString timelineLabel(HealthTimelineEventKind kind)
{
    // The label on screen is the raw value in capitals, so renaming a raw value also changes what
    // users read.
    return rawValue(kind).toUpper();
}

QString timelineSymbol(HealthTimelineEventKind kind)
{
    switch (kind) {
    case HealthTimelineEventKind::checkup:
        return QStringLiteral("doc.text");
    case HealthTimelineEventKind::intervention:
        return QStringLiteral("checkmark");
    case HealthTimelineEventKind::milestone:
        return QStringLiteral("diamond");
    case HealthTimelineEventKind::measurement:
        return QStringLiteral("gauge.with.dots.needle.33percent");
    }
    return QString();
}

bool timelineShowsLine(qsizetype index, qsizetype count)
{
    // The last entry gets no line: of three entries, 0 and 1 do and 2 does not. qsizetype is
    // signed, so a count of 0 gives -1 here and does not wrap round to a huge number.
    return index < count - 1;
}

} // namespace orvu::ui::longitudinal

namespace orvu::ui {

QStringList HistoryRules::sourceLabels()
{
    QStringList labels;
    for (const QString &id : longitudinal::sourceIDs())
        labels.append(longitudinal::sourceLabel(id));
    return labels;
}

QString HistoryRules::timelineLabel(const QString &kind)
{
    // The kind arrives as its raw string. One that matches no enum value gives empty text;
    // timelineSymbol below does the same.
    const auto value = fromRawValue<HealthTimelineEventKind>(kind);
    return value ? longitudinal::timelineLabel(*value) : QString();
}

QString HistoryRules::timelineSymbol(const QString &kind)
{
    const auto value = fromRawValue<HealthTimelineEventKind>(kind);
    return value ? longitudinal::timelineSymbol(*value) : QString();
}

} // namespace orvu::ui
