// The local extraction queue (one report at a time, first in first out) and the ending of the
// import batches whose records it reads.

#include "app/ExtractionQueue.h"

#include "app/SettingsArea.h"

#include "insights/LocalValues.h"
#include "intake/OCRScanParser.h"
#include "model/Fmt.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"

namespace orvu::app {

namespace {

// The file name without its final extension ("lab.2024.pdf" -> "lab.2024").
QString nameWithoutExtension(const QString &fileName)
{
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString progressText(HealthReportSourceKind kind, OCRProcessingMode mode)
{
    if (kind == HealthReportSourceKind::image)
        return QStringLiteral("Reading this report image with %1 on %2\u2026").arg(ocrmode::title(mode), wording::thisComputer());
    return QStringLiteral("Reading report text and scanning image content on %1\u2026").arg(wording::thisComputer());
}

// What a saved extraction found, counted as every view counts a report's values (a value the
// report repeats on another page once), where its values can be seen, and how many of them are
// marked for review. `elsewhere`: the report's name and the section that shows its values, when
// the window did not open that section.
QString foundToast(const localvalues::ReportValues &found,
                   const std::optional<std::pair<QString, OrvuSection>> &elsewhere = std::nullopt)
{
    if (found.values == 0)
        return QStringLiteral("Local extraction saved. No reliable numeric rows were detected automatically.");
    const QString rows = Fmt::number(double(found.values), 0) + (found.values == 1 ? QStringLiteral(" numeric row")
                                                                                   : QStringLiteral(" numeric rows"));
    const bool one = found.values == 1;
    QString text;
    if (elsewhere && !found.dated)
        text = QStringLiteral("Local extraction of %1 found %2 but no report date. Open %3 to see %4; %5 out of "
                              "History and trends.")
                   .arg(elsewhere->first, rows, rawValue(elsewhere->second), one ? QStringLiteral("it") : QStringLiteral("them"),
                        one ? QStringLiteral("it stays") : QStringLiteral("they stay"));
    else if (elsewhere)
        text = QStringLiteral("Local extraction of %1 found %2. Open %3 to review %4 before relying on the preview.")
                   .arg(elsewhere->first, rows, rawValue(elsewhere->second), one ? QStringLiteral("it") : QStringLiteral("them"));
    else if (!found.dated)
        text = QStringLiteral("Local extraction found %1 but no report date: %2 on the report's page and %3 out of "
                              "History and trends.")
                   .arg(rows, one ? QStringLiteral("it is listed") : QStringLiteral("they are listed"),
                        one ? QStringLiteral("stays") : QStringLiteral("stay"));
    else
        text = QStringLiteral("Local extraction found %1. Review them before relying on the preview.").arg(rows);
    if (found.marked > 0)
        text += QLatin1Char(' ')
            + (found.marked == 1 ? QStringLiteral("1 is marked for review.")
                                 : QStringLiteral("%1 are marked for review.").arg(Fmt::number(double(found.marked), 0)));
    return text;
}

QString sentenceOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvuError &orvuError) {
        return orvuError.message();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
    }
    return QString();
}

} // namespace

ExtractionQueue::ExtractionQueue(AreaHost &host, SettingsArea &settings) : m_host(host), m_settings(settings) {}

void ExtractionQueue::scan(const QUuid &reportID, OrvuSection navigateTo, std::optional<OrvuSection> requestedFrom,
                           std::shared_ptr<ImportBatch> batch)
{
    const std::optional<qsizetype> index = m_host.reportIndex(reportID);
    if (!index) {
        settleBatchRecord(batch, reportID);
        return;
    }
    if (m_host.refuseWhileReadOnly()) {
        settleBatchRecord(batch, reportID);
        return;
    }
    const HealthReport report = m_host.reportList().at(*index);
    const ScanRequest request{reportID, navigateTo, requestedFrom.value_or(m_host.selectionValue()), batch};

    if (m_scanningReportID) {
        const bool waiting = std::any_of(m_queuedScans.cbegin(), m_queuedScans.cend(),
                                         [&reportID](const ScanRequest &entry) { return entry.reportID == reportID; });
        if (waiting) {
            // Keeps its place and its section; a batch does not wait for it twice.
            settleBatchRecord(batch, reportID);
            return;
        }
        m_queuedScans.append(request);
        // A batch's records wait without a word each: the batch speaks for them.
        if (!batch)
            m_host.showToast(nameWithoutExtension(report.fileName) + QStringLiteral(" queued for local extraction."));
        return;
    }

    setScanning(reportID);
    setProgress(progressText(report.sourceKind, m_settings.ocrMode()));
    const Operation operation = m_scanOperation.start(m_host.generation());
    runScan(operation, report, request);
}

