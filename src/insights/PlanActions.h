#pragma once

#include "model/AnalysisRecords.h"
#include "model/Enumerations.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvu {

// The plan strip's domains, in this order.
enum class PlanDomain { prevention, nutrition, training, supplements };

ORVU_RAW_VALUES(PlanDomain, 4,
                {PlanDomain::prevention, "Prevention"}, {PlanDomain::nutrition, "Nutrition"},
                {PlanDomain::training, "Training"}, {PlanDomain::supplements, "Supplements"})

inline size_t qHash(PlanDomain domain, size_t seed = 0) noexcept
{
    return ::qHash(int(domain), seed);
}

namespace plandomain {
// Sorts an action by keywords in its category, action, why and safety note (joined by spaces,
// lower-cased, plain substring tests): supplements first ("supplement", "vitamin", "mineral",
// "tablet", "capsule"), then training, then nutrition; anything else is prevention.
PlanDomain classify(const HealthAction &action);
} // namespace plandomain

// The keys under which completed plan actions are stored (completedActionIDs and
// completedActionDates of the library). An action is completed for one report and provider:
//   "<REPORT-UUID>|<provider raw value>|<action id>"   when both are known,
//   "unscoped|<action id>"                             otherwise.
// Two older forms are still read: "<provider raw value>|<action id>" and the bare action id.
namespace ActionScope {

// "<REPORT-UUID>|<provider raw value>", or none when either is missing.
std::optional<QString> prefix(const std::optional<QUuid> &reportID, const std::optional<AIProvider> &provider);

// The key a completion is stored under.
QString key(const QString &actionID, const std::optional<QString> &scopePrefix);

// The keys that count as completing the action in that scope, first hit first: with a prefix
// the scoped key, the provider form and the bare id; without one "unscoped|" + id and the bare
// id. Un-completing an action removes all of them.
QStringList candidateKeys(const QString &actionID, const std::optional<QString> &scopePrefix);

// Whether any of candidateKeys() is among the completed keys (compared as canonically
// equivalent text).
bool isCompleted(const QString &actionID, const QSet<QString> &completedKeys,
                 const std::optional<QString> &scopePrefix);

} // namespace ActionScope

} // namespace orvu
