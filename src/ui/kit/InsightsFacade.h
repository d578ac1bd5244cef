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
// text, optionals null. An action comes in as its stored form (extra keys ignored).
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

HealthAction actionFrom(const QVariantMap &map);
// Text, or none for null, undefined and empty text.
std::optional<QString> optionalText(const QVariant &value);

} // namespace insightvalues

// The pure insight helpers for QML (the singleton "Insights") over values a view holds (points,
// comparisons, actions): each function converts its arguments, calls the builder and converts
// the result; nothing else. The workspace's own points, series, dashboard and timeline come from
// the typed screen objects (HistorySeries, Dashboard, HealthTimeline), built from the
// coordinator's records. Providers are named by their raw values ("claude").
class InsightsFacade : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Insights)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The points of one marker that share the unit of its first point.
    Q_INVOKABLE static QVariantList comparableSeries(const QVariantList &points, const QString &markerName);
    // {"previous", "latest", "absoluteChange", "percentageChange"} of the last two points by
    // date, or null with fewer than two.
    Q_INVOKABLE static QVariant latestComparison(const QVariantList &series);
    // "Higher", "Lower" or "Unchanged" for a comparison.
    Q_INVOKABLE static QString direction(const QVariant &comparison);
    // The Today page's sentence on a comparison (or the hint when it is null).
    Q_INVOKABLE static QString comparisonDetail(const QVariant &comparison);
    // The plan domain of an action: "Prevention", "Nutrition", "Training" or "Supplements".
    Q_INVOKABLE static QString planDomain(const QVariantMap &action);
    // "<REPORT-UUID>|<provider>" for a report identifier and a provider raw value, else null.
    Q_INVOKABLE static QVariant actionScopePrefix(const QVariant &reportID, const QVariant &provider);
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
