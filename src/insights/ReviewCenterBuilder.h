#pragma once

#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/WorkspaceValues.h"

#include <QList>
#include <QString>

namespace orvu {

// The review inbox: what the user still has to do before the workspace can be trusted.
namespace ReviewCenterBuilder {

// The vault item when the vault is not ready, the profile item when the name is blank, then per
// report (in the order given) a failed analysis, a failed or missing local extraction, one item
// per unreviewed provider analysis and one for the local extraction's values marked for review,
// then one item per unreviewed data sheet. Each verify item counts the values it asks the person
// to check (`values`). Sorted stably
// by priority, then by title in a case-insensitive comparison of the current locale; items of
// equal rank keep that order.
QList<ReviewItem> build(bool vaultReady, const QString &clientName, const QList<HealthReport> &reports,
                        const QList<HealthDataSheet> &sheets);

} // namespace ReviewCenterBuilder

} // namespace orvu
