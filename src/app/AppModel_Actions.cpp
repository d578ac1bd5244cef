// Plan actions, exports, the preview and deleting a report or a data sheet.

#include "app/AppModel.h"

#include "app/AnalysisArea.h"
#include "app/DerivedValues.h"
#include "app/ExtractionQueue.h"
#include "app/PresentationArea.h"

#include "app/ViewValues.h"
#include "insights/EvidenceSourceLibrary.h"
#include "insights/HealthExport.h"
#include "insights/PlanActions.h"
#include "model/OrvuError.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"
#include "vault/PrivateFiles.h"

namespace orvu::app {

namespace {

const QString trendSuffix = QStringLiteral(" Trend.png");
const QString trendFallbackTitle = QStringLiteral("Orvu Trend");
const QString workbookFileName = QStringLiteral("Orvu Biomarkers.xlsx");
const QString trendSavedToast = QStringLiteral("PNG trend export saved.");
const QString workbookSavedToast = QStringLiteral("Excel biomarker export saved.");
const QString originalNotOpenedToast = QStringLiteral("The encrypted original could not be opened.");
const QString reportNotDeletedToast = QStringLiteral("The report could not be deleted.");
// The longest proposed export name, in UTF-8 bytes (file systems allow 255).
constexpr qsizetype proposedNameByteLimit = 200;

QString reportDeletedToast()
{
    return QStringLiteral("Report and all provider analyses deleted from %1.").arg(wording::thisComputer());
}

QString describe(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const OrvuError *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// The title a report's preview shows: its file name's last component without the final
// extension ("scan.2024.pdf" -> "scan.2024"; a name that is only an extension stays whole).
QString previewTitleFor(const QString &fileName)
{
    QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

} // namespace

QString AppModel::proposedTrendFileName(const QString &title)
{
    // The title is a marker name from a provider or a data sheet: anything that would change the
    // folder or upset the dialog becomes "-".
    QString stem;
    const QString source = title.isEmpty() ? trendFallbackTitle : title;
    stem.reserve(source.size());
    for (const QChar c : source) {
        const bool unsafe = c == QLatin1Char('/') || c.unicode() == 0 || c.category() == QChar::Other_Control;
        stem.append(unsafe ? QLatin1Char('-') : c);
    }
    while (stem.contains(QLatin1String("..")))
        stem.replace(QLatin1String(".."), QLatin1String("-"));
    qsizetype start = 0;
    while (start < stem.size() && (stem.at(start) == QLatin1Char('.') || stem.at(start).isSpace()))
        ++start;
    stem.remove(0, start);
    if (stem.isEmpty())
        stem = trendFallbackTitle;
    const qsizetype stemLimit = proposedNameByteLimit - trendSuffix.toUtf8().size();
    while (stem.toUtf8().size() > stemLimit) {
        const bool pair = stem.size() >= 2 && stem.back().isLowSurrogate() && stem.at(stem.size() - 2).isHighSurrogate();
        stem.chop(pair ? 2 : 1);
    }
    return stem + trendSuffix;
}

// --- plan actions --------------------------------------------------------------------------------

std::optional<QString> AppModel::actionScopePrefix() const
{
    const std::optional<HealthReport> report = selectedReportRecord();
    if (!report)
        return std::nullopt;
    return ActionScope::prefix(report->id, report->selectedProvider);
}

bool AppModel::isActionComplete(const QString &actionID) const
{
    return ActionScope::isCompleted(actionID, m_completedActionIDs, actionScopePrefix());
}

QString AppModel::scopedActionID(const QString &actionID) const
{
    return ActionScope::key(actionID, actionScopePrefix());
}

void AppModel::toggleAction(const QString &actionID)
{
    if (!m_vault->requireLoaded())
        return;
    const std::optional<QString> prefix = actionScopePrefix();
    QSet<QString> ids = m_completedActionIDs;
    QMap<QString, QDateTime> dates = m_completedActionDates;
    if (ActionScope::isCompleted(actionID, ids, prefix)) {
        // Every form that can make the action count as done goes, with its date.
        for (const QString &key : ActionScope::candidateKeys(actionID, prefix)) {
            ids.remove(key);
            dates.remove(key);
        }
    } else {
        const QString key = ActionScope::key(actionID, prefix);
        ids.insert(key);
        dates.insert(key, m_ports.clock->now());
    }
    setCompletedActionIDSet(std::move(ids));
    setCompletedActionDateMap(std::move(dates));
    (void)persist(); // a failure has rolled back and shown its toast
}

void AppModel::openEvidenceSource(const QString &actionID, const QString &url)
{
    for (const HealthAction &action : m_derived->selectedActions()) {
        if (action.id() != actionID)
            continue;
        for (const EvidenceSource &source : HealthEvidenceLibrary::sources(action))
            if (source.url.toString() == url) {
                // Whether a browser opened is not examined.
                m_ports.urlOpener->openUrl(source.url);
                return;
            }
        return;
    }
}

// --- exports -------------------------------------------------------------------------------------

void AppModel::exportTrendPNG(const QVariantList &series, const QString &title)
{
    exportTrendPNG(view::historyPointsFrom(series), title);
}

void AppModel::exportBiomarkersExcel(const QVariantList &points, const QString &title)
{
    exportBiomarkersExcel(view::historyPointsFrom(points), title);
}

void AppModel::exportTrendPNG(const QList<HistoryPoint> &series, const QString &title)
{
    QByteArray png;
    try {
        png = HealthExport::trendPNG(series, title);
    } catch (const std::exception &error) {
        showToast(describe(error));
        return;
    }
    saveExport(std::move(png), QStringLiteral("Export Trend"), proposedTrendFileName(title),
               QStringLiteral("PNG image (*.png)"), trendSavedToast);
}

void AppModel::exportBiomarkersExcel(const QList<HistoryPoint> &points, const QString &title)
{
    QByteArray workbook;
    try {
        workbook = HealthExport::workbookData(points, title);
    } catch (const std::exception &error) {
        showToast(describe(error));
        return;
    }
    saveExport(std::move(workbook), QStringLiteral("Export Biomarkers"), workbookFileName,
               QStringLiteral("Excel workbook (*.xlsx)"), workbookSavedToast);
}

QCoro::Task<void> AppModel::saveExport(QByteArray bytes, QString dialogTitle, QString proposedName, QString nameFilter,
                                       QString savedToast)
{
    // The bytes belong to the workspace of this moment: a lock or deleting everything while the
    // dialog is open (or the coordinator going away) writes nothing.
    const std::weak_ptr<const bool> alive = m_alive;
    const std::weak_ptr<const qint64> generation = m_generation.watch();
    const qint64 startedUnder = m_generation.value();
    const std::shared_ptr<SaveLocationPort> saveLocation = m_ports.saveLocation;

    std::optional<QString> path;
    try {
        path = co_await saveLocation->chooseSaveLocation(dialogTitle, proposedName, nameFilter);
    } catch (...) {
        co_return; // the dialog went away: same as a cancel
    }
    const auto current = generation.lock();
    if (alive.expired() || !current || *current != startedUnder)
        co_return;
    if (!path || path->isEmpty())
        co_return;
    try {
        privatefiles::writeAtomically(*path, bytes);
    } catch (const std::exception &error) {
        showToast(describe(error));
        co_return;
    }
    showToast(savedToast);
}

// --- the preview ---------------------------------------------------------------------------------

void AppModel::previewReport(const QString &reportID)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    const std::optional<qsizetype> index = id ? reportIndex(*id) : std::nullopt;
    if (!index)
        return;
    const HealthReport report = m_reports.at(*index);
    QByteArray original;
    try {
        // Validated inside the vault's document folder, read and opened.
        original = m_ports.vault->loadReport(report.encryptedPath);
    } catch (const std::exception &) {
        showToast(originalNotOpenedToast);
        return;
    }
    m_presentation->setPreviewBytes(std::move(original));
    m_presentation->setPreviewTitle(previewTitleFor(report.fileName));
    m_presentation->setPreviewKind(report.sourceKind);
    setShowingPreview(true);
}

// --- deletion ------------------------------------------------------------------------------------

void AppModel::deleteReport(const QString &reportID)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    const std::optional<qsizetype> index = id ? reportIndex(*id) : std::nullopt;
    if (!index || refuseWhileReadOnly())
        return;
    const HealthReport report = m_reports.at(*index);