QCoro::Task<void> ExtractionQueue::runScan(Operation operation, HealthReport report, ScanRequest request)
{
    const QUuid id = report.id;
    const OCRProcessingMode mode = m_settings.ocrMode();

    std::optional<ExtractedPDFText> extracted;
    std::exception_ptr failure;
    try {
        const QByteArray original = co_await loadStoredReport(*m_host.ports().executor, m_host.ports().vault,
                                                            report.encryptedPath);
        // Past a suspension `this` is used only once the operation is known to be current.
        if (!operation.isStillCurrent())
            co_return;
        extracted = co_await extractRecordText(*m_host.ports().executor, m_host.ports().intake, original,
                                               report.sourceKind, mode, operation.cancellation());
    } catch (...) {
        failure = std::current_exception();
    }
    // A lock, deleting all data or deleting this report ended the run: what it found belongs to
    // nobody now, and whoever stopped it has already reset the queue's state.
    if (!operation.isStillCurrent())
        co_return;

    std::optional<LocalOCRScan> scan;
    if (extracted) {
        try {
            const QDateTime scannedAt = m_host.ports().clock->now();
            const ExtractedPDFText text = *extracted;
            auto work = [text, scannedAt] { return OCRScanParser::makeScan(text, scannedAt); };
            scan = co_await runDetached(*m_host.ports().executor, work);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!operation.isStillCurrent())
            co_return;
    }

    if (scan) {
        const std::optional<qsizetype> index = m_host.reportIndex(id);
        if (!index) {
            operation.finish();
            finishScan(id);
            settleBatchRecord(request.batch, id);
            co_return;
        }
        QList<HealthReport> reports = m_host.reportList();
        HealthReport &stored = reports[*index];
        stored.localScan = *scan;
        stored.localScanError.reset();
        stored.errorMessage.reset();
        m_host.setReportList(std::move(reports));
        m_host.setSelectedReportUuid(id);
        // The navigation and the toast follow the save only once it is on disk.
        const bool saved = co_await m_host.persistAndWait();
        if (!operation.isStillCurrent())
            co_return; // locked, all deleted or the report deleted meanwhile: nothing more to say
        if (!saved) {
            operation.finish();
            finishScan(id);
            settleBatchRecord(request.batch, id);
            co_return;
        }
        const localvalues::ReportValues found = localvalues::of(m_host.reportList().at(*m_host.reportIndex(id)));
        if (request.batch) {
            // The batch moves the window and speaks once all of its records are done.
            request.batch->values += found.values;
            request.batch->toReview += found.marked;
            if (found.dated) {
                request.batch->chartable += found.values;
            } else if (found.values > 0) {
                request.batch->undatedValues += found.values;
                ++request.batch->undatedRecords;
            }
            operation.finish();
            finishScan(id);
            settleBatchRecord(request.batch, id);
            co_return;
        }
        // Values without a report date are seen on the report's page (the report is selected),
        // not in the sections of dated values.
        const OrvuSection target = found.values > 0 && !found.dated ? OrvuSection::trends : request.navigateTo;
        // The window opens the section only for a user still where the extraction was asked
        // for (or already there); one who moved on, say to type in Coach, stays and is told.
        const OrvuSection shown = m_host.selectionValue();
        if (shown == request.requestedFrom || shown == request.navigateTo || shown == target) {
            if (shown != target) {
                m_host.setSelection(target);
                // Requests made where this move came from were made where the user is now.
                moveRequestsFrom(shown, target);
            }
            m_host.showToast(foundToast(found));
        } else {
            m_host.showToast(foundToast(found, std::make_pair(nameWithoutExtension(report.fileName), target)));
        }
        operation.finish();
        finishScan(id);
        co_return;
    }

    bool cancelled = !failure;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        cancelled = true;
    } catch (...) {
    }
    if (cancelled) {
        operation.finish();
        finishScan(id);
        settleBatchRecord(request.batch, id);
        co_return;
    }

    const QString sentence = sentenceOf(failure);
    if (const std::optional<qsizetype> index = m_host.reportIndex(id)) {
        QList<HealthReport> reports = m_host.reportList();
        reports[*index].localScanError = sentence;
        m_host.setReportList(std::move(reports));
        (void)m_host.persist(); // a failed save shows its own message, replaced at once below
    }
    operation.finish();
    if (request.batch) {
        // The batch's toast counts it; the record shows why on its card.
        ++request.batch->unread;
        finishScan(id);
        settleBatchRecord(request.batch, id);
        co_return;
    }
    m_host.showToast(sentence);
    finishScan(id);
}

