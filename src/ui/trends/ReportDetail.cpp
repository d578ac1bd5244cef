/*
 * Picks one report and one provider's analysis of it from the coordinator and offers their fields
 * to QML as plain values. A new source, report id or provider, and the coordinator's signals for
 * its reports and selection, lead to refresh. It copies the report and the analysis, fills the
 * marker and system models, then emits changed. The getters read these copies and give empty text,
 * zero, false or null where there is no report or analysis.
 */
#include "ReportDetail.h"

#include "ui/markers/AnalysisViewRules.h"

#include "app/AppModel.h"
#include "app/AppModelQml.h"
#include "app/ViewValues.h"
#include "model/Json.h"
#include "model/RawEnum.h"

namespace orvu::ui {

namespace {

// Walks the enum's cases instead of the set, because a QSet has no defined order; the same
// providers so give the same list.
QStringList providerRaws(const QSet<AIProvider> &providers)
{
    QStringList list;
    for (AIProvider provider : allCases<AIProvider>())
        if (providers.contains(provider))
            list.append(rawValue(provider));
    return list;
}

template<typename E>
QVariant optionalRaw(const std::optional<E> &value)
{
    return value ? QVariant(rawValue(*value)) : app::view::null();
}

} // namespace

ReportDetail::ReportDetail(QObject *parent)
    : QObject(parent)
{
    // Starts with the registered coordinator, so an object created in QML need not be given one.
    // This also runs the first refresh.
    setSource(app::registeredAppModel());
}

void ReportDetail::setSource(app::AppModel *source)
{
    // Both connections belong to the previous coordinator and go first; otherwise its later
    // changes would still run refresh. With a null source nothing is connected again, and refresh
    // clears the detail.
    disconnect(m_reportsConnection);
    disconnect(m_selectionConnection);
    m_source = source;
    if (source) {
        m_reportsConnection = connect(source, &app::AppModel::reportsChanged, this, &ReportDetail::refresh);
        m_selectionConnection =
            connect(source, &app::AppModel::selectedReportIDChanged, this, &ReportDetail::refresh);
    }
    refresh();
}

void ReportDetail::setReportID(const QString &id)
{
    if (m_reportID == id)
        return;
    m_reportID = id;
    // Sent before refresh, so a handler of this signal still reads the previous report's fields;
    // the new ones are announced by changed. setProvider keeps the same order.
    Q_EMIT reportIDChanged();
    refresh();
}

void ReportDetail::setProvider(const QString &provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    Q_EMIT providerChanged();
    refresh();
}

void ReportDetail::refresh()
{
    std::optional<HealthReport> report;
    if (m_source) {
        // An empty id follows the coordinator's selection. A set id pins the report, so a new
        // selection does not move it; an id that cannot be parsed or is not in the list leaves no
        // report.
        if (m_reportID.isEmpty()) {
            report = m_source->selectedReportValue();
        } else if (const auto wanted = app::view::parseID(m_reportID)) {
            for (const HealthReport &candidate : m_source->reportList())
                if (candidate.id == *wanted) {
                    report = candidate;
                    break;
                }
        }
    }
    std::optional<AIProvider> provider;
    if (report) {
        // Without a named provider the report's shown one counts. A name that matches no provider
        // leaves the analysis empty and does not fall back to the shown one.
        if (m_provider.isEmpty())
            provider = report->shownProvider();
        else
            provider = fromRawValue<AIProvider>(m_provider);
    }
    std::optional<MedicalAnalysis> analysis;
    if (report && provider)
        analysis = report->analysis(*provider);

    // A signal from the coordinator need not concern this report: with a pinned id, a new
    // selection changes nothing here. Comparing by value then spares the models a refill and the
    // page a changed signal.
    if (report == m_report && provider == m_analysisProvider && analysis == m_analysis)
        return;
    m_report = std::move(report);
    m_analysisProvider = provider;
    m_analysis = std::move(analysis);
    // The models are filled before changed goes out, so that its handlers find them in step with
    // the getters. Without an analysis they are emptied.
    m_markers->setMarkers(m_analysis ? m_analysis->markers : QList<LabMarker>());
    m_graphableMarkers->setMarkers(m_analysis ? m_analysis->graphableMarkers() : QList<LabMarker>());
    QList<SystemInsight> systems;
    if (m_analysis)
        for (const SystemInsight &system : m_analysis->systems)
            if (analysisview::listsSystem(system.status, !system.markerNames.isEmpty()))
                systems.append(system);
    m_systems->setSystems(systems);
    Q_EMIT changed();
}

QString ReportDetail::id() const { return m_report ? json::uuidText(m_report->id) : QString(); }
QString ReportDetail::fileName() const { return m_report ? m_report->fileName : QString(); }
QDateTime ReportDetail::importedAt() const { return m_report ? m_report->importedAt : QDateTime(); }
qint64 ReportDetail::pageCount() const { return m_report ? m_report->pageCount : 0; }
qint64 ReportDetail::byteCount() const { return m_report ? m_report->byteCount : 0; }
QString ReportDetail::sourceKind() const { return m_report ? rawValue(m_report->sourceKind) : QString(); }
QString ReportDetail::status() const { return m_report ? rawValue(m_report->status) : QString(); }
QString ReportDetail::sourceSummary() const { return m_report ? m_report->sourceSummary() : QString(); }
// The choice stored in the report, null if there is none. shownProvider() asks the report which
// provider to show, the one refresh uses when none is named.
QVariant ReportDetail::selectedProvider() const
{
    return m_report ? optionalRaw(m_report->selectedProvider) : app::view::null();
}
QVariant ReportDetail::shownProvider() const
{
    return m_report ? optionalRaw(m_report->shownProvider()) : app::view::null();
}
bool ReportDetail::isReviewed() const { return m_report && m_report->isReviewed(); }
QStringList ReportDetail::verifiedProviders() const
{
    return m_report ? providerRaws(m_report->verifiedProviders) : QStringList();
}
// Follows the order of the stored analyses, whereas verifiedProviders follows the enum's order.
QStringList ReportDetail::analysisProviders() const
{
    QStringList list;
    if (m_report)
        for (const ProviderAnalysis &entry : m_report->analyses)
            list.append(rawValue(entry.provider));
    return list;
}
QVariant ReportDetail::errorMessage() const
{
    return m_report ? app::view::textValue(m_report->errorMessage) : app::view::null();
}
QVariant ReportDetail::localScanError() const
{
    return m_report ? app::view::textValue(m_report->localScanError) : app::view::null();
}
bool ReportDetail::hasLocalScan() const { return m_report && m_report->localScan.has_value(); }

// Tied to the analysis, not to the provider alone: a valid provider without an analysis in this
// report is held in m_analysisProvider, yet gives null here.
QVariant ReportDetail::analysisProvider() const
{
    return m_analysis ? optionalRaw(m_analysisProvider) : app::view::null();
}
bool ReportDetail::isVerified() const
{
    // refresh stores an analysis only together with its report, so m_report needs no check of its
    // own here.
    return m_analysis && m_analysisProvider && m_report->verifiedProviders.contains(*m_analysisProvider);
}
QDateTime ReportDetail::generatedAt() const { return m_analysis ? m_analysis->generatedAt : QDateTime(); }
QString ReportDetail::serviceName() const { return m_analysis ? m_analysis->provider : QString(); }
QString ReportDetail::model() const { return m_analysis ? m_analysis->model : QString(); }
QString ReportDetail::reportDate() const { return m_analysis ? m_analysis->reportDate : QString(); }
QString ReportDetail::laboratory() const { return m_analysis ? m_analysis->laboratory : QString(); }
QString ReportDetail::patientName() const { return m_analysis ? m_analysis->patientName : QString(); }
QString ReportDetail::documentType() const { return m_analysis ? m_analysis->documentType : QString(); }
// 0 also stands for a missing analysis, so the number alone does not tell the two apart.
double ReportDetail::extractionConfidence() const { return m_analysis ? m_analysis->extractionConfidence : 0; }
QStringList ReportDetail::pageQualityNotes() const { return m_analysis ? m_analysis->pageQualityNotes : QStringList(); }
QStringList ReportDetail::simpleSummary() const { return m_analysis ? m_analysis->simpleSummary : QStringList(); }
QStringList ReportDetail::whatRemainsUnknown() const
{
    return m_analysis ? m_analysis->whatRemainsUnknown : QStringList();
}
QStringList ReportDetail::doctorQuestions() const { return m_analysis ? m_analysis->doctorQuestions : QStringList(); }
QVariant ReportDetail::urgencyLevel() const
{
    return m_analysis ? QVariant(rawValue(m_analysis->urgencyLevel)) : app::view::null();
}
QString ReportDetail::urgencyReason() const { return m_analysis ? m_analysis->urgencyReason : QString(); }
QStringList ReportDetail::limitations() const { return m_analysis ? m_analysis->limitations : QStringList(); }
int ReportDetail::reviewCount() const { return m_analysis ? m_analysis->reviewCount() : 0; }
int ReportDetail::markerCount() const { return m_analysis ? int(m_analysis->markers.size()) : 0; }

// Rebuilds the rows from the full marker list and finds the marker by its row key, so the key has
// to come from MarkerRow::rows over the same markers. A key that matches no row, for instance
// after the analysis has changed, gives an empty map, as does a missing analysis.
QVariantMap ReportDetail::correctionTexts(const QString &key) const
{
    if (!m_analysis)
        return {};
    for (const app::MarkerRow &row : app::MarkerRow::rows(m_analysis->markers)) {
        if (row.key != key)
            continue;
        const LabMarker &marker = row.marker;
        // Numbers go out as text, a source page of 3 as "3". The numeric value is passed on with
        // its flag, because a double alone cannot say that no number was given.
        return {
            {QStringLiteral("markerID"), marker.id()},
            {QStringLiteral("name"), marker.name},
            {QStringLiteral("resultText"), marker.resultText},
            {QStringLiteral("numericText"), analysisview::numericFieldText(marker.hasNumericValue, marker.numericValue)},
            {QStringLiteral("unit"), marker.unit},
            {QStringLiteral("referenceText"), marker.referenceText},
            {QStringLiteral("laboratoryFlag"), marker.laboratoryFlag},
            {QStringLiteral("explanation"), marker.explanation},
            {QStringLiteral("sourcePageText"), QString::number(marker.sourcePage)},
        };
    }
    return {};
}

} // namespace orvu::ui