    // Its running work stops first; results still on their way find their request gone.
    m_analysis->dropRun(*id);
    m_extraction->stop(*id);

    QList<HealthReport> reports = m_reports;
    reports.removeIf([&](const HealthReport &entry) { return entry.id == *id; });
    setReportList(reports);
    if (m_selectedReportID == *id) {
        std::optional<QUuid> next;
        for (const HealthReport &entry : reports) {
            if (!entry.analyses.isEmpty()) {
                next = entry.id;
                break;
            }
        }
        if (!next && !reports.isEmpty())
            next = reports.constFirst().id;
        setSelectedReportUuid(next);
    }

    // The library is written on the executor; the original goes once it is no longer named.
    m_vault->finishRecordDeletion({report.encryptedPath,
                          [this, report, index = *index] {
                              QList<HealthReport> restored = m_reports;
                              restored.insert(std::min(index, restored.size()), report);
                              setReportList(std::move(restored));
                          },
                          reportDeletedToast(), reportNotDeletedToast});
    // A queue held back by the cancelled extraction moves on.
    m_extraction->runNext();
}

void AppModel::deleteDataSheet(const QString &sheetID)
{
    const auto id = view::parseID(sheetID);
    const auto index = id ? dataSheetIndex(*id) : std::nullopt;
    if (!index)
        return;
    if (!m_vault->requireLoaded())
        return;
    const HealthDataSheet sheet = m_dataSheets.at(*index);

    QList<HealthDataSheet> sheets = m_dataSheets;
    sheets.removeAt(*index);
    setDataSheetList(std::move(sheets));
    // The library is written on the executor; the original goes once it is no longer named.
    m_vault->finishRecordDeletion({sheet.encryptedPath,
                          [this, sheet, index = *index] {
                              QList<HealthDataSheet> restored = m_dataSheets;
                              restored.insert(std::min(index, restored.size()), sheet);
                              setDataSheetList(std::move(restored));
                          },
                          QStringLiteral("Data sheet removed from %1.").arg(wording::thisComputer()),
                          QStringLiteral("The data sheet could not be deleted.")});
}

} // namespace orvu::app
