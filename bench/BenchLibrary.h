/*
 * Fills an OrvuState in memory with synthetic reports and measurements for the benchmarks to save,
 * load or show. makeLibrary calls makeAnalysis once and stores that one result in every report
 * under two providers, so the loop varies only the id, file name and vault path from report to
 * report. Dates and values are fixed while ids are fresh UUIDs, so two calls give libraries of the
 * same shape but not equal ones.
 */
#pragma once

// A large library for the save and load benchmarks: every report analysed by two providers with
// 40 markers each and a local scan; 200 reports give about 7.4 MB of JSON.

#include "model/Json.h"
#include "model/OrvuState.h"

namespace orvu::bench {

inline MedicalAnalysis makeAnalysis(int markers)
{
    MedicalAnalysis a;
    a.generatedAt = json::parseDate(QStringLiteral("2026-02-03T10:15:00Z"));
    a.provider = QStringLiteral("OpenAI API");
    a.model = QStringLiteral("gpt-5.6-sol");
    a.simpleSummary = {QStringLiteral("Most values are within range."), QStringLiteral("Two need review.")};
    for (int i = 0; i < markers; ++i) {
        LabMarker m;
        m.name = QStringLiteral("Marker %1").arg(i);
        m.resultText = QString::number(4.2 + i);
        m.numericValue = 4.2 + i;
        m.hasNumericValue = true;
        m.unit = QStringLiteral("mmol/L");
        m.referenceText = QStringLiteral("3.0-6.0");
        m.referenceLow = 3.0;
        m.referenceHigh = 6.0;
        m.hasReferenceBounds = true;
        // The flag follows the index, not the value: of 40 markers, the 8 at 0, 5, 10 and so on up
        // to 35 are high.
        m.interpretedFlag = i % 5 == 0 ? MarkerFlag::high : MarkerFlag::inRange;
        m.explanation = QStringLiteral("A plain-language explanation of this value and its range.");
        m.confidence = 0.9;
        // Ten markers to a page: 0 to 9 give page 1 and 30 to 39 give page 4, which fits the
        // pageCount of 4 set in makeLibrary. More than 40 markers would point past that last page.
        m.sourcePage = 1 + i / 10;
        a.markers.append(m);
    }
    a.actions = {HealthAction{1, QStringLiteral("Follow-up"), QStringLiteral("Repeat the test"),
                              QStringLiteral("One reading is not enough."), QStringLiteral("Ask first.")}};
    return a;
}

inline OrvuState makeLibrary(int reports)
{
    OrvuState state;
    state.profileName = QStringLiteral("Sam");
    const MedicalAnalysis analysis = makeAnalysis(40);
    for (int r = 0; r < reports; ++r) {
        HealthReport report;
        report.id = QUuid::createUuid();
        report.fileName = QStringLiteral("report-%1.pdf").arg(r);
        report.importedAt = json::parseDate(QStringLiteral("2026-01-20T09:00:00Z"));
        report.pageCount = 4;
        report.byteCount = 200000;
        // Built from report.id, so the id has to be assigned first.
        report.encryptedPath = QStringLiteral("/vault/") + json::uuidText(report.id) + QStringLiteral(".orvu");
        report.status = ReportStatus::analyzed;
        report.setAnalysis(analysis, AIProvider::claude);
        report.setAnalysis(analysis, AIProvider::openAI);
        LocalOCRScan scan;
        scan.scannedAt = report.importedAt;
        // One byte per character in UTF-8, so 200 reports carry about 1.6 MB of scan text.
        scan.extractedText = QString(8000, QLatin1Char('x'));
        report.localScan = scan;
        state.reports.append(report);
        ManualMeasurement m;
        m.id = QUuid::createUuid();
        m.kind = MeasurementKind::bloodPressure;
        m.value = 120;
        m.secondaryValue = 80;
        m.unit = QStringLiteral("mmHg");
        m.observedAt = report.importedAt;
        m.createdAt = report.importedAt;
        state.measurements.append(m);
    }
    return state;
}

} // namespace orvu::bench
