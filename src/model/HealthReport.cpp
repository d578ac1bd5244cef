/*
 * Holds the lookups, updates and JSON form of an imported report. Analyses sit in a list that is
 * searched from the front, while the selected provider and the set of verified ones are kept
 * beside it and refer to entries by provider only. What the report shows and whether it counts as
 * reviewed both go through shownProvider(), so the two answers concern the same provider. toJson()
 * writes one form, and fromJson() reads that form or the earlier one into the same fields.
 */
#include "HealthReport.h"

namespace orvu {

using namespace json;

std::optional<MedicalAnalysis> HealthReport::analysis(AIProvider provider) const
{
    // The entry is returned as a copy, so changing the result leaves the report as it was;
    // setAnalysis() is the way to store a change.
    for (const ProviderAnalysis &entry : analyses) {
        if (entry.provider == provider)
            return entry.analysis;
    }
    return std::nullopt;
}

void HealthReport::setAnalysis(const MedicalAnalysis &analysis, AIProvider provider)
{
    bool replaced = false;
    // Replacing in place keeps the order of the list, which matters because shownProvider() falls
    // back to the first entry. The search stops at the first match, the same entry analysis()
    // finds, so the new analysis is the one read back.
    for (ProviderAnalysis &entry : analyses) {
        if (entry.provider == provider) {
            entry.analysis = analysis;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        analyses.append(ProviderAnalysis{provider, analysis});
    selectedProvider = provider;
    // The mark belonged to the analysis just replaced. If it stayed, isReviewed() would report the
    // new one as verified before the user had seen it.
    verifiedProviders.remove(provider);
}

std::optional<AIProvider> HealthReport::shownProvider() const
{
    if (selectedProvider)
        return selectedProvider;
    if (!analyses.isEmpty())
        return analyses.first().provider;
    return std::nullopt;
}

std::optional<MedicalAnalysis> HealthReport::selectedAnalysis() const
{
    if (const auto provider = shownProvider())
        return analysis(*provider);
    return std::nullopt;
}

bool HealthReport::isReviewed() const
{
    const auto provider = shownProvider();
    return provider && verifiedProviders.contains(*provider);
}

QString HealthReport::sourceSummary() const
{
    switch (sourceKind) {
    case HealthReportSourceKind::pdf:
        // Only a count of exactly 1 takes the singular: 1 gives "1 page", 0 gives "0 pages".
        return QString::number(pageCount) + (pageCount == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"));
    case HealthReportSourceKind::image:
        return QStringLiteral("medical-report image");
    case HealthReportSourceKind::markdown:
        return QStringLiteral("Markdown report");
    case HealthReportSourceKind::text:
        return QStringLiteral("text report");
    }
    return QString();
}

static QJsonArray providerSet(const QSet<AIProvider> &providers)
{
    // Written in declaration order so that equal sets always give equal files.
    QJsonArray array;
    // Walking the QSet itself would give an order that depends on its hashing and can differ
    // between runs.
    for (AIProvider provider : allCases<AIProvider>()) {
        if (providers.contains(provider))
            array.append(enumValue(provider));
    }
    return array;
}

QJsonObject HealthReport::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuid(id));
    o.insert(QStringLiteral("fileName"), fileName);
    o.insert(QStringLiteral("importedAt"), date(importedAt));
    o.insert(QStringLiteral("pageCount"), number(pageCount));
    o.insert(QStringLiteral("byteCount"), number(byteCount));
    o.insert(QStringLiteral("encryptedPath"), encryptedPath);
    // An unset optional field leaves its key out, so reading can tell "none" from an empty text.
    if (contentFingerprint)
        o.insert(QStringLiteral("contentFingerprint"), *contentFingerprint);
    o.insert(QStringLiteral("sourceKind"), enumValue(sourceKind));
    o.insert(QStringLiteral("status"), enumValue(status));
    // Written even when the list is empty, since this key is what makes fromJson() take the
    // current form.
    o.insert(QStringLiteral("analyses"), encodeRecords(analyses));
    if (selectedProvider)
        o.insert(QStringLiteral("selectedProvider"), enumValue(*selectedProvider));
    o.insert(QStringLiteral("verifiedProviders"), providerSet(verifiedProviders));
    if (localScan)
        o.insert(QStringLiteral("localScan"), localScan->toJson());
    if (localScanError)
        o.insert(QStringLiteral("localScanError"), *localScanError);
    if (errorMessage)
        o.insert(QStringLiteral("errorMessage"), *errorMessage);
    return o;
}

HealthReport HealthReport::fromJson(const QJsonObject &o)
{
    HealthReport r;
    r.id = requireUuid(o, QStringLiteral("id"));
    r.fileName = requireString(o, QStringLiteral("fileName"));
    r.importedAt = requireDate(o, QStringLiteral("importedAt"));
    r.pageCount = requireInt64(o, QStringLiteral("pageCount"));
    r.byteCount = requireInt64(o, QStringLiteral("byteCount"));
    r.encryptedPath = requireString(o, QStringLiteral("encryptedPath"));

    r.contentFingerprint = optionalString(o, QStringLiteral("contentFingerprint"));
    // A record without this key is read as a PDF, the same default the struct has.
    r.sourceKind = optionalEnum<HealthReportSourceKind>(o, QStringLiteral("sourceKind"))
                       .value_or(HealthReportSourceKind::pdf);

    r.status = requireEnum<ReportStatus>(o, QStringLiteral("status"));

    r.errorMessage = optionalString(o, QStringLiteral("errorMessage"));
    r.localScan = optionalRecord<LocalOCRScan>(o, QStringLiteral("localScan"));
    r.localScanError = optionalString(o, QStringLiteral("localScanError"));

    if (const auto analyses = optional(o, QStringLiteral("analyses"))) {
        // The current form; the earlier single-analysis keys are not read.
        r.analyses = toRecords<ProviderAnalysis>(*analyses, QStringLiteral("analyses"));
        r.selectedProvider = optionalEnum<AIProvider>(o, QStringLiteral("selectedProvider"));
        // Picks the entry shownProvider() would fall back to, but stores it as the selection, so
        // the next save writes it out.
        if (!r.selectedProvider && !r.analyses.isEmpty())
            r.selectedProvider = r.analyses.first().provider;
        if (const auto verified = optional(o, QStringLiteral("verifiedProviders"))) {
            const QString key = QStringLiteral("verifiedProviders");
            const QList<AIProvider> providers = decodeArray<AIProvider>(
                toArray(*verified, key), key,
                [](const QJsonValue &item, const QString &k) { return toEnum<AIProvider>(item, k); });
            // The set drops repeats: a provider listed twice is verified once.
            r.verifiedProviders = QSet<AIProvider>(providers.begin(), providers.end());
        }
    } else if (auto legacy = optionalRecord<MedicalAnalysis>(o, QStringLiteral("analysis"))) {
        // The earlier form: one analysis, made by OpenAI, and a single verified flag.
        // "selectedProvider" and "verifiedProviders" are not read in this form.
        r.analyses = {ProviderAnalysis{AIProvider::openAI, *legacy}};
        r.selectedProvider = AIProvider::openAI;
        // A missing flag counts as not verified.
        if (optionalBool(o, QStringLiteral("analysisVerified")).value_or(false))
            r.verifiedProviders.insert(AIProvider::openAI);
    }
    // The keys of both forms are this version's, whichever form was read.
    knownKey(o, QStringLiteral("analysis"));
    knownKey(o, QStringLiteral("analysisVerified"));
    knownKey(o, QStringLiteral("selectedProvider"));
    knownKey(o, QStringLiteral("verifiedProviders"));
    return r;
}

} // namespace orvu
