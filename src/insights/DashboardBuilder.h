#pragma once

#include "HistoryPoint.h"
#include "PlanActions.h"

#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvu {

// What the Today page shows, computed afresh from the workspace on every call.
struct DashboardSnapshot
{
    // 0–100 in steps of 20: profile, any source data, extracted data, reviewed data, any
    // completed plan action.
    int workflowScore = 0;
    // At most 4 names of markers flagged low, high or critical in reviewed analyses, ascending
    // by code point.
    QStringList needsAttention;
    // The marker of the reviewed series whose latest value is the newest; none without a
    // series of two values.
    std::optional<QString> changedMarker;
    // The sentence on that change, or the hint to add two reviewed values.
    QString changeDetail;
    int risingCount = 0;
    int fallingCount = 0;
    int unchangedCount = 0;
    QList<HealthAction> pendingActions;   // the first 3 open actions
    QList<HealthAction> nutritionActions; // the first 2 open nutrition actions
    QList<HealthAction> trainingActions;  // the first 2 open training actions

    bool operator==(const DashboardSnapshot &) const = default;
};

namespace DashboardBuilder {

// The snapshot of the workspace. `actions` are the plan's actions (those of the selected
// report's shown analysis) and `actionScopePrefix` their scope (ActionScope::prefix of that
// report and provider); an action is open unless ActionScope::isCompleted says otherwise.
DashboardSnapshot build(bool hasProfile, const QList<HealthReport> &reports,
                        const QList<HealthDataSheet> &sheets, const QSet<QString> &completedActionIDs,
                        const QList<HealthAction> &actions, const QList<ManualMeasurement> &measurements,
                        const std::optional<QString> &actionScopePrefix);

// Every reviewed point of the workspace, oldest first: the reviewed analyses of each provider
// in provider order, then the reviewed sheets, then the measurements (local scans never);
// points of one date keep that order.
QList<HistoryPoint> allReviewedPoints(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                      const QList<ManualMeasurement> &measurements);

// "Higher", "Lower" or "Unchanged": unchanged while the change is at most the larger of
// 0.001 × |previous value| and 0.000001.
QString direction(const HistoryComparison &comparison);

// "Lower by -0.3 mmol/L since Mar 2, 2024." for a comparison; without one the hint
// "Add two reviewed values with the same unit to see change."
QString comparisonDetail(const std::optional<HistoryComparison> &comparison);

} // namespace DashboardBuilder

} // namespace orvu
