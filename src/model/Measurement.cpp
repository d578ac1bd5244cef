/*
 * Turns a measurement kind into its display texts and a hand-entered measurement into display text
 * and JSON. The kind drives both: a blank name falls back to the kind's title, and a second value
 * is shown only for blood pressure. toJson() and fromJson() use the same keys, and what one may
 * leave out the other must accept as missing.
 */
#include "Measurement.h"
#include "Fmt.h"
#include "TextRules.h"

namespace orvu {

using namespace json;

namespace measurementkind {

QString title(MeasurementKind kind)
{
    switch (kind) {
    case MeasurementKind::bloodPressure: return QStringLiteral("Blood pressure");
    case MeasurementKind::weight: return QStringLiteral("Weight");
    case MeasurementKind::waist: return QStringLiteral("Waist");
    case MeasurementKind::restingHeartRate: return QStringLiteral("Resting heart rate");
    case MeasurementKind::fastingGlucose: return QStringLiteral("Fasting glucose");
    case MeasurementKind::sleepDuration: return QStringLiteral("Sleep duration");
    case MeasurementKind::steps: return QStringLiteral("Steps");
    case MeasurementKind::custom: return QStringLiteral("Custom measurement");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a kind added later. This line is reached only by a value outside the enumeration.
    return QString();
}

QString symbol(MeasurementKind kind)
{
    switch (kind) {
    case MeasurementKind::bloodPressure: return QStringLiteral("heart");
    case MeasurementKind::weight: return QStringLiteral("scalemass");
    case MeasurementKind::waist: return QStringLiteral("ruler");
    case MeasurementKind::restingHeartRate: return QStringLiteral("waveform.path.ecg");
    case MeasurementKind::fastingGlucose: return QStringLiteral("drop");
    case MeasurementKind::sleepDuration: return QStringLiteral("moon");
    case MeasurementKind::steps: return QStringLiteral("figure.walk");
    case MeasurementKind::custom: return QStringLiteral("plus");
    }
    return QString();
}

QString primaryLabel(MeasurementKind kind)
{
    return kind == MeasurementKind::bloodPressure ? QStringLiteral("Systolic") : QStringLiteral("Value");
}

std::optional<QString> secondaryLabel(MeasurementKind kind)
{
    if (kind == MeasurementKind::bloodPressure)
        return QStringLiteral("Diastolic");
    return std::nullopt;
}

} // namespace measurementkind

QString ManualMeasurement::displayName() const
{
    // A name of spaces alone counts as empty and gives the title. Only the displayed text is
    // trimmed; the stored name stays as it is, and toJson() writes it untrimmed.
    const QString trimmedName = text::trimmed(name);
    return trimmedName.isEmpty() ? measurementkind::title(kind) : trimmedName;
}

QString ManualMeasurement::resultText() const
{
    // Both conditions matter: a weight of 72.5 that carries a second value still shows only its
    // first, and a blood pressure of 120 without a second value shows "120" with no slash.
    if (kind == MeasurementKind::bloodPressure && secondaryValue)
        return format(value) + QLatin1Char('/') + format(*secondaryValue);
    return format(value);
}

QString ManualMeasurement::format(double number)
{
    return Fmt::number(number, 2);
}

// The library writer promises the bytes of the JSON tree that these records feed, so a key added,
// renamed or made optional here must change there too.
QJsonObject ManualMeasurement::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuid(id));
    o.insert(QStringLiteral("kind"), enumValue(kind));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("value"), json::number(value, QStringLiteral("value")));
    // An absent second value leaves the key out instead of writing null; fromJson() then reads it
    // back as no value, so the record compares equal after a round trip.
    if (secondaryValue)
        o.insert(QStringLiteral("secondaryValue"), json::number(*secondaryValue, QStringLiteral("secondaryValue")));
    o.insert(QStringLiteral("unit"), unit);
    o.insert(QStringLiteral("observedAt"), date(observedAt));
    o.insert(QStringLiteral("note"), note);
    o.insert(QStringLiteral("createdAt"), date(createdAt));
    return o;
}

ManualMeasurement ManualMeasurement::fromJson(const QJsonObject &o)
{
    // All keys but secondaryValue are required, and one unreadable measurement fails the whole
    // library load. A new field therefore has to be read as optional, or libraries saved before it
    // would no longer open.
    ManualMeasurement m;
    m.id = requireUuid(o, QStringLiteral("id"));
    m.kind = requireEnum<MeasurementKind>(o, QStringLiteral("kind"));
    m.name = requireString(o, QStringLiteral("name"));
    m.value = requireDouble(o, QStringLiteral("value"));
    m.secondaryValue = optionalDouble(o, QStringLiteral("secondaryValue"));
    m.unit = requireString(o, QStringLiteral("unit"));
    m.observedAt = requireDate(o, QStringLiteral("observedAt"));
    m.note = requireString(o, QStringLiteral("note"));
    m.createdAt = requireDate(o, QStringLiteral("createdAt"));
    return m;
}

} // namespace orvu
