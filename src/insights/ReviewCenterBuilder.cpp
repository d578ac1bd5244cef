/*
 * Derives the inbox afresh from the state passed in, keeping nothing between calls. build()
 * appends the vault and profile items, lets addReport() append those of each report, adds the data
 * sheets and only then sorts the whole list. Each item opens with a key made of a kind word and,
 * for records, the identifier text, so the same open task gets the same key on the next call.
 */
#include "ReviewCenterBuilder.h"

#include "LocalValues.h"
#include "RecordText.h"

#include "model/Fmt.h"
#include "model/PlatformWording.h"
#include "model/TextRules.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <QLocale>

#include <algorithm>

namespace orvu::ReviewCenterBuilder {

namespace {

// Forms the plural by adding "s", so the noun must be passed in the singular and have a regular
// plural. A count of 1 leaves it as it is; 0 and 2 both take the "s".
QString counted(qsizetype count, const QString &noun)
{
    return Fmt::number(double(count), 0) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// Appends the open tasks of one report. The checks do not exclude one another: a failed report
// with no local scan and one unverified analysis gets three items.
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

    // A stored scan error matters only while there is no scan; once localScan is set, neither item
    // of this block appears. Without a scan, the error decides between a blocking retry and a
    // routine first extraction.
    if (!report.localScan) {
        if (report.localScanError) {
            items.append({QStringLiteral("scan-failed|") + key, ReviewPriority::blocking,
                          QStringLiteral("Retry local extraction"), stem + QStringLiteral(": ") + *report.localScanError,
                          QStringLiteral("Retry scan"), ReviewItemKind::retryScan(report.id)});
        } else {
            // Selects the button's wording only; both wordings lead to the same scanReport action.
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
        // Verification is held per provider: with analyses from two providers and one of them
        // verified, one item remains. The provider is therefore part of the item's key as well.
        if (report.verifiedProviders.contains(entry.provider))
            continue;
        items.append({QStringLiteral("verify|") + key + QLatin1Char('|') + rawValue(entry.provider),
                      ReviewPriority::verify,
                      QStringLiteral("Check ") + provider::displayName(entry.provider) + QStringLiteral(" against the original"),
                      stem + QStringLiteral(" has ") + counted(entry.analysis.markers.size(), QStringLiteral("extracted value"))
                          + QStringLiteral(" waiting for human review."),
                      QStringLiteral("Review values"), ReviewItemKind::verifyAnalysis(report.id, entry.provider),
                      entry.analysis.markers.size()});
    }

    // Values the local extraction read with a doubt: each waits on the report's page until the
    // person confirms or corrects it.
    if (report.localScan
        && std::any_of(report.localScan->markers.cbegin(), report.localScan->markers.cend(),
                       [](const OCRMarkerCandidate &candidate) { return candidate.needsReview; })) {
        // The test above looks at every candidate, while this count covers just the positions
        // valuePositions() returns. It can therefore come out as 0, and then no item is added.
        const qsizetype marked = localvalues::of(report).marked;
        if (marked > 0) {
            // The sentence follows the count: 1 gives "has 1 value marked for review. It stays out
            // of trend lines until you confirm or correct it.", while 2 gives "values", "They
            // stay" and "them".
            items.append({QStringLiteral("check|") + key, ReviewPriority::verify,
                          QStringLiteral("Check values marked for review"),
                          stem + QStringLiteral(" has ") + counted(marked, QStringLiteral("value"))
                              + QStringLiteral(" marked for review. ")
                              + (marked == 1 ? QStringLiteral("It stays") : QStringLiteral("They stay"))
                              + QStringLiteral(" out of trend lines until you confirm or correct ")
                              + (marked == 1 ? QStringLiteral("it.") : QStringLiteral("them.")),
                          QStringLiteral("Check values"), ReviewItemKind::checkValues(report.id), marked});
        }
    }
}

} // namespace

QList<ReviewItem> build(bool vaultReady, const QString &clientName, const QList<HealthReport> &reports,
                        const QList<HealthDataSheet> &sheets)
{
    QList<ReviewItem> items;

    // A vault that is not ready does not end the build; the items for the profile, reports and
    // sheets are still added from the lists given.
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
        // Only the reviewed flag removes the item, so an unreviewed sheet without rows is still
        // listed, with a count of 0.
        if (sheet.isReviewed)
            continue;
        items.append({QStringLiteral("sheet|") + recordtext::identifierText(sheet.id), ReviewPriority::verify,
                      QStringLiteral("Check imported rows"),
                      recordtext::fileStem(sheet.fileName) + QStringLiteral(" has ")
                          + counted(sheet.biomarkers.size(), QStringLiteral("detected row"))
                          + QStringLiteral(" waiting for review."),
                      QStringLiteral("Review rows"), ReviewItemKind::reviewDataSheet(sheet.id),
                      sheet.biomarkers.size()});
    }

    // The titles come from a handful of sentences: each distinct title is ranked once in the
    // locale's order (titles the collator finds equal share a rank), so a thousand items cost a
    // handful of locale-aware comparisons instead of one per comparison of the sort.
    QCollator collator{QLocale()};
    // Titles that differ only in case compare as equal, so they end up with the same rank below.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList titles;
    QSet<QString> seen;
    for (const ReviewItem &item : std::as_const(items)) {
        if (!seen.contains(item.title)) {
            seen.insert(item.title);
            titles.append(item.title);
        }
    }
    // Sorting puts titles the collator finds equal next to each other, which the ranking loop
    // relies on, since it compares each title with its predecessor only.
    std::stable_sort(titles.begin(), titles.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    QHash<QString, int> rank;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const bool equalToPrevious = i > 0 && collator.compare(titles[i - 1], titles[i]) == 0;
        // The predecessor's rank is already stored because the loop runs in sorted order. "Extract
        // Lab locally", "Extract lab locally" and "Extract scan locally" get 0, 0 and 1.
        rank.insert(titles[i], i == 0 ? 0 : rank.value(titles[i - 1]) + (equalToPrevious ? 0 : 1));
    }
    // Each title in items was ranked above, so the lookup never falls back to its default of 0.
    // Changing a title or adding an item between the ranking and this sort would break that. The
    // sort must stay stable: two reports with the title "Check values marked for review" tie on
    // priority and rank, and keep the order in which they were appended.
    std::stable_sort(items.begin(), items.end(), [&rank](const ReviewItem &a, const ReviewItem &b) {
        if (a.priority != b.priority)
            return reviewpriority::rawValue(a.priority) < reviewpriority::rawValue(b.priority);
        return rank.value(a.title) < rank.value(b.title);
    });
    return items;
}

} // namespace orvu::ReviewCenterBuilder
