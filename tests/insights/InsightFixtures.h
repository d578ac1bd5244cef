#pragma once

#include "insights/HistoryPoint.h"
#include "model/OrvuState.h"

#include <QString>
#include <QStringList>

namespace fixtures {

// tests/fixtures/library/insights-library.json, read as the vault reads a library.
orvu::OrvuState insightsLibrary();

// "marker|value|unit|date|source|page|column|result|record" for one point; the date as
// yyyy-MM-dd (with the time when it is not midnight UTC); "-" for no column.
QString describe(const orvu::HistoryPoint &point);
QStringList describe(const QList<orvu::HistoryPoint> &points);

} // namespace fixtures
