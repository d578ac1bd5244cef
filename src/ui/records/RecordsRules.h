#pragma once

#include "model/DataSheet.h"
#include "model/Enumerations.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The rules of the records library: what a report card, its status pill, a data-sheet card, the
// ready-to-analyze banner and the OCR engine menu show for a record's state, and which records
// the library lists for a filter and a name query.
namespace orvu::ui::records {

// --- naming and sizes ------------------------------------------------------------------------

// The name a record is shown by: the last path component of its file name without its final
// extension ("lipid-panel.2024.pdf" → "lipid-panel.2024"; "notes" and "name." unchanged).
QString displayName(const QString &fileName);
// A size in the file style of the byte-count formatter: decimal units (1 KB = 1000 bytes),
// whole KB, MB with one fraction digit, GB and above with two, in the user's locale; under
// 1 KB "1 byte", "999 bytes"; zero "Zero KB".
QString byteCount(qint64 bytes);

// --- report card ------------------------------------------------------------------------------

// "PDF", "IMAGE", "MD", "TEXT".
QString kindLabel(HealthReportSourceKind kind);
// "PDF · 2 pages · 13 KB · added Mar 2, 2026, 9:12 AM".
QString metadataLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 bytes,
                     const QDateTime &importedAt);
// "2 AI results · 14 values in selected result · 3 flagged" (flagged: low, high or critical).
QString analysisLine(qint64 analyses, qint64 markers, qint64 flagged);
// "Private OCR scan · 12 numeric candidates · 1 image source scanned" (PDF and image),
// "Private text extraction · …" (Markdown and text); " · 2 marked for review" follows when the
// extraction marked values. The candidates are the report's values as every view counts them (a
// value repeated on another page once).
QString localScanLine(HealthReportSourceKind kind, qint64 candidates, qint64 ocrPages, qint64 marked = 0);
// Why the values of a local extraction without a report date are not in History: "No report date
// was found, so these 62 values stay out of History and trends."; empty when the extraction is
// dated or found nothing.
QString undatedLine(bool hasLocalScan, bool dated, qint64 values);
// "Local extraction: " and the error, shown only while there is no local scan; none otherwise.
std::optional<QString> localScanErrorLine(bool hasLocalScan, const std::optional<QString> &error);

// What stands where the card's status goes: the live extraction badge, the live analysis badge,
// or the status pill.
enum class Badge { ocrScanning, analyzing, pill };
Badge badge(bool underLocalExtraction, ReportStatus status);
// "OCR SCANNING", "ANALYZING" for the two live badges.
QString badgeText(Badge badge);
// The pill's text: "USER REVIEWED" when reviewed, else by status.
QString pillText(ReportStatus status, bool reviewed);
// The pill takes the urgent colour for a failed report, reviewed or not; the accent otherwise.
bool pillUrgent(ReportStatus status);

// The controls of a card's action row, in row order.
enum class CardAction {
    original, ocrEngine, retryScan, scanOCR, extractText, ocrTrend, localValues, analyzeAI, cancelAnalysis,
    analyzeAgain, insights, remove
};
// The local step: without a scan, the scan button ("Retry scan" after a failure); with a scan
// that found values, "OCR trend" (History on the report's own series) when the scan has a report
// date, else "Values" (the report's page, which lists them); with a scan that found none, "Retry
// scan".
QList<CardAction> cardActions(HealthReportSourceKind kind, ReportStatus status, bool hasLocalScan,
                              bool hasLocalScanError, qint64 localValues, bool localDated);
// The action's name in object names ("original", "scan", "delete", …).
QString actionKey(CardAction action);
// The button's label ("Original", "Scan OCR", …; the engine menu has its own label).
QString actionTitle(CardAction action);
// The local-extraction buttons are disabled while any report is under local extraction.
bool actionEnabled(CardAction action, bool anyLocalExtraction);
// The button look: "primary", "secondary", "plainDanger" or "menu" (the engine menu).
QString actionStyle(CardAction action);

// --- library filter ---------------------------------------------------------------------------

enum class RecordLibraryFilter { all, reports, data, measurements };

bool listsReports(RecordLibraryFilter filter);
bool listsSheets(RecordLibraryFilter filter);
bool showsMeasurements(RecordLibraryFilter filter);
// Whether a record passes the name query: the query trimmed of white space and line breaks;
// empty passes everything; otherwise a case-insensitive containment test on the display name,
// and for reports also on the whole file name.
bool matchesQuery(const QString &fileName, const QString &query, bool testWholeName);
// A report the ready banner may speak of: ready or failed.
bool awaitsAnalysis(ReportStatus status);
// "No matching records." shows when nothing is listed, unless the measurements card is shown
// with measurements in it.
bool showsNoMatch(qint64 listedReports, qint64 listedSheets, RecordLibraryFilter filter, bool hasMeasurements);

// --- ready-to-analyze banner ------------------------------------------------------------------

// The banner speaks of the report's local extraction as the card does: none yet, values with a
// report date (History's local preview), values without one (listed on the report's page), or
// no values.
QString bannerHeadline(bool hasLocalScan, qint64 localValues, bool localDated);
QString bannerBody(const QString &fileName, const QString &sourceSummary, bool hasLocalScan, qint64 localValues,
                   bool localDated);
// "Scan with OCR · no AI", "Extract text · no AI", "View local trend", "View values" or
// "Retry scan"; bannerLocalStep() names what it does: "scan", "trend" or "values".
QString bannerLocalAction(HealthReportSourceKind kind, bool hasLocalScan, qint64 localValues, bool localDated);
QString bannerLocalStep(bool hasLocalScan, qint64 localValues, bool localDated);
// "Choose AI & analyze" with a connected provider, else "Connect AI later".
QString bannerAIAction(qint64 connectedProviders);

