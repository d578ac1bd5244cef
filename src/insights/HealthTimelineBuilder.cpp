/*
 * Flattens reports, data sheets, measurements and completed actions into one list of dated events,
 * newest first. Each loop in events adds one group, the small helpers supply labels and dates, and
 * a stable sort at the end merges the groups. One record can give several events, told apart by
 * the prefix of their id. Where the wanted date of a report or sheet is missing, its import date
 * stands in. Nothing is kept between calls.
 */
#include "HealthTimelineBuilder.h"

#include "RecordText.h"

#include "model/Fmt.h"
#include "model/TextForms.h"

#include <algorithm>

namespace orvu::HealthTimelineBuilder {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// The record kind as the import toast names it, capitalised word by word ("Pdf",
// "Medical-Report Image").
QString kindLabel(HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: return text::capitalized(QStringLiteral("PDF"));
    case HealthReportSourceKind::image: return text::capitalized(QStringLiteral("medical-report image"));
    case HealthReportSourceKind::markdown: return text::capitalized(QStringLiteral("Markdown report"));
    case HealthReportSourceKind::text: return text::capitalized(QStringLiteral("text report"));
    }
    return QString();
}

// Decides whether a finished local scan is called OCR or text extraction in its milestone.
bool isScanned(HealthReportSourceKind kind)
{
    return kind == HealthReportSourceKind::pdf || kind == HealthReportSourceKind::image;
}

// The prefix keeps ids distinct when events share a record: one report can appear under "report|",
// "scan|" and "verified|" with the same identifier.
HealthTimelineEvent event(const QString &prefix, const QString &key, const QDateTime &date,
                          HealthTimelineEventKind kind, const QString &title, const QString &detail)
{
    return HealthTimelineEvent{prefix + key, date, kind, title, detail};
}

// Rows without a date are passed over. The result is empty if no row has one, and the caller uses
// that both to pick the import date and to word the detail.
std::optional<QDateTime> latestRowDate(const HealthDataSheet &sheet)
{
    std::optional<QDateTime> latest;
    for (const SheetBiomarker &row : sheet.biomarkers) {
        if (row.observedAt && (!latest || *row.observedAt > *latest))
            latest = row.observedAt;
    }
    return latest;
}

// A provider can be listed as verified without an analysis being found for it; such entries are
// skipped, and the import date is used if none remains.
QDateTime reviewedAnalysisDate(const HealthReport &report)
{
    std::optional<QDateTime> latest;
    for (AIProvider provider : report.verifiedProviders) {
        if (const auto analysis = report.analysis(provider)) {
            if (!latest || analysis->generatedAt > *latest)
                latest = analysis->generatedAt;
        }
    }
    return latest.value_or(report.importedAt);
}

} // namespace

QList<HealthTimelineEvent> events(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                  const QMap<QString, QDateTime> &completedActionDates,
                                  const QList<ManualMeasurement> &measurements)
{
    QList<HealthTimelineEvent> result;
    // An upper bound, since a report yields at most three events and a sheet at most two, so the
    // appends need no reallocation.
    result.reserve(reports.size() * 3 + sheets.size() * 2 + measurements.size() + completedActionDates.size());

    for (const HealthReport &report : reports) {
        const std::optional<QDateTime> sourceDate = report.localScan ? report.localScan->reportDate : std::nullopt;
        // The two texts begin differently because they continue the kind label: "Pdf · dated in
        // source · " against "Pdf added to Orvu · source date not detected · ". Both end with a
        // separator, ready for the summary.
        const QString dating = sourceDate ? QStringLiteral(" \u00B7 dated in source \u00B7 ")
                                          : QStringLiteral(" added to Orvu \u00B7 source date not detected \u00B7 ");
        result.append(event(QStringLiteral("report|"), recordtext::identifierText(report.id),
                            sourceDate.value_or(report.importedAt), HealthTimelineEventKind::checkup,
                            recordtext::fileStem(report.fileName),
                            kindLabel(report.sourceKind) + dating + report.sourceSummary()));
    }

    for (const HealthDataSheet &sheet : sheets) {
        const std::optional<QDateTime> latest = latestRowDate(sheet);
        const qsizetype rows = sheet.biomarkers.size();
        // Only a count of exactly one drops the s, so an empty sheet takes the plural as well.
        const QString detail = rawValue(sheet.kind).toUpper() + QStringLiteral(" data sheet") + separator
                               + Fmt::number(double(rows), 0) + QStringLiteral(" detected row")
                               + (rows == 1 ? QString() : QStringLiteral("s")) + separator
                               + (latest ? QStringLiteral("latest source date") : QStringLiteral("source date not stated"));
        result.append(event(QStringLiteral("sheet|"), recordtext::identifierText(sheet.id),
                            latest.value_or(sheet.importedAt), HealthTimelineEventKind::checkup,
                            recordtext::fileStem(sheet.fileName), detail));
    }

    // Reports are walked again instead of adding this in the first loop, because the order of
    // assembly decides between events with equal dates.
    for (const HealthReport &report : reports) {
        if (!report.localScan)
            continue;
        const QString title = isScanned(report.sourceKind) ? QStringLiteral("Private OCR scan completed")
                                                           : QStringLiteral("Private text extraction completed");
        result.append(event(QStringLiteral("scan|"), recordtext::identifierText(report.id),
                            report.localScan->scannedAt, HealthTimelineEventKind::milestone, title,
                            recordtext::fileStem(report.fileName)));
    }

    for (const HealthReport &report : reports) {
        if (report.verifiedProviders.isEmpty())
            continue;
        result.append(event(QStringLiteral("verified|"), recordtext::identifierText(report.id),
                            reviewedAnalysisDate(report), HealthTimelineEventKind::milestone,
                            QStringLiteral("AI extraction reviewed"), recordtext::fileStem(report.fileName)));
    }

    for (const HealthDataSheet &sheet : sheets) {
        if (!sheet.isReviewed)
            continue;
        result.append(event(QStringLiteral("sheet-reviewed|"), recordtext::identifierText(sheet.id),
                            sheet.reviewedAt.value_or(sheet.importedAt), HealthTimelineEventKind::milestone,
                            QStringLiteral("Data sheet reviewed"), recordtext::fileStem(sheet.fileName)));
    }

    for (const ManualMeasurement &measurement : measurements) {
        result.append(event(QStringLiteral("measurement|"), recordtext::identifierText(measurement.id),
                            measurement.observedAt, HealthTimelineEventKind::measurement,
                            measurement.displayName(),
                            measurement.resultText() + QLatin1Char(' ') + measurement.unit
                                + QStringLiteral(" \u00B7 entered by the user")));
    }

    // QMap iterates in key order, which makes the sequence of actions with equal dates
    // predictable.
    for (auto it = completedActionDates.cbegin(); it != completedActionDates.cend(); ++it) {
        result.append(event(QStringLiteral("action|"), it.key(), it.value(), HealthTimelineEventKind::intervention,
                            QStringLiteral("Plan action completed"), QStringLiteral("Recorded in Orvu")));
    }

    // The comparison must stay strict: with >= two equal dates would each count as before the
    // other, which std::stable_sort does not allow.
    std::stable_sort(result.begin(), result.end(),
                     [](const HealthTimelineEvent &a, const HealthTimelineEvent &b) { return a.date > b.date; });
    return result;
}

} // namespace orvu::HealthTimelineBuilder
