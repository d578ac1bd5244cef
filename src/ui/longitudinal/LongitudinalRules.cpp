/*
 * Builds the texts, titles and counts that the biomarkers, data-sheet, progress, review and
 * care-team screens show. The sourcelinked functions keep no state and may be called in any order;
 * several share plural() for the number and noun, and sources() and excelTitle() both rest on the
 * label that sourceLabel() gives. The LongitudinalRules methods at the end take raw strings or
 * numbers from QML, turn them into the typed enum and pass that on. A raw value that names no enum
 * case gives an empty text there.
 */
#include "LongitudinalRules.h"

#include "model/Fmt.h"
#include "model/Measurement.h"
#include "model/TextForms.h"
#include "ui/records/RecordsRules.h"
#include "ui/kit/ViewRules.h"

#include <QSet>

#include <algorithm>

namespace orvu::ui::sourcelinked {

namespace {

// The ending is added for each count except exactly 1, so 0 reads as a plural too. Nothing is put
// between number and noun, so `singular` has to bring its own leading blank.
QString plural(qint64 count, const QString &singular, const QString &ending)
{
    return rules::countNumber(count) + singular + (count == 1 ? QString() : ending);
}

} // namespace

QString sourceLabel(const QString &sourceID)
{
    if (sourceID == QLatin1String("ocr"))
        return QStringLiteral("Local OCR preview");
    if (sourceID == QLatin1String("sheet"))
        return QStringLiteral("Reviewed data sheets");
    if (sourceID == QLatin1String("manual"))
        return QStringLiteral("Manual measurements");
    // Reached only when none of the three fixed identifiers matched. An identifier that names no
    // provider either falls through and serves as its own label.
    if (const auto provider = fromRawValue<AIProvider>(sourceID))
        return provider::displayName(*provider);
    return sourceID;
}

QStringList sources(const QList<HistoryPoint> &points)
{
    QStringList ids;
    QSet<QString> seen;
    for (const HistoryPoint &point : points) {
        // The set answers whether an identifier was met before, while the list keeps the order of
        // first appearance, which the stable sort below preserves between equal labels.
        if (!seen.contains(point.sourceID)) {
            seen.insert(point.sourceID);
            ids.append(point.sourceID);
        }
    }
    // Ordinal order of the labels by Unicode scalar value.
    std::stable_sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) {
        // The labels are compared, not the identifiers: "manual" (Manual measurements) comes after
        // "ocr" (Local OCR preview), although the identifiers alone would sort the other way.
        return text::codePointLess(sourceLabel(a), sourceLabel(b));
    });
    return ids;
}

QString sourceValueCount(qint64 count)
{
    return plural(count, QStringLiteral(" SOURCE VALUE"), QStringLiteral("S"));
}

QString excelTitle(const QString &sourceID)
{
    return sourceLabel(sourceID) + QStringLiteral(" Biomarkers");
}

QString pngTitle(const QString &markerName)
{
    return markerName.isEmpty() ? QStringLiteral("Orvu Biomarker Trend") : markerName;
}

QString sheetStatusLine(DataSheetKind kind, bool reviewed)
{
    return rawValue(kind).toUpper() + QStringLiteral(" \u00b7 ")
           + (reviewed ? QStringLiteral("REVIEWED") : QStringLiteral("CHECK AGAINST ORIGINAL"));
}

QString sheetDetail(qint64 rows, qint64 foundValues, const QString &rowsRead)
{
    QString detected = plural(rows, QStringLiteral(" numeric biomarker row"), QStringLiteral("s"))
                       + QStringLiteral(" detected locally");
    if (!rowsRead.isEmpty())
        detected += QStringLiteral(" (") + rowsRead + QLatin1Char(')');
    // The default 0 does not exceed a row count, so a caller without a total gets the short
    // sentence. Here `rows` is printed as the limit per sheet too, so `foundValues` may be larger
    // only when the import stopped at that limit.
    if (foundValues > rows)
        return detected + QStringLiteral(", the first of ") + rules::countNumber(foundValues)
               + QStringLiteral(" values found: Orvu keeps at most ") + rules::countNumber(rows)
               + QStringLiteral(" from one sheet. Blank units and dates remain blank.");
    return detected + QStringLiteral(". Blank units and dates remain blank.");
}

QString sheetReviewButton(bool reviewed)
{
    return reviewed ? QStringLiteral("Review again") : QStringLiteral("Review all rows");
}

QString moreRowsLine(qint64 rows)
{
    // The early return also keeps the difference below positive: 8 rows give an empty text, 9 give
    // "+ 1 more source row".
    if (rows <= previewRows)
        return QString();
    return QStringLiteral("+ ") + plural(rows - previewRows, QStringLiteral(" more source row"), QStringLiteral("s"));
}

QString previewDateCell(const SheetBiomarker &row)
{
    if (!row.observedAt)
        return QStringLiteral("Not stated");
    return Fmt::showsTimeOfDay(*row.observedAt) ? Fmt::abbreviatedDateTime(*row.observedAt)
                                                : Fmt::abbreviatedDate(*row.observedAt);
}

