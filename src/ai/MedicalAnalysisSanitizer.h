#pragma once

#include "model/AnalysisRecords.h"

namespace orvu::MedicalAnalysisSanitizer {

// Bounds and cleans a provider's analysis before it is stored: every text trimmed and cut to its
// cap (user-perceived characters), every list cut to its item cap with blank items dropped,
// markers without a name or result dropped, numeric values and reference bounds kept only when
// flagged and usable, source pages kept inside 1…pageCount (else 0), confidences clamped to 0…1,
// and at most three actions with priorities 1…3, sorted by priority. Pure; never fails.
MedicalAnalysis sanitize(const MedicalAnalysis &analysis, qint64 pageCount);

} // namespace orvu::MedicalAnalysisSanitizer
