#include "app/ViewValues.h"

#include "model/Json.h"
#include "model/RawEnum.h"

namespace orvu::app::view {

QVariant idValue(const std::optional<QUuid> &id)
{
    return id ? QVariant(json::uuidText(*id)) : null();
}

QVariant textValue(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : null();
}

QVariant bytesValue(const std::optional<QByteArray> &bytes)
{
    return bytes ? QVariant(*bytes) : null();
}

std::optional<QUuid> parseID(const QString &text)
{
    const QUuid id = json::parseUuid(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

namespace {

template<typename Record>
QVariantMap storedForm(const Record &record, const auto &fallback)
{
    try {
        return record.toJson().toVariantMap();
    } catch (const OrvuError &) {
        return fallback();
    }
}

} // namespace

QVariantMap reportValue(const HealthReport &report)
{
    QVariantMap map = storedForm(report, [&] {
        return QVariantMap{{QStringLiteral("id"), json::uuidText(report.id)},
                           {QStringLiteral("fileName"), report.fileName},
                           {QStringLiteral("status"), rawValue(report.status)}};
    });
    map.insert(QStringLiteral("sourceSummary"), report.sourceSummary());
    const auto shown = report.shownProvider();
    map.insert(QStringLiteral("shownProvider"), shown ? QVariant(rawValue(*shown)) : null());
    map.insert(QStringLiteral("isReviewed"), report.isReviewed());
    return map;
}

QVariantMap dataSheetValue(const HealthDataSheet &sheet)
{
    return storedForm(sheet, [&] {
        return QVariantMap{{QStringLiteral("id"), json::uuidText(sheet.id)},
                           {QStringLiteral("fileName"), sheet.fileName}};
    });
}

QVariantMap measurementValue(const ManualMeasurement &measurement)
{
    QVariantMap map = storedForm(measurement, [&] {
        return QVariantMap{{QStringLiteral("id"), json::uuidText(measurement.id)},
                           {QStringLiteral("kind"), rawValue(measurement.kind)}};
    });
    map.insert(QStringLiteral("displayName"), measurement.displayName());
    map.insert(QStringLiteral("resultText"), measurement.resultText());
    return map;
}

QVariantMap chatMessageValue(const ChatMessage &message)
{
    return {
        {QStringLiteral("id"), json::uuidText(message.id)},
        {QStringLiteral("role"), rawValue(message.role)},
        {QStringLiteral("provider"), rawValue(message.provider)},
        {QStringLiteral("text"), message.text},
        {QStringLiteral("createdAt"), message.createdAt},
    };
}

QVariantMap analysisRequestValue(const AnalysisRequest &request)
{
    return {
        {QStringLiteral("id"), request.id()},
        {QStringLiteral("reportID"), json::uuidText(request.report.id)},
        {QStringLiteral("provider"), rawValue(request.provider)},
        {QStringLiteral("providerName"), provider::displayName(request.provider)},
        {QStringLiteral("report"), reportValue(request.report)},
    };
}

QVariantMap providerIssueValue(const ProviderAPIError &error)
{
    const auto retry = error.retryAfterSeconds();
    return {
        {QStringLiteral("id"), error.id()},
        {QStringLiteral("provider"), rawValue(error.provider())},
        {QStringLiteral("providerName"), provider::displayName(error.provider())},
        {QStringLiteral("kind"), rawValue(error.kind())},
        {QStringLiteral("title"), error.title()},
        {QStringLiteral("message"), error.errorDescription()},
        {QStringLiteral("recoveryDetail"), error.recoveryDetail()},
        {QStringLiteral("providerMessage"), error.providerMessage()},
        {QStringLiteral("requestID"), textValue(error.requestID())},
        {QStringLiteral("retryAfterSeconds"), retry ? QVariant(*retry) : null()},
        {QStringLiteral("showsBillingControls"), error.shouldShowBillingControls()},
    };
}

QVariantMap actionValue(const HealthAction &action)
{
    QVariantMap map = storedForm(action, [] { return QVariantMap(); });
    map.insert(QStringLiteral("id"), action.id());
    return map;
}

} // namespace orvu::app::view
