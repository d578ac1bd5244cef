#pragma once

#include "AnalysisRecords.h"
#include "Enumerations.h"
#include "OCRScan.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvu {

// One imported medical record (PDF, image, Markdown or text) as the library keeps it: where its
// sealed original lies, what it is, the analyses providers made of it (at most one per
// provider), which one it shows, which ones the user verified, and the local extraction result.
//
// Reading also accepts the earlier single-analysis form ("analysis" + "analysisVerified"),
// which becomes one OpenAI analysis; the next save writes the current form.
struct HealthReport
{
    QUuid id;
    QString fileName;
    QDateTime importedAt;
    qint64 pageCount = 0;
    qint64 byteCount = 0;
    QString encryptedPath;
    std::optional<QString> contentFingerprint; // SHA-256 of the original, lower-case hex
    HealthReportSourceKind sourceKind = HealthReportSourceKind::pdf;
    ReportStatus status = ReportStatus::ready;
    QList<ProviderAnalysis> analyses;
    std::optional<AIProvider> selectedProvider;
    QSet<AIProvider> verifiedProviders;
    std::optional<LocalOCRScan> localScan;
    std::optional<QString> localScanError;
    std::optional<QString> errorMessage;

    // The analysis of the first entry with that provider, or none.
    std::optional<MedicalAnalysis> analysis(AIProvider provider) const;

    // Replaces the provider's analysis in place or appends it, selects the provider and marks
    // its analysis unverified. Status and error text are left to the caller.
    void setAnalysis(const MedicalAnalysis &analysis, AIProvider provider);

    // The provider whose analysis the report shows: the selected one, or with none selected the
    // first entry's; none when nothing is selected and there are no analyses.
    std::optional<AIProvider> shownProvider() const;

    // The analysis the report shows. With a selected provider that has no entry this is none
    // (no fall-back to another entry).
    std::optional<MedicalAnalysis> selectedAnalysis() const;

    // Whether the shown provider's analysis was verified by the user.
    bool isReviewed() const;

    // "12 pages", "1 page", "medical-report image", "Markdown report", "text report".
    QString sourceSummary() const;

    QJsonObject toJson() const;
    static HealthReport fromJson(const QJsonObject &object);

    bool operator==(const HealthReport &) const = default;
};

} // namespace orvu
