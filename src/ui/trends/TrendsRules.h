#pragma once

#include "insights/HistoryPoint.h"
#include "model/Enumerations.h"
#include "model/HealthReport.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The rules of the report intelligence page (the Trends section): which of its three layouts it
// shows, and what its bars and panels say for a report's and an analysis's state.
namespace orvu::ui::trends {

// --- the page ------------------------------------------------------------------------------------

// The page shows one layout: the analysis of the shown report when it has one, else the local
// layout when the shown report's own extraction found values (listed whether or not they are
// dated) or on-device extraction found dated numeric candidates in any report (the local trend
// preview), else the empty layout.
enum class PageLayout { analysis, localPreview, empty };
PageLayout pageLayout(bool hasShownAnalysis, bool hasLocalPoints, bool reportHasLocalValues = false);

// The marker the local preview keeps chosen among `markers`. When the preview appears, an empty
// choice becomes `first` (the marker a view opens on, HistorySeries.defaultMarker; the first
// marker when empty) and any other choice stays, listed or not; when the markers change, a
// choice no longer listed becomes `first` (empty when there is no marker).
QString keptMarker(const QString &chosen, const QStringList &markers, bool appearing, const QString &first = {});
// The title of the local PNG export: the chosen marker, or "Orvu Local Trend" for none.
QString localTrendTitle(const QString &markerName);

// --- the report's local values --------------------------------------------------------------------

// "62 VALUES", "62 VALUES · 2 MARKED FOR REVIEW".
QString localValuesDetail(qint64 values, qint64 marked);
// Whether the values are History's: "Report date Mar 2, 2024: these values are History's local
// preview." or "No report date was found in this report, so its 62 values stay out of History
// and trends."; "Local extraction found no values in this report." without values.
QString localValuesDateLine(bool dated, const QString &reportDate, qint64 values);
// "2 values are marked for review: the reading was in doubt, so they stay off trend lines until
// you confirm or correct them (Check)."
QString localValuesMarkedLine(qint64 marked);

// --- provider bar and comparison -----------------------------------------------------------------

// The providers that analysed a report, in the fixed provider order (OpenAI, Claude, Gemini,
// Ollama, llama.cpp, LM Studio) whatever order the analyses were stored in, each once.
QList<AIProvider> analysingProviders(const QList<AIProvider> &storedOrder);
// "USER REVIEWED" or "VERIFY" on a provider button.
QString providerButtonStatus(bool reviewed);
// "REVIEWED" or "UNVERIFIED" on a comparison card.
QString comparisonStatus(bool reviewed);
// "Urgency · Prompt assessment".
QString comparisonUrgency(UrgencyLevel level);
// A confidence from 0 to 1 as a whole percentage truncated toward zero, in the double product's
// own value (0.29 gives 28%: 0.29 × 100 is 28.999…); outside 0…1 it is held to the range, and a
// value that is not a finite number shows as 0%.
QString confidencePercent(double confidence);

// --- export bar ------------------------------------------------------------------------------------

// The points the export bar exports for the shown analysis of `report` (made by `provider`, the
// report's shown provider): one per marker with a numeric value and a unit that is not blank, in
// marker order, all dated by the analysis's report date when it is an internet date-time with a
// time of day and a zone (else the report's import time), named by the report name, with the
// unit as stored and `provider` as the source.
QList<HistoryPoint> exportPoints(const HealthReport &report, const MedicalAnalysis &analysis, AIProvider provider);
// The export bar's note for whether the shown provider's values were reviewed.
QString exportNote(bool reviewed);

// --- verification, urgency, summary ------------------------------------------------------------

// "VALUES REVIEWED BY USER" or "VERIFY BEFORE RELYING".
QString verificationCaption(bool reviewed);
// What the verification panel asks of the user, or tells them they did, for the provider.
QString verificationExplanation(bool reviewed, AIProvider provider);
// "Not clearly stated" for an empty value (nothing trimmed), else the value.
QString metadataValue(const QString &value);
// "URGENCY · PROMPT ASSESSMENT".
QString urgencyLabel(UrgencyLevel level);
bool isEmergency(UrgencyLevel level);

// --- questions and provenance ----------------------------------------------------------------------

// The question's number from its position counted from 1: "01" … "09", "10", "100".
QString questionNumber(qsizetype position);
// "OpenAI API · gpt-test": the analysis's provider label and its model, as stored.
QString provenanceProvider(const QString &serviceName, const QString &model);

} // namespace orvu::ui::trends

namespace orvu::ui {

// The rules above for QML (the singleton "TrendsRules"). Providers and urgency levels arrive as
// raw values ("claude", "prompt_assessment"), as ReportDetail and the list models give them.
class TrendsRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "analysis", "localPreview" or "empty".
    Q_INVOKABLE static QString pageLayout(bool hasShownAnalysis, bool hasLocalPoints, bool reportHasLocalValues);
    Q_INVOKABLE static QString localValuesDetail(int values, int marked)
    {
        return trends::localValuesDetail(values, marked);
    }
    Q_INVOKABLE static QString localValuesDateLine(bool dated, const QString &reportDate, int values)
    {
        return trends::localValuesDateLine(dated, reportDate, values);
    }
    Q_INVOKABLE static QString localValuesMarkedLine(int marked) { return trends::localValuesMarkedLine(marked); }
    Q_INVOKABLE static QString keptMarker(const QString &chosen, const QStringList &markers, bool appearing,
                                          const QString &first)
    {
        return trends::keptMarker(chosen, markers, appearing, first);
    }
    Q_INVOKABLE static QString localTrendTitle(const QString &markerName) { return trends::localTrendTitle(markerName); }

    // Raw values in provider order.
    Q_INVOKABLE static QStringList analysingProviders(const QStringList &storedOrder);
    Q_INVOKABLE static QString providerButtonStatus(bool reviewed) { return trends::providerButtonStatus(reviewed); }
    Q_INVOKABLE static QString comparisonStatus(bool reviewed) { return trends::comparisonStatus(reviewed); }
    Q_INVOKABLE static QString comparisonUrgency(const QVariant &level);
    Q_INVOKABLE static QString confidencePercent(double confidence) { return trends::confidencePercent(confidence); }

    Q_INVOKABLE static QString exportNote(bool reviewed) { return trends::exportNote(reviewed); }

    Q_INVOKABLE static QString verificationCaption(bool reviewed) { return trends::verificationCaption(reviewed); }
    Q_INVOKABLE static QString verificationExplanation(bool reviewed, const QVariant &provider);
    Q_INVOKABLE static QString metadataValue(const QString &value) { return trends::metadataValue(value); }
    Q_INVOKABLE static QString urgencyLabel(const QVariant &level);
    Q_INVOKABLE static bool isEmergency(const QVariant &level);

    Q_INVOKABLE static QString questionNumber(int position) { return trends::questionNumber(position); }
    Q_INVOKABLE static QString provenanceProvider(const QString &serviceName, const QString &model)
    {
        return trends::provenanceProvider(serviceName, model);
    }
};

} // namespace orvu::ui
