#pragma once

// ImportArea: importing a chosen record or data sheet into the vault. Owns the checks every
// import shares (a library that may be changed, a regular file of bounded size read whole, not
// yet in the library), the sealing of the original and the save of the record, the import's
// toast or its refusal, and the turns imports take: one started while another runs waits until
// that one has landed, so they land in the order they were started and each one's duplicate
// check sees the records of the ones before it. Nothing slow runs on the GUI thread. A record
// of an import batch counts toward the batch (ExtractionQueue) instead of moving the window and
// speaking. An import whose workspace was locked or deleted meanwhile removes its sealed
// original again and says nothing.

#include "app/AreaHost.h"
#include "app/ImportBatch.h"
#include "app/Operations.h"

#include <QObject>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvu::app {

class ExtractionQueue;
class Suspension;
class VaultSession;

class ImportArea : public QObject
{
    Q_OBJECT

public:
    ImportArea(AreaHost &host, VaultSession &vault, ExtractionQueue &extraction);

    // Imports one chosen file; the task ends with true when the original was sealed and the
    // library saved, false after the refusal's or failure's toast.
    QCoro::Task<bool> importHealthRecord(QUrl url);
    QCoro::Task<bool> importDataSheet(QUrl url);
    // One file of `batch` (`dataSheet` chooses the data-sheet import): its refusal or failure is
    // handed back as its sentence instead of shown.
    QCoro::Task<ImportOutcome> importForBatch(QUrl url, bool dataSheet, std::shared_ptr<ImportBatch> batch);

private:
    // The checks both imports share: a loaded library, a regular file of 1 to `largest` bytes
    // that reads whole, not yet in the library. The bytes and the fingerprint, or none after the
    // refusal's toast.
    struct ImportTexts;
    struct ImportedFile;
    QCoro::Task<std::optional<ImportedFile>> readImportFile(Operation operation, QUrl url, qint64 largest,
                                                            ImportTexts texts);
    // Waits for the import started before this one, then runs this one. With `refusal`, the
    // import's refusal or failure is written there instead of shown.
    QCoro::Task<bool> importInTurn(QUrl url, bool dataSheet, std::shared_ptr<QString> refusal = {},
                                   std::shared_ptr<ImportBatch> batch = {});
    // An import's refusal or failure: the toast, or the running import's refusal when it has one.
    void refuseImport(const QString &sentence);
    // With `batch`, the file counts toward the batch instead of moving the window and speaking.
    QCoro::Task<bool> runRecordImport(Operation operation, QUrl url, std::shared_ptr<ImportBatch> batch);
    QCoro::Task<bool> runDataSheetImport(Operation operation, QUrl url, std::shared_ptr<ImportBatch> batch);
    // After the original was sealed: true while the import's workspace is still the current one;
    // otherwise removes the sealed file again and gives false.
    QCoro::Task<bool> landImport(Operation operation, std::weak_ptr<const bool> alive, QString sealedPath);
    // Runs `work` (the file's validation or parsing, then the sealing of its original, whose path
    // it returns second) on the executor and lands the original: the work's result and the path,
    // or none after the refusal (nothing sealed, or the original removed again).
    template<typename Result>
    QCoro::Task<std::optional<std::pair<Result, QString>>>
    sealAndLand(Operation operation, std::weak_ptr<const bool> alive, QString fallback,
                std::function<std::pair<Result, std::optional<QString>>()> work);
    // Saves the library with the imported record: true once on disk; after a failed save (rolled
    // back, with its banner) says the import's failure and removes the sealed original again.
    QCoro::Task<bool> saveImport(Operation operation, std::weak_ptr<const bool> alive, QString sealedPath);
    // Removes a sealed original off the GUI thread; a failure leaves it behind, unreported.
    static QCoro::Task<void> removeSealedOriginal(ExecutorPort &executor, std::shared_ptr<VaultPort> vault,
                                                  QString path);
    // The error's sentence (else `fallback`) as the refusal; a vault error marks the vault as not
    // ready.
    void failImport(std::exception_ptr error, const QString &fallback);
    // After an import's save failed (and rolled back, with its banner): when it failed for want of
    // room, the import's own sentence for a full disk; in a batch, the banner's sentence as that
    // file's reason (its summary replaces the banner).
    void sayImportSaveFailure(const Operation &operation);

    AreaHost &m_host;
    VaultSession &m_vault;
    ExtractionQueue &m_extraction;
    // Resumed when the newest import ends (the next one waits on it).
    std::shared_ptr<Suspension> m_importTurn;
    // Where the running import hands its refusal (imports run one at a time), or none: a toast.
    std::shared_ptr<QString> m_importRefusal;
};

} // namespace orvu::app
