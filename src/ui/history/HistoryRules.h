#pragma once

#include "insights/HealthTimelineBuilder.h"
#include "insights/HistoryNotes.h"
#include "insights/HistoryPoint.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

// The rules of the longitudinal views: the series and comparison cards, their chart's axes, the
// History screen (its sources, texts, source cards, captions and empty states) and the health
// timeline's rows. A History source is named by its identifier: "ocr" (local extraction),
// "data-sheets" (reviewed sheets), "manual" (measurements) or a provider's raw value (its
// verified analyses).
namespace orvu::ui::longitudinal {

// --- comparison ---------------------------------------------------------------------------------

// "Higher", "Lower" or "Unchanged": unchanged while |change| is at most the larger of 1e-6 and
// 0.001 × |previous value| (inclusive); the Today page counts changes by the same rule.
QString directionWord(const HistoryComparison &comparison);
// "+1.25 mg/dL", "-0.4 mmol/L", "0 kg": a "+" only before a positive change, 0 to 2 fraction
// digits in the user's locale, a blank and the unit.
QString changeText(double change, const QString &unit);
// "+12.5%", "-20%": 0 to 1 fraction digit; empty without a percentage (previous value 0).
QString percentageText(const std::optional<double> &percentage);
// A point's value for review: its result text as stored and its unit ("<0.1 mg/dL"), or the
// number used beside that text where the text reads otherwise (rules::resultAsUsed).
QString resultWithUnit(const QString &resultText, double value, const QString &unit);
// Why a marker's marked values are listed apart: `count` values marked for review, `elsewhere`
// of them in another unit than the chart (so not on it). "1 value of this marker is marked for
// review: the reading was in doubt, so it stays off the line (a ring on the chart) until you
// confirm or correct it."; with values in another unit the ring is said only of those on the
// chart ("… (2 are rings on the chart; 1 is in another unit and not on it) …").
QString markedValuesWhy(qsizetype count, qsizetype elsewhere);

// --- series card --------------------------------------------------------------------------------

// The marker's name, or "Biomarker" for none.
QString seriesCardTitle(const QString &markerName);
// "NO COMPARABLE UNIT" for an empty series; else "1 POINT · mg/dL", "7 POINTS · mmol/L" with the
// first point's unit as stored. `count` is the points on the line; those marked for review are
// said apart: "1 POINT · 1 MARKED FOR REVIEW · µg/L".
QString seriesCardDetail(qsizetype count, const QString &firstUnit, qsizetype marked = 0);
// What the chosen marker's series leaves out for its unit, naming each unit left out and the
// series' own: "1 of 4 values not shown: it is in ng/dL; the chart shows mIU/L.", "3 of 9 values
// not shown: 2 in mg/dL, 1 without a unit; the chart shows mmol/L.", "1 of 3 values not shown:
// it has no unit; the chart shows mg/dL."; empty when nothing is left out.
QString unitNoticeLine(const history::UnitNotice &notice);

// --- chart axes ---------------------------------------------------------------------------------

// One axis of a chart: its range and the positions of its grid lines with their labels, all
// strictly inside (min, max].
struct ChartAxis
{
    double min = 0;
    double max = 1;
    QList<double> ticks;
    QStringList labels;

