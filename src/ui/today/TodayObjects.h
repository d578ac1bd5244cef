#pragma once

// The typed screen object of the Today page (QML_ELEMENT): the dashboard and its tiles. See
// WorkspaceObject.h for what it shares with the other screen objects.

#include "TodayRules.h"
#include "app/InsightModels.h"
#include "app/WorkspaceModels.h"
#include "insights/DashboardBuilder.h"
#include "ui/kit/WorkspaceObject.h"

#include <QStringList>
#include <QVariant>

namespace orvu::ui {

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
// that show them (a tile row changes only when its texts do). The snapshot is DerivedValues'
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

} // namespace orvu::ui
