#pragma once

#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"
#include "model/WorkspaceValues.h"

#include <QList>
#include <QString>

namespace orvu {

// The command palette's hits: sections, reports, data sheets and measurements whose text
// contains what the user typed. Each record's text is folded once and kept, per thread, until
// the record's texts change; every call then reads the kept texts of the records it is given.
namespace WorkspaceSearchIndex {

// At most this many hits are returned.
inline constexpr qsizetype maximumResults = 30;

// The query is trimmed and lower-cased; with fewer than two characters left there are no hits.
// A record matches when its lower-cased text contains the query (texts compared as canonically
// equivalent, whole characters only). Hits keep the order found: sections, then reports, data
// sheets and measurements in the order given; no ranking. Measurement values and dates are
// written for the current locale.
QList<WorkspaceSearchResult> search(const QString &query, const QList<HealthReport> &reports,
                                    const QList<HealthDataSheet> &sheets,
                                    const QList<ManualMeasurement> &measurements);

} // namespace WorkspaceSearchIndex

} // namespace orvu
