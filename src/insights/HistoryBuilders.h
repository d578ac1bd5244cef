#pragma once

#include "HistoryPoint.h"

#include "model/DataSheet.h"
#include "model/Enumerations.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The four builders of history points. Pure: they read only their arguments, keep nothing and
// silently leave out whatever does not qualify (not reviewed, undated, not numeric, not finite,
// without a unit). A report's analysis or local scan gives one point for a value it repeats (the
// same marker, unit and value on two pages of the report: the first is kept). Every result is
// stable-sorted by date, oldest first; points of one date keep the order of the records, then of
// their markers or rows.
namespace orvu {

// Candidates of the local scans of reports whose scan found a report date (a preview that needs
// no review). An empty unit still makes a point. A candidate marked for review gives a point
// marked so, with the line it was read from.
namespace OCRHistoryBuilder {
QList<HistoryPoint> points(const QList<HealthReport> &reports);
// The numeric candidates of every local scan, dated or not, a value repeated in one report
// counted once: what points() gives once every scan has a report date.
qsizetype candidateCount(const QList<HealthReport> &reports);
// The positions in the report's local scan of its values, in the scan's order: the candidates
// with a finite value, a value the report repeats on another page (the same marker, unit and
// value) once, dated or not. What the report's points are once its scan has a report date, and
// what every count and list of the report's values counts. Empty without a scan.
QList<qsizetype> valuePositions(const HealthReport &report);
} // namespace OCRHistoryBuilder

namespace HealthHistoryBuilder {

// The markers of `provider`'s analyses that the user marked reviewed, dated by the analysis's
// report date (an analysis whose date cannot be read gives nothing). A marker counts when it
// has a finite numeric value and a unit that is not blank; the unit is stored trimmed.
QList<HistoryPoint> points(const QList<HealthReport> &reports, AIProvider provider);

// The points of `markerName` (canonically equal, no case folding, no trimming) in the unit most
// of them share (the spellings of one unit are one: LabUnits::seriesKey); among units shared by equally
// many, the unit of the last such point in the order given (the newest, as callers give points
// oldest first). Points marked for review choose no unit while any point of the marker is not
// marked; they stay in the series (to be listed and checked) but off its line. In the order given.
QList<HistoryPoint> comparableSeries(const QList<HistoryPoint> &points, const QString &markerName);

// How many points of `markerName` comparableSeries() leaves out for their unit.
qsizetype otherUnitCount(const QList<HistoryPoint> &points, const QString &markerName);
// How many points of every marker together comparableSeries() leaves out for their unit: the
// points that appear in no series.
qsizetype otherUnitCount(const QList<HistoryPoint> &points);

// comparableSeries() of every distinct marker name of `points` (canonically equal names are one),
// in the order the names first appear, made in one pass.
QList<QList<HistoryPoint>> allComparableSeries(const QList<HistoryPoint> &points);

// The distinct marker names of `points` (canonically equal names are one, in the form first
// met), in plain code-point order.
QStringList markerNames(const QList<HistoryPoint> &points);

// Trimmed, inner white space runs made one space, code annotations left out; then the display
// name of the laboratory analyte it names ("tsh", "Thyroid Stimulating Hormone" -> "TSH",
// "Haemoglobin (LOINC: 718-7)" -> "Hemoglobin"), or else capitalised word by word with the
// capitals of known acronyms kept ("  total   cholesterol " -> "Total Cholesterol",
// "cholesterol/hdl ratio" -> "Cholesterol/HDL Ratio").
QString normalizedName(const QString &name);

// The same, for a value in `unit`: a differential count named without a marker is told by its
// unit ("Neutrophils" in 10^9/L is "Neutrophils #", in % "Neutrophils %"). With
// `capitalsAreAcronyms` (its sheet or report writes other names in lower case), a name of one word
// in capitals of two to five letters keeps them ("DALY", "QALY").
QString normalizedName(const QString &name, const QString &unit, bool capitalsAreAcronyms = false);

} // namespace HealthHistoryBuilder

namespace DataSheetHistoryBuilder {
// The rows of the sheets (with `reviewedOnly`, of reviewed sheets only) that have a finite
// numeric value, an observation date and a unit that is not blank (stored trimmed).
QList<HistoryPoint> points(const QList<HealthDataSheet> &sheets, bool reviewedOnly);
// The same normalisation as HealthHistoryBuilder::normalizedName.
QString normalize(const QString &name);
} // namespace DataSheetHistoryBuilder

// The user's own measurements with a finite value and a unit that is not blank (stored as
// entered). A blood pressure with a finite second value gives "Blood Pressure · Systolic" and
// then "Blood Pressure · Diastolic"; every other one a point named by its display name. Result
// texts are the values in the current locale with 0 to 2 fraction digits.
namespace ManualMeasurementHistoryBuilder {
QList<HistoryPoint> points(const QList<ManualMeasurement> &measurements);
} // namespace ManualMeasurementHistoryBuilder

namespace history {
// The points of every reviewed analysis (providers in case order), every reviewed sheet and
// every measurement, stable-sorted by date as one list: what DashboardBuilder::allReviewedPoints
// returns, made in one pass.
QList<HistoryPoint> reviewedPoints(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                   const QList<ManualMeasurement> &measurements);
// How many points the local scans and reviewedPoints() give together (the biomarkers page's source
// values), counted without making them.
qsizetype sourceLinkedValueCount(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                 const QList<ManualMeasurement> &measurements);
// The same points counted by source, without making them: the local scans' ("ocr"), the reviewed
// sheets' ("sheet"), the measurements' ("manual") and each provider's verified analyses' (by its
// raw value); a source without points is left out.
QHash<QString, qsizetype> sourcePointCounts(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                            const QList<ManualMeasurement> &measurements);
} // namespace history

} // namespace orvu
