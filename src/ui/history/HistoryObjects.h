#pragma once

// The typed screen objects of the history pages (QML_ELEMENT): the history of one source, which
// the trends page and the biomarkers page also chart, and the health timeline. See
// WorkspaceObject.h for what they share.

#include "HistoryRules.h"
#include "app/InsightModels.h"
#include "ui/kit/WorkspaceObject.h"

#include <QStringList>
#include <QVariant>

#include <optional>

namespace orvu::ui {

// The history of one source (QML: HistorySeries). `source` is "ocr" (local extraction), "data-sheets"
// (reviewed sheets), "manual" (measurements) or a provider raw value (its verified analyses);
// any other text has no points. `markerName` chooses the series.
//   points: every point of the source, oldest first; markers: their distinct marker names in
//   code-point order; defaultMarker: the marker the views open on (the first with a value not
//   marked for review, history::defaultMarker); series: the comparable series of markerName,
//   its values marked for review included (off the chart's line and out of the comparison);
//   marked: every value of the marker marked for review, whatever its unit, oldest first
//   (history::markedValues), markedCount their number, markedElsewhereCount those of them in
//   another unit than the series (not on its chart); hasComparison, comparison
//   ({"previous", "latest", "absoluteChange", "percentageChange"} or null), direction
//   ("Higher", "Lower", "Unchanged" or empty) and comparisonDetail (the Today sentence).
// What the series and comparison cards show, as texts (announced with the series or the
// comparison): seriesTitle (the marker, or "Biomarker"), seriesDetail ("7 POINTS · mmol/L" or
// "NO COMPARABLE UNIT"), previousResult and latestResult ("5.4 mmol/L", as stored),
// previousDate and latestDate ("Mar 2, 2024"), changeText ("+1.25 mg/dL") and percentageText
// ("+12.5%", or empty), otherUnitsDetail (what the series leaves out of the marker's values for
// their unit, naming the units: longitudinal::unitNoticeLine). The chart's axes (dateAxis,
// valueAxis) follow the series and are announced by seriesChanged.
class HistorySeries : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ sourceID WRITE setSourceID NOTIFY sourceIDChanged)
    Q_PROPERTY(QString markerName READ markerName WRITE setMarkerName NOTIFY markerNameChanged)
    Q_PROPERTY(orvu::app::HistoryPointListModel *points READ points CONSTANT)
    Q_PROPERTY(orvu::app::HistoryPointListModel *series READ series CONSTANT)
    Q_PROPERTY(orvu::app::HistoryPointListModel *marked READ marked CONSTANT)
    Q_PROPERTY(int markedCount READ markedCount NOTIFY seriesChanged)
    Q_PROPERTY(int markedElsewhereCount READ markedElsewhereCount NOTIFY seriesChanged)
    Q_PROPERTY(QStringList markers READ markers NOTIFY markersChanged)
    Q_PROPERTY(QString defaultMarker READ defaultMarker NOTIFY markersChanged)
    Q_PROPERTY(bool hasComparison READ hasComparison NOTIFY comparisonChanged)
    Q_PROPERTY(QVariant comparison READ comparison NOTIFY comparisonChanged)
    Q_PROPERTY(QString direction READ direction NOTIFY comparisonChanged)
    Q_PROPERTY(QString comparisonDetail READ comparisonDetail NOTIFY comparisonChanged)
    Q_PROPERTY(QString seriesTitle READ seriesTitle NOTIFY markerNameChanged)
    Q_PROPERTY(QString seriesDetail READ seriesDetail NOTIFY seriesChanged)
    Q_PROPERTY(QString otherUnitsDetail READ otherUnitsDetail NOTIFY seriesChanged)
    Q_PROPERTY(QString previousResult READ previousResult NOTIFY comparisonChanged)
    Q_PROPERTY(QString previousDate READ previousDate NOTIFY comparisonChanged)
    Q_PROPERTY(QString latestResult READ latestResult NOTIFY comparisonChanged)
    Q_PROPERTY(QString latestDate READ latestDate NOTIFY comparisonChanged)
    Q_PROPERTY(QString changeText READ changeText NOTIFY comparisonChanged)
    Q_PROPERTY(QString percentageText READ percentageText NOTIFY comparisonChanged)

