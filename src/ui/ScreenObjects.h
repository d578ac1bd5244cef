#pragma once

// The typed screen objects a page creates (QML_ELEMENT). Each reads the coordinator registered
// for QML (tests may hand it another with setSource), builds its values from the coordinator's
// typed records with the insight builders, and follows the workspace: it rebuilds only when one
// of its own inputs changed, announces a value only when it differs, and updates its list
// models row by row.

#include "HistoryRules.h"
#include "app/InsightModels.h"
#include "insights/DashboardBuilder.h"

#include "app/AppModel.h"
#include "app/WorkspaceModels.h"
#include "ui/TodayRules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace orvu::ui {

// The common part: the coordinator read, and the change signals that make the object rebuild.
// Known to QML without a name, so that the tools see its subclasses as QObjects. Subclasses name
// it (and any registered base) with its namespace: the QML type registrar matches a base by the
// name written, and an unqualified one leaves the subclass without a base for the tools.
// `preparing` is true while the object's values for the current workspace are still being built
// off the GUI thread (objects over the coordinator's computed values): its page then shows
// neither its values, which belong to an earlier state, nor its empty state, but that it is
// preparing them.
class WorkspaceObject : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)

public:
    explicit WorkspaceObject(QObject *parent = nullptr);

    // The coordinator it reads (by default the one registered for QML).
    void setSource(app::AppModel *source);
    app::AppModel *source() const { return m_source; }
    bool preparing() const { return m_preparing; }

Q_SIGNALS:
    void preparingChanged();

protected:
    // Whether the values shown are those of the current workspace (false) or still being built.
    void setPreparing(bool preparing);

    // Connects the coordinator's signals this object depends on to rebuild().
    virtual void follow(app::AppModel &source) = 0;
    // Recomputes from the coordinator (or from nothing without one) and announces what changed.
    virtual void rebuild() = 0;
    // Called by subclasses' constructors once they are complete.
    void attach();

    QList<QMetaObject::Connection> m_connections;

private:
    QPointer<app::AppModel> m_source;
    bool m_preparing = false;
};

// The history of one source (QML: HistorySeries). `source` is "ocr" (local extraction), "data-sheets"
// (reviewed sheets), "manual" (measurements) or a provider raw value (its verified analyses);
// any other text has no points. `markerName` chooses the series.
//   points: every point of the source, oldest first; markers: their distinct marker names in
//   code-point order; series: the comparable series of markerName; hasComparison, comparison
//   ({"previous", "latest", "absoluteChange", "percentageChange"} or null), direction
//   ("Higher", "Lower", "Unchanged" or empty) and comparisonDetail (the Today sentence).
// What the series and comparison cards show, as texts (announced with the series or the
// comparison): seriesTitle (the marker, or "Biomarker"), seriesDetail ("7 POINTS · mmol/L" or
// "NO COMPARABLE UNIT"), previousResult and latestResult ("5.4 mmol/L", as stored),
// previousDate and latestDate ("Mar 2, 2024"), changeText ("+1.25 mg/dL") and percentageText
// ("+12.5%", or empty). The chart's axes (dateAxis, valueAxis) follow the series and are
// announced by seriesChanged.
class HistorySeries : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ sourceID WRITE setSourceID NOTIFY sourceIDChanged)
    Q_PROPERTY(QString markerName READ markerName WRITE setMarkerName NOTIFY markerNameChanged)
    Q_PROPERTY(orvu::app::HistoryPointListModel *points READ points CONSTANT)
    Q_PROPERTY(orvu::app::HistoryPointListModel *series READ series CONSTANT)
    Q_PROPERTY(QStringList markers READ markers NOTIFY markersChanged)
    Q_PROPERTY(bool hasComparison READ hasComparison NOTIFY comparisonChanged)
    Q_PROPERTY(QVariant comparison READ comparison NOTIFY comparisonChanged)
    Q_PROPERTY(QString direction READ direction NOTIFY comparisonChanged)
    Q_PROPERTY(QString comparisonDetail READ comparisonDetail NOTIFY comparisonChanged)
    Q_PROPERTY(QString seriesTitle READ seriesTitle NOTIFY markerNameChanged)
    Q_PROPERTY(QString seriesDetail READ seriesDetail NOTIFY seriesChanged)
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
    QStringList markers() const { return m_markers; }
    bool hasComparison() const { return m_comparison.has_value(); }
    QVariant comparison() const;
    QString direction() const;
    QString comparisonDetail() const;
    QString seriesTitle() const;
    QString seriesDetail() const;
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

    // Saves the series as a PNG chart, or every point of the source as a workbook, through the
    // coordinator's save dialog (for buttons).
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
    // Shows `source` from its first marker on; a new source's points, markers and series are
    // rebuilt once (not once for the source and again for the marker).
    void showSourceFromFirstMarker(const QString &source);

    // What a new list of points does to the chosen marker: nothing; choose the first marker when
    // the marker list changed and no longer holds it; choose the first marker in any case.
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
    std::optional<HistoryComparison> m_comparison;
    longitudinal::ChartAxis m_dateAxis;
    longitudinal::ChartAxis m_valueAxis;
    app::HistoryPointListModel *const m_points = new app::HistoryPointListModel(this);
    app::HistoryPointListModel *const m_series = new app::HistoryPointListModel(this);
};

