#pragma once

#include "model/AnalysisRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Small records and fixture access shared by the model tests.
namespace samples {

// A complete analysis whose one glucose marker reads `glucose`.
orvu::MedicalAnalysis analysis(const QString &label, const QString &glucose);

// The bytes and the parsed object of tests/fixtures/<relativePath>.
QByteArray fixtureBytes(const QString &relativePath);
QJsonObject fixtureObject(const QString &relativePath);

} // namespace samples
