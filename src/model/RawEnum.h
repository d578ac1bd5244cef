#pragma once

#include "Json.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// Enumerations whose only stored and transmitted form is a fixed string raw value.
//
// Each enumeration specialises RawValues<E> with `cases`, an array of {case, raw value} pairs in
// declaration order. Everything else (rawValue, fromRawValue, allCases, JSON coding) follows.
namespace orvu {

template<typename E>
struct RawValues; // specialise: static constexpr std::array<std::pair<E, const char *>, N> cases;

template<typename E>
QString rawValue(E value)
{
    for (const auto &[item, raw] : RawValues<E>::cases) {
        if (item == value)
            return QString::fromUtf8(raw);
    }
    return QString();
}

// Exact, case-sensitive match; none for every other string.
template<typename E>
std::optional<E> fromRawValue(const QString &text)
{
    for (const auto &[item, raw] : RawValues<E>::cases) {
        if (text == QString::fromUtf8(raw))
            return item;
    }
    return std::nullopt;
}

template<typename E>
QList<E> allCases()
{
    QList<E> result;
    for (const auto &entry : RawValues<E>::cases)
        result.append(entry.first);
    return result;
}

namespace json {

template<typename E>
E toEnum(const QJsonValue &value, const QString &key)
{
    const QString text = toString(value, key);
    if (auto item = fromRawValue<E>(text))
        return *item;
    if (UnknownValueStandIns::standIn())
        return RawValues<E>::cases.front().first;
    throw DecodingError(DecodingError::Kind::dataCorrupted, key,
                        QStringLiteral("unknown value \"%1\"").arg(text));
}

template<typename E>
E requireEnum(const QJsonObject &object, const QString &key)
{
    return toEnum<E>(require(object, key), key);
}

template<typename E>
std::optional<E> optionalEnum(const QJsonObject &object, const QString &key)
{
    if (auto v = optional(object, key))
        return toEnum<E>(*v, key);
    return std::nullopt;
}

template<typename E>
QJsonValue enumValue(E value)
{
    return rawValue(value);
}

} // namespace json
} // namespace orvu
