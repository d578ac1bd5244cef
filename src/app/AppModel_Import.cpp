// Importing records and data sheets into the vault.

#include "app/AppModel.h"

#include "app/ChosenFile.h"
#include "app/RecordFingerprint.h"
#include "app/ViewValues.h"
#include "intake/HealthDataSheetImporter.h"
#include "intake/ReportDocumentError.h"
#include "model/RawEnum.h"
#include "model/TextForms.h"
#include "vault/SecureStoreError.h"

namespace orvu::app {

namespace {

constexpr qint64 recordByteLimit = 20'971'520;
constexpr qint64 dataSheetByteLimit = 26'214'400;

const QString duplicateToast = QStringLiteral("This exact file is already in the private library.");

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

} // namespace

struct AppModel::ImportTexts
{
    QString notAFile;
    QString tooLarge;
    QString fallback;
};

std::optional<std::pair<QByteArray, QString>> AppModel::readImportFile(const QUrl &url, qint64 largest,
                                                                        const ImportTexts &texts)
{
    // Sealing an original needs the vault key: while the vault is blocked it would make a new one
    // and leave the stored library unreadable.
    if (!requireLoadedWorkspace())
        return std::nullopt;
    if (!url.isLocalFile()) {
        showToast(texts.notAFile);
        return std::nullopt;
    }

    ChosenFile file;
    try {
        file = readChosenFile(url.toLocalFile(), largest);
    } catch (...) {
        failImport(std::current_exception(), texts.fallback);
        return std::nullopt;
    }
    switch (file.outcome) {
    case ChosenFile::Outcome::read:
        break;
    case ChosenFile::Outcome::notRegularFile:
        showToast(texts.notAFile);
        return std::nullopt;
    case ChosenFile::Outcome::sizeOutOfBounds:
        showToast(texts.tooLarge);
        return std::nullopt;
    case ChosenFile::Outcome::changedWhileRead:
        // Whatever was read is not one version of the file: import nothing.
        showToast(texts.fallback);
        return std::nullopt;
    }

    QString fingerprint = RecordFingerprint::make(file.bytes);
    const auto sameContent = [&fingerprint](const auto &item) { return item.contentFingerprint == fingerprint; };
    if (std::any_of(m_reports.cbegin(), m_reports.cend(), sameContent)
        || std::any_of(m_dataSheets.cbegin(), m_dataSheets.cend(), sameContent)) {
        showToast(duplicateToast);
        return std::nullopt;
    }
    return std::make_pair(std::move(file.bytes), std::move(fingerprint));
}

void AppModel::failImport(std::exception_ptr error, const QString &fallback)
{
    QString sentence;
    try {
        std::rethrow_exception(error);
    } catch (const SecureStoreError &vaultError) {
        setIsLocalVaultReady(false);
        sentence = vaultError.message();
    } catch (const OrvuError &orvuError) {
        sentence = orvuError.message();
    } catch (const std::exception &other) {
        sentence = QString::fromLocal8Bit(other.what());
    } catch (...) {
    }
    showToast(sentence.isEmpty() ? fallback : sentence);
}

bool AppModel::importHealthRecord(const QUrl &url)
{
    static const ImportTexts texts{QStringLiteral("Choose a supported health-record file."),
                                   QStringLiteral("Choose a health record smaller than 20 MB."),
                                   QStringLiteral("Orvu could not import this health record.")};
    auto file = readImportFile(url, recordByteLimit, texts);
    if (!file)
        return false;
    const auto &[bytes, fingerprint] = *file;
    const QString fileName = lastPathComponent(url);

    HealthReport report;
    try {
        const std::optional<HealthReportSourceKind> kind = sourcekind::detect(fileName);
        if (!kind)
            throw ReportDocumentError(ReportDocumentError::Kind::unsupported);
        report.sourceKind = *kind;
        report.pageCount = m_ports.intake->validate(bytes, *kind);
        report.id = QUuid::createUuid();
        report.encryptedPath = m_ports.vault->storeReport(bytes, report.id);
    } catch (...) {
        failImport(std::current_exception(), texts.fallback);
        return false;
    }
    report.fileName = fileName;
    report.importedAt = m_ports.clock->now();
    report.byteCount = bytes.size();
    report.contentFingerprint = fingerprint;
    report.status = ReportStatus::ready;

    QList<HealthReport> reports = m_reports;
    reports.prepend(report);
    setReportList(std::move(reports));
    setSelectedReportUuid(report.id);
    if (!persist()) {
        // The save rolled the list back and said why; the sealed copy goes too.
        try {
            m_ports.vault->deleteReport(report.encryptedPath);
        } catch (...) {
        }
        return false;
    }
    setSelection(toView(OrvuSection::records));
    showToast(text::capitalized(importLabel(report.sourceKind))
              + QStringLiteral(" encrypted. Local extraction is starting."));
    scanReport(report.id, OrvuSection::biomarkers);
    return true;
}

bool AppModel::importDataSheet(const QUrl &url)
{
    static const ImportTexts texts{QStringLiteral("Choose a CSV, TSV, JSON, or XLSX data sheet."),
                                   QStringLiteral("Choose a data sheet smaller than 25 MB."),
                                   QStringLiteral("Orvu could not import this data sheet.")};
    auto file = readImportFile(url, dataSheetByteLimit, texts);
    if (!file)
        return false;
    const auto &[bytes, fingerprint] = *file;
    const QString fileName = lastPathComponent(url);

    HealthDataSheet sheet;
    try {
        ParsedHealthDataSheet parsed = m_ports.intake->parseDataSheet(bytes, fileName);
        sheet.kind = parsed.kind;
        sheet.biomarkers = std::move(parsed.biomarkers);
        sheet.id = QUuid::createUuid();
        sheet.encryptedPath = m_ports.vault->storeReport(bytes, sheet.id);
    } catch (...) {
        failImport(std::current_exception(), texts.fallback);
        return false;
    }
    sheet.fileName = fileName;
    sheet.importedAt = m_ports.clock->now();
    sheet.byteCount = bytes.size();
    sheet.contentFingerprint = fingerprint;
    sheet.isReviewed = false;

    QList<HealthDataSheet> sheets = m_dataSheets;
    sheets.prepend(sheet);
    setDataSheetList(std::move(sheets));
    if (!persist()) {
        try {
            m_ports.vault->deleteReport(sheet.encryptedPath);
        } catch (...) {
        }
        return false;
    }
    setSelection(toView(OrvuSection::biomarkers));
    showToast(QStringLiteral("Data sheet encrypted. Review the detected rows before using them in trends."));
    return true;
}

} // namespace orvu::app
