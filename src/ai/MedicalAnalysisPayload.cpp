/*
 * Turns a provider's JSON reply into a MedicalAnalysis in two stages. decode parses the text,
 * converts its keys to camel case and hands the object to fromJson, which fills the payload and
 * its nested records or throws. analysis then copies the payload into the stored record type,
 * adding the time, provider and model that the reply does not contain. Text lengths and list sizes
 * pass through unchanged, so the result still has to go through the sanitiser.
 */
#include "MedicalAnalysisPayload.h"

#include <algorithm>

namespace orvu {

using namespace json;

MedicalAnalysisPayload::ReportPayload MedicalAnalysisPayload::ReportPayload::fromJson(const QJsonObject &o)
{
    ReportPayload r;
    r.reportDate = requireString(o, QStringLiteral("reportDate"));
    r.laboratory = requireString(o, QStringLiteral("laboratory"));
    r.patientName = requireString(o, QStringLiteral("patientName"));
    r.documentType = requireString(o, QStringLiteral("documentType"));
    r.extractionConfidence = requireDouble(o, QStringLiteral("extractionConfidence"));
    r.pageQualityNotes = requireStringList(o, QStringLiteral("pageQualityNotes"));
    return r;
}

MedicalAnalysisPayload::UrgencyPayload MedicalAnalysisPayload::UrgencyPayload::fromJson(const QJsonObject &o)
{
    UrgencyPayload u;
    u.level = requireEnum<UrgencyLevel>(o, QStringLiteral("level"));
    u.reason = requireString(o, QStringLiteral("reason"));
    return u;
}

// The nested records are read by their own fromJson functions through requireRecord and
// requireRecords. A fault in one marker therefore throws out of the whole call, and the
// half-filled payload is discarded.
MedicalAnalysisPayload MedicalAnalysisPayload::fromJson(const QJsonObject &o)
{
    MedicalAnalysisPayload p;
    p.report = requireRecord<ReportPayload>(o, QStringLiteral("report"));
    p.simpleSummary = requireStringList(o, QStringLiteral("simpleSummary"));
    p.whatRemainsUnknown = requireStringList(o, QStringLiteral("whatRemainsUnknown"));
    p.markers = requireRecords<LabMarker>(o, QStringLiteral("markers"));
    p.systems = requireRecords<SystemInsight>(o, QStringLiteral("systems"));
    p.actions = requireRecords<HealthAction>(o, QStringLiteral("actions"));
    p.doctorQuestions = requireStringList(o, QStringLiteral("doctorQuestions"));
    p.urgency = requireRecord<UrgencyPayload>(o, QStringLiteral("urgency"));
    p.limitations = requireStringList(o, QStringLiteral("limitations"));
    return p;
}

MedicalAnalysisPayload MedicalAnalysisPayload::decode(const QByteArray &utf8Json)
{
    const QJsonValue root = parse(utf8Json);
    // Valid JSON can still be an array or a bare string. Without this check, toObject would turn
    // such a root into an empty object, and the error would name a missing key instead of the real
    // cause.
    if (!root.isObject())
        throw DecodingError(DecodingError::Kind::typeMismatch, QString(),
                            QStringLiteral("expected a JSON object"));
    // Conversion has to come before fromJson, which asks for camel case names only:
    // "simple_summary" would not be found under "simpleSummary".
    return fromJson(convertKeysFromSnakeCase(root).toObject());
}

MedicalAnalysis MedicalAnalysisPayload::analysis(const QString &provider, const QString &model) const
{
    MedicalAnalysis a;
    // The time is taken at this call, so converting one payload twice gives records with different
    // times.
    a.generatedAt = QDateTime::currentDateTimeUtc();
    a.provider = provider;
    a.model = model;
    a.reportDate = report.reportDate;
    a.laboratory = report.laboratory;
    a.patientName = report.patientName;
    a.documentType = report.documentType;
    // At or below 0 gives 0 and above 1 gives 1; any other value, NaN included, passes as it
    // is (the sanitiser clears a non-finite confidence).
    const double confidence = report.extractionConfidence;
    a.extractionConfidence = confidence <= 0 ? 0.0 : (confidence > 1 ? 1.0 : confidence);
    a.pageQualityNotes = report.pageQualityNotes;
    a.simpleSummary = simpleSummary;
    a.whatRemainsUnknown = whatRemainsUnknown;
    a.markers = markers;
    a.systems = systems;
    a.actions = actions;
    // Sorting works on the copy, leaving the payload as it was decoded. Stability keeps the
    // model's own order within a priority: A(2), B(1), C(2) becomes B, A, C.
    std::stable_sort(a.actions.begin(), a.actions.end(),
                     [](const HealthAction &l, const HealthAction &r) { return l.priority < r.priority; });
    a.doctorQuestions = doctorQuestions;
    a.urgencyLevel = urgency.level;
    a.urgencyReason = urgency.reason;
    a.limitations = limitations;
    return a;
}

} // namespace orvu