void ExtractionQueue::moveRequestsFrom(OrvuSection from, OrvuSection to)
{
    for (ScanRequest &waiting : m_queuedScans) {
        if (waiting.requestedFrom == from)
            waiting.requestedFrom = to;
    }
}

void ExtractionQueue::finishScan(const QUuid &reportID)
{
    if (m_scanningReportID != reportID)
        return;
    m_scanOperation.cancel();
    setScanning(std::nullopt);
    setProgress(QString());
    runNext();
}

void ExtractionQueue::runNext()
{
    if (m_scanningReportID || m_queuedScans.isEmpty())
        return;
    const ScanRequest next = m_queuedScans.takeFirst();
    scan(next.reportID, next.navigateTo, next.requestedFrom, next.batch);
}

void ExtractionQueue::stop(const QUuid &reportID)
{
    m_queuedScans.removeIf([&reportID](const ScanRequest &entry) { return entry.reportID == reportID; });
    // A batch no longer waits for a record that is gone.
    for (const std::shared_ptr<ImportBatch> &batch : QList<std::shared_ptr<ImportBatch>>(m_importBatches))
        settleBatchRecord(batch, reportID);
    if (m_scanningReportID == reportID) {
        m_scanOperation.cancel();
        setScanning(std::nullopt);
        setProgress(QString());
    }
}

QCoro::Task<QByteArray> ExtractionQueue::loadStoredReport(ExecutorPort &executor, std::shared_ptr<VaultPort> vault,
                                                          QString encryptedPath)
{
    auto work = [vault, encryptedPath] { return vault->loadReport(encryptedPath); };
    co_return co_await runDetached(executor, work);
}

QCoro::Task<ExtractedPDFText> ExtractionQueue::extractRecordText(ExecutorPort &executor,
                                                                 std::shared_ptr<IntakePort> intake, QByteArray data,
                                                                 HealthReportSourceKind kind, OCRProcessingMode mode,
                                                                 CancellationToken cancellation)
{
    auto work = [intake, data, kind, mode, cancellation] { return intake->extract(data, kind, mode, cancellation); };
    co_return co_await runDetached(executor, work);
}

// --- import batches ---------------------------------------------------------------------------------

