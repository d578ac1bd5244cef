#pragma once

#include "model/Enumerations.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

// The rules of the analysis page's marker panels (range map, systems panel, marker table,
// correction sheet) and of the plan's domain strip and action cards: texts, positions and
// colour roles from a marker's, a system's or an action's values. Never a non-finite number in a
// text or a position, and no dependence on the process locale.
namespace orvu::ui::analysisview {

// --- range map ---------------------------------------------------------------------------------

// Where a result's dot centre lies along the bar, as a fraction of its width: the printed
// interval covers 0.25 … 0.75, values outside it land on the same scale, and the result is kept
// within 0.02 … 0.98. None when the numbers cannot place a dot (a bound or the value not finite,
// or low not below high).
std::optional<double> rangePosition(double value, double low, double high);
// A bound as "%g" prints it in the C locale: six significant digits, trailing zeros dropped,
// exponent form for very small or large values ("4", "5.25", "1e-05", "1e+06"). Non-finite: "—".
QString boundText(double bound);

// --- systems panel -----------------------------------------------------------------------------

// Whether the panel lists a system: it names a marker, or its status is not exactly "no_result".
bool listsSystem(const QString &status, bool namesMarkers);
// Underscores become blanks, then upper case ("prompt_review" → "PROMPT REVIEW").
QString statusLabel(const QString &status);
// Only the status "prompt_review" (exactly) takes the urgent colour.
bool statusUrgent(const QString &status);

// --- marker table ------------------------------------------------------------------------------

// The confidence as a whole percentage truncated toward zero, clamped to 0 … 100 ("87%").
QString confidenceText(double confidence);
// Below 0.8 the confidence takes the urgent colour (a non-finite one too).
bool confidenceUrgent(double confidence);
// "In stated range", "Below stated range", "Above stated range", "Critical flag in report",
// "Not classified".
QString flagLabel(MarkerFlag flag);
// "Page 12" from page 1 on; the em dash otherwise.
QString sourceText(qint64 page);
// The empty text's fallback of a cell: "Not stated" for the reference, the em dash for the flag.
QString referenceText(const QString &text);
QString laboratoryFlagText(const QString &text);

// --- correction sheet --------------------------------------------------------------------------

// A marker's number as the numeric field starts: the shortest text that reads back to the same
// double, a whole number with one decimal place ("5.0"), magnitudes below 0.0001 (and from 2^53
// on) with an exponent ("1e-05", "1e+16"). Empty without a number or for a non-finite one.
QString numericFieldText(bool hasNumericValue, double value);
// "Save correction" is enabled unless the name or the result is empty once trimmed.
bool canSaveCorrection(const QString &name, const QString &resultText);

// --- plan --------------------------------------------------------------------------------------

// "%02d": "07", "00", "12", "123"; negative numbers keep their sign ("-1" → "-1").
QString priorityBadge(qint64 priority);
// "0 ACTIONS", "1 ACTION", "3 ACTIONS".
QString actionCountText(qint64 count);
// "No supplements actions were included in this report-based plan."
QString emptyDomainText(const QString &domain);
// How the plan's completed actions relate to every completion the workspace counts (Progress
// counts them all): "1 of 3 actions complete in this plan", followed by " · 2 more completed in
// other plans" when completions of other plans (other reports', or an earlier analysis's) are
// stored; without actions in this plan only the latter ("1 action completed in another plan");
// empty when there is nothing to say. `otherPlans`: how many plans those completions belong to
// ("another plan" for one).
QString planCompletionText(qint64 completedHere, qint64 actions, qint64 completedElsewhere, qint64 otherPlans);

} // namespace orvu::ui::analysisview

namespace orvu::ui {

// The rules above for QML (singleton AnalysisViewRules). Markers and flags arrive as the list
// models' roles: raw flag values, numbers or null.
class AnalysisViewRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The dot's centre as a fraction of the bar, or -1 when no dot is drawn.
    Q_INVOKABLE static double rangePosition(const QVariant &value, const QVariant &low, const QVariant &high);
    Q_INVOKABLE static QString boundText(const QVariant &bound);
    Q_INVOKABLE static QString statusLabel(const QString &status) { return analysisview::statusLabel(status); }
    Q_INVOKABLE static bool statusUrgent(const QString &status) { return analysisview::statusUrgent(status); }
    Q_INVOKABLE static QString confidenceText(double confidence) { return analysisview::confidenceText(confidence); }
    Q_INVOKABLE static bool confidenceUrgent(double confidence) { return analysisview::confidenceUrgent(confidence); }
    Q_INVOKABLE static QString flagLabel(const QString &flag);
    Q_INVOKABLE static bool flagUrgent(const QString &flag) { return flag == QLatin1String("critical"); }
    Q_INVOKABLE static QString sourceText(qint64 page) { return analysisview::sourceText(page); }
    Q_INVOKABLE static QString referenceText(const QString &text) { return analysisview::referenceText(text); }
    Q_INVOKABLE static QString laboratoryFlagText(const QString &text)
    {
        return analysisview::laboratoryFlagText(text);
    }
    Q_INVOKABLE static QString numericFieldText(const QVariant &value);
    Q_INVOKABLE static bool canSaveCorrection(const QString &name, const QString &resultText)
    {
        return analysisview::canSaveCorrection(name, resultText);
    }
    // The AppModel.Provider value of a provider's raw value ("claude" → AppModel.Provider.Claude),
    // -1 for any other text.
    Q_INVOKABLE static int providerValue(const QString &raw);
    Q_INVOKABLE static QString priorityBadge(qint64 priority) { return analysisview::priorityBadge(priority); }
    Q_INVOKABLE static QString actionCountText(int count) { return analysisview::actionCountText(count); }
    Q_INVOKABLE static QString emptyDomainText(const QString &domain) { return analysisview::emptyDomainText(domain); }
};

} // namespace orvu::ui
