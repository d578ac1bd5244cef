#pragma once

// The plain values the coordinator hands to QML: records as maps (their stored JSON form, so the
// views see the same keys and raw values as the library, plus a few derived fields), identifiers
// as upper-case UUID text, optionals as null.

#include "ai/ProviderAPIError.h"
#include "model/ChatValues.h"
#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"
#include "model/RequestValues.h"

#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvu::app::view {

// JavaScript's null (an empty QVariant would read as undefined).
inline QVariant null() { return QVariant::fromValue(nullptr); }
// Identifier text, or null.
QVariant idValue(const std::optional<QUuid> &id);
// The text, or null.
QVariant textValue(const std::optional<QString> &text);
// Bytes, or null.
QVariant bytesValue(const std::optional<QByteArray> &bytes);
// A UUID from view text (either letter case); none for anything else.
std::optional<QUuid> parseID(const QString &text);

// The stored form plus "sourceSummary", "shownProvider" (raw value or null) and "isReviewed".
// A record that cannot be written (a non-finite number) gives only its identity, file name and
// status, so a view never fails on it.
QVariantMap reportValue(const HealthReport &report);
QVariantMap dataSheetValue(const HealthDataSheet &sheet);
// The stored form plus "displayName" and "resultText".
QVariantMap measurementValue(const ManualMeasurement &measurement);
// {"id", "role", "provider", "text", "createdAt"} with raw values.
QVariantMap chatMessageValue(const ChatMessage &message);
// {"id", "reportID", "provider", "providerName", "report"}; "provider" is the raw value.
QVariantMap analysisRequestValue(const AnalysisRequest &request);
QVariantMap providerIssueValue(const ProviderAPIError &error);
// The stored form of an action plus "id".
QVariantMap actionValue(const HealthAction &action);

} // namespace orvu::app::view
