#pragma once

// The clinician-ready summary: one reviewed analysis of a report as plain text (source, date,
// laboratory, urgency, summary, the user-verified values with their pages, what remains unknown,
// questions for a clinician), for the clipboard and as the chat's reviewed context.

#include "model/HealthReport.h"

#include <QString>

namespace orvu::app {

QString clinicianSummary(const HealthReport &report, const MedicalAnalysis &analysis);

} // namespace orvu::app
