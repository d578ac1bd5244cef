/*
 * Turns the records of an analysed laboratory report into JSON objects and back, and answers a few
 * questions derived from their fields. Each record pairs a toJson with a fromJson that reads the
 * same keys, so the two have to change together. The records nest: a ProviderAnalysis holds one
 * MedicalAnalysis, which holds lists of markers, systems and actions. Ids, counts and the
 * graphable subset are worked out on each call and are not written to the JSON.
 */
#include "AnalysisRecords.h"
#include "TextRules.h"

namespace orvu {

using namespace json;

// Built from content, not assigned: name "Ferritin", page 2 and result "15" give "Ferritin|2|15".
// Editing one of these three fields changes the id, while the unit, range and flags play no part
// in it. Two rows that agree in all three have the same id.
QString LabMarker::id() const
{
    return name + QLatin1Char('|') + QString::number(sourcePage) + QLatin1Char('|') + resultText;
}

QString LabMarker::resultWithUnit() const
{
    // The trim serves only this test, so that a unit of blanks leaves no trailing space. Otherwise
    // the unit is appended as stored: "5.1" and "mmol/L" give "5.1 mmol/L".
    if (text::trimmed(unit).isEmpty())
        return resultText;
    return resultText + QLatin1Char(' ') + unit;
}

bool LabMarker::isGraphable() const
{
    // The flags come first because the numbers are stored even when the flags are false. The
    // strict comparison refuses a range without width: 3.5 to 5.0 passes, 5.0 to 5.0 and 5.0 to
    // 3.5 do not. A NaN bound fails too, since comparing with it is false.
    return hasNumericValue && hasReferenceBounds && referenceLow < referenceHigh;
}

QJsonObject LabMarker::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("resultText"), resultText);
    // Written whatever hasNumericValue says, so the flag must travel with it: without it, a
    // measured 0 could not be told from a placeholder.
    o.insert(QStringLiteral("numericValue"), number(numericValue, QStringLiteral("numericValue")));
    o.insert(QStringLiteral("hasNumericValue"), hasNumericValue);
    o.insert(QStringLiteral("unit"), unit);
    o.insert(QStringLiteral("referenceText"), referenceText);
    o.insert(QStringLiteral("referenceLow"), number(referenceLow, QStringLiteral("referenceLow")));
    o.insert(QStringLiteral("referenceHigh"), number(referenceHigh, QStringLiteral("referenceHigh")));
    o.insert(QStringLiteral("hasReferenceBounds"), hasReferenceBounds);
    o.insert(QStringLiteral("laboratoryFlag"), laboratoryFlag);
    o.insert(QStringLiteral("interpretedFlag"), enumValue(interpretedFlag));
    o.insert(QStringLiteral("explanation"), explanation);
    o.insert(QStringLiteral("confidence"), number(confidence, QStringLiteral("confidence")));
    o.insert(QStringLiteral("sourcePage"), number(sourcePage));
    return o;
}

LabMarker LabMarker::fromJson(const QJsonObject &o)
{
    LabMarker m;
    m.name = requireString(o, QStringLiteral("name"));
    m.resultText = requireString(o, QStringLiteral("resultText"));
    m.numericValue = requireDouble(o, QStringLiteral("numericValue"));
    m.hasNumericValue = requireBool(o, QStringLiteral("hasNumericValue"));
    m.unit = requireString(o, QStringLiteral("unit"));
    m.referenceText = requireString(o, QStringLiteral("referenceText"));
    m.referenceLow = requireDouble(o, QStringLiteral("referenceLow"));
    m.referenceHigh = requireDouble(o, QStringLiteral("referenceHigh"));
    // Taken as stored, not worked out from the two bounds. Their order is not checked here either;
    // isGraphable does that when asked.
    m.hasReferenceBounds = requireBool(o, QStringLiteral("hasReferenceBounds"));
    m.laboratoryFlag = requireString(o, QStringLiteral("laboratoryFlag"));
    // Unlike laboratoryFlag, which stays free text, this one is an enum, and it is the one
    // reviewCount goes by.
    m.interpretedFlag = requireEnum<MarkerFlag>(o, QStringLiteral("interpretedFlag"));
    m.explanation = requireString(o, QStringLiteral("explanation"));
    m.confidence = requireDouble(o, QStringLiteral("confidence"));
    m.sourcePage = requireInt64(o, QStringLiteral("sourcePage"));
    return m;
}

QJsonObject SystemInsight::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("status"), status);
    o.insert(QStringLiteral("summary"), summary);
    o.insert(QStringLiteral("markerNames"), stringArray(markerNames));
    return o;
}

SystemInsight SystemInsight::fromJson(const QJsonObject &o)
{
    SystemInsight s;
    s.name = requireString(o, QStringLiteral("name"));
    s.status = requireString(o, QStringLiteral("status"));
    s.summary = requireString(o, QStringLiteral("summary"));
    s.markerNames = requireStringList(o, QStringLiteral("markerNames"));
    return s;
}

// Priority 1, category "Diet" and action "Add iron" give "1|Diet|Add iron". Rewording why or
// safetyNote keeps the id; changing the priority does not.
QString HealthAction::id() const
{
    return QString::number(priority) + QLatin1Char('|') + category + QLatin1Char('|') + action;
}

