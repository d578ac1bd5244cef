#pragma once

// What the analysis consent sheet says before a report leaves for a provider: what is sent, over
// which channel and under whose terms, the consent box's sentence, the standing caveats and the
// titles of its buttons.

#include "model/Enumerations.h"

#include <QString>
#include <QStringList>

namespace orvu::ui::rules {

// "ONE-TIME <DISPLAY NAME> CONSENT".
QString consentKicker(AIProvider provider);
// "A copy of this PDF", or "An in-memory PDF representation of this <record noun>".
QString cloudRepresentation(HealthReportSourceKind kind);
// What leaves the computer, over which channel and under whose terms. `remoteModel` matters only
// for a local runtime.
QString consentDisclosure(AIProvider provider, HealthReportSourceKind kind, bool remoteModel);
// The label of the consent box.
QString consentText(AIProvider provider, HealthReportSourceKind kind, bool remoteModel);
// The three standing caveats, in order.
QStringList consentCaveats();
// "Analyze with <display name>".
QString analyzeTitle(AIProvider provider);
// "Review <display name> data information" for a cloud provider; "" for a local runtime (no button).
QString dataInformationTitle(AIProvider provider);

} // namespace orvu::ui::rules
