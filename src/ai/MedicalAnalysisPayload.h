#pragma once

#include "model/AnalysisRecords.h"
#include "model/Json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvu {

// A provider's analysis reply, decoded strictly: every key of the reply schema is required at
// every depth, nothing may be null, and the interpreted flag and urgency level must be one of
// their raw values. Exists only between the reply and the stored MedicalAnalysis.
struct MedicalAnalysisPayload
{
    struct ReportPayload
    {
        QString reportDate;
        QString laboratory;
        QString patientName;
        QString documentType;
        double extractionConfidence = 0;
        QStringList pageQualityNotes;

        static ReportPayload fromJson(const QJsonObject &object);
        bool operator==(const ReportPayload &) const = default;
    };

    struct UrgencyPayload
    {
        UrgencyLevel level = UrgencyLevel::generalWellness;
        QString reason;

        static UrgencyPayload fromJson(const QJsonObject &object);
        bool operator==(const UrgencyPayload &) const = default;
    };

    ReportPayload report;
    QStringList simpleSummary;
    QStringList whatRemainsUnknown;
    QList<LabMarker> markers;
    QList<SystemInsight> systems;
    QList<HealthAction> actions;
    QStringList doctorQuestions;
    UrgencyPayload urgency;
    QStringList limitations;

    // Decodes the reply's UTF-8 JSON text. The keys are converted from snake case to camel case
    // first, so "source_page" and "sourcePage" both fill `sourcePage`. Throws
    // json::DecodingError for text that is not JSON, a top level that is not an object, a
    // missing or null key, a wrong type or an unknown raw value; there is no partial result.
    static MedicalAnalysisPayload decode(const QByteArray &utf8Json);
    // Decodes an object whose keys were already converted to camel case.
    static MedicalAnalysisPayload fromJson(const QJsonObject &object);

    // The analysis stamped with the current time, the provider label ("OpenAI API", …) and the
    // model. The extraction confidence is clamped to 0…1 and the actions are sorted by priority
    // (stable); nothing else is bounded here — that is MedicalAnalysisSanitizer's work.
    MedicalAnalysis analysis(const QString &provider, const QString &model) const;

    bool operator==(const MedicalAnalysisPayload &) const = default;
};

} // namespace orvu
