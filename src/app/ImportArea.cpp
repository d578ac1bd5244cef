// Importing records and data sheets into the vault.
//
// An import runs as a coroutine on the GUI thread and hands everything slow to the executor: the
// file read and its fingerprint, the validation or parsing, the sealing of the original (which
// may read the vault key from the keyring) and the library save. Imports take turns: one started
// while another runs waits until that one has landed, so they land in the order they were started
// and each one's duplicate check sees the records of the ones before it.

#include "app/ImportArea.h"

#include "app/ExtractionQueue.h"
#include "app/VaultSession.h"

#include "app/ChosenFile.h"
#include "app/RecordFingerprint.h"
#include "app/Suspension.h"
#include "app/ViewValues.h"
#include "intake/HealthDataSheetImporter.h"
#include "intake/ReportDocumentError.h"
#include "model/Fmt.h"
#include "model/RawEnum.h"
#include "model/TextForms.h"
#include "vault/FileSystemError.h"
#include "vault/SecureStoreError.h"

namespace orvu::app {

namespace {

constexpr qint64 recordByteLimit = 20'971'520;
constexpr qint64 dataSheetByteLimit = 26'214'400;

const QString duplicateToast = QStringLiteral("This exact file is already in the private library.");
const QString outOfSpaceToast =
    QStringLiteral("There is not enough free space to import this file. Free some disk space and try again.");

// The kind's words in the success toast, before word capitalisation.
QString importLabel(HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: return QStringLiteral("PDF");
    case HealthReportSourceKind::image: return QStringLiteral("medical-report image");
    case HealthReportSourceKind::markdown: return QStringLiteral("Markdown report");
    case HealthReportSourceKind::text: return QStringLiteral("text report");
    }
    return QString();
}

QString lastPathComponent(const QUrl &url)
{
    return url.toLocalFile().section(QLatin1Char('/'), -1);
}

// What the executor hands back from reading a chosen file.
struct ReadFile
{
    ChosenFile file;
    QString fingerprint;
};

} // namespace

struct ImportArea::ImportTexts
{
    QString notAFile;
    QString empty;
    QString tooLarge;
    QString fallback;
};

struct ImportArea::ImportedFile
{
    QByteArray bytes;
    QString fingerprint;
};

ImportArea::ImportArea(AreaHost &host, VaultSession &vault, ExtractionQueue &extraction)
    : m_host(host)
    , m_vault(vault)
    , m_extraction(extraction)
{
}

QCoro::Task<bool> ImportArea::importHealthRecord(QUrl url)
{
    co_return co_await importInTurn(std::move(url), false);
}

QCoro::Task<bool> ImportArea::importDataSheet(QUrl url)
{
    co_return co_await importInTurn(std::move(url), true);
}

QCoro::Task<ImportOutcome> ImportArea::importForBatch(QUrl url, bool dataSheet, std::shared_ptr<ImportBatch> batch)
{
    auto refusal = std::make_shared<QString>();
    ImportOutcome outcome;
    outcome.imported = co_await importInTurn(std::move(url), dataSheet, refusal, std::move(batch));
    if (!outcome.imported)
        outcome.refusal = *refusal;
    co_return outcome;
}

void ImportArea::refuseImport(const QString &sentence)
{
    if (m_importRefusal)
        *m_importRefusal = sentence;
    else
        m_host.showToast(sentence);
}

QCoro::Task<bool> ImportArea::importInTurn(QUrl url, bool dataSheet, std::shared_ptr<QString> refusal,
                                           std::shared_ptr<ImportBatch> batch)
{
    // The chain of turns: each import waits for the one started before it to end.
    const std::shared_ptr<Suspension> previous = std::exchange(m_importTurn, Suspension::make());
    const std::shared_ptr<Suspension> mine = m_importTurn;
    const std::weak_ptr<const bool> alive = m_host.lifetime();
    if (previous)
        co_await *previous;

    bool imported = false;
    if (!alive.expired()) {
        OperationSlot slot;
        const Operation operation = slot.start(m_host.generation());
        // Only this import runs until it ends, so its refusal is the one reported meanwhile.
        m_importRefusal = refusal;
        if (dataSheet)
            imported = co_await runDataSheetImport(operation, url, batch);
        else
            imported = co_await runRecordImport(operation, url, batch);
        if (!alive.expired())
            m_importRefusal.reset();
    }
    // The next import starts here (inside this call, until its first wait).
    mine->resume();
    co_return imported;
}