namespace {

// "18 records imported: 272 values found, 3 of them to review in Review", and what else the batch met, a
// sentence each: where the values of records without a report date are, and where the values
// are when the window did not go there; then, on lines of their own, the refused files with
// their reasons (a count of them when the batch has none to list).
QString batchToast(const ImportBatch &batch, std::optional<OrvuSection> elsewhere)
{
    const auto count = [](qint64 n, const QString &one, const QString &many) {
        return Fmt::number(double(n), 0) + QLatin1Char(' ') + (n == 1 ? one : many);
    };
    QString text = count(batch.imported, QStringLiteral("record imported"), QStringLiteral("records imported"));
    if (batch.values > 0) {
        text += QStringLiteral(": ") + count(batch.values, QStringLiteral("value found"), QStringLiteral("values found"));
        if (batch.toReview > 0)
            text += QStringLiteral(", ") + Fmt::number(double(batch.toReview), 0)
                + (batch.values == 1 ? QStringLiteral(" to review in Review") : QStringLiteral(" of them to review in Review"));
    } else {
        text += QStringLiteral(", no values found");
    }
    QStringList more;
    if (batch.undatedRecords > 0)
        more << (batch.undatedRecords == 1 ? QStringLiteral("1 record has no report date: its ")
                                           : QStringLiteral("%1 records have no report date: their ")
                                                 .arg(Fmt::number(double(batch.undatedRecords), 0)))
                    + count(batch.undatedValues, QStringLiteral("value is"), QStringLiteral("values are"))
                    + QStringLiteral(" listed on ") + (batch.undatedRecords == 1 ? QStringLiteral("its card") : QStringLiteral("their cards"))
                    + QStringLiteral(" in Records and stay out of History");
    if (batch.unread > 0)
        more << QStringLiteral("Local extraction failed for ")
                    + count(batch.unread, QStringLiteral("record"), QStringLiteral("records"));
    if (batch.refusalSummary.isEmpty() && batch.refused > 0)
        more << count(batch.refused, QStringLiteral("file was not imported"), QStringLiteral("files were not imported"));
    if (elsewhere && batch.chartable > 0)
        more << QStringLiteral("Open %1 to see them").arg(rawValue(*elsewhere));
    if (!more.isEmpty())
        text += QStringLiteral(". ") + more.join(QStringLiteral(". ")) + QLatin1Char('.');
    if (!batch.refusalSummary.isEmpty())
        text += QLatin1Char('\n') + batch.refusalSummary;
    return text;
}

} // namespace

std::shared_ptr<ImportBatch> ExtractionQueue::beginBatch()
{
    auto batch = std::make_shared<ImportBatch>();
    batch->startedFrom = m_host.selectionValue();
    m_importBatches.append(batch);
    return batch;
}

void ExtractionQueue::endBatch(const std::shared_ptr<ImportBatch> &batch, qint64 refusals,
                               const QString &refusalSummary)
{
    if (!batch)
        return;
    batch->landed = true;
    batch->refused = refusals;
    batch->refusalSummary = refusalSummary;
    if (!finishBatchIfDone(batch) && !refusalSummary.isEmpty())
        m_host.showToast(refusalSummary);
}

void ExtractionQueue::settleBatchRecord(const std::shared_ptr<ImportBatch> &batch, const QUuid &reportID)
{
    if (!batch || !batch->awaited.remove(reportID))
        return;
    finishBatchIfDone(batch);
}

bool ExtractionQueue::finishBatchIfDone(const std::shared_ptr<ImportBatch> &batch)
{
    // A batch dropped by a lock or the deletion of everything ends without a word.
    if (!batch->landed || !batch->awaited.isEmpty() || !m_importBatches.removeOne(batch))
        return false;
    // Nothing stored: the refusals say it all.
    if (batch->imported == 0) {
        if (!batch->refusalSummary.isEmpty())
            m_host.showToast(batch->refusalSummary);
        return true;
    }
    // Biomarkers shows the dated values and the sheets; the values of records without a report
    // date are listed on their cards in Records.
    const OrvuSection target = batch->chartable > 0 ? OrvuSection::biomarkers : OrvuSection::records;
    const OrvuSection shown = m_host.selectionValue();
    const bool moves = shown == batch->startedFrom || shown == target;
    if (moves && shown != target) {
        m_host.setSelection(target);
        // Extractions asked for where this move came from were asked for where the person is now.
        moveRequestsFrom(shown, target);
    }
    m_host.showToast(batchToast(*batch, moves ? std::nullopt : std::optional(target)));
    return true;
}

void ExtractionQueue::cancelOperations()
{
    m_scanOperation.cancel();
    setScanning(std::nullopt);
    setProgress(QString());
    m_queuedScans.clear();
    m_importBatches.clear();
}

void ExtractionQueue::setScanning(std::optional<QUuid> id)
{
    m_scanningReportID = id;
    Q_EMIT scanningChanged();
}

void ExtractionQueue::setProgress(const QString &progress)
{
    m_scanProgress = progress;
    Q_EMIT progressChanged();
}

} // namespace orvu::app
