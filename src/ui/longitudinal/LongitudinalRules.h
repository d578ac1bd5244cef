#pragma once

#include "insights/HistoryPoint.h"
#include "model/DataSheet.h"
#include "model/Enumerations.h"
#include "model/WorkspaceValues.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rules of the longitudinal and review screens: the biomarkers page (sources, their labels,
// the value count), the data-sheet card, the progress page's readiness rows, the review inbox,
// the recent-measurements card and the care-team page. QML places these; the functions decide.
namespace orvu::ui::sourcelinked {

// --- biomarkers -------------------------------------------------------------------------------

// The text a source is shown by: "Local OCR preview" ("ocr"), "Reviewed data sheets" ("sheet"),
// "Manual measurements" ("manual"), a provider's display name for its raw value, and any other
// identifier as it is.
QString sourceLabel(const QString &sourceID);
// The distinct source identifiers of `points`, ordered by their labels (plain code-point order,
// so upper case before lower case).
QStringList sources(const QList<HistoryPoint> &points);
// "1 SOURCE VALUE", "2 SOURCE VALUES".
QString sourceValueCount(qint64 count);
// The "Export Excel" title: "<label> Biomarkers".
QString excelTitle(const QString &sourceID);
// The "Export PNG" title: the marker, or "Orvu Biomarker Trend" without one.
QString pngTitle(const QString &markerName);

// --- the data-sheet card --------------------------------------------------------------------------

// How many rows the card previews.
inline constexpr qsizetype previewRows = 8;
// "CSV · REVIEWED", "XLSX · CHECK AGAINST ORIGINAL".
QString sheetStatusLine(DataSheetKind kind, bool reviewed);
// "1 numeric biomarker row detected locally. Blank units and dates remain blank."; when the
// import kept only the first values (`foundValues` above `rows`), it also says how many were found,
// and `rowsRead` ("20,000 of 21,700 rows read"), when not empty, how many rows were read.
QString sheetDetail(qint64 rows, qint64 foundValues = 0, const QString &rowsRead = {});
// "Review again" for a reviewed sheet, else "Review all rows".
QString sheetReviewButton(bool reviewed);
// "+ 1 more source row", "+ 12 more source rows"; empty while every row is previewed.
QString moreRowsLine(qint64 rows);
// The DATE cell: the abbreviated date in the user's locale (with the time of day where the sheet
// wrote one), or "Not stated".
QString previewDateCell(const SheetBiomarker &row);

// --- progress --------------------------------------------------------------------------------------

// The readiness row's status line: "Extracted values reviewed against original" for a reviewed
// report, else its status label capitalised word by word ("Ready To Analyze", "Needs Attention").
QString readinessStatus(ReportStatus status, bool reviewed);
// "View insights" when the report has a shown analysis, else "Open report".
QString readinessButton(bool hasShownAnalysis);

// --- review inbox -----------------------------------------------------------------------------------

// "BLOCKED", "VERIFY", "NEXT".
QString priorityBadge(ReviewPriority priority);
struct ReviewCounts
{
    qint64 blocking = 0;
    qint64 verify = 0;
    // The values the verify entries ask to check (their `values` summed).
    qint64 verifyValues = 0;
    bool operator==(const ReviewCounts &) const = default;
};
// The entries of each priority the summary cards count (routine entries count in neither).
ReviewCounts reviewCounts(const QList<ReviewItem> &items);
// The "Verify" card counts values, as its detail says: "Values waiting for review in 3 items"
// ("Values waiting for review" when there is no item).
QString verifyDetail(qint64 verifyItems);
// What the "Reviewed" card counts: reports with a reviewed analysis, values of local extraction
// confirmed or corrected after a mark, and reviewed data sheets: "1 report, 2 values and 1 data
// sheet checked against their originals"; "Nothing checked against an original yet" for none.
QString reviewedDetail(qint64 reports, qint64 values, qint64 sheets);

// --- recent measurements -------------------------------------------------------------------------------

// How many measurements the card lists.
inline constexpr qsizetype recentMeasurementRows = 4;
// Whether "View all measurements" shows for `count` measurements.
bool showsViewAll(qint64 count);
// The value as entered with its unit ("120/80 mmHg"; no trailing blank without a unit).
QString measurementValue(const QString &resultText, const QString &unit);

// --- care team -------------------------------------------------------------------------------------------

QString careTeamTitle(bool summaryReviewed);
QString careTeamExplanation(bool summaryReviewed);

} // namespace orvu::ui::sourcelinked

namespace orvu::ui {

// The rules above for QML (the singleton "LongitudinalRules"); record fields arrive as the list
// models give them (raw values: "csv", "ready"; priorities as their numbers).
class LongitudinalRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString sourceLabel(const QString &sourceID) { return sourcelinked::sourceLabel(sourceID); }
    Q_INVOKABLE static QString sourceValueCount(int count) { return sourcelinked::sourceValueCount(count); }

    Q_INVOKABLE static QString sheetStatusLine(const QString &kind, bool reviewed);
    Q_INVOKABLE static QString sheetDetail(int rows, double foundValues = 0, const QString &rowsRead = {})
    {
        return sourcelinked::sheetDetail(rows, qint64(foundValues), rowsRead);
    }
    Q_INVOKABLE static QString sheetReviewButton(bool reviewed) { return sourcelinked::sheetReviewButton(reviewed); }
    Q_INVOKABLE static QString moreRowsLine(int rows) { return sourcelinked::moreRowsLine(rows); }

    Q_INVOKABLE static QString readinessStatus(const QString &status, bool reviewed);
    Q_INVOKABLE static QString readinessButton(bool hasShownAnalysis)
    {
        return sourcelinked::readinessButton(hasShownAnalysis);
    }

    Q_INVOKABLE static QString priorityBadge(int priority);
    Q_INVOKABLE static QString verifyDetail(int verifyItems) { return sourcelinked::verifyDetail(verifyItems); }

    Q_INVOKABLE static int recentMeasurementRows() { return int(sourcelinked::recentMeasurementRows); }
    Q_INVOKABLE static bool showsViewAll(int count) { return sourcelinked::showsViewAll(count); }
    Q_INVOKABLE static QString measurementValue(const QString &resultText, const QString &unit)
    {
        return sourcelinked::measurementValue(resultText, unit);
    }
    // The symbol of a measurement kind's raw value ("bloodPressure" → "heart"); "" for another.
    Q_INVOKABLE static QString measurementSymbol(const QString &kind);

    Q_INVOKABLE static QString careTeamTitle(bool reviewed) { return sourcelinked::careTeamTitle(reviewed); }
    Q_INVOKABLE static QString careTeamExplanation(bool reviewed) { return sourcelinked::careTeamExplanation(reviewed); }
};

} // namespace orvu::ui
