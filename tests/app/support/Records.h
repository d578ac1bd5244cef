#pragma once

#include "model/OrvuState.h"

namespace orvu::test {

// Small records for coordinator tests. Dates are fixed whole seconds, as the library stores them.
HealthReport report(const QString &fileName, bool analysed = false);
MedicalAnalysis analysis(const QString &glucose = QStringLiteral("5.4"));
ManualMeasurement measurement(double value, MeasurementKind kind = MeasurementKind::weight);
// A library of two reports (the older one analysed, its analysis suggesting two actions of which
// the first is completed on its plan) and one measurement.
OrvuState sampleLibrary();

} // namespace orvu::test
