/*
 * Filters a flat list model by record type and name query, and on request narrows it to the first
 * listed report that awaits analysis. The setters store their value, filter again and then signal,
 * so handlers see the new rows. Rows are read through a table of role names that is rebuilt for a
 * new source and after a source reset. The narrowed mode works in two steps: updateFirstAwaiting()
 * scans the source for the id, and filterAcceptsRow() then compares rows with that id.
 */
#include "RecordFilterModel.h"

#include "RecordsRules.h"
#include "model/HealthReport.h"
#include "model/RawEnum.h"

namespace orvu::ui {

RecordFilterModel::RecordFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Lets a changed row enter or leave the list when the source reports new data, without a call
    // to refilter().
    setDynamicSortFilter(true);
    // The count is the proxy's own row count, so it is announced from the proxy's signals and not
    // from the source's.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &RecordFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &RecordFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RecordFilterModel::countChanged);
}

void RecordFilterModel::setSource(QAbstractItemModel *source)
{
    if (source == sourceModel())
        return;
    for (const auto &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    setSourceModel(source);
    // Role numbers belong to one model, so the former source's table cannot be kept.
    readRoles();
    if (source) {
        // Connected after the proxy's own handlers, so the banner's report is looked for again
        // once the proxy has taken the change in.
        const auto structural = [this] { updateFirstAwaiting(false); };
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::rowsInserted, this, structural),
            connect(source, &QAbstractItemModel::rowsRemoved, this, structural),
            connect(source, &QAbstractItemModel::rowsMoved, this, structural),
            connect(source, &QAbstractItemModel::layoutChanged, this, structural),
            connect(source, &QAbstractItemModel::dataChanged, this, structural),
            connect(source, &QAbstractItemModel::modelReset, this, [this] {
                // A reset may bring other role numbers. The rows are therefore tested again with
                // the new table, even if the id found is the same as before.
                readRoles();
                updateFirstAwaiting(true);
            }),
        };
    }
    // Setting the source filtered its rows; only the banner's report is still to be found.
    if (m_firstAwaitingAnalysis)
        updateFirstAwaiting(true);
    Q_EMIT sourceChanged();
    Q_EMIT countChanged();
}

void RecordFilterModel::setRecords(const QString &records)
{
    if (records == m_records)
        return;
    m_records = records;
    refilter();
    Q_EMIT recordsChanged();
}

void RecordFilterModel::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    refilter();
    Q_EMIT filterChanged();
}

void RecordFilterModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // An empty name contains no real search text, so this is true just when nothing is left of the
    // query after trimming: "  " gives true, "ab" gives false. It must be set before refilter(),
    // because listed() reads it.
    m_queryBlank = records::matchesQuery(QString(), query, false);
    refilter();
    Q_EMIT queryChanged();
}

void RecordFilterModel::setFirstAwaitingAnalysis(bool only)
{
    if (only == m_firstAwaitingAnalysis)
        return;
    m_firstAwaitingAnalysis = only;
    refilter();
    Q_EMIT firstAwaitingAnalysisChanged();
}

void RecordFilterModel::readRoles()
{
    m_roles.clear();
    if (!sourceModel())
        return;
    const QHash<int, QByteArray> names = sourceModel()->roleNames();
    // roleNames() maps number to name; the table is turned round so that text() can look a number
    // up by name.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        m_roles.insert(it.value(), it.key());
}

QString RecordFilterModel::text(int sourceRow, const QByteArray &role) const
{
    // A role the source does not offer reads as an empty string.
    const int number = m_roles.value(role, -1);
    if (number < 0)
        return {};
    return sourceModel()->data(sourceModel()->index(sourceRow, 0), number).toString();
}

bool RecordFilterModel::listed(int sourceRow) const
{
    const bool reports = m_records == QLatin1String("reports");
    const bool typeListed = reports ? RecordsRules::listsReports(m_filter) : RecordsRules::listsSheets(m_filter);
    // A blank query lets every name through: the name is not read then.
    return typeListed && (m_queryBlank || records::matchesQuery(text(sourceRow, "fileName"), m_query, reports));
}

bool RecordFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // A valid parent means a child row; the list is flat, so those are refused.
    if (sourceParent.isValid() || !listed(sourceRow))
        return false;
    // While no report awaits analysis the stored id is empty, and rows that have an id are
    // refused.
    return !m_firstAwaitingAnalysis || text(sourceRow, "id") == m_firstAwaitingID;
}

void RecordFilterModel::updateFirstAwaiting(bool always)
{
    QString found;
    if (m_firstAwaitingAnalysis && sourceModel()) {
        const int rows = sourceModel()->rowCount();
        for (int row = 0; row < rows; ++row) {
            const std::optional<ReportStatus> status = fromRawValue<ReportStatus>(text(row, "status"));
            // Asks listed() and not filterAcceptsRow(), whose answer depends on the id being
            // looked for. An unknown status is passed over. With the statuses analyzed, failed,
            // ready, all listed, the second row is taken.
            if (status && records::awaitsAnalysis(*status) && listed(row)) {
                found = text(row, "id");
                break;
            }
        }
    }
    // Skips the new filtering when the banner's report is unchanged, unless the caller knows that
    // the filter's other inputs have changed.
    if (found == m_firstAwaitingID && !always)
        return;
    m_firstAwaitingID = found;
    invalidateFilter();
}

void RecordFilterModel::refilter()
{
    if (m_firstAwaitingAnalysis)
        updateFirstAwaiting(true);
    else
        invalidateFilter();
}

} // namespace orvu::ui
