/*
 * Answers Qt's model calls and the key lookups from the subclass's rowTotal, roleValue, roles and
 * keyText, so these methods keep no row data themselves.
 */
#include "app/RecordListModel.h"

namespace orvu::app {

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(rowTotal());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    return roleValue(index.row(), role);
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    return roles();
}

int RecordListModel::indexOf(const QString &id) const
{
    const qsizetype total = rowTotal();
    for (qsizetype row = 0; row < total; ++row)
        if (keyText(row).compare(id, Qt::CaseInsensitive) == 0)
            return int(row);
    return -1;
}

QString RecordListModel::keyAt(int row) const
{
    return row >= 0 && row < rowTotal() ? keyText(row) : QString();
}

void RecordListModel::announceCount(int before)
{
    // Expects the rows to be replaced already; a change that keeps their number stays silent.
    if (before != rowCount())
        Q_EMIT countChanged();
}

} // namespace orvu::app
