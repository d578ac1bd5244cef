// The local extraction queue: one report at a time, first in first out.

#include "app/AppModel.h"

#include "app/PresentationArea.h"
#include "app/SettingsArea.h"

#include "app/ViewValues.h"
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

void AppModel::scanReport(const QString &reportID, Section navigateTo)
{
    if (const auto id = view::parseID(reportID))
        scanReport(*id, fromView(navigateTo));
}

void AppModel::scanReport(const QUuid &reportID, OrvuSection navigateTo, std::optional<OrvuSection> requestedFrom,
                          std::shared_ptr<ImportBatch> batch)
{
    const std::optional<qsizetype> index = reportIndex(reportID);
    if (!index) {
        settleBatchRecord(batch, reportID);
        return;
    }
    if (refuseWhileReadOnly()) {
        settleBatchRecord(batch, reportID);
        return;
    }
    const HealthReport report = m_reports.at(*index);
    const ScanRequest request{reportID, navigateTo, requestedFrom.value_or(m_presentation->selection()), batch};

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
            showToast(nameWithoutExtension(report.fileName) + QStringLiteral(" queued for local extraction."));
        return;
    }

    setScanningReportUuid(reportID);
    setScanProgress(progressText(report.sourceKind, m_settings->ocrMode()));
    const Operation operation = m_scanOperation.start(m_generation);
    runScan(operation, report, request);
}

QCoro::Task<void> AppModel::runScan(Operation operation, HealthReport report, ScanRequest request)
{
    const QUuid id = report.id;
    const OCRProcessingMode mode = m_settings->ocrMode();

    std::optional<ExtractedPDFText> extracted;
    std::exception_ptr failure;
    try {
        const QByteArray original = co_await loadStoredReport(*m_ports.executor, m_ports.vault, report.encryptedPath);
        // Past a suspension `this` is used only once the operation is known to be current.
        if (!operation.isStillCurrent())
            co_return;
        extracted = co_await extractRecordText(*m_ports.executor, m_ports.intake, original, report.sourceKind, mode,
                                               operation.cancellation());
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
            const QDateTime scannedAt = m_ports.clock->now();
            const ExtractedPDFText text = *extracted;
            auto work = [text, scannedAt] { return OCRScanParser::makeScan(text, scannedAt); };
            scan = co_await runDetached(*m_ports.executor, work);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!operation.isStillCurrent())
            co_return;
    }

    if (scan) {
        const std::optional<qsizetype> index = reportIndex(id);
        if (!index) {
            operation.finish();
            finishScan(id);
            settleBatchRecord(request.batch, id);
            co_return;
        }
        QList<HealthReport> reports = m_reports;
        HealthReport &stored = reports[*index];
        stored.localScan = *scan;
        stored.localScanError.reset();
        stored.errorMessage.reset();
        setReportList(std::move(reports));
        setSelectedReportUuid(id);
        // The navigation and the toast follow the save only once it is on disk.
        const bool saved = co_await persistAndWait();
        if (!operation.isLive())
            co_return; // locked, all deleted or the report deleted meanwhile: nothing more to say
        if (!saved) {
            operation.finish();
            finishScan(id);
            settleBatchRecord(request.batch, id);
            co_return;
        }
        const localvalues::ReportValues found = localvalues::of(m_reports.at(*reportIndex(id)));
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
        const OrvuSection shown = m_presentation->selection();
        if (shown == request.requestedFrom || shown == request.navigateTo || shown == target) {
            if (shown != target) {
                setSelection(toView(target));
                // Requests made where this move came from were made where the user is now.
                for (ScanRequest &waiting : m_queuedScans) {
                    if (waiting.requestedFrom == shown)
                        waiting.requestedFrom = target;
                }
            }
            showToast(foundToast(found));
        } else {
            showToast(foundToast(found, std::make_pair(nameWithoutExtension(report.fileName), target)));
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
    if (const std::optional<qsizetype> index = reportIndex(id)) {
        QList<HealthReport> reports = m_reports;
        reports[*index].localScanError = sentence;
        setReportList(std::move(reports));
        (void)persist(); // a failed save shows its own message, replaced at once below
    }
    operation.finish();
    if (request.batch) {
        // The batch's toast counts it; the record shows why on its card.
        ++request.batch->unread;
        finishScan(id);
        settleBatchRecord(request.batch, id);
        co_return;
    }
    showToast(sentence);
    finishScan(id);
}

void AppModel::finishScan(const QUuid &reportID)
{
    if (m_scanningReportID != reportID)
        return;
    m_scanOperation.cancel();
    setScanningReportUuid(std::nullopt);
    setScanProgress(QString());
    runNextQueuedScan();
}

void AppModel::runNextQueuedScan()
{
    if (m_scanningReportID || m_queuedScans.isEmpty())
        return;
    const ScanRequest next = m_queuedScans.takeFirst();
    scanReport(next.reportID, next.navigateTo, next.requestedFrom, next.batch);
}

void AppModel::stopScanning(const QUuid &reportID)
{
    m_queuedScans.removeIf([&reportID](const ScanRequest &entry) { return entry.reportID == reportID; });
    // A batch no longer waits for a record that is gone.
    for (const std::shared_ptr<ImportBatch> &batch : QList<std::shared_ptr<ImportBatch>>(m_importBatches))
        settleBatchRecord(batch, reportID);
    if (m_scanningReportID == reportID) {
        m_scanOperation.cancel();
        setScanningReportUuid(std::nullopt);
        setScanProgress(QString());
    }
}

QCoro::Task<QByteArray> AppModel::loadStoredReport(ExecutorPort &executor, std::shared_ptr<VaultPort> vault,
                                                   QString encryptedPath)
{
    auto work = [vault, encryptedPath] { return vault->loadReport(encryptedPath); };
    co_return co_await runDetached(executor, work);
}

QCoro::Task<ExtractedPDFText> AppModel::extractRecordText(ExecutorPort &executor, std::shared_ptr<IntakePort> intake,
                                                          QByteArray data, HealthReportSourceKind kind,
                                                          OCRProcessingMode mode, CancellationToken cancellation)
{
    auto work = [intake, data, kind, mode, cancellation] { return intake->extract(data, kind, mode, cancellation); };
    co_return co_await runDetached(executor, work);
}

} // namespace orvu::app