QCoro::Task<std::optional<ImportArea::ImportedFile>> ImportArea::readImportFile(Operation operation, QUrl url,
                                                                                qint64 largest, ImportTexts texts)
{
    // Sealing an original needs the vault key: while the vault is blocked it would make a new one
    // and leave the stored library unreadable. The refusal is the import's own reason (a batch
    // names it beside the file).
    if (const std::optional<QString> refusal = m_vault.changeRefusal()) {
        if (!refusal->isEmpty())
            refuseImport(*refusal);
        co_return std::nullopt;
    }
    if (!url.isLocalFile()) {
        refuseImport(texts.notAFile);
        co_return std::nullopt;
    }

    ReadFile read;
    std::exception_ptr failure;
    try {
        const QByteArray path = localFilePath(url);
        auto work = [path, largest] {
            ReadFile result{readChosenFile(path, largest), QString()};
            if (result.file.outcome == ChosenFile::Outcome::read)
                result.fingerprint = RecordFingerprint::make(result.file.bytes);
            return result;
        };
        read = co_await runDetached(*m_host.ports().executor, work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!operation.isLive())
        co_return std::nullopt;
    if (failure) {
        failImport(failure, texts.fallback);
        co_return std::nullopt;
    }

    switch (read.file.outcome) {
    case ChosenFile::Outcome::read:
        break;
    case ChosenFile::Outcome::notRegularFile:
        refuseImport(texts.notAFile);
        co_return std::nullopt;
    case ChosenFile::Outcome::empty:
        refuseImport(texts.empty);
        co_return std::nullopt;
    case ChosenFile::Outcome::tooLarge:
        refuseImport(texts.tooLarge);
        co_return std::nullopt;
    case ChosenFile::Outcome::changedWhileRead:
        // Whatever was read is not one version of the file: import nothing.
        refuseImport(texts.fallback);
        co_return std::nullopt;
    }

    const QString &fingerprint = read.fingerprint;
    const auto sameContent = [&fingerprint](const auto &item) { return item.contentFingerprint == fingerprint; };
    const QList<HealthReport> &reports = m_host.reportList();
    const QList<HealthDataSheet> &sheets = m_host.dataSheetList();
    if (std::any_of(reports.cbegin(), reports.cend(), sameContent)
        || std::any_of(sheets.cbegin(), sheets.cend(), sameContent)) {
        refuseImport(duplicateToast);
        co_return std::nullopt;
    }
    co_return ImportedFile{std::move(read.file.bytes), std::move(read.fingerprint)};
}

void ImportArea::failImport(std::exception_ptr error, const QString &fallback)
{
    QString sentence;
    try {
        std::rethrow_exception(error);
    } catch (const SecureStoreError &vaultError) {
        m_host.setVaultReady(false);
        sentence = vaultError.message();
    } catch (const FileSystemError &fileError) {
        // A full disk (or quota) while the original is recorded or sealed: the remedy, not the
        // internal file name.
        sentence = fileError.isOutOfSpace() ? outOfSpaceToast : fileError.message();
    } catch (const OrvuError &orvuError) {
        sentence = orvuError.message();
    } catch (const std::exception &other) {
        sentence = QString::fromLocal8Bit(other.what());
    } catch (...) {
    }
    refuseImport(sentence.isEmpty() ? fallback : sentence);
}

void ImportArea::sayImportSaveFailure(const Operation &operation)
{
    // The save's banner names the library; for want of room, the import says what to do in its
    // own words, as when its original could not be sealed. A batch's summary, which replaces the
    // banner, names the banner's reason beside the file.
    if (!operation.isLive())
        return;
    if (m_vault.lastFailureWasOutOfSpace())
        refuseImport(outOfSpaceToast);
    else if (m_importRefusal)
        *m_importRefusal = m_vault.lastFailureBanner();
}

QCoro::Task<void> ImportArea::removeSealedOriginal(ExecutorPort &executor, std::shared_ptr<VaultPort> vault,
                                                   QString path)
{
    try {
        auto work = [vault, path] { vault->deleteReport(path); };
        co_await runDetached(executor, work);
    } catch (...) {
        // A removal that fails leaves the file behind, unreported.
    }
}

QCoro::Task<bool> ImportArea::landImport(Operation operation, std::weak_ptr<const bool> alive, QString sealedPath)
{
    if (operation.isLive())
        co_return true;
    // The workspace the import was started in is gone (locked or all deleted): nothing of the
    // import stays. (A coordinator that is gone leaves the file to the next start, which finds
    // the import recorded and never saved.)
    if (!alive.expired())
        co_await removeSealedOriginal(*m_host.ports().executor, m_host.ports().vault, sealedPath);
    co_return false;
}

template<typename Result>
QCoro::Task<std::optional<std::pair<Result, QString>>>
ImportArea::sealAndLand(Operation operation, std::weak_ptr<const bool> alive, QString fallback,
                        std::function<std::pair<Result, std::optional<QString>>()> work)
{
    std::pair<Result, std::optional<QString>> sealed;
    std::exception_ptr failure;
    try {
        sealed = co_await runDetached(*m_host.ports().executor, std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (operation.isLive())
            failImport(failure, fallback);
        co_return std::nullopt;
    }
    // Everything was deleted before the original could be sealed: nothing was written.
    if (!sealed.second)
        co_return std::nullopt;
    const QString path = *sealed.second;
    if (!co_await landImport(operation, alive, path))
        co_return std::nullopt;
    co_return std::make_pair(std::move(sealed.first), path);
}

QCoro::Task<bool> ImportArea::saveImport(Operation operation, std::weak_ptr<const bool> alive, QString sealedPath)
{
    // The await stands apart from the `if`: with it in the condition, GCC 12 resumed this frame
    // after it was gone once the save finished.
    const bool saved = co_await m_host.persistAndWait();
    if (saved)
        co_return true;
    // The save rolled the record back and said why; the sealed copy goes too.
    if (!alive.expired()) {
        sayImportSaveFailure(operation);
        co_await removeSealedOriginal(*m_host.ports().executor, m_host.ports().vault, sealedPath);
    }
    co_return false;
}

QCoro::Task<bool> ImportArea::runRecordImport(Operation operation, QUrl url, std::shared_ptr<ImportBatch> batch)
{
    static const ImportTexts texts{QStringLiteral("Choose a supported health-record file."),
                                   QStringLiteral("The health record is empty."),
                                   QStringLiteral("Choose a health record smaller than 20 MB."),
                                   QStringLiteral("Orvu could not import this health record.")};
    const std::weak_ptr<const bool> alive = m_host.lifetime();
    const quint64 erasures = m_vault.erasure()->count();
    std::optional<ImportedFile> file = co_await readImportFile(operation, url, recordByteLimit, texts);
    if (!file)
        co_return false;
    const QString fileName = lastPathComponent(url);

    const std::optional<HealthReportSourceKind> kind = sourcekind::detect(fileName);
    if (!kind) {
        if (operation.isLive())
            failImport(std::make_exception_ptr(ReportDocumentError(ReportDocumentError::Kind::unsupported)),
                       texts.fallback);
        co_return false;
    }
    HealthReport report;
    report.sourceKind = *kind;
    report.id = QUuid::createUuid();
    // Validation opens the document; sealing may wait for the keyring and syncs the file.
    std::function<std::pair<int, std::optional<QString>>()> work =
        [intake = m_host.ports().intake, vault = m_host.ports().vault, erasure = m_vault.erasure(), erasures,
         bytes = file->bytes, sourceKind = *kind, id = report.id] {
            const int pageCount = intake->validate(bytes, sourceKind);
            const auto seal = [&] { return vault->storeReport(bytes, id); };
            return std::make_pair(pageCount, erasure->sealUnlessErased(erasures, seal));
        };
    std::optional<std::pair<int, QString>> sealed = co_await sealAndLand(operation, alive, texts.fallback, work);
    if (!sealed)
        co_return false;
    report.pageCount = sealed->first;
    report.encryptedPath = sealed->second;

    report.fileName = fileName;
    report.importedAt = m_host.ports().clock->now();
    report.byteCount = file->bytes.size();
    report.contentFingerprint = file->fingerprint;
    report.status = ReportStatus::ready;

    QList<HealthReport> reports = m_host.reportList();
    reports.prepend(report);
    m_host.setReportList(std::move(reports));
    m_host.setSelectedReportUuid(report.id);
    if (!co_await saveImport(operation, alive, report.encryptedPath))
        co_return false;
    // Saved: the record is in the library. A workspace locked meanwhile hears nothing of it.
    if (!operation.isLive())
        co_return true;
    if (batch) {
        // The batch moves the window and speaks once its records' extraction has ended.
        ++batch->imported;
        batch->awaited.insert(report.id);
        m_extraction.scan(report.id, OrvuSection::biomarkers, batch->startedFrom, batch);
        co_return true;
    }
    m_host.setSelection(OrvuSection::records);
    m_host.showToast(text::capitalized(importLabel(report.sourceKind))
              + QStringLiteral(" encrypted. Local extraction is starting."));
    m_extraction.scan(report.id, OrvuSection::biomarkers);
    co_return true;
}

QCoro::Task<bool> ImportArea::runDataSheetImport(Operation operation, QUrl url, std::shared_ptr<ImportBatch> batch)
{
    static const ImportTexts texts{QStringLiteral("Choose a CSV, TSV, JSON, or XLSX data sheet."),
                                   HealthDataSheetImportError(HealthDataSheetImportError::Kind::empty).message(),
                                   QStringLiteral("Choose a data sheet smaller than 25 MB."),
                                   QStringLiteral("Orvu could not import this data sheet.")};
    const std::weak_ptr<const bool> alive = m_host.lifetime();
    const quint64 erasures = m_vault.erasure()->count();
    std::optional<ImportedFile> file = co_await readImportFile(operation, url, dataSheetByteLimit, texts);
    if (!file)
        co_return false;
    const QString fileName = lastPathComponent(url);

    HealthDataSheet sheet;
    sheet.id = QUuid::createUuid();
    std::function<std::pair<ParsedHealthDataSheet, std::optional<QString>>()> work =
        [intake = m_host.ports().intake, vault = m_host.ports().vault, erasure = m_vault.erasure(), erasures,
         bytes = file->bytes, fileName, id = sheet.id] {
            ParsedHealthDataSheet rows = intake->parseDataSheet(bytes, fileName);
            const auto seal = [&] { return vault->storeReport(bytes, id); };
            std::optional<QString> path = erasure->sealUnlessErased(erasures, seal);
            return std::make_pair(std::move(rows), std::move(path));
        };
    std::optional<std::pair<ParsedHealthDataSheet, QString>> sealed =
        co_await sealAndLand(operation, alive, texts.fallback, work);
    if (!sealed)
        co_return false;
    ParsedHealthDataSheet &parsed = sealed->first;
    sheet.kind = parsed.kind;
    sheet.biomarkers = std::move(parsed.biomarkers);
    if (parsed.foundValueCount > sheet.biomarkers.size())
        sheet.foundValueCount = parsed.foundValueCount;
    if (parsed.readRowCount() < parsed.tableRowCount) {
        sheet.tableRowCount = parsed.tableRowCount;
        sheet.readRowCount = parsed.readRowCount();
    }
    sheet.leftOutRows = std::move(parsed.leftOut);
    sheet.skippedSheets = std::move(parsed.skippedSheets);
    const qint64 undatedRows = parsed.undatedRowCount;
    const qint64 overlongRows = parsed.overlongRowCount;
    sheet.encryptedPath = sealed->second;

    sheet.fileName = fileName;
    sheet.importedAt = m_host.ports().clock->now();
    sheet.byteCount = file->bytes.size();
    sheet.contentFingerprint = file->fingerprint;
    sheet.isReviewed = false;

    QList<HealthDataSheet> sheets = m_host.dataSheetList();
    sheets.prepend(sheet);
    m_host.setDataSheetList(std::move(sheets));
    if (!co_await saveImport(operation, alive, sheet.encryptedPath))
        co_return false;
    if (!operation.isLive())
        co_return true;
    if (batch) {
        // What the sheet left out shows on its card.
        ++batch->imported;
        batch->values += sheet.biomarkers.size();
        batch->toReview += sheet.biomarkers.size();
        batch->chartable += sheet.biomarkers.size();
        co_return true;
    }
    m_host.setSelection(OrvuSection::biomarkers);
    // Whatever was left out is said: rows past the row cap, without a readable date or with a
    // cell too long to read, values past the value cap.
    QString toast = QStringLiteral("Data sheet encrypted");
    if (sheet.foundValueCount)
        toast += QStringLiteral(" with the first %1 of %2 values found, the most Orvu keeps from one sheet")
                     .arg(Fmt::number(double(sheet.biomarkers.size()), 0), Fmt::number(double(*sheet.foundValueCount), 0));
    if (const QString rows = sheet.rowsReadText(); !rows.isEmpty()) {
        toast += (sheet.foundValueCount ? QStringLiteral("; ") : QStringLiteral(": ")) + rows;
        const qint64 pastCap = *sheet.tableRowCount - *sheet.readRowCount - undatedRows - overlongRows;
        QStringList reasons;
        // The cap counts the header row (and any row above it): the rows read and the rows left
        // add up to the sheet's data rows.
        if (pastCap > 0)
            reasons << QStringLiteral("Orvu reads the first %1 rows of a sheet, its header row among them: %2 left out")
                           .arg(Fmt::number(double(HealthDataSheetImporter::maximumRows), 0),
                                pastCap == 1 ? QStringLiteral("1 row") : Fmt::number(double(pastCap), 0) + QStringLiteral(" rows"));
        if (undatedRows > 0)
            reasons << (undatedRows == 1 ? QStringLiteral("1 row had a date Orvu could not read")
                                         : QStringLiteral("%1 rows had a date Orvu could not read")
                                               .arg(Fmt::number(double(undatedRows), 0)));
        if (overlongRows > 0)
            reasons << (overlongRows == 1 ? QStringLiteral("1 row had a cell too long to read")
                                          : QStringLiteral("%1 rows had a cell too long to read")
                                                .arg(Fmt::number(double(overlongRows), 0)));
        toast += QStringLiteral(" (") + reasons.join(QStringLiteral("; ")) + QLatin1Char(')');
    }
    // Rows that were read but gave no value, and sheets that gave nothing, are said too.
    QStringList alsoLeftOut;
    for (const LeftOutRows &rows : sheet.leftOutRows) {
        if (rows.reason != LeftOutReason::pastRowCap && rows.reason != LeftOutReason::unreadDate
            && rows.reason != LeftOutReason::overlongCell)
            alsoLeftOut << rows.text();
    }
    for (const SkippedSheet &skipped : sheet.skippedSheets)
        alsoLeftOut << skipped.text();
    if (!alsoLeftOut.isEmpty())
        toast += (sheet.foundValueCount || !sheet.rowsReadText().isEmpty() ? QStringLiteral("; ") : QStringLiteral(": "))
                 + alsoLeftOut.join(QStringLiteral("; "));
    m_host.showToast(toast + QStringLiteral(". Review the detected rows before using them in trends."));
    co_return true;
}

} // namespace orvu::app