QString readinessStatus(ReportStatus status, bool reviewed)
{
    // The review outcome is decided first, so a reviewed report does not show its own status here.
    if (reviewed)
        return QStringLiteral("Extracted values reviewed against original");
    QStringList words = records::pillText(status, false).split(QLatin1Char(' '));
    // Works in place on the split words; an empty word stays empty, since left(1) and mid(1) of it
    // are empty.
    for (QString &word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString readinessButton(bool hasShownAnalysis)
{
    return hasShownAnalysis ? QStringLiteral("View insights") : QStringLiteral("Open report");
}

QString priorityBadge(ReviewPriority priority)
{
    switch (priority) {
    case ReviewPriority::blocking: return QStringLiteral("BLOCKED");
    case ReviewPriority::verify: return QStringLiteral("VERIFY");
    case ReviewPriority::routine: return QStringLiteral("NEXT");
    }
    // Reached only by a value outside the enumerators; each named priority returns from the
    // switch.
    return QString();
}

ReviewCounts reviewCounts(const QList<ReviewItem> &items)
{
    ReviewCounts counts;
    for (const ReviewItem &item : items) {
        // Only verify entries add their values. Verify entries with 2 and 3 values and a blocking
        // one with 4 give blocking 1, verify 2 and verifyValues 5.
        if (item.priority == ReviewPriority::blocking)
            ++counts.blocking;
        else if (item.priority == ReviewPriority::verify) {
            ++counts.verify;
            counts.verifyValues += item.values;
        }
    }
    return counts;
}

QString verifyDetail(qint64 verifyItems)
{
    if (verifyItems <= 0)
        return QStringLiteral("Values waiting for review");
    return QStringLiteral("Values waiting for review in ") + rules::countText(verifyItems, QStringLiteral("item"));
}

QString reviewedDetail(qint64 reports, qint64 values, qint64 sheets)
{
    QStringList parts;
    if (reports > 0)
        parts << rules::countText(reports, QStringLiteral("report"));
    if (values > 0)
        parts << rules::countText(values, QStringLiteral("value"));
    if (sheets > 0)
        parts << rules::countText(sheets, QStringLiteral("data sheet"));
    // This return has to come before takeLast(), which needs a list that is not empty.
    if (parts.isEmpty())
        return QStringLiteral("Nothing checked against an original yet");
    const QString last = parts.takeLast();
    // The last part is taken off so that it can follow "and": for 1, 2 and 1 the rest joins to "1
    // report, 2 values" and " and 1 data sheet" is added. A single part stands alone.
    const QString all = parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    // A negative count added no part above, so it is raised to 0 here as well. With 1, 0 and -1
    // the sum is then 1 and the text ends in "its original"; a plain sum of 0 would pick the
    // plural.
    return all + QStringLiteral(" checked against ")
        + (std::max<qint64>(reports, 0) + std::max<qint64>(values, 0) + std::max<qint64>(sheets, 0) == 1
               ? QStringLiteral("its original")
               : QStringLiteral("their originals"));
}

bool showsViewAll(qint64 count)
{
    // Exactly four measurements fit the card, so the button starts at five.
    return count > recentMeasurementRows;
}

QString measurementValue(const QString &resultText, const QString &unit)
{
    // The blank is added only together with a unit, so the text has no trailing blank.
    return unit.isEmpty() ? resultText : resultText + QLatin1Char(' ') + unit;
}

QString careTeamTitle(bool summaryReviewed)
{
    return summaryReviewed ? QStringLiteral("A user-reviewed summary is ready.")
                           : QStringLiteral("Review a report before exporting.");
}

QString careTeamExplanation(bool summaryReviewed)
{
    return summaryReviewed
               ? QStringLiteral("The copied summary separates source values, laboratory flags, AI explanations, "
                                "unknowns, urgency, and appointment questions.")
               : QStringLiteral("Orvu requires the extracted values to be compared with the original record before "
                                "creating a shareable summary.");
}

} // namespace orvu::ui::sourcelinked

namespace orvu::ui {

QString LongitudinalRules::sheetStatusLine(const QString &kind, bool reviewed)
{
    // The conversion yields an optional, which must be tested before it is dereferenced; the other
    // wrappers below follow the same pattern.
    const auto sheetKind = fromRawValue<DataSheetKind>(kind);
    return sheetKind ? sourcelinked::sheetStatusLine(*sheetKind, reviewed) : QString();
}

QString LongitudinalRules::readinessStatus(const QString &status, bool reviewed)
{
    const auto reportStatus = fromRawValue<ReportStatus>(status);
    return reportStatus ? sourcelinked::readinessStatus(*reportStatus, reviewed) : QString();
}

QString LongitudinalRules::priorityBadge(int priority)
{
    // The priority arrives as a number, so it goes through its own conversion instead of the
    // string one used for the other enums.
    const auto value = reviewpriority::fromRawValue(priority);
    return value ? sourcelinked::priorityBadge(*value) : QString();
}

QString LongitudinalRules::measurementSymbol(const QString &kind)
{
    const auto measurementKind = fromRawValue<MeasurementKind>(kind);
    return measurementKind ? measurementkind::symbol(*measurementKind) : QString();
}

} // namespace orvu::ui
