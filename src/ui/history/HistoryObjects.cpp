/*
 * Gathers the history points of one source from the model's records and derives from them the
 * marker names, the chosen marker's comparable series, its latest comparison and the chart axes; a
 * second object shows the health timeline. Points pass through setPoints and then rebuildSeries,
 * while a new marker name needs only the latter. Results are stored before they are signalled, and
 * the text getters format the stored results when read. The timeline waits for events computed
 * elsewhere and shows them when they are announced.
 */
#include "HistoryObjects.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/ViewValues.h"
#include "insights/HistoryBuilders.h"
#include "insights/HistoryNotes.h"
#include "model/Fmt.h"
#include "model/RawEnum.h"
#include "ui/kit/InsightsFacade.h"

#include <algorithm>

namespace orvu::ui {

using app::AppModel;

// --- history -------------------------------------------------------------------------------------

HistorySeries::HistorySeries(QObject *parent)
    : WorkspaceObject(parent)
{
    attach();
}

// Leaves attach() to the subclass: a virtual call made while this constructor runs reaches
// HistorySeries' own follow and rebuild, not the subclass's overrides.
HistorySeries::HistorySeries(Unattached, QObject *parent)
    : WorkspaceObject(parent)
{
}

void HistorySeries::follow(AppModel &source)
{
    // Each source rebuilds on the records it is made of only.
    const auto onlyFor = [this](bool (*matches)(const QString &)) {
        // The inner lambda copies the function pointer, as the outer parameter is gone when a
        // signal arrives. It reads m_sourceID at that moment, so a change of source needs no new
        // connections.
        return [this, matches] {
            if (matches(m_sourceID))
                rebuild();
        };
    };
    // Tested by exclusion because local extraction and the providers both gather from
    // reportList(); an unknown source passes too and gets an empty list.
    m_connections << connect(&source, &AppModel::reportsChanged, this, onlyFor([](const QString &id) {
        return id != QLatin1String("data-sheets") && id != QLatin1String("manual");
    }));
    m_connections << connect(&source, &AppModel::dataSheetsChanged, this,
                             onlyFor([](const QString &id) { return id == QLatin1String("data-sheets"); }));
    m_connections << connect(&source, &AppModel::measurementsChanged, this,
                             onlyFor([](const QString &id) { return id == QLatin1String("manual"); }));
}

QList<HistoryPoint> HistorySeries::pointsOf(const AppModel &model, const QString &source)
{
    if (source == QLatin1String("ocr"))
        return OCRHistoryBuilder::points(model.reportList());
    if (source == QLatin1String("data-sheets"))
        return DataSheetHistoryBuilder::points(model.dataSheetList(), true);
    if (source == QLatin1String("manual"))
        return ManualMeasurementHistoryBuilder::points(model.measurementList());
    if (const auto provider = fromRawValue<AIProvider>(source))
        return HealthHistoryBuilder::points(model.reportList(), *provider);
    return {};
}

// Without a workspace the empty list clears the points and markers, but under MarkerChoice::keep
// the chosen marker name survives and is used again when records return.
void HistorySeries::rebuild()
{
    setPoints(source() ? pointsOf(*source(), m_sourceID) : QList<HistoryPoint>(),
              m_takeFirstMarker ? MarkerChoice::first : MarkerChoice::keep);
}

void HistorySeries::setPoints(QList<HistoryPoint> points, MarkerChoice choice)
{
    QStringList markers = HealthHistoryBuilder::markerNames(points);
    QString defaultMarker = history::defaultMarker(points, markers);
    m_points->setRecords(std::move(points));
    // Taken before m_markers is overwritten, since the keepListed choice below still needs to know
    // whether the list changed.
    const bool markersDiffer = markers != m_markers;
    if (markersDiffer || defaultMarker != m_defaultMarker) {
        m_markers = std::move(markers);
        m_defaultMarker = std::move(defaultMarker);
        Q_EMIT markersChanged();
    }
    // With keepListed and B chosen, a list going from A, B to A alone takes the default marker;
    // had the list not changed, a name missing from it would stay.
    const bool takeFirst = choice == MarkerChoice::first
        || (choice == MarkerChoice::keepListed && markersDiffer && !m_markers.contains(m_markerName));
    // The field is written directly because setMarkerName would rebuild the series here and the
    // call below would do it a second time.
    if (takeFirst && m_defaultMarker != m_markerName) {
        m_markerName = m_defaultMarker;
        Q_EMIT markerNameChanged();
    }
    rebuildSeries();
}

QString HistorySeries::defaultMarkerOf(const QString &recordId) const
{
    const auto id = app::view::parseID(recordId);
    QList<HistoryPoint> own;
    if (id) {
        for (const HistoryPoint &point : m_points->records()) {
            if (point.reportID == *id)
                own.append(point);
        }
    }
    if (own.isEmpty())
        return m_defaultMarker;
    return history::defaultMarker(own, HealthHistoryBuilder::markerNames(own));
}

QString HistorySeries::firstMarkedMarkerOf(const QString &recordId) const
{
    const auto id = app::view::parseID(recordId);
    if (!id)
        return QString();
    const QList<HistoryPoint> &points = m_points->records();
    const auto marked = std::find_if(points.cbegin(), points.cend(), [&id](const HistoryPoint &point) {
        return point.reportID == *id && point.needsReview;
    });
    return marked == points.cend() ? QString() : marked->markerName;
}

// The points, markers and series remain those of the earlier source until the caller hands over
// new ones through setPoints.
void HistorySeries::assignSourceID(const QString &source)
{
    if (m_sourceID == source)
        return;
    m_sourceID = source;
    Q_EMIT sourceIDChanged();
}

// Compares each result with the stored one, so a rebuild that alters nothing is silent. The
// comparison and the unit notice are derived from the series before it is moved away.
void HistorySeries::rebuildSeries()
{
    QList<HistoryPoint> series = HealthHistoryBuilder::comparableSeries(m_points->records(), m_markerName);
    // Values marked for review are off the line: the comparison skips them.
    std::optional<HistoryComparison> comparison = HistoryComparison::latestIn(series);
    history::UnitNotice notice = history::unitNotice(m_points->records(), m_markerName, series);
    const bool otherUnitsDiffer = notice != m_unitNotice;
    m_unitNotice = std::move(notice);
    const bool seriesDiffers = series != m_series->records();
    if (seriesDiffers) {
        QList<QDateTime> dates;
        QList<double> values;
        dates.reserve(series.size());
        values.reserve(series.size());
        for (const HistoryPoint &point : std::as_const(series)) {
            dates.append(point.date);
            values.append(point.value);
        }
        // The axes are replaced ahead of the records and of seriesChanged, so a listener that
        // reads both finds them matching.
        m_dateAxis = longitudinal::dateAxis(dates);
        m_valueAxis = longitudinal::valueAxis(values);
        m_series->setRecords(std::move(series));
    }
    // Every marked value of the marker shows its mark, whatever its unit (a unit damaged in
    // reading puts a value outside the series).
    QList<HistoryPoint> marked = history::markedValues(m_points->records(), m_markerName);
    const bool markedDiffer = marked != m_marked->records();
    if (markedDiffer)
        m_marked->setRecords(std::move(marked));
    if (comparison != m_comparison) {
        m_comparison = std::move(comparison);
        Q_EMIT comparisonChanged();
    }
    // The notice and the marked values count as well: otherUnitsDetail, markedCount and
    // markedElsewhereCount are announced by this signal even when the series stays the same.
    if (seriesDiffers || otherUnitsDiffer || markedDiffer)
        Q_EMIT seriesChanged();
}

// sourceIDChanged goes out before the points are gathered, so its listeners still find the
// previous source's points and series.
void HistorySeries::setSourceID(const QString &source)
{
    if (m_sourceID == source)
        return;
    m_sourceID = source;
    Q_EMIT sourceIDChanged();
    rebuild();
}

void HistorySeries::showSourceFromFirstMarker(const QString &source)
{
    // setSourceID would return early for the current source, so the marker is reset directly.
    if (m_sourceID == source) {
        setMarkerName(m_defaultMarker);
        return;
    }
    // rebuild() reads this flag, and setSourceID calls it before returning. Cleared right after,
    // it lets later record changes keep the chosen marker.
    m_takeFirstMarker = true;
    setSourceID(source);
    m_takeFirstMarker = false;
}

// The name is not checked against m_markers; points and markers do not depend on it.
void HistorySeries::setMarkerName(const QString &name)
{
    if (m_markerName == name)
        return;
    m_markerName = name;
    Q_EMIT markerNameChanged();
    rebuildSeries();
}

QVariant HistorySeries::comparison() const
{
    return insightvalues::toVariant(m_comparison);
}

QString HistorySeries::direction() const
{
    return m_comparison ? DashboardBuilder::direction(*m_comparison) : QString();
}

QString HistorySeries::comparisonDetail() const
{
    return DashboardBuilder::comparisonDetail(m_comparison);
}

QString HistorySeries::seriesTitle() const
{
    return longitudinal::seriesCardTitle(m_markerName);
}

QString HistorySeries::seriesDetail() const
{
    const QList<HistoryPoint> &series = m_series->records();
    const qsizetype marked = history::markedCount(series);
    return longitudinal::seriesCardDetail(series.size() - marked, history::seriesUnit(series), marked);
}

int HistorySeries::markedElsewhereCount() const
{
    // With 3 marked values of the marker in all and 1 of them in the series, 2 remain.
    return int(m_marked->rowCount() - history::markedCount(m_series->records()));
}

QString HistorySeries::otherUnitsDetail() const
{
    return longitudinal::unitNoticeLine(m_unitNotice);
}

QString HistorySeries::previousResult() const
{
    return m_comparison ? longitudinal::resultWithUnit(m_comparison->previous.resultText, m_comparison->previous.value,
                                                       m_comparison->previous.unit)
                        : QString();
}

QString HistorySeries::previousDate() const
{
    return m_comparison ? Fmt::abbreviatedDate(m_comparison->previous.date) : QString();
}

QString HistorySeries::latestResult() const
{
    return m_comparison ? longitudinal::resultWithUnit(m_comparison->latest.resultText, m_comparison->latest.value,
                                                       m_comparison->latest.unit)
                        : QString();
}

QString HistorySeries::latestDate() const
{
    return m_comparison ? Fmt::abbreviatedDate(m_comparison->latest.date) : QString();
}

QString HistorySeries::changeText() const
{
    return m_comparison ? longitudinal::changeText(m_comparison->absoluteChange, m_comparison->latest.unit)
                        : QString();
}

QString HistorySeries::percentageText() const
{
    return m_comparison ? longitudinal::percentageText(m_comparison->percentageChange) : QString();
}

void HistorySeries::exportSeriesPNG(const QString &title)
{
    if (source())
        source()->exportTrendPNG(history::linePoints(m_series->records()), title); // the line, as drawn
}

void HistorySeries::exportPointsExcel(const QString &title)
{
    if (source())
        source()->exportBiomarkersExcel(m_points->records(), title);
}

// --- timeline ------------------------------------------------------------------------------------

HealthTimeline::HealthTimeline(QObject *parent)
    : WorkspaceObject(parent)
{
    attach();
}

void HealthTimeline::follow(AppModel &source)
{
    for (auto signal : {&AppModel::reportsChanged, &AppModel::dataSheetsChanged, &AppModel::measurementsChanged,
                        &AppModel::completedActionDatesChanged})
        m_connections << connect(&source, signal, this, &HealthTimeline::scheduleRebuild);
    // The accessor is written this->source() because the parameter named source hides it.
    m_connections << connect(&source, &AppModel::timelineEventsComputed, this, [this] {
        if (const auto &events = this->source()->derivedValues().computedTimelineEvents())
            show(*events);
    });
}

// Three signals in one turn queue one call: the first sets the flag and the other two return.
void HealthTimeline::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(this, &HealthTimeline::rebuild, Qt::QueuedConnection);
}

void HealthTimeline::rebuild()
{
    // Cleared first, so a change arriving during the rebuild queues another.
    m_rebuildScheduled = false;
    if (!source()) {
        show({});
        return;
    }
    // Events already computed are shown at once; otherwise they are requested, and the
    // timelineEventsComputed connection made in follow() shows them later.
    if (const auto &events = source()->derivedValues().computedTimelineEvents())
        show(*events);
    else
        source()->derivedValues().requestTimelineEvents();
}

// An empty list shown for lack of a workspace turns ready true as well. Ready never returns to
// false, so its signal is sent once.
void HealthTimeline::show(const QList<HealthTimelineEvent> &events)
{
    m_events->setRecords(events);
    if (!m_ready) {
        m_ready = true;
        Q_EMIT readyChanged();
    }
}

} // namespace orvu::ui
