/*
 * Feeds the Today page from the dashboard snapshot that the workspace's derived values compute. A
 * change of an input signal goes through scheduleRebuild() to one queued rebuild(), which either
 * shows a snapshot that is already there or requests one and marks the object as preparing. The
 * dashboardComputed signal then brings the requested snapshot in. Both ways end in show(), which
 * hands the lists to the row models and announces the single figures.
 */
#include "TodayObjects.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"

namespace orvu::ui {

using app::AppModel;

namespace {

QList<app::ActionRow> openRows(const QList<HealthAction> &actions)
{
    QList<app::ActionRow> rows;
    rows.reserve(actions.size());
    for (const HealthAction &action : actions)
        rows.append({action, false});
    return rows;
}

} // namespace

Dashboard::Dashboard(QObject *parent)
    : WorkspaceObject(parent)
{
    // The six tiles are there from the start (the page hides them while preparing), so their
    // views are made with the page and a built snapshot only changes their texts.
    m_tiles->setRecords(today::dashboardTiles(m_snapshot));
    attach();
}

void Dashboard::follow(AppModel &source)
{
    for (auto signal : {&AppModel::clientNameChanged, &AppModel::reportsChanged, &AppModel::dataSheetsChanged,
                        &AppModel::measurementsChanged, &AppModel::completedActionIDsChanged,
                        &AppModel::selectedReportIDChanged})
        m_connections << connect(&source, signal, this, &Dashboard::scheduleRebuild);
    m_connections << connect(&source, &AppModel::dashboardComputed, this, [this] {
        ++m_builds;
        // `this->` is needed because the parameter `source` hides the method of that name. If no
        // snapshot is there at the announcement, the preparing state is left as it is.
        if (const auto &snapshot = this->source()->derivedValues().computedDashboard()) {
            show(*snapshot);
            setPreparing(false);
        }
    });
}

void Dashboard::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(this, &Dashboard::rebuild, Qt::QueuedConnection);
}

void Dashboard::rebuild()
{
    // Cleared before the work, so a change signalled while this rebuild runs queues another one
    // instead of being dropped.
    m_rebuildScheduled = false;
    if (!source()) {
        show(DashboardSnapshot());
        setPreparing(false);
        return;
    }
    // The coordinator builds the snapshot off the GUI thread, once per change of the workspace;
    // until it is there the dashboard is preparing (its page shows the last snapshot nowhere).
    if (const auto &snapshot = source()->derivedValues().computedDashboard()) {
        show(*snapshot);
        setPreparing(false);
    } else {
        setPreparing(true);
        source()->derivedValues().requestDashboard();
    }
}

void Dashboard::show(const DashboardSnapshot &snapshot)
{
    // m_built lets the first snapshot through even when it equals the default one that m_snapshot
    // starts with.
    if (m_built && snapshot == m_snapshot)
        return;
    m_built = true;
    // Compared before m_snapshot is overwritten. A snapshot that differs only in its action lists
    // reaches the page through the models and does not emit `changed`.
    const bool scalarsChanged = snapshot.workflowScore != m_snapshot.workflowScore
        || snapshot.needsAttention != m_snapshot.needsAttention || snapshot.changedMarker != m_snapshot.changedMarker
        || snapshot.changeDetail != m_snapshot.changeDetail || snapshot.risingCount != m_snapshot.risingCount
        || snapshot.fallingCount != m_snapshot.fallingCount || snapshot.unchangedCount != m_snapshot.unchangedCount;
    m_snapshot = snapshot;
    m_pending->setRecords(openRows(m_snapshot.pendingActions));
    m_nutrition->setRecords(openRows(m_snapshot.nutritionActions));
    m_training->setRecords(openRows(m_snapshot.trainingActions));
    m_tiles->setRecords(today::dashboardTiles(m_snapshot));
    if (scalarsChanged)
        Q_EMIT changed();
}

QVariant DashboardTileRoles::value(const today::DashboardTile &tile, int role)
{
    switch (Role(role)) {
    case LabelRole: return tile.label;
    case ValueRole: return tile.value;
    case DetailRole: return tile.detail;
    case SymbolRole: return tile.symbol;
    }
    return QVariant();
}

QHash<int, QByteArray> DashboardTileRoles::roleNames()
{
    return {{LabelRole, "label"}, {ValueRole, "value"}, {DetailRole, "detail"}, {SymbolRole, "symbol"}};
}

QVariant Dashboard::changedMarker() const
{
    // A variant holding nullptr arrives in QML as null, while an invalid QVariant would arrive as
    // undefined.
    return m_snapshot.changedMarker ? QVariant(*m_snapshot.changedMarker) : QVariant::fromValue(nullptr);
}

} // namespace orvu::ui
