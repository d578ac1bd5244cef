#pragma once

#include "model/OrvuState.h"
#include "vault/LocalEncryptedStore.h"

namespace orvu::test {

// Small records for coordinator tests. Dates are fixed whole seconds, as the library stores them.
HealthReport report(const QString &fileName, bool analysed = false);
MedicalAnalysis analysis(const QString &glucose = QStringLiteral("5.4"));
ManualMeasurement measurement(double value, MeasurementKind kind = MeasurementKind::weight);
// A library of two reports (the older one analysed, its analysis suggesting two actions of which
// the first is completed on its plan) and one measurement.
OrvuState sampleLibrary();
// `library` with an original sealed into `store`'s vault for each report and data sheet (a small
// text naming its file), as imports leave a vault.
OrvuState withSealedOriginals(OrvuState library, const LocalEncryptedStore &store);

} // namespace orvu::test
