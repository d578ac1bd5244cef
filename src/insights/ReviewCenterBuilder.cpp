#include "ReviewCenterBuilder.h"

#include "RecordText.h"

#include "model/PlatformWording.h"
#include "model/TextRules.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace orvu::ReviewCenterBuilder {

namespace {

QString counted(qsizetype count, const QString &noun)
{
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

void addReport(QList<ReviewItem> &items, const HealthReport &report)
{
    const QString key = recordtext::identifierText(report.id);
    const QString stem = recordtext::fileStem(report.fileName);

    if (report.status == ReportStatus::failed) {
        // A stored error is shown as it is, even when empty.
        items.append({QStringLiteral("analysis-failed|") + key, ReviewPriority::blocking,
                      QStringLiteral("Repair analysis for ") + stem,
                      report.errorMessage.value_or(QStringLiteral("The selected AI provider did not complete this analysis.")),
                      QStringLiteral("Try another AI"), ReviewItemKind::retryAnalysis(report.id)});
    }

    if (!report.localScan) {
        if (report.localScanError) {
            items.append({QStringLiteral("scan-failed|") + key, ReviewPriority::blocking,
                          QStringLiteral("Retry local extraction"), stem + QStringLiteral(": ") + *report.localScanError,
                          QStringLiteral("Retry scan"), ReviewItemKind::retryScan(report.id)});
        } else {
            const bool scanned = report.sourceKind == HealthReportSourceKind::pdf
                                 || report.sourceKind == HealthReportSourceKind::image;
            items.append({QStringLiteral("scan|") + key, ReviewPriority::routine,
                          QStringLiteral("Extract ") + stem + QStringLiteral(" locally"),
                          QStringLiteral("Create a source-linked preview before deciding whether AI analysis is useful."),
                          scanned ? QStringLiteral("Scan with OCR \u00B7 no AI") : QStringLiteral("Extract text \u00B7 no AI"),
                          ReviewItemKind::scanReport(report.id)});
        }
    }

    for (const ProviderAnalysis &entry : report.analyses) {
        if (report.verifiedProviders.contains(entry.provider))
            continue;
        items.append({QStringLiteral("verify|") + key + QLatin1Char('|') + rawValue(entry.provider),
                      ReviewPriority::verify,
                      QStringLiteral("Check ") + provider::displayName(entry.provider) + QStringLiteral(" against the original"),
                      stem + QStringLiteral(" has ") + counted(entry.analysis.markers.size(), QStringLiteral("extracted value"))
                          + QStringLiteral(" waiting for human review."),
                      QStringLiteral("Review values"), ReviewItemKind::verifyAnalysis(report.id, entry.provider)});
    }
}

} // namespace

QList<ReviewItem> build(bool vaultReady, const QString &clientName, const QList<HealthReport> &reports,
                        const QList<HealthDataSheet> &sheets)
{
    QList<ReviewItem> items;

    if (!vaultReady) {
        items.append({QStringLiteral("vault"), ReviewPriority::blocking, QStringLiteral("Unlock the private vault"),
                      wording::keyringSentenceStart()
                          + QStringLiteral(" access is required before Orvu can save or open health records."),
                      QStringLiteral("Open privacy"), ReviewItemKind::restoreVault()});
    }
    if (text::isBlank(clientName)) {
        items.append({QStringLiteral("profile"), ReviewPriority::routine, QStringLiteral("Name this private profile"),
                      QStringLiteral("Use the client's own name so reports are never assigned to a placeholder identity."),
                      QStringLiteral("Set up profile"), ReviewItemKind::finishProfile()});
    }

    for (const HealthReport &report : reports)
        addReport(items, report);

    for (const HealthDataSheet &sheet : sheets) {
        if (sheet.isReviewed)
            continue;
        items.append({QStringLiteral("sheet|") + recordtext::identifierText(sheet.id), ReviewPriority::verify,
                      QStringLiteral("Check imported rows"),
                      recordtext::fileStem(sheet.fileName) + QStringLiteral(" has ")
                          + counted(sheet.biomarkers.size(), QStringLiteral("detected row"))
                          + QStringLiteral(" waiting for review."),
                      QStringLiteral("Review rows"), ReviewItemKind::reviewDataSheet(sheet.id)});
    }

    // Each title's collation key is made once; comparing two keys is a comparison of bytes.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Keyed
    {
        qint64 priority;
        QCollatorSortKey title;
        qsizetype item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keyed.push_back({reviewpriority::rawValue(items.at(i).priority), collator.sortKey(items.at(i).title), i});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.title.compare(b.title) < 0;
    });
    QList<ReviewItem> sorted;
    sorted.reserve(items.size());
    for (const Keyed &entry : keyed)
        sorted.append(std::move(items[entry.item]));
    return sorted;
}

} // namespace orvu::ReviewCenterBuilder