QJsonObject HealthAction::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("priority"), number(priority));
    o.insert(QStringLiteral("category"), category);
    o.insert(QStringLiteral("action"), action);
    o.insert(QStringLiteral("why"), why);
    o.insert(QStringLiteral("safetyNote"), safetyNote);
    return o;
}

HealthAction HealthAction::fromJson(const QJsonObject &o)
{
    HealthAction a;
    a.priority = requireInt64(o, QStringLiteral("priority"));
    a.category = requireString(o, QStringLiteral("category"));
    a.action = requireString(o, QStringLiteral("action"));
    a.why = requireString(o, QStringLiteral("why"));
    a.safetyNote = requireString(o, QStringLiteral("safetyNote"));
    return a;
}

// Counts markers, not distinct names, so a marker listed twice counts twice. Flags of low, high,
// critical and two of other values give 3; no markers give 0. A new MarkerFlag value is left out
// until it is named in this condition.
int MedicalAnalysis::reviewCount() const
{
    int count = 0;
    for (const LabMarker &m : markers) {
        if (m.interpretedFlag == MarkerFlag::low || m.interpretedFlag == MarkerFlag::high
            || m.interpretedFlag == MarkerFlag::critical)
            ++count;
    }
    return count;
}

// Returns copies in the order of markers, so changing the result leaves the analysis as it was.
QList<LabMarker> MedicalAnalysis::graphableMarkers() const
{
    QList<LabMarker> result;
    for (const LabMarker &m : markers) {
        if (m.isGraphable())
            result.append(m);
    }
    return result;
}

QJsonObject MedicalAnalysis::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("generatedAt"), date(generatedAt));
    o.insert(QStringLiteral("provider"), provider);
    o.insert(QStringLiteral("model"), model);
    // Kept as text, unlike generatedAt, which goes through the date helper, so this field need not
    // hold a parsable date.
    o.insert(QStringLiteral("reportDate"), reportDate);
    o.insert(QStringLiteral("laboratory"), laboratory);
    o.insert(QStringLiteral("patientName"), patientName);
    o.insert(QStringLiteral("documentType"), documentType);
    o.insert(QStringLiteral("extractionConfidence"),
             number(extractionConfidence, QStringLiteral("extractionConfidence")));
    o.insert(QStringLiteral("pageQualityNotes"), stringArray(pageQualityNotes));
    o.insert(QStringLiteral("simpleSummary"), stringArray(simpleSummary));
    o.insert(QStringLiteral("whatRemainsUnknown"), stringArray(whatRemainsUnknown));
    o.insert(QStringLiteral("markers"), encodeRecords(markers));
    o.insert(QStringLiteral("systems"), encodeRecords(systems));
    o.insert(QStringLiteral("actions"), encodeRecords(actions));
    o.insert(QStringLiteral("doctorQuestions"), stringArray(doctorQuestions));
    o.insert(QStringLiteral("urgencyLevel"), enumValue(urgencyLevel));
    o.insert(QStringLiteral("urgencyReason"), urgencyReason);
    o.insert(QStringLiteral("limitations"), stringArray(limitations));
    return o;
}

MedicalAnalysis MedicalAnalysis::fromJson(const QJsonObject &o)
{
    MedicalAnalysis a;
    a.generatedAt = requireDate(o, QStringLiteral("generatedAt"));
    a.provider = requireString(o, QStringLiteral("provider"));
    a.model = requireString(o, QStringLiteral("model"));
    a.reportDate = requireString(o, QStringLiteral("reportDate"));
    a.laboratory = requireString(o, QStringLiteral("laboratory"));
    a.patientName = requireString(o, QStringLiteral("patientName"));
    a.documentType = requireString(o, QStringLiteral("documentType"));
    a.extractionConfidence = requireDouble(o, QStringLiteral("extractionConfidence"));
    a.pageQualityNotes = requireStringList(o, QStringLiteral("pageQualityNotes"));
    a.simpleSummary = requireStringList(o, QStringLiteral("simpleSummary"));
    a.whatRemainsUnknown = requireStringList(o, QStringLiteral("whatRemainsUnknown"));
    // The element type named here must match the one held by the list that toJson encodes under
    // the same key.
    a.markers = requireRecords<LabMarker>(o, QStringLiteral("markers"));
    a.systems = requireRecords<SystemInsight>(o, QStringLiteral("systems"));
    a.actions = requireRecords<HealthAction>(o, QStringLiteral("actions"));
    a.doctorQuestions = requireStringList(o, QStringLiteral("doctorQuestions"));
    a.urgencyLevel = requireEnum<UrgencyLevel>(o, QStringLiteral("urgencyLevel"));
    a.urgencyReason = requireString(o, QStringLiteral("urgencyReason"));
    a.limitations = requireStringList(o, QStringLiteral("limitations"));
    return a;
}

QJsonObject ProviderAnalysis::toJson() const
{
    QJsonObject o;
    // An enum here, while the nested analysis has a provider of its own as free text. The two are
    // stored separately, and neither direction compares them.
    o.insert(QStringLiteral("provider"), enumValue(provider));
    o.insert(QStringLiteral("analysis"), analysis.toJson());
    return o;
}

ProviderAnalysis ProviderAnalysis::fromJson(const QJsonObject &o)
{
    ProviderAnalysis p;
    p.provider = requireEnum<AIProvider>(o, QStringLiteral("provider"));
    p.analysis = requireRecord<MedicalAnalysis>(o, QStringLiteral("analysis"));
    return p;
}

} // namespace orvu
