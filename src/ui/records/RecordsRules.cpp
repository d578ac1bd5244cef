/*
 * Decides the wording, badges, buttons and filter rules of the records library. The functions in
 * the records namespace work on typed values and keep no changing state, so equal arguments give
 * equal answers. The RecordsRules methods below them form a thin layer for callers that hold
 * strings and indexes: they turn raw text into enums, with a fallback for unknown text, call the
 * typed function and hand back strings or maps. Some values make a round trip through the caller:
 * action keys from cardActions() return to actionEnabled(), and menu indexes from ocrMenuItems()
 * return to ocrMenuLabel() and ocrHelp().
 */
#include "RecordsRules.h"

#include "insights/RecordText.h"
#include "intake/ExternalOCRProcessor.h"
#include "model/Fmt.h"
#include "model/RawEnum.h"
#include "ui/kit/ViewRules.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace orvu::ui::records {

namespace {
const QString middleDot = QStringLiteral(" \u00b7 ");

// Adds a plain "s" for any count but 1, zero included, so the noun must form its plural that way:
// "AI result" becomes "AI results".
QString plural(qint64 count, const QString &noun)
{
    return rules::countNumber(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

bool isScannedKind(HealthReportSourceKind kind)
{
    return kind == HealthReportSourceKind::pdf || kind == HealthReportSourceKind::image;
}
} // namespace

QString displayName(const QString &fileName)
{
    return recordtext::fileStem(fileName);
}

// Writes a size in decimal units, 1000 to a step. 1,234,567 bytes are 1234.567 KB, which is too
// large for KB, and then 1.234567 MB, shown with at most one decimal place as about 1.2 MB.
QString byteCount(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    // Sizes below 1000 bytes either way are written out in bytes, so the unit loop starts with at
    // least 1 KB.
    if (bytes > -1000 && bytes < 1000)
        return plural(bytes, QStringLiteral("byte"));
    // Each unit is paired with the decimal places used both for the rounding test and for the
    // final text. The two must agree, or a value could be tested at one precision and shown at
    // another.
    static const std::array<std::pair<const char *, int>, 6> units{
        {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    // Converted to double before the sign is dropped, because the smallest qint64 has no positive
    // counterpart. The sign is put back in the result.
    double value = std::abs(double(bytes));
    std::size_t unit = 0;
    value /= 1000;
    // Stops at the last unit at the latest, so the index stays inside the table.
    while (unit + 1 < units.size()) {
        // 999,499 bytes round to 999 KB and stay there. 999,500 bytes are 999.5 KB, which rounds
        // to 1000, so they move on to 0.9995 MB and round to 1 MB.
        const double scale = std::pow(10.0, units[unit].second);
        // A value that rounds up to 1000 of a unit is shown in the next one ("1 MB", not "1,000 KB").
        if (std::round(value * scale) / scale < 1000)
            break;
        value /= 1000;
        ++unit;
    }
    return (bytes < 0 ? QStringLiteral("-") : QString()) + Fmt::number(value, units[unit].second) + QLatin1Char(' ')
        + QLatin1String(units[unit].first);
}

QString kindLabel(HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: return QStringLiteral("PDF");
    case HealthReportSourceKind::image: return QStringLiteral("IMAGE");
    case HealthReportSourceKind::markdown: return QStringLiteral("MD");
    case HealthReportSourceKind::text: return QStringLiteral("TEXT");
    }
    // Reached just by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a kind added later.
    return {};
}

QString metadataLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 bytes,
                     const QDateTime &importedAt)
{
    return kindLabel(kind) + middleDot + sourceSummary + middleDot + byteCount(bytes) + middleDot
        + QStringLiteral("added ") + Fmt::abbreviatedDateTime(importedAt);
}

// For 2 analyses, 14 markers and 3 flagged values this reads "2 AI results · 14 values in selected
// result · 3 flagged".
QString analysisLine(qint64 analyses, qint64 markers, qint64 flagged)
{
    return plural(analyses, QStringLiteral("AI result")) + middleDot + rules::countNumber(markers)
        + QStringLiteral(" values in selected result") + middleDot + rules::countNumber(flagged)
        + QStringLiteral(" flagged");
}

// A PDF with 12 candidates, 2 scanned pages and nothing marked reads "Private OCR scan · 12
// numeric candidates · 2 image sources scanned".
QString localScanLine(HealthReportSourceKind kind, qint64 candidates, qint64 ocrPages, qint64 marked)
{
    QString line = (isScannedKind(kind) ? QStringLiteral("Private OCR scan") : QStringLiteral("Private text extraction"))
        + middleDot + plural(candidates, QStringLiteral("numeric candidate")) + middleDot
        + plural(ocrPages, QStringLiteral("image source")) + QStringLiteral(" scanned");
    // With nothing marked the last part is left out, so no "0 marked" appears.
    if (marked > 0)
        line += middleDot + rules::countNumber(marked) + QStringLiteral(" marked for review");
    return line;
}

QString undatedLine(bool hasLocalScan, bool dated, qint64 values)
{
    // The sentence is for a finished scan that has values but no date; in the other cases the
    // empty string means that there is nothing to say.
    if (!hasLocalScan || dated || values <= 0)
        return {};
    // Verb and pronoun follow the number: 1 gives "this value stays", 3 gives "these 3 values
    // stay".
    return QStringLiteral("No report date was found, so ")
        + (values == 1 ? QStringLiteral("this value stays") : QStringLiteral("these ") + rules::countNumber(values)
                                                                   + QStringLiteral(" values stay"))
        + QStringLiteral(" out of History and trends.");
}

// A scan that exists hides the error text, even if an error is still passed in. The missing value
// stands for "no line", which is kept apart from an error whose text is empty.
std::optional<QString> localScanErrorLine(bool hasLocalScan, const std::optional<QString> &error)
{
    if (hasLocalScan || !error)
        return std::nullopt;
    return QStringLiteral("Local extraction: ") + *error;
}

Badge badge(bool underLocalExtraction, ReportStatus status)
{
    // Tested first, so a report that is being extracted and analyzed at once shows the extraction.
    if (underLocalExtraction)
        return Badge::ocrScanning;
    if (status == ReportStatus::analyzing)
        return Badge::analyzing;
    return Badge::pill;
}

QString badgeText(Badge badge)
{
    switch (badge) {
    case Badge::ocrScanning: return QStringLiteral("OCR SCANNING");
    case Badge::analyzing: return QStringLiteral("ANALYZING");
    // The pill has no fixed text; its wording comes from pillText() and depends on the status.
    case Badge::pill: break;
    }
    return {};
}

QString pillText(ReportStatus status, bool reviewed)
{
    // A review outranks the status: even a failed report reads "USER REVIEWED" here.
    if (reviewed)
        return QStringLiteral("USER REVIEWED");
    switch (status) {
    case ReportStatus::ready: return QStringLiteral("READY TO ANALYZE");
    case ReportStatus::analyzing: return QStringLiteral("ANALYZING");
    case ReportStatus::analyzed: return QStringLiteral("ANALYZED");
    case ReportStatus::failed: return QStringLiteral("NEEDS ATTENTION");
    }
    return {};
}

bool pillUrgent(ReportStatus status)
{
    return status == ReportStatus::failed;
}

// Builds the buttons in the order they are listed: the two fixed ones, one local step, one or two
// for the AI analysis, and removal last. A PDF that is ready and was never scanned gets original,
// ocrEngine, scanOCR, analyzeAI and remove.
QList<CardAction> cardActions(HealthReportSourceKind kind, ReportStatus status, bool hasLocalScan,
                              bool hasLocalScanError, qint64 localValues, bool localDated)
{
    QList<CardAction> actions{CardAction::original, CardAction::ocrEngine};
    // Exactly one local action is added. Values that were found can be opened, as a trend if they
    // are dated and as a plain list if not. A scan without values, or a failed one, offers a
    // retry, and otherwise the first step depends on the kind of source.
    if (hasLocalScan && localValues > 0)
        actions.append(localDated ? CardAction::ocrTrend : CardAction::localValues);
    else if (hasLocalScan || hasLocalScanError)
        actions.append(CardAction::retryScan);
    else
        actions.append(isScannedKind(kind) ? CardAction::scanOCR : CardAction::extractText);
    switch (status) {
    case ReportStatus::ready:
    case ReportStatus::failed:
        actions.append(CardAction::analyzeAI);
        break;
    case ReportStatus::analyzing:
        actions.append(CardAction::cancelAnalysis);
        break;
    case ReportStatus::analyzed:
        // An analyzed report is the one status that adds two buttons.
        actions.append({CardAction::analyzeAgain, CardAction::insights});
        break;
    }
    actions.append(CardAction::remove);
    return actions;
}

// These strings identify the buttons outside the enum, and several differ from the enumerator's
// name, such as "scan" for scanOCR and "delete" for remove. They must stay distinct, because
// RecordsRules::actionEnabled() finds the action again by its key.
QString actionKey(CardAction action)
{
    switch (action) {
    case CardAction::original: return QStringLiteral("original");
    case CardAction::ocrEngine: return QStringLiteral("ocrEngine");
    case CardAction::retryScan: return QStringLiteral("retryScan");
    case CardAction::scanOCR: return QStringLiteral("scan");
    case CardAction::extractText: return QStringLiteral("extractText");
    case CardAction::ocrTrend: return QStringLiteral("ocrTrend");
    case CardAction::localValues: return QStringLiteral("values");
    case CardAction::analyzeAI: return QStringLiteral("analyze");
    case CardAction::cancelAnalysis: return QStringLiteral("cancel");
    case CardAction::analyzeAgain: return QStringLiteral("analyzeAgain");
    case CardAction::insights: return QStringLiteral("insights");
    case CardAction::remove: return QStringLiteral("delete");
    }
    return {};
}

QString actionTitle(CardAction action)
{
    switch (action) {
    case CardAction::original: return QStringLiteral("Original");
    // The engine menu has no fixed title; ocrMenuLabel() makes its label from a mode.
    case CardAction::ocrEngine: return {};
    case CardAction::retryScan: return QStringLiteral("Retry scan");
    case CardAction::scanOCR: return QStringLiteral("Scan OCR");
    case CardAction::extractText: return QStringLiteral("Extract text");
    case CardAction::ocrTrend: return QStringLiteral("OCR trend");
    case CardAction::localValues: return QStringLiteral("Values");
    case CardAction::analyzeAI: return QStringLiteral("Analyze AI");
    case CardAction::cancelAnalysis: return QStringLiteral("Cancel");
    case CardAction::analyzeAgain: return QStringLiteral("Analyze again");
    case CardAction::insights: return QStringLiteral("Insights");
    case CardAction::remove: return QStringLiteral("Delete");
    }
    return {};
}

bool actionEnabled(CardAction action, bool anyLocalExtraction)
{
    // These three start a local extraction, so they are blocked while one is running. Opening
    // values or a trend, and the AI actions, stay enabled.
    const bool localStep = action == CardAction::retryScan || action == CardAction::scanOCR
        || action == CardAction::extractText;
    return !(localStep && anyLocalExtraction);
}

QString actionStyle(CardAction action)
{
    switch (action) {
    case CardAction::analyzeAI:
    case CardAction::insights:
        return QStringLiteral("primary");
    case CardAction::remove:
        return QStringLiteral("plainDanger");
    case CardAction::ocrEngine:
        return QStringLiteral("menu");
    // An action added later falls in here and gets the secondary look without any compiler notice.
    default:
        return QStringLiteral("secondary");
    }
}

// The measurements filter is accepted neither here nor in listsSheets(), so under it both record
// lists are empty.
bool listsReports(RecordLibraryFilter filter)
{
    return filter == RecordLibraryFilter::all || filter == RecordLibraryFilter::reports;
}

bool listsSheets(RecordLibraryFilter filter)
{
    return filter == RecordLibraryFilter::all || filter == RecordLibraryFilter::data;
}

bool showsMeasurements(RecordLibraryFilter filter)
{
    return filter == RecordLibraryFilter::all || filter == RecordLibraryFilter::measurements;
}

// Compares without regard to case and keeps white space inside the query: " blood  test " looks
// for "blood  test" with both inner spaces.
bool matchesQuery(const QString &fileName, const QString &query, bool testWholeName)
{
    // White space and line breaks, Unicode's included, are cut from both ends.
    static const QRegularExpression edges(QStringLiteral("^\\s+|\\s+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    // A copy, because remove() changes the string in place.
    QString needle = query;
    needle.remove(edges);
    if (needle.isEmpty())
        return true;
    // The whole name matters for searches that touch the extension: "pdf" finds "scan.pdf" by its
    // whole name, but not by the stem "scan".
    return displayName(fileName).contains(needle, Qt::CaseInsensitive)
        || (testWholeName && fileName.contains(needle, Qt::CaseInsensitive));
}

// A failed report counts as waiting too, so it can be picked by RecordFilterModel and is offered
// the same analyze button as a ready one.
bool awaitsAnalysis(ReportStatus status)
{
    return status == ReportStatus::ready || status == ReportStatus::failed;
}

bool showsNoMatch(qint64 listedReports, qint64 listedSheets, RecordLibraryFilter filter, bool hasMeasurements)
{
    if (listedReports > 0 || listedSheets > 0)
        return false;
    // Measurements that are on show count as a match. With both lists empty and measurements
    // present, the filter "all" gives false, while "reports" gives true.
    return !(showsMeasurements(filter) && hasMeasurements);
}

// Sorts the banner into three states. A scan that found nothing falls back to "scan", the same as
// no scan at all; callers that need the difference test hasLocalScan themselves.
QString bannerLocalStep(bool hasLocalScan, qint64 localValues, bool localDated)
{
    if (!hasLocalScan || localValues <= 0)
        return QStringLiteral("scan");
    return localDated ? QStringLiteral("trend") : QStringLiteral("values");
}

QString bannerHeadline(bool hasLocalScan, qint64 localValues, bool localDated)
{
    if (!hasLocalScan)
        return QStringLiteral("Extract privately before using AI.");
    // Reached just after a scan, so zero here means that the scan found nothing, not that it is
    // still to come.
    if (localValues <= 0)
        return QStringLiteral("Local extraction found no values.");
    return localDated ? QStringLiteral("Your local preview is ready.") : QStringLiteral("Your local values are ready.");
}

QString bannerBody(const QString &fileName, const QString &sourceSummary, bool hasLocalScan, qint64 localValues,
                   bool localDated)
{
    if (!hasLocalScan)
        return displayName(fileName) + middleDot + sourceSummary
            + QStringLiteral(". Local extraction runs on this computer and requires no AI connection.");
    if (localValues <= 0)
        return QStringLiteral("No reliable numeric rows were detected. Choose another OCR engine and scan again, or "
                              "connect an AI for a deeper reading.");
    if (localDated)
        return QStringLiteral("Review the source-linked extraction candidates and trend preview. Connect an AI only "
                              "when you want a deeper explanation.");
    // The returns above leave a finished scan with undated values, so the fixed arguments are true
    // to the state and undatedLine() cannot come back empty.
    return undatedLine(true, false, localValues)
        + QStringLiteral(" The report's page lists each with its page and source text.");
}

QString bannerLocalAction(HealthReportSourceKind kind, bool hasLocalScan, qint64 localValues, bool localDated)
{
    const QString step = bannerLocalStep(hasLocalScan, localValues, localDated);
    if (step == QLatin1String("trend"))
        return QStringLiteral("View local trend");
    if (step == QLatin1String("values"))
        return QStringLiteral("View values");
    // The step is "scan" here. An existing scan must have found no values, so a retry is offered;
    // otherwise the first step is named after the kind of source.
    if (hasLocalScan)
        return QStringLiteral("Retry scan");
    return isScannedKind(kind) ? QStringLiteral("Scan with OCR \u00b7 no AI") : QStringLiteral("Extract text \u00b7 no AI");
}

QString bannerAIAction(qint64 connectedProviders)
{
    return connectedProviders > 0 ? QStringLiteral("Choose AI & analyze") : QStringLiteral("Connect AI later");
}

QString sheetKindBadge(DataSheetKind kind)
{
    return rawValue(kind).toUpper();
}

QString sheetDetailLine(qint64 rows, qint64 foundValues, qint64 bytes, const QString &rowsRead)
{
    QString detected = plural(rows, QStringLiteral("detected row"));
    // The total is mentioned when more values were found than rows are counted: 100 rows out of
    // 250 read "100 detected rows of 250 found".
    if (foundValues > rows)
        detected += QStringLiteral(" of ") + rules::countNumber(foundValues) + QStringLiteral(" found");
    // The caller's note on the rows read is optional; an empty one is dropped together with its
    // separator.
    if (!rowsRead.isEmpty())
        detected += middleDot + rowsRead;
    return detected + middleDot + byteCount(bytes) + middleDot + QStringLiteral("encrypted");
}

QString sheetReviewText(bool reviewed)
{
    return reviewed ? QStringLiteral("REVIEWED") : QStringLiteral("REVIEW NEEDED");
}

QString ocrCompactCode(OCRProcessingMode mode)
{
    switch (mode) {
    case OCRProcessingMode::automatic: return QStringLiteral("AUTO");
    case OCRProcessingMode::onDevice: return QStringLiteral("ON-DEVICE");
    case OCRProcessingMode::tesseract: return QStringLiteral("TESSERACT");
    case OCRProcessingMode::pythonTesseract: return QStringLiteral("PY-TESS");
    case OCRProcessingMode::paddleOCR: return QStringLiteral("PADDLE");
    }
    return {};
}

QString ocrHelp(OCRProcessingMode mode)
{
    switch (mode) {
    case OCRProcessingMode::automatic:
        return QStringLiteral("Use on-device recognition first for the safest zero-install local scan.");
    case OCRProcessingMode::onDevice:
        return QStringLiteral("Native on-device OCR. No extra install required.");
    case OCRProcessingMode::tesseract:
        return QStringLiteral("Use a local Tesseract command-line install for report images.");
    case OCRProcessingMode::pythonTesseract:
        return QStringLiteral("Use local Python with pytesseract and Pillow when installed.");
    case OCRProcessingMode::paddleOCR:
        return QStringLiteral("Use a local PaddleOCR command-line install when available.");
    }
    return {};
}

QString ocrMenuLabel(OCRProcessingMode mode, bool compact)
{
    // The plus binds tighter than the conditional, so the "OCR: " prefix goes to the full title
    // and not to the compact code.
    return compact ? ocrCompactCode(mode) : QStringLiteral("OCR: ") + ocrmode::title(mode);
}

QString ocrItemTitle(OCRProcessingMode mode, bool available)
{
    return ocrmode::title(mode) + (available ? QString() : QStringLiteral(" \u00b7 not installed"));
}

} // namespace orvu::ui::records

namespace orvu::ui {

namespace {
// Text that names no enumerator gives the fallback silently, so a caller's misspelling shows up as
// a wrong label and not as an error.
template<typename E>
E rawOr(const QString &raw, E fallback)
{
    return fromRawValue<E>(raw).value_or(fallback);
}

// The index counts in the order of allCases(), as ocrMenuItems() hands it out. An index out of
// range, negative ones included, gives the automatic mode.
OCRProcessingMode ocrModeAt(int index)
{
    return allCases<OCRProcessingMode>().value(index, OCRProcessingMode::automatic);
}

// The titles must match those of filterTitles() letter for letter. "All" has no test of its own:
// it reaches the last line like any unknown title, so a changed title would quietly list
// everything.
records::RecordLibraryFilter filterNamed(const QString &title)
{
    using F = records::RecordLibraryFilter;
    if (title == QLatin1String("Reports"))
        return F::reports;
    if (title == QLatin1String("Data sheets"))
        return F::data;
    if (title == QLatin1String("Measurements"))
        return F::measurements;
    return F::all;
}
} // namespace

QStringList RecordsRules::filterTitles()
{
    return {QStringLiteral("All"), QStringLiteral("Reports"), QStringLiteral("Data sheets"), QStringLiteral("Measurements")};
}

QString RecordsRules::metadataLine(const QString &kind, const QString &sourceSummary, qint64 bytes,
                                   const QDateTime &importedAt)
{
    // An unknown kind is described as a PDF.
    return records::metadataLine(rawOr(kind, HealthReportSourceKind::pdf), sourceSummary, bytes, importedAt);
}

QString RecordsRules::localScanLine(const QString &kind, int candidates, int ocrPages, int marked)
{
    return records::localScanLine(rawOr(kind, HealthReportSourceKind::pdf), candidates, ocrPages, marked);
}

QString RecordsRules::localScanErrorLine(bool hasLocalScan, const QVariant &error)
{
    // A null or invalid variant means that there was no error; any other value is taken as its
    // text. The caller gets an empty string where the typed function gives no line.
    const std::optional<QString> text = error.isNull() || !error.isValid() ? std::nullopt
                                                                           : std::optional<QString>(error.toString());
    return records::localScanErrorLine(hasLocalScan, text).value_or(QString());
}

QString RecordsRules::badge(bool underLocalExtraction, const QString &status)
{
    // An unknown status is read as ready, which leads to the pill unless an extraction is running.
    switch (records::badge(underLocalExtraction, rawOr(status, ReportStatus::ready))) {
    case records::Badge::ocrScanning: return QStringLiteral("ocrScanning");
    case records::Badge::analyzing: return QStringLiteral("analyzing");
    case records::Badge::pill: break;
    }
    return QStringLiteral("pill");
}

// Takes the names that badge() gives out. "pill" and unknown names both give an empty text.
QString RecordsRules::badgeText(const QString &badge)
{
    if (badge == QLatin1String("ocrScanning"))
        return records::badgeText(records::Badge::ocrScanning);
    if (badge == QLatin1String("analyzing"))
        return records::badgeText(records::Badge::analyzing);
    return {};
}

QString RecordsRules::pillText(const QString &status, bool reviewed)
{
    return records::pillText(rawOr(status, ReportStatus::ready), reviewed);
}

bool RecordsRules::pillUrgent(const QString &status)
{
    return records::pillUrgent(rawOr(status, ReportStatus::ready));
}

QVariantList RecordsRules::cardActions(const QString &kind, const QString &status, bool hasLocalScan,
                                       bool hasLocalScanError, int localValues, bool localDated)
{
    QVariantList list;
    for (const records::CardAction action : records::cardActions(rawOr(kind, HealthReportSourceKind::pdf),
                                                                 rawOr(status, ReportStatus::ready), hasLocalScan,
                                                                 hasLocalScanError, localValues, localDated)) {
        // The maps carry no enabled state; the caller asks actionEnabled() for that with the key.
        list.append(QVariantMap{{QStringLiteral("key"), records::actionKey(action)},
                                {QStringLiteral("title"), records::actionTitle(action)},
                                {QStringLiteral("style"), records::actionStyle(action)}});
    }
    return list;
}

bool RecordsRules::actionEnabled(const QString &key, bool anyLocalExtraction)
{
    using A = records::CardAction;
    // Searches just the actions that can be blocked, and other keys, unknown ones included, count
    // as enabled. If records::actionEnabled() comes to block a further action, it has to be added
    // to this list as well.
    for (const A action : {A::retryScan, A::scanOCR, A::extractText}) {
        if (records::actionKey(action) == key)
            return records::actionEnabled(action, anyLocalExtraction);
    }
    return true;
}

// RecordFilterModel asks this and listsSheets() for the rows it tests, so a change here also
// changes which rows its lists let through.
bool RecordsRules::listsReports(const QString &filter)
{
    return records::listsReports(filterNamed(filter));
}

bool RecordsRules::listsSheets(const QString &filter)
{
    return records::listsSheets(filterNamed(filter));
}

bool RecordsRules::showsMeasurements(const QString &filter)
{
    return records::showsMeasurements(filterNamed(filter));
}

bool RecordsRules::showsNoMatch(int listedReports, int listedSheets, const QString &filter, bool hasMeasurements)
{
    return records::showsNoMatch(listedReports, listedSheets, filterNamed(filter), hasMeasurements);
}

QString RecordsRules::bannerLocalAction(const QString &kind, bool hasLocalScan, int localValues, bool localDated)
{
    return records::bannerLocalAction(rawOr(kind, HealthReportSourceKind::pdf), hasLocalScan, localValues, localDated);
}

QString RecordsRules::sheetKindBadge(const QString &kind)
{
    // An unknown kind gets the CSV badge.
    return records::sheetKindBadge(rawOr(kind, DataSheetKind::csv));
}

QString RecordsRules::ocrMenuLabel(int mode, bool compact)
{
    return records::ocrMenuLabel(ocrModeAt(mode), compact);
}

QString RecordsRules::ocrHelp(int mode)
{
    return records::ocrHelp(ocrModeAt(mode));
}

QVariantList RecordsRules::ocrMenuItems()
{
    // Uses the search folders a default configuration starts with; the overload lets a caller
    // supply others.
    return ocrMenuItems(ExternalOCRConfiguration().searchFolders);
}

QVariantList RecordsRules::ocrMenuItems(const QStringList &searchFolders)
{
    ExternalOCRConfiguration configuration;
    configuration.searchFolders = searchFolders;
    QVariantList items;
    const QList<OCRProcessingMode> modes = allCases<OCRProcessingMode>();
    for (qsizetype index = 0; index < modes.size(); ++index) {
        // Availability is asked for anew on each call and not kept here. A missing engine stays in
        // the menu and is marked in its title, so the positions do not shift.
        const bool available = ExternalOCRProcessor::isAvailable(modes[index], configuration);
        // The position in allCases() serves as the mode number, and ocrModeAt() reads it back from
        // the same list. Leaving out or reordering entries here alone would make the menu choose
        // the wrong engine.
        items.append(QVariantMap{{QStringLiteral("mode"), int(index)},
                                 {QStringLiteral("title"), records::ocrItemTitle(modes[index], available)}});
    }
    return items;
}

} // namespace orvu::ui
