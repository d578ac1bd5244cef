#pragma once

// What the provider picker shows of each provider (its readiness badge, a result it already
// gave, the pill and the description) and the local model chooser that hangs under a connected
// local runtime's row.

#include "model/Enumerations.h"
#include "model/RequestValues.h"

#include <QList>
#include <QString>

namespace orvu::ui::rules {

// --- provider picker -----------------------------------------------------------------------------

// How ready a provider is, in the one order every view uses.
enum class Readiness { connected, savedKey, notConnected };
Readiness readiness(bool connected, bool savedKey);

struct Badge
{
    QString text;
    bool accent = false; // the accent colour, else the secondary text colour
};
// "CONNECTED & TESTED" (accent), "SAVED KEY · REPAIR REQUIRED", "CONNECTION REQUIRED".
Badge pickerBadge(bool connected, bool savedKey);
// "EXISTING RESULT REVIEWED", "EXISTING RESULT UNVERIFIED", or "" without a result.
QString resultBadge(bool hasResult, bool reviewed);
// "Analyze again" once the provider has a result for the report, else "Analyze".
QString pickerPill(bool hasResult);
// The row's one-line description of what the provider does with the report.
QString pickerDescription(AIProvider provider);
// The local model chooser hangs under a provider's row only for a connected local runtime.
bool pickerShowsChooser(AIProvider provider, bool connected);

// --- local model chooser -------------------------------------------------------------------------

// The models offered: the runtime's last listing when it is not empty, else the configured model
// alone with its stored remote flag. Never empty.
QList<LocalModelOption> modelChoices(const QList<LocalModelOption> &listed, const QString &configuredModel,
                                     bool configuredIsRemote);
// "<name>", or "<name> · REMOTE".
QString modelEntryText(const LocalModelOption &option);
// "REMOTE MODEL · Questions and attached verified context may leave this computer through <name>."
QString remoteModelWarning(AIProvider provider);
// "Refreshing…" while the runtime's listing runs, else "Refresh models".
QString refreshModelsTitle(bool discovering);

} // namespace orvu::ui::rules
