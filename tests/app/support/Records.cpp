/*
 * Builds library records with fixed dates and contents, so that tests can compare whole states by
 * value. The small builders feed sampleLibrary(), which returns a library held only in memory, and
 * withSealedOriginals() then gives such a library real encrypted files. Report and measurement
 * identifiers are random on each call, so a test has to keep the record it built in order to refer
 * to it later.
 */
#include "Records.h"

#include "insights/PlanActions.h"

namespace orvu::test {

namespace {
// Takes a day of February 2026, so it must lie between 1 and 28. fixedDate(14) is 14 February
// 2026, 08:30 UTC.
QDateTime fixedDate(int day)
{
    return QDateTime(QDate(2026, 2, day), QTime(8, 30), Qt::UTC);
}
} // namespace

MedicalAnalysis analysis(const QString &glucose)
{
    MedicalAnalysis result;
    result.generatedAt = fixedDate(20);
    result.provider = QStringLiteral("OpenAI API");
    result.model = QStringLiteral("test-model");
    result.documentType = QStringLiteral("Laboratory report");
    result.extractionConfidence = 0.9;
    result.simpleSummary = {QStringLiteral("Glucose is within the reference range.")};
    LabMarker marker;
    marker.name = QStringLiteral("Glucose");
    marker.resultText = glucose;
    // The text and the number come from the same argument, so "5.4" gives 5.4. Text that is not a
    // number would give 0 while hasNumericValue stays true, so pass numeric text only.
    marker.numericValue = glucose.toDouble();
    marker.hasNumericValue = true;
    marker.unit = QStringLiteral("mmol/L");
    marker.referenceText = QStringLiteral("3.9-5.6");
    marker.referenceLow = 3.9;
    marker.referenceHigh = 5.6;
    marker.hasReferenceBounds = true;
    marker.interpretedFlag = MarkerFlag::inRange;
    marker.confidence = 0.9;
    marker.sourcePage = 1;
    result.markers = {marker};
    result.urgencyLevel = UrgencyLevel::generalWellness;
    return result;
}

HealthReport report(const QString &fileName, bool analysed)
{
    HealthReport result;
    result.id = QUuid::createUuid();
    result.fileName = fileName;
    result.importedAt = fixedDate(10);
    result.pageCount = 1;
    result.byteCount = 1024;
    // This path names no real file. A test that opens or deletes the original must first replace
    // it with the path that storeReport() returns.
    result.encryptedPath = QStringLiteral("/nowhere/") + result.id.toString(QUuid::WithoutBraces) + QStringLiteral(".orvu");
    result.sourceKind = HealthReportSourceKind::pdf;
    result.status = analysed ? ReportStatus::analyzed : ReportStatus::ready;
    if (analysed)
        result.setAnalysis(analysis(), AIProvider::openAI);
    return result;
}

ManualMeasurement measurement(double value, MeasurementKind kind)
{
    ManualMeasurement result;
    result.id = QUuid::createUuid();
    result.kind = kind;
    result.value = value;
    result.unit = QStringLiteral("kg");
    result.observedAt = fixedDate(12);
    result.createdAt = fixedDate(12);
    return result;
}

OrvuState sampleLibrary()
{
    OrvuState state;
    state.profileName = QStringLiteral("Ada");
    state.reports = {report(QStringLiteral("newest.pdf")), report(QStringLiteral("older.pdf"), true)};
    // The older report's analysis suggests two actions; the first was ticked off on its plan.
    HealthReport &older = state.reports[1];
    // Works on a copy and hands it back through setAnalysis() below, so the actions are in place
    // before the completion key is derived from the first of them.
    MedicalAnalysis suggested = *older.analysis(AIProvider::openAI);
    suggested.actions = {HealthAction{1, QStringLiteral("Lifestyle"), QStringLiteral("Walk daily"),
                                      QStringLiteral("Regular walks support steady glucose."), QString()},
                         HealthAction{2, QStringLiteral("Nutrition"), QStringLiteral("Add fibre at breakfast"),
                                      QStringLiteral("Fibre slows the rise of glucose after meals."), QString()}};
    older.setAnalysis(suggested, AIProvider::openAI);
    state.measurements = {measurement(72.5)};
    // The key joins the report and provider scope with the action's own id, so the tick counts for
    // this report's OpenAI plan and not for the same action elsewhere.
    const QString completed = ActionScope::key(suggested.actions.constFirst().id(),
                                               ActionScope::prefix(older.id, older.selectedProvider));
    state.completedActionIDs = {completed};
    state.completedActionDates = {{completed, fixedDate(14)}};
    return state;
}

OrvuState withSealedOriginals(OrvuState library, const LocalEncryptedStore &store)
{
    // The loop variable is a reference into the by-value copy, so the new paths reach the returned
    // library while the caller's own stays unchanged.
    for (HealthReport &record : library.reports)
        record.encryptedPath = store.storeReport("original of " + record.fileName.toUtf8(), record.id);
    for (HealthDataSheet &sheet : library.dataSheets)
        sheet.encryptedPath = store.storeReport("original of " + sheet.fileName.toUtf8(), sheet.id);
    return library;
}

} // namespace orvu::test