public:
    explicit HistorySeries(QObject *parent = nullptr);

    QString sourceID() const { return m_sourceID; }
    virtual void setSourceID(const QString &source);
    QString markerName() const { return m_markerName; }
    void setMarkerName(const QString &name);
    app::HistoryPointListModel *points() const { return m_points; }
    app::HistoryPointListModel *series() const { return m_series; }
    app::HistoryPointListModel *marked() const { return m_marked; }
    int markedCount() const { return int(m_marked->rowCount()); }
    int markedElsewhereCount() const;
    QStringList markers() const { return m_markers; }
    QString defaultMarker() const { return m_defaultMarker; }
    // The marker a view opens on for one record (a report or sheet identifier): the first of its
    // markers with a value not marked for review; defaultMarker when the record has no point.
    Q_INVOKABLE QString defaultMarkerOf(const QString &recordId) const;
    // The marker of the record's first value marked for review (in the record's order), or empty
    // when none of its values is marked.
    Q_INVOKABLE QString firstMarkedMarkerOf(const QString &recordId) const;
    bool hasComparison() const { return m_comparison.has_value(); }
    QVariant comparison() const;
    QString direction() const;
    QString comparisonDetail() const;
    QString seriesTitle() const;
    QString seriesDetail() const;
    QString otherUnitsDetail() const;
    QString previousResult() const;
    QString previousDate() const;
    QString latestResult() const;
    QString latestDate() const;
    QString changeText() const;
    QString percentageText() const;
    const std::optional<HistoryComparison> &latestComparison() const { return m_comparison; }
    // The chart's axes over the series.
    const longitudinal::ChartAxis &dateAxis() const { return m_dateAxis; }
    const longitudinal::ChartAxis &valueAxis() const { return m_valueAxis; }

    // The points of a source of the coordinator's records (empty for an unknown source).
    static QList<HistoryPoint> pointsOf(const app::AppModel &model, const QString &source);

    // Saves the series' line as a PNG chart (values marked for review are not on it), or every
    // point of the source as a workbook, through the coordinator's save dialog (for buttons).
    Q_INVOKABLE void exportSeriesPNG(const QString &title);
    Q_INVOKABLE void exportPointsExcel(const QString &title);

Q_SIGNALS:
    void sourceIDChanged();
    void markerNameChanged();
    void markersChanged();
    void comparisonChanged();
    // The series' points (and with them the chart's axes) changed.
    void seriesChanged();

protected:
    // For subclasses, which attach() once they are complete.
    struct Unattached
    {
    };
    HistorySeries(Unattached, QObject *parent);

    void follow(app::AppModel &source) override;
    void rebuild() override;
    // Shows `source` from its opening marker (defaultMarker) on; a new source's points, markers
    // and series are rebuilt once (not once for the source and again for the marker).
    void showSourceFromFirstMarker(const QString &source);

    // What a new list of points does to the chosen marker: nothing; choose the opening marker
    // (defaultMarker) when the marker list changed and no longer holds it; choose it in any case.
    enum class MarkerChoice { keep, keepListed, first };
    // Sets the source without gathering its points (for subclasses that gather their own).
    void assignSourceID(const QString &source);
    // The source's points, oldest first: the markers, the chosen marker and the series follow.
    void setPoints(QList<HistoryPoint> points, MarkerChoice choice = MarkerChoice::keep);

private:
    void rebuildSeries();

    QString m_sourceID = QStringLiteral("ocr");
    QString m_markerName;
    // Set while a new source is shown from its first marker.
    bool m_takeFirstMarker = false;
    QStringList m_markers;
    QString m_defaultMarker;
    history::UnitNotice m_unitNotice;
    std::optional<HistoryComparison> m_comparison;
    longitudinal::ChartAxis m_dateAxis;
    longitudinal::ChartAxis m_valueAxis;
    app::HistoryPointListModel *const m_points = new app::HistoryPointListModel(this);
    app::HistoryPointListModel *const m_series = new app::HistoryPointListModel(this);
    app::HistoryPointListModel *const m_marked = new app::HistoryPointListModel(this);
};

// The health timeline, newest first (QML: HealthTimeline). events: TimelineEventListModel roles.
// The events are DerivedValues' computedTimelineEvents(), built off the GUI thread once per
// change of the records or completion dates, and applied row by row; as with the dashboard, the
// changes of one event-loop turn lead to one request, and the previous events show until the new
// ones are announced. `ready` turns true once the first events have been shown (until then an
// empty list means nothing yet, not an empty timeline).
class HealthTimeline : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvu::app::TimelineEventListModel *events READ events CONSTANT)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    explicit HealthTimeline(QObject *parent = nullptr);
    app::TimelineEventListModel *events() const { return m_events; }
    bool isReady() const { return m_ready; }

Q_SIGNALS:
    void readyChanged();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    void scheduleRebuild();
    void show(const QList<HealthTimelineEvent> &events);

    bool m_ready = false;
    bool m_rebuildScheduled = false;
    app::TimelineEventListModel *const m_events = new app::TimelineEventListModel(this);
};

} // namespace orvu::ui
