#pragma once

// The plain values the coordinator hands to QML where one record is named (a property, a sheet's
// request, a role holding a whole record): the record as a map (its stored JSON form plus a few
// derived fields), identifiers as upper-case UUID text, optionals as null. Lists are list models.

#include "ai/ProviderAPIError.h"
#include "insights/DashboardBuilder.h"
#include "insights/HealthTimelineBuilder.h"
#include "insights/HistoryPoint.h"
#include "model/ChatValues.h"
#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"
#include "model/RequestValues.h"
#include "model/WorkspaceValues.h"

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
// A date for QML: a date and time a sheet wrote, kept with its offset (HealthDateParser's written
// time), becomes the same date and time of day in the local zone, which is how QML's dates are
// shown and typed (JavaScript dates carry no offset), and a day alone (midnight UTC) that day's
// local midnight; every other date as it is. Null for none.
QVariant wallClockValue(const std::optional<QDateTime> &date);
// The other way: a date a view typed or kept for a sheet row (local wall-clock time) as the date
// and time written: midnight gives the day alone (midnight UTC), any other time that time with
// the offset the local zone has then.
QDateTime writtenFromWallClock(const QDateTime &local);
// A UUID from view text (either letter case); none for anything else.
std::optional<QUuid> parseID(const QString &text);

// The stored form plus "sourceSummary", "shownProvider" (raw value or null), "isReviewed" and
// "selectedAnalysis" (the shown analysis as analysisValue gives it, or null); every analysis
// under "analyses" is in the analysisValue form too. A record that cannot be written (a
// non-finite number) gives only its identity, file name and status, so a view never fails on it.
QVariantMap reportValue(const HealthReport &report);
// The stored form plus "reviewCount", "graphableMarkers" and "urgencyTitle"; every marker (under
// "markers" and "graphableMarkers") carries "id" and "resultWithUnit" besides its stored fields.
QVariantMap analysisValue(const MedicalAnalysis &analysis);
// The stored form; every row under "biomarkers" carries "id" (the row identifier a correction
// names) and "sourceLocation" besides its stored fields.
QVariantMap dataSheetValue(const HealthDataSheet &sheet);
// The stored form plus "displayName" and "resultText".
QVariantMap measurementValue(const ManualMeasurement &measurement);
// {"id", "role", "provider", "text", "createdAt"} with raw values.
QVariantMap chatMessageValue(const ChatMessage &message);
// {"id", "reportID", "provider", "providerName", "report"}; "provider" is the raw value.
QVariantMap analysisRequestValue(const AnalysisRequest &request);
// {"id", "provider", "providerName", "kind", "title", "message", "recoveryDetail",
// "providerMessage", "requestID", "retryAfterSeconds", "showsBillingControls"}.
QVariantMap providerIssueValue(const ProviderAPIError &error);
// The stored form of an action plus "id".
QVariantMap actionValue(const HealthAction &action);

// --- derived workspace values -----------------------------------------------------------------
// Sections are the views' Section values (AppModel::Section), providers raw values.

// {"id", "priority" (0 blocking, 1 verify, 2 routine), "title", "detail", "actionTitle",
//  "kind" ("scanReport", "retryScan", "retryAnalysis", "verifyAnalysis", "reviewDataSheet",
//  "restoreVault", "finishProfile", "checkValues"), "recordID" (report or sheet identifier text,
//  or null), "provider" (raw value, or null), "values" (the values it asks to check)}.
QVariantMap reviewItemValue(const ReviewItem &item);
// The item a map of that form describes; none when its kind, priority or identifiers do not
// read.
std::optional<ReviewItem> reviewItemFrom(const QVariantMap &map);
// {"eyebrow", "title", "detail", "actionTitle", "reviewItem" (map or null), "destination"}.
QVariantMap nextBestActionValue(const NextBestAction &action);
// {"id", "title", "detail", "symbol", "destination": {"kind" ("section", "report",
//  "dataSheet", "measurement"), "section" (or null), "recordID" (text, or null)}}.
QVariantMap searchResultValue(const WorkspaceSearchResult &result);
// The hit a map of that form describes; none when its destination does not read.
std::optional<WorkspaceSearchResult> searchResultFrom(const QVariantMap &map);
// Every field under its own name; actions as actionValue gives them, a missing changed marker
// as null.
QVariantMap dashboardValue(const DashboardSnapshot &snapshot);
// {"id", "date", "kind" (raw value), "title", "detail"}.
QVariantMap timelineEventValue(const HealthTimelineEvent &event);

// A history point from the map the views hold (every field under its own name; the date a date
// value or ISO 8601 text; "sourceColumn" null when there is none).
HistoryPoint historyPointFrom(const QVariantMap &map);
QList<HistoryPoint> historyPointsFrom(const QVariantList &list);

} // namespace orvu::app::view