    bool operator==(const ChartAxis &) const = default;
};

// The date axis over the points' dates (milliseconds since the epoch): the span padded on both
// sides by a twentieth of it, at least 45 days each way (a single date or a short span), so that
// month boundaries fall inside; a grid line at the first day of every month, or of every 2nd, 3rd, 4th, 6th or
// 12th month (every 2nd, 3rd … year beyond), the smallest step that gives at most six, each
// labelled with its month and year in the user's locale ("Mar 2024"). Months begin at midnight
// in `zone`. No dates: an empty axis over the last day.
ChartAxis dateAxis(const QList<QDateTime> &dates, const QTimeZone &zone = QTimeZone::systemTimeZone());
// The value axis over the points' values: grid lines at a round step (1, 2, 2.5 or 5 times a
// power of ten) giving four to six of them, the range reaching half a step beyond the lowest and
// highest value; a single value (or equal values) is given 10 % of its magnitude each way (1 for
// zero). Labels in the user's locale with the step's fraction digits. Non-finite values are left
// out; none gives 0 to 1.
ChartAxis valueAxis(const QList<double> &values);

// --- History screen -----------------------------------------------------------------------------

// Every source in picker order: "ocr", "data-sheets", "manual", then the providers' raw values
// in provider order.
QStringList sourceIDs();
// The picker's text: "Local extraction · no AI", "Reviewed data sheets", "Manual measurements",
// or the provider's display name; empty for an unknown identifier.
QString sourceLabel(const QString &source);
// The key of a History source in the coordinator's counts by source (AppModel::sourcePointCounts):
// "sheet" for "data-sheets", the source itself otherwise.
QString pointSourceKey(const QString &source);

// The source the screen opens on: the current one while local extraction has points; else the
// first of manual, data sheets and the providers in order that has points; else the current one.
QString chosenSource(const QString &current, const std::function<bool(const QString &)> &hasPoints);

QString pageKicker(const QString &source);
QString pageDescription(const QString &source);

// The chart card's detail: "3 VERIFIED POINTS · mg/dL", "1 OCR PREVIEW POINT · UNIT NOT DETECTED";
// `count` is the points on the line, and those marked for review are said apart ("1 OCR PREVIEW
// POINT · 1 MARKED FOR REVIEW · µg/L").
QString chartDetail(const QString &source, qsizetype count, const QString &firstUnit, qsizetype marked = 0);
// The caption under the chart: a snapshot sentence under two points on the line, a line sentence
// from two on.
QString chartCaption(const QString &source, qsizetype count);

// The source card shown for a source, if any: the OCR card when at least one report was scanned,
// the data-sheet card when there is any sheet (reviewed or not), the measurement card when there
// is any measurement; provider sources have none.
enum class SourceCard { none, ocr, dataSheets, manual };
SourceCard sourceCard(const QString &source, qint64 scannedReports, qint64 sheets, qint64 measurements);
QString sourceCardKicker(SourceCard card);
QString sourceCardNote(SourceCard card);
// What local extraction gave: the reports with a local scan, their values (as a report's card
// counts them), those of them that have a detected report date (the OCR source's points) and
// those marked for review.
struct OcrCounts
{
    qint64 scannedReports = 0;
    qint64 candidates = 0;
    qint64 dated = 0;
    qint64 marked = 0;
    // The reports whose values have no report date.
    qint64 undatedReports = 0;
};
// "1 report extracted · 14 numeric candidates" when every candidate is dated; else it says how
// many are and where the others are: "1 report extracted · 19 numeric candidates, none dated;
// they are listed with their report in Records", "… 57 numeric candidates, 38 dated; 19 without a
// report date are listed with their reports in Records"; " · 2 marked for review" follows when
// some are marked.
QString ocrSummary(const OcrCounts &counts);
// Why rows of reviewed data sheets are in no chart: the sheet gives no unit for them, or they
// have no date. "90 reviewed rows of wearable stay out of charts because the sheet gives no unit
// for them (columns B “Steps”, C “Resting HR”)."; "95 reviewed rows of wearable stay out of charts:
// 90 because the sheet gives no unit for them (…), 5 because they have no date (none a unit
// either; rows 4, 9, 12, 14, 20)."; for several sheets "120 reviewed rows stay out of charts
// because their sheets give no unit for them: 90 of wearable (…), 30 of sleep (…)." and "7
// reviewed rows stay out of charts because they have no date: 5 of wearable (…), 2 of sleep (…)."
// At most four columns and five rows of a sheet are named ("and 3 more columns", "and 2 more").
// Empty without such rows.
QString unitlessRowsLine(const QList<history::UnitlessRows> &sheets);
// "2 reviewed sheets · 1 comparable row".
QString dataSheetSummary(qint64 reviewedSheets, qint64 points);
// "3 local measurements · 4 chart points".
QString manualSummary(qint64 measurements, qint64 points);

// The rows card's fourth column: "ROW" (data sheets), "TYPE" (manual), "PAGE" (the rest); its
// cells "ENTRY" for manual points, else the page or row as a plain integer.
QString fourthColumnHeader(const QString &source);
QString fourthColumnText(const QString &source, qint64 sourcePage);

// What the screen shows instead of a chart when the series is empty.
struct EmptyText
{
    QString title;
    QString detail;
    QString button;
    // Where the button leads: "records" (the Records section), "quickEntry" (the measurement
    // sheet) or "biomarkers" (the Biomarkers section, where sheets are reviewed).
    QString action;
};
// For the OCR source, `ocr` tells extracted reports apart: when they gave no dated candidate,
// the text says that their dates or numbers were not found rather than asking for an extraction
// that already ran. For the data-sheet source, `unitless` (unitlessRowsLine) says why reviewed
// rows give no chart instead of asking for AI analyses.
EmptyText emptyText(const QString &source, const OcrCounts &ocr = {}, const QString &unitless = {});

// --- health timeline ----------------------------------------------------------------------------

// The row's label: the kind's raw value in capitals ("CHECK-UP", "MILESTONE").
QString timelineLabel(HealthTimelineEventKind kind);
// The row's symbol name: "doc.text", "checkmark", "diamond", "gauge.with.dots.needle.33percent".
QString timelineSymbol(HealthTimelineEventKind kind);
// Every row draws the line to the next one but the last.
bool timelineShowsLine(qsizetype index, qsizetype count);

} // namespace orvu::ui::longitudinal

namespace orvu::ui {

// The rules above for QML (the singleton "HistoryRules"); timeline kinds arrive as raw values
// ("Check-up").
class HistoryRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QStringList sourceIDs() { return longitudinal::sourceIDs(); }
    // The picker's texts, in the order of sourceIDs().
    Q_INVOKABLE static QStringList sourceLabels();
    Q_INVOKABLE static QString fourthColumnText(const QString &source, qint64 sourcePage)
    {
        return longitudinal::fourthColumnText(source, sourcePage);
    }
    Q_INVOKABLE static QString resultWithUnit(const QString &resultText, double value, const QString &unit)
    {
        return longitudinal::resultWithUnit(resultText, value, unit);
    }
    Q_INVOKABLE static QString markedValuesWhy(int count, int elsewhere)
    {
        return longitudinal::markedValuesWhy(count, elsewhere);
    }
    Q_INVOKABLE static QString timelineLabel(const QString &kind);
    Q_INVOKABLE static QString timelineSymbol(const QString &kind);
    Q_INVOKABLE static bool timelineShowsLine(int index, int count) { return longitudinal::timelineShowsLine(index, count); }
};

} // namespace orvu::ui
