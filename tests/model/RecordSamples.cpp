/*
 * Builds one fixed analysis record and loads fixture files for the tests. Calls vary only the
 * provider and the glucose text, which feeds the summary, the marker's result and its number.
 */
#include "RecordSamples.h"

#include "model/Json.h"

#include <QFile>
#include <QTest>

namespace samples {

orvu::MedicalAnalysis analysis(const QString &label, const QString &glucose)
{
    orvu::MedicalAnalysis a;
    a.generatedAt = orvu::json::parseDate(QStringLiteral("2026-02-03T10:15:00Z"));
    a.provider = label;
    a.model = QStringLiteral("test-model");
    a.reportDate = QStringLiteral("12 Jan 2026");
    a.extractionConfidence = 0.8;
    a.simpleSummary = {QStringLiteral("Summary of ") + glucose};
    orvu::LabMarker marker;
    marker.name = QStringLiteral("Glucose");
    marker.resultText = glucose;
    marker.numericValue = glucose.toDouble();
    marker.hasNumericValue = true;
    marker.unit = QStringLiteral("mmol/L");
    marker.interpretedFlag = orvu::MarkerFlag::high;
    marker.sourcePage = 1;
    a.markers = {marker};
    a.urgencyLevel = orvu::UrgencyLevel::monitor;
    return a;
}

QByteArray fixtureBytes(const QString &relativePath)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/") + relativePath);
    // qFatal ends the test run here, so a missing fixture is not taken for an empty file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

QJsonObject fixtureObject(const QString &relativePath)
{
    return orvu::json::parseObject(fixtureBytes(relativePath));
}

} // namespace samples
