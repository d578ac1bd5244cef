#pragma once

#include "Enumerations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvu {

// One marker of an analysis. The same decoder reads stored markers and provider replies (after
// the reply's keys were converted from snake case).
struct LabMarker
{
    QString name;
    QString resultText;
    double numericValue = 0;
    bool hasNumericValue = false;
    QString unit;
    QString referenceText;
    double referenceLow = 0;
    double referenceHigh = 0;
    bool hasReferenceBounds = false;
    QString laboratoryFlag;
    MarkerFlag interpretedFlag = MarkerFlag::unknown;
    QString explanation;
    double confidence = 0;
    qint64 sourcePage = 0;

    // name|sourcePage|resultText
    QString id() const;
    // The result followed by one blank and the unit as stored, when the unit is not blank.
    QString resultWithUnit() const;
    // Numeric value and both bounds present, low strictly below high.
    bool isGraphable() const;

    QJsonObject toJson() const;
    static LabMarker fromJson(const QJsonObject &object);

    bool operator==(const LabMarker &) const = default;
};

// One body-system summary of an analysis.
struct SystemInsight
{
    QString name;
    QString status;
    QString summary;
    QStringList markerNames;

    QString id() const { return name; }

    QJsonObject toJson() const;
    static SystemInsight fromJson(const QJsonObject &object);

    bool operator==(const SystemInsight &) const = default;
};

// One suggested action of an analysis.
struct HealthAction
{
    qint64 priority = 0;
    QString category;
    QString action;
    QString why;
    QString safetyNote;

    // priority|category|action
    QString id() const;

    QJsonObject toJson() const;
    static HealthAction fromJson(const QJsonObject &object);

    bool operator==(const HealthAction &) const = default;
};

// The sanitised result of one provider's analysis of one report.
struct MedicalAnalysis
{
    QDateTime generatedAt;
    QString provider; // the service label ("OpenAI API"), not a provider raw value
    QString model;
    QString reportDate;
    QString laboratory;
    QString patientName;
    QString documentType;
    double extractionConfidence = 0;
    QStringList pageQualityNotes;
    QStringList simpleSummary;
    QStringList whatRemainsUnknown;
    QList<LabMarker> markers;
    QList<SystemInsight> systems;
    QList<HealthAction> actions;
    QStringList doctorQuestions;
    UrgencyLevel urgencyLevel = UrgencyLevel::generalWellness;
    QString urgencyReason;
    QStringList limitations;

    // Markers flagged low, high or critical.
    int reviewCount() const;
    // Markers that can be drawn on a range chart, in stored order.
    QList<LabMarker> graphableMarkers() const;

    QJsonObject toJson() const;
    static MedicalAnalysis fromJson(const QJsonObject &object);

    bool operator==(const MedicalAnalysis &) const = default;
};

// One element of a report's analyses.
struct ProviderAnalysis
{
    AIProvider provider = AIProvider::openAI;
    MedicalAnalysis analysis;

    AIProvider id() const { return provider; }

    QJsonObject toJson() const;
    static ProviderAnalysis fromJson(const QJsonObject &object);

    bool operator==(const ProviderAnalysis &) const = default;
};

} // namespace orvu