// The health timeline, newest first (QML: HealthTimeline). events: TimelineEventListModel roles.
// The events are the coordinator's computedTimelineEvents(), built off the GUI thread once per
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

struct DashboardTileRoles
{
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole, DetailRole, SymbolRole };
    static QString key(const today::DashboardTile &tile) { return tile.label; }
    static QString keyText(const today::DashboardTile &tile) { return tile.label; }
    static QVariant value(const today::DashboardTile &tile, int role);
    static QHash<int, QByteArray> roleNames();
};

// The dashboard's six tiles in reading order, keyed by their label. Roles: label, value,
// detail, symbol.
class DashboardTileListModel : public app::KeyedRecordModel<today::DashboardTile, DashboardTileRoles>
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

// The Today page's figures (QML: Dashboard): workflowScore, needsAttention, changedMarker (or
// null), changeDetail, risingCount, fallingCount, unchangedCount (announced by `changed`), and
// the open actions as models: pendingActions, nutritionActions, trainingActions; and the tiles
// that show them (a tile row changes only when its texts do). The snapshot is the coordinator's
// computedDashboard(), built off the GUI thread once per change of the workspace: the object
// shows it when created and when its source changes if it is there, and asks for it otherwise;
// after that, the changes one event-loop turn brings (a load announces six inputs at once) lead
// to one request when control returns to the loop, and the object is `preparing` until the new
// snapshot is announced.
class Dashboard : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int workflowScore READ workflowScore NOTIFY changed)
    Q_PROPERTY(QStringList needsAttention READ needsAttention NOTIFY changed)
    Q_PROPERTY(QVariant changedMarker READ changedMarker NOTIFY changed)
    Q_PROPERTY(QString changeDetail READ changeDetail NOTIFY changed)
    Q_PROPERTY(int risingCount READ risingCount NOTIFY changed)
    Q_PROPERTY(int fallingCount READ fallingCount NOTIFY changed)
    Q_PROPERTY(int unchangedCount READ unchangedCount NOTIFY changed)
    Q_PROPERTY(orvu::app::ActionListModel *pendingActions READ pendingActions CONSTANT)
    Q_PROPERTY(orvu::app::ActionListModel *nutritionActions READ nutritionActions CONSTANT)
    Q_PROPERTY(orvu::app::ActionListModel *trainingActions READ trainingActions CONSTANT)
    // Typed as the coordinator's list-model base, which QML knows from Orvu.App.
    Q_PROPERTY(orvu::app::RecordListModel *tiles READ tileList CONSTANT)

