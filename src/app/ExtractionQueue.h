#pragma once

// ExtractionQueue: the local extraction of records, one report at a time, first in first out.
// Owns the queue, the report under extraction and its progress line, the run itself (the stored
// original opened and read off the GUI thread, the scan saved into the report) and what a saved
// run says and where the window goes. Owns too the import batches not yet ended: a batch's
// records wait for their extraction, and the batch, not each extraction, moves the window and
// speaks once everything has landed (ImportBatch.h). A lock or deleting everything drops the
// queue and the batches without a word.

#include "app/AreaHost.h"
#include "app/ImportBatch.h"
#include "app/Operations.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>

namespace orvu::app {

class SettingsArea;

class ExtractionQueue : public QObject
{
    Q_OBJECT

public:
    ExtractionQueue(AreaHost &host, SettingsArea &settings);

    // The report under extraction, or none, and the line that says what is being read.
    const std::optional<QUuid> &scanningReport() const { return m_scanningReportID; }
    const QString &progress() const { return m_scanProgress; }

    // Extracts the report's values, or queues it behind the running extraction. `navigateTo`: the
    // section to open once it is saved; `requestedFrom`: the section shown when it was asked for
    // (the section shown now, unless given): the window moves only while the user is still
    // there. A record of `batch` counts toward the batch instead of moving the window and
    // speaking.
    void scan(const QUuid &reportID, OrvuSection navigateTo, std::optional<OrvuSection> requestedFrom = std::nullopt,
              std::shared_ptr<ImportBatch> batch = {});
    // Takes the report off the queue and stops its extraction if it is the one running (no toast,
    // nothing written). Deleting a report calls this, then runNext() when it is done.
    void stop(const QUuid &reportID);
    void runNext();
    // Drops the queue, the running extraction and the open batches (a lock, deleting everything).
    void cancelOperations();

    // --- import batches ----------------------------------------------------------------------------
    // A batch begun on the section shown now.
    std::shared_ptr<ImportBatch> beginBatch();
    // Every file of the batch has landed; `refusals` of them were not imported, which
    // `refusalSummary` says file by file. The summary shows now, on its own until the batch ends
    // (within the batch's toast when it ends at once), and again in the batch's last toast, so
    // the message that stays last names every refused file with its reason.
    void endBatch(const std::shared_ptr<ImportBatch> &batch, qint64 refusals, const QString &refusalSummary);

Q_SIGNALS:
    void scanningChanged();
    void progressChanged();

private:
    // A request for an extraction: the section to open when it is saved, and the section shown
    // when it was asked for (the window moves only while the user is still there).
    struct ScanRequest
    {
        QUuid reportID;
        OrvuSection navigateTo = OrvuSection::today;
        OrvuSection requestedFrom = OrvuSection::today;
        // The import batch the record came in with: the batch, not the extraction, moves the
        // window and speaks.
        std::shared_ptr<ImportBatch> batch;
    };
    // One report's extraction, from the stored original to the saved scan.
    QCoro::Task<void> runScan(Operation operation, HealthReport report, ScanRequest request);
    void finishScan(const QUuid &reportID);
    // Requests made on the section `from` count as made on `to` (the window moved there for them).
    void moveRequestsFrom(OrvuSection from, OrvuSection to);
    // A record of the batch no longer waits for its extraction (ended, failed or gone); the batch
    // ends once nothing more is awaited.
    void settleBatchRecord(const std::shared_ptr<ImportBatch> &batch, const QUuid &reportID);
    // Ends the batch when every file has landed and no extraction is awaited: its toast (with the
    // batch's refused files and their reasons) and the one move of the window. Returns whether it
    // ended.
    bool finishBatchIfDone(const std::shared_ptr<ImportBatch> &batch);
    void setScanning(std::optional<QUuid> id);
    void setProgress(const QString &progress);
    // Opens a stored original off the GUI thread (validated path, read, decrypt). Throws what the
    // vault throws, or CancellationError when the executor shuts down first. The two helpers hold
    // no Ports copy while they wait: a waiting task must not keep the executor alive.
    static QCoro::Task<QByteArray> loadStoredReport(ExecutorPort &executor, std::shared_ptr<VaultPort> vault,
                                                    QString encryptedPath);
    // The page-linked text of a record's bytes, read off the GUI thread; the token stops it
    // between pages and steps (CancellationError). Throws what intake throws.
    static QCoro::Task<ExtractedPDFText> extractRecordText(ExecutorPort &executor, std::shared_ptr<IntakePort> intake,
                                                           QByteArray data, HealthReportSourceKind kind,
                                                           OCRProcessingMode mode, CancellationToken cancellation);

    AreaHost &m_host;
    SettingsArea &m_settings;
    std::optional<QUuid> m_scanningReportID;
    QString m_scanProgress;
    QList<ScanRequest> m_queuedScans;
    OperationSlot m_scanOperation; // identifier: the scanning report
    // The import batches not yet ended (a lock or deleting everything drops them).
    QList<std::shared_ptr<ImportBatch>> m_importBatches;
};

} // namespace orvu::app
