#pragma once

#include "Enumerations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvu {

// What a hand-entered measurement measures, in the order of the kind picker.
enum class MeasurementKind {
    bloodPressure, weight, waist, restingHeartRate, fastingGlucose, sleepDuration, steps, custom
};

ORVU_RAW_VALUES(MeasurementKind, 8,
                {MeasurementKind::bloodPressure, "bloodPressure"}, {MeasurementKind::weight, "weight"},
                {MeasurementKind::waist, "waist"}, {MeasurementKind::restingHeartRate, "restingHeartRate"},
                {MeasurementKind::fastingGlucose, "fastingGlucose"},
                {MeasurementKind::sleepDuration, "sleepDuration"}, {MeasurementKind::steps, "steps"},
                {MeasurementKind::custom, "custom"})

namespace measurementkind {
// "Blood pressure", "Weight", … "Custom measurement".
QString title(MeasurementKind kind);
// The icon name shown beside a measurement of this kind.
QString symbol(MeasurementKind kind);
// Label of the entry sheet's first value field: "Systolic" for blood pressure, else "Value".
QString primaryLabel(MeasurementKind kind);
// Label of the second value field ("Diastolic"); none when the kind has no second value.
std::optional<QString> secondaryLabel(MeasurementKind kind);
} // namespace measurementkind

inline size_t qHash(MeasurementKind kind, size_t seed = 0) noexcept
{
    return ::qHash(int(kind), seed);
}

// One value the user typed in by hand. The coordinator keeps the entry rules (trimmed texts,
// bounds, a second value only for blood pressure); the record itself checks nothing.
struct ManualMeasurement
{
    QUuid id;
    MeasurementKind kind = MeasurementKind::weight;
    QString name;
    double value = 0;
    std::optional<double> secondaryValue; // the diastolic value of a blood pressure
    QString unit;
    QDateTime observedAt;
    QString note;
    QDateTime createdAt;

    // The trimmed name, or the kind's title when that is empty.
    QString displayName() const;
    // The formatted value; "120/80" for a blood pressure with a second value.
    QString resultText() const;
    // A number in the current default locale with 0 to 2 fraction digits (72, 72.5, 5.46,
    // 12,345.6; 72,5 in German): Fmt::number(number, 2).
    static QString format(double number);

    QJsonObject toJson() const;
    static ManualMeasurement fromJson(const QJsonObject &object);

    bool operator==(const ManualMeasurement &) const = default;
};

} // namespace orvu
