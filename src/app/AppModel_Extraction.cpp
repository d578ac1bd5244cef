// The local extraction queue: one report at a time, first in first out.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "intake/OCRScanParser.h"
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

QString foundToast(qsizetype candidates)
{
    if (candidates == 0)
        return QStringLiteral("Local extraction saved. No reliable numeric rows were detected automatically.");
    return QStringLiteral("Local extraction found %1 numeric row%2. Review them before relying on the preview.")
        .arg(QString::number(candidates), candidates == 1 ? QString() : QStringLiteral("s"));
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

void AppModel::scanReport(const QUuid &reportID, OrvuSection navigateTo)
{
    const std::optional<qsizetype> index = reportIndex(reportID);
    if (!index)
        return;
    const HealthReport report = m_reports.at(*index);

    if (m_scanningReportID) {
        const bool waiting = std::any_of(m_queuedScans.cbegin(), m_queuedScans.cend(),
                                         [&reportID](const auto &entry) { return entry.first == reportID; });
        if (waiting)
            return; // keeps its place and its section
        m_queuedScans.append({reportID, navigateTo});
        showToast(nameWithoutExtension(report.fileName) + QStringLiteral(" queued for local extraction."));
        return;
    }

    setScanningReportUuid(reportID);
    setScanProgress(progressText(report.sourceKind, m_ocrMode));
    const Operation operation = m_scanOperation.start(m_generation);
    runScan(operation, report, navigateTo);
}

QCoro::Task<void> AppModel::runScan(Operation operation, HealthReport report, OrvuSection navigateTo)
{
    const QUuid id = report.id;
    const OCRProcessingMode mode = m_ocrMode;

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
            co_return;
        }
        setSelection(toView(navigateTo));
        showToast(foundToast(scan->markers.size()));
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
        co_return;
    }

    const QString sentence = sentenceOf(failure);
    if (const std::optional<qsizetype> index = reportIndex(id)) {
        QList<HealthReport> reports = m_reports;
        reports[*index].localScanError = sentence;
        setReportList(std::move(reports));
        (void)persist(); // a failed save shows its own message, replaced at once below
    }
    showToast(sentence);
    operation.finish();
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
    const auto [reportID, section] = m_queuedScans.takeFirst();
    scanReport(reportID, section);
}

void AppModel::stopScanning(const QUuid &reportID)
{
    m_queuedScans.removeIf([&reportID](const auto &entry) { return entry.first == reportID; });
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
