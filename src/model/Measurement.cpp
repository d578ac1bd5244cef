#include "Measurement.h"
#include "TextRules.h"

#include <QLocale>

#include <cmath>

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
    const QString trimmedName = text::trimmed(name);
    return trimmedName.isEmpty() ? measurementkind::title(kind) : trimmedName;
}

QString ManualMeasurement::resultText() const
{
    if (kind == MeasurementKind::bloodPressure && secondaryValue)
        return format(value) + QLatin1Char('/') + format(*secondaryValue);
    return format(value);
}

QString ManualMeasurement::format(double number)
{
    // Read at every call, so a change of the default locale shows at once.
    const QLocale locale;

    // A value exactly halfway between two hundredths (only odd multiples of 1/8 are, in binary)
    // rounds to the even hundredth, as the locale formatters of the platform do; everything
    // else is rounded correctly by the fixed-point conversion itself.
    double rounded = number;
    if (std::isfinite(number) && std::fabs(number) < 1e15) {
        const double eighths = number * 8;
        if (std::trunc(eighths) == eighths && std::fmod(std::fabs(eighths), 2.0) == 1.0)
            rounded = std::nearbyint(number * 100) / 100;
    }

    QString text = locale.toString(rounded, 'f', 2);
    const QString point = locale.decimalPoint();
    const QString zero = locale.zeroDigit();
    const qsizetype at = text.lastIndexOf(point);
    if (at >= 0 && !zero.isEmpty()) {
        qsizetype end = text.size();
        while (end - zero.size() >= at + point.size() && QStringView(text).sliced(end - zero.size(), zero.size()) == zero)
            end -= zero.size();
        if (end == at + point.size())
            end = at;
        text.truncate(end);
    }
    return text;
}

QJsonObject ManualMeasurement::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuid(id));
    o.insert(QStringLiteral("kind"), enumValue(kind));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("value"), json::number(value, QStringLiteral("value")));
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
