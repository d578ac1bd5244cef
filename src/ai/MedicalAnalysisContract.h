#pragma once

#include <QJsonObject>
#include <QString>

// The instructions and the reply schema that every analysis provider shares, cloud and local.
// Each client places the texts and the schema into its own request form; the reply is decoded
// against exactly the keys of the schema (MedicalAnalysisPayload) and then bounded
// (MedicalAnalysisSanitizer).
namespace orvu::MedicalAnalysisContract {

// The system (instruction) text of every analysis request.
QString analysisSystemPrompt();
// The instruction that goes with the document in every analysis request.
QString analysisUserPrompt();
// The system text of every coach chat request.
QString chatSystemPrompt();

// The JSON schema of an analysis reply. Every object is closed ("additionalProperties": false)
// and requires all of its properties; nothing is nullable and nothing else (descriptions,
// limits) is carried. Built on every call; every call gives an equal value.
QJsonObject analysisSchema();

} // namespace orvu::MedicalAnalysisContract
