#pragma once

#include "model/HealthReport.h"

#include <QList>

// What local extraction found in reports, counted one way everywhere a count of it is shown (the
// import and extraction toasts, a report's card and page, History's source card, the review
// inbox): a report's values are the positions OCRHistoryBuilder::valuePositions() gives, so a
// value the report repeats on another page counts once, dated or not.
namespace orvu::localvalues {

// One report's local extraction.
struct ReportValues
{
    bool scanned = false; // the report has a local scan
    bool dated = false;   // its scan found a report date: its values are History's points
    qsizetype values = 0;
    qsizetype marked = 0; // values marked for review
    // Values once marked that the person has confirmed or corrected against the original.
    qsizetype checked = 0;
};
ReportValues of(const HealthReport &report);

// Over a list of reports.
struct Totals
{
    qsizetype scannedReports = 0;
    qsizetype values = 0;
    // The values of reports whose scan has no report date, and how many such reports have values:
    // listed with their reports, they stay out of History and trends.
    qsizetype undatedValues = 0;
    qsizetype undatedReports = 0;
    qsizetype marked = 0;
    qsizetype checked = 0;

    bool operator==(const Totals &) const = default;
};
Totals totals(const QList<HealthReport> &reports);
// Totals::checked alone: the values once marked that the person has confirmed or corrected
// (reports with none cost one look at their candidates).
qsizetype checkedCount(const QList<HealthReport> &reports);

// The report's values in the scan's order (the candidates at valuePositions()).
QList<OCRMarkerCandidate> valuesOf(const HealthReport &report);

} // namespace orvu::localvalues
