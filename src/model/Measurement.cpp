#include "Measurement.h"
#include "TextRules.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace orvu {

using namespace json;

namespace {

// Rounds to two fraction digits the way the platform's number formatters do: the number is
// taken as its shortest decimal text (the digits a user typed, 2.675 rather than the binary
// 2.67499…), and a third digit of exactly 5 rounds to the even hundredth (0.125 -> 0.12,
// 2.675 -> 2.68).
double toHundredthsHalfEven(double number)
{
    if (!std::isfinite(number))
        return number;
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    if (error != std::errc())
        return number;
    std::string digits(buffer, end);
    const std::size_t point = digits.find('.');
    if (point == std::string::npos || digits.size() - point - 1 <= 2)
        return number;
    const std::string rest = digits.substr(point + 3);
    digits.resize(point + 3);
    bool up = rest[0] > '5';
    if (rest[0] == '5') {
        const bool exactHalf = rest.find_first_not_of('0', 1) == std::string::npos;
        up = !exactHalf || (digits.back() - '0') % 2 == 1;
    }
    if (up) {
        // Add one hundredth to the decimal text, carrying through the digits.
        std::size_t at = digits.size();
        while (at-- > 0) {
            if (digits[at] == '.' )
                continue;
            if (digits[at] == '-')
                break;
            if (digits[at] != '9') {
                ++digits[at];
                break;
            }
            digits[at] = '0';
        }
        if (at == std::string::npos || digits[at] == '-')
            digits.insert(at == std::string::npos ? 0 : at + 1, 1, '1');
    }
    double result = number;
    std::from_chars(digits.data(), digits.data() + digits.size(), result);
    return result;
}

} // namespace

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

    const double rounded = toHundredthsHalfEven(number);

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
    // A negative number that rounds to zero keeps its sign ("-0"), as the platform shows it;
    // QLocale drops the sign of a negative zero.
    if (rounded == 0 && std::signbit(rounded) && !text.startsWith(locale.negativeSign()))
        text.prepend(locale.negativeSign());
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
