#pragma once

#include "insights/DashboardBuilder.h"
#include "insights/EvidenceSourceLibrary.h"
#include "insights/HealthTimelineBuilder.h"
#include "insights/HistoryPoint.h"
#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace orvu::ui {

// The typed insight values as QML sees them, and back: one conversion per type. Points carry
// every field under its own name plus "id"; dates are date values, identifiers upper-case UUID
// text, optionals null. Records come in as the coordinator hands them out (their stored form,
// extra keys ignored); a record that does not decode is left out, so a view never fails on it.
namespace insightvalues {

QVariantMap toVariant(const HistoryPoint &point);
QVariantList toVariant(const QList<HistoryPoint> &points);
QVariantMap toVariant(const HistoryComparison &comparison);
QVariant toVariant(const std::optional<HistoryComparison> &comparison);
QVariantMap toVariant(const DashboardSnapshot &snapshot);
// {"id", "date", "kind" (raw value), "title", "detail"}.
QVariantMap toVariant(const HealthTimelineEvent &event);
// {"id", "title", "publisher", "url" (text), "relevance"}.
QVariantMap toVariant(const EvidenceSource &source);

// A point from its map (the form toVariant gives); the date may also be ISO 8601 text.
HistoryPoint pointFrom(const QVariantMap &map);
QList<HistoryPoint> pointsFrom(const QVariantList &list);
// None unless both points are present.
std::optional<HistoryComparison> comparisonFrom(const QVariant &value);

QList<HealthReport> reportsFrom(const QVariantList &list);
QList<HealthDataSheet> dataSheetsFrom(const QVariantList &list);
QList<ManualMeasurement> measurementsFrom(const QVariantList &list);
QList<HealthAction> actionsFrom(const QVariantList &list);
HealthAction actionFrom(const QVariantMap &map);
// Text, or none for null, undefined and empty text.
std::optional<QString> optionalText(const QVariant &value);

} // namespace insightvalues

// The pure insight builders for QML (the singleton "Insights"): each function converts its
// arguments, calls the builder and converts the result; nothing else. Providers are named by
// their raw values ("claude"); an unknown provider gives no points.
class InsightsFacade : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Insights)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Points of the local scans that found a report date.
    Q_INVOKABLE static QVariantList scanPoints(const QVariantList &reports);
    // Points of one provider's reviewed analyses.
    Q_INVOKABLE static QVariantList historyPoints(const QVariantList &reports, const QString &provider);
    // Points of the data sheets' rows (of reviewed sheets only with `reviewedOnly`).
    Q_INVOKABLE static QVariantList sheetPoints(const QVariantList &sheets, bool reviewedOnly);
    // Points of the user's measurements.
    Q_INVOKABLE static QVariantList measurementPoints(const QVariantList &measurements);
    // Every reviewed point of the workspace, oldest first.
    Q_INVOKABLE static QVariantList allReviewedPoints(const QVariantList &reports, const QVariantList &sheets,
                                                      const QVariantList &measurements);
    // The points of one marker that share the unit of its first point.
    Q_INVOKABLE static QVariantList comparableSeries(const QVariantList &points, const QString &markerName);
    // {"previous", "latest", "absoluteChange", "percentageChange"} of the last two points by
    // date, or null with fewer than two.
    Q_INVOKABLE static QVariant latestComparison(const QVariantList &series);
    // "Higher", "Lower" or "Unchanged" for a comparison.
    Q_INVOKABLE static QString direction(const QVariant &comparison);
    // The Today page's sentence on a comparison (or the hint when it is null).
    Q_INVOKABLE static QString comparisonDetail(const QVariant &comparison);
    // The Today page's figures; `actionScopePrefix` is text or null.
    Q_INVOKABLE static QVariantMap dashboard(bool hasProfile, const QVariantList &reports, const QVariantList &sheets,
                                             const QStringList &completedActionIDs, const QVariantList &actions,
                                             const QVariantList &measurements, const QVariant &actionScopePrefix);
    // The plan domain of an action: "Prevention", "Nutrition", "Training" or "Supplements".
    Q_INVOKABLE static QString planDomain(const QVariantMap &action);
    // "<REPORT-UUID>|<provider>" for a report identifier and a provider raw value, else null.
    Q_INVOKABLE static QVariant actionScopePrefix(const QVariant &reportID, const QVariant &provider);
    // The health timeline, newest first; `completedActionDates` maps completion keys to dates.
    Q_INVOKABLE static QVariantList timelineEvents(const QVariantList &reports, const QVariantList &sheets,
                                                   const QVariantMap &completedActionDates,
                                                   const QVariantList &measurements);
    // The public pages an action can be checked against.
    Q_INVOKABLE static QVariantList evidenceSources(const QVariantMap &action);
    // The sentence of an export failure by its kind ("empty", "workbookFailed", "imageFailed");
    // empty text for any other kind.
    Q_INVOKABLE static QString exportErrorText(const QString &kind);
    // Whether the action counts as completed in that scope (`scopePrefix` text or null).
    Q_INVOKABLE static bool isActionCompleted(const QString &actionID, const QStringList &completedKeys,
                                              const QVariant &scopePrefix);
};

} // namespace orvu::ui
