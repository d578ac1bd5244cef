/*
 * Narrows a report list to the rows with an analysis, adds a title to them and tracks where the
 * selected report sits among them. The role numbers are read once per source, and both the filter
 * and the lookups go through them. Row changes of this proxy and a new selection lead to update,
 * which works out row and count anew and signals what differs.
 */
#include "AnalyzedReports.h"

#include "ui/ai/AiRecordText.h"

namespace orvu::ui {

namespace {
// A source role with this same number would be hidden, because data() answers it first.
constexpr int titleRole = Qt::UserRole + 1000;
}

AnalyzedReports::AnalyzedReports(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Every change of the rows can move the selected row or the count.
    connect(this, &QAbstractItemModel::rowsInserted, this, &AnalyzedReports::update);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &AnalyzedReports::update);
    connect(this, &QAbstractItemModel::modelReset, this, &AnalyzedReports::update);
    connect(this, &QAbstractItemModel::layoutChanged, this, &AnalyzedReports::update);
    connect(this, &QAbstractItemModel::dataChanged, this, &AnalyzedReports::update);
}

void AnalyzedReports::setSource(QAbstractItemModel *source)
{
    if (source == sourceModel())
        return;
    // A list's roles are fixed: read their numbers once, not for every row filtered or looked up.
    m_roles.clear();
    if (source) {
        const QHash<int, QByteArray> names = source->roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            m_roles.insert(it.value(), it.key());
    }
    // The role table must be filled before this call: rows are filtered through roleOf, which
    // gives -1 for a name it does not hold.
    setSourceModel(source);
    // A row's analyses come and go with its data: filter again on every change.
    setDynamicSortFilter(true);
    setFilterRole(roleOf("hasAnalysis"));
    Q_EMIT sourceChanged();
    update();
}

void AnalyzedReports::setSelectedID(const QVariant &id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    Q_EMIT selectedIDChanged();
    update();
}

QString AnalyzedReports::idAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return data(index(row, 0), roleOf("id")).toString();
}

QVariant AnalyzedReports::data(const QModelIndex &index, int role) const
{
    // Worked out on request from the row's fileName, so a renamed file needs no stored title to be
    // updated.
    if (role == titleRole)
        return rules::reportName(QSortFilterProxyModel::data(index, roleOf("fileName")).toString());
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> AnalyzedReports::roleNames() const
{
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(titleRole, "title");
    return names;
}

bool AnalyzedReports::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    return source && source->data(source->index(sourceRow, 0, sourceParent), roleOf("hasAnalysis")).toBool();
}

int AnalyzedReports::roleOf(const QByteArray &name) const
{
    return m_roles.value(name, -1);
}

void AnalyzedReports::update()
{
    // Stays -1 for a null or empty selection and for a report that is not listed. With rows A, B,
    // C and C selected, the row is 2; when A loses its analysis, C moves to 1 and the count drops
    // from 3 to 2, so both signals go out.
    int row = -1;
    const QString wanted = m_selectedID.isNull() ? QString() : m_selectedID.toString();
    if (!wanted.isEmpty()) {
        for (int at = 0; at < rowCount(); ++at)
            if (idAt(at) == wanted) {
                row = at;
                break;
            }
    }
    if (row != m_selectedRow) {
        m_selectedRow = row;
        Q_EMIT selectedRowChanged();
    }
    // The last announced count, kept for this comparison; count() itself reads rowCount().
    if (rowCount() != m_count) {
        m_count = rowCount();
        Q_EMIT countChanged();
    }
}

} // namespace orvu::ui