public:
    explicit Dashboard(QObject *parent = nullptr);

    const DashboardSnapshot &snapshot() const { return m_snapshot; }
    int workflowScore() const { return m_snapshot.workflowScore; }
    QStringList needsAttention() const { return m_snapshot.needsAttention; }
    QVariant changedMarker() const;
    QString changeDetail() const { return m_snapshot.changeDetail; }
    int risingCount() const { return m_snapshot.risingCount; }
    int fallingCount() const { return m_snapshot.fallingCount; }
    int unchangedCount() const { return m_snapshot.unchangedCount; }
    app::ActionListModel *pendingActions() const { return m_pending; }
    app::ActionListModel *nutritionActions() const { return m_nutrition; }
    app::ActionListModel *trainingActions() const { return m_training; }
    DashboardTileListModel *tiles() const { return m_tiles; }
    app::RecordListModel *tileList() const { return m_tiles; }
    // How many built snapshots the object has been handed (benchmarks count them per workspace
    // change).
    qint64 snapshotBuilds() const { return m_builds; }

Q_SIGNALS:
    void changed();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    void scheduleRebuild();
    void show(const DashboardSnapshot &snapshot);

    DashboardSnapshot m_snapshot;
    bool m_built = false;
    bool m_rebuildScheduled = false;
    qint64 m_builds = 0;
    app::ActionListModel *const m_pending = new app::ActionListModel(this);
    app::ActionListModel *const m_nutrition = new app::ActionListModel(this);
    app::ActionListModel *const m_training = new app::ActionListModel(this);
    DashboardTileListModel *const m_tiles = new DashboardTileListModel(this);
};

// The plan: the actions of the selected report's shown analysis (QML: PlanActions), with
// whether each is completed in that report's scope; `domain` ("Prevention", "Nutrition",
// "Training", "Supplements", or empty for all) filters them. actions: ActionListModel roles;
// completedCount: completed actions among them. totalCount and domainCounts (one count per domain,
// in the order Prevention, Nutrition, Training, Supplements) count every action of the plan,
// whatever the filter.
class PlanActions : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    Q_PROPERTY(orvu::app::ActionListModel *actions READ actions CONSTANT)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY completedCountChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(QList<int> domainCounts READ domainCounts NOTIFY countsChanged)

public:
    explicit PlanActions(QObject *parent = nullptr);
    int totalCount() const { return m_totalCount; }
    QList<int> domainCounts() const { return m_domainCounts; }

    QString domain() const { return m_domain; }
    void setDomain(const QString &domain);
    app::ActionListModel *actions() const { return m_actions; }
    int completedCount() const { return m_completedCount; }

Q_SIGNALS:
    void domainChanged();
    void completedCountChanged();
    void countsChanged();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    QString m_domain;
    int m_completedCount = 0;
    int m_totalCount = 0;
    QList<int> m_domainCounts{0, 0, 0, 0};
    app::ActionListModel *const m_actions = new app::ActionListModel(this);
};

// The public pages one plan action can be checked against (QML: ActionEvidence): `actionID`
// names an action of the plan (the selected report's shown analysis); sources: EvidenceListModel.
class ActionEvidence : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString actionID READ actionID WRITE setActionID NOTIFY actionIDChanged)
    Q_PROPERTY(orvu::app::EvidenceListModel *sources READ sources CONSTANT)

public:
    explicit ActionEvidence(QObject *parent = nullptr);

    QString actionID() const { return m_actionID; }
    void setActionID(const QString &id);
    app::EvidenceListModel *sources() const { return m_sources; }

Q_SIGNALS:
    void actionIDChanged();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    QString m_actionID;
    app::EvidenceListModel *const m_sources = new app::EvidenceListModel(this);
};

} // namespace orvu::ui