// --- data-sheet card --------------------------------------------------------------------------

// "CSV", "TSV", "JSON", "XLSX".
QString sheetKindBadge(DataSheetKind kind);
// "12 detected rows · 1.2 MB · encrypted"; "20000 detected rows of 21696 found · …" when the
// import kept only the first values; `rowsRead` ("20,000 of 21,700 rows read"), when not empty,
// follows the rows.
QString sheetDetailLine(qint64 rows, qint64 foundValues, qint64 bytes, const QString &rowsRead = {});
// "REVIEWED" or "REVIEW NEEDED".
QString sheetReviewText(bool reviewed);

// --- OCR engine menu --------------------------------------------------------------------------

// "AUTO", "ON-DEVICE", "TESSERACT", "PY-TESS", "PADDLE".
QString ocrCompactCode(OCRProcessingMode mode);
// The hover help of the mode.
QString ocrHelp(OCRProcessingMode mode);
// "OCR: Auto", or the compact code.
QString ocrMenuLabel(OCRProcessingMode mode, bool compact);
// The item of the mode: its title, with " · not installed" when its engine is missing.
QString ocrItemTitle(OCRProcessingMode mode, bool available);

} // namespace orvu::ui::records

namespace orvu::ui {

// The rules above for QML (the singleton "RecordsRules"). Record fields arrive as the list
// models give them: enumerations as raw values ("pdf", "ready", "csv"), the filter as its title
// ("All", "Reports", "Data sheets", "Measurements"); the OCR engine as the coordinator's view
// enumeration (AppModel.OCRMode, whose case order is the model's).
class RecordsRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The filter titles in segment order.
    Q_INVOKABLE static QStringList filterTitles();

    Q_INVOKABLE static QString displayName(const QString &fileName) { return records::displayName(fileName); }
    Q_INVOKABLE static QString metadataLine(const QString &kind, const QString &sourceSummary, qint64 bytes,
                                            const QDateTime &importedAt);
    Q_INVOKABLE static QString analysisLine(int analyses, int markers, int flagged)
    {
        return records::analysisLine(analyses, markers, flagged);
    }
    Q_INVOKABLE static QString localScanLine(const QString &kind, int candidates, int ocrPages, int marked = 0);
    Q_INVOKABLE static QString undatedLine(bool hasLocalScan, bool dated, int values)
    {
        return records::undatedLine(hasLocalScan, dated, values);
    }
    // "" for none.
    Q_INVOKABLE static QString localScanErrorLine(bool hasLocalScan, const QVariant &error);
    // "ocrScanning", "analyzing" or "pill".
    Q_INVOKABLE static QString badge(bool underLocalExtraction, const QString &status);
    Q_INVOKABLE static QString badgeText(const QString &badge);
    Q_INVOKABLE static QString pillText(const QString &status, bool reviewed);
    Q_INVOKABLE static bool pillUrgent(const QString &status);
    // [{"key", "title", "style"}, …] in row order.
    Q_INVOKABLE static QVariantList cardActions(const QString &kind, const QString &status, bool hasLocalScan,
                                                bool hasLocalScanError, int localValues, bool localDated);
    // Whether the action named by its key is enabled.
    Q_INVOKABLE static bool actionEnabled(const QString &key, bool anyLocalExtraction);

    Q_INVOKABLE static bool listsReports(const QString &filter);
    Q_INVOKABLE static bool listsSheets(const QString &filter);
    Q_INVOKABLE static bool showsMeasurements(const QString &filter);
    Q_INVOKABLE static bool showsNoMatch(int listedReports, int listedSheets, const QString &filter,
                                         bool hasMeasurements);

    Q_INVOKABLE static QString bannerHeadline(bool hasLocalScan, int localValues, bool localDated)
    {
        return records::bannerHeadline(hasLocalScan, localValues, localDated);
    }
    Q_INVOKABLE static QString bannerBody(const QString &fileName, const QString &sourceSummary, bool hasLocalScan,
                                          int localValues, bool localDated)
    {
        return records::bannerBody(fileName, sourceSummary, hasLocalScan, localValues, localDated);
    }
    Q_INVOKABLE static QString bannerLocalAction(const QString &kind, bool hasLocalScan, int localValues,
                                                 bool localDated);
    Q_INVOKABLE static QString bannerLocalStep(bool hasLocalScan, int localValues, bool localDated)
    {
        return records::bannerLocalStep(hasLocalScan, localValues, localDated);
    }
    Q_INVOKABLE static QString bannerAIAction(int connectedProviders)
    {
        return records::bannerAIAction(connectedProviders);
    }

    Q_INVOKABLE static QString sheetKindBadge(const QString &kind);
    Q_INVOKABLE static QString sheetDetailLine(int rows, double foundValues, qint64 bytes,
                                               const QString &rowsRead = {})
    {
        return records::sheetDetailLine(rows, qint64(foundValues), bytes, rowsRead);
    }
    Q_INVOKABLE static QString sheetReviewText(bool reviewed) { return records::sheetReviewText(reviewed); }

    Q_INVOKABLE static QString ocrMenuLabel(int mode, bool compact);
    Q_INVOKABLE static QString ocrHelp(int mode);
    // [{"mode" (the view enumeration), "title"}, …] for every engine in menu order, its
    // installation looked up now.
    Q_INVOKABLE static QVariantList ocrMenuItems();
    // The same against other folders (tests).
    static QVariantList ocrMenuItems(const QStringList &searchFolders);
};

} // namespace orvu::ui
