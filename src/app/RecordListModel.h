#pragma once

// The base of the coordinator's list models: one row per record, keyed by the record's
// identifier, kept current by diffing the coordinator's new list against the rows it holds.
//
// A change arrives as the whole new list (the coordinator's write points replace lists); the
// model turns it into the smallest signals a view needs: removed rows, inserted rows (a run of
// new records in one insert), moved rows, and dataChanged for a changed record with only the
// roles whose values differ. A view's delegate therefore survives any change of another record
// and any change of its own. A list that holds one identifier twice cannot be keyed: it resets
// the model (the library never holds such a list; the reset keeps a view correct if it did).

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <utility>

namespace orvu::app {

class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
    // The number of rows.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the record with this identifier (upper-case UUID text, or the item key), or -1.
    // For event handlers and C++; a binding reads roles instead.
    Q_INVOKABLE int indexOf(const QString &id) const;
    // The identifier of the record at `row` (as indexOf takes it), or empty outside the rows.
    Q_INVOKABLE QString keyAt(int row) const;

Q_SIGNALS:
    void countChanged();

protected:
    // The subclass's rows: their number, a role's value of a row, the role names, the key text
    // of a row.
    virtual qsizetype rowTotal() const = 0;
    virtual QVariant roleValue(qsizetype row, int role) const = 0;
    virtual QHash<int, QByteArray> roles() const = 0;
    virtual QString keyText(qsizetype row) const = 0;

    // Replaces `rows` with `next`, announcing the difference as described above. `key(record)`
    // gives the identifier (hashable, comparable); `value(record, role)` a role's value, used to
    // find the roles of a changed record that differ.
    template<typename T, typename Key, typename Value>
    void replaceRows(QList<T> &rows, QList<T> next, Key key, Value value);

private:
    QList<int> m_roleList;
    void announceCount(int before);
};

template<typename T, typename Key, typename Value>
void RecordListModel::replaceRows(QList<T> &rows, QList<T> next, Key key, Value value)
{
    const int before = int(rows.size());
    using K = std::decay_t<decltype(key(std::declval<const T &>()))>;
    // Each record's key is made once (a key can be costly to make) and kept beside its row. The
    // lists are read through const references: `next` usually shares its records with the
    // coordinator's list, and a non-const walk would copy every record.
    QList<K> nextKeyList;
    nextKeyList.reserve(next.size());
    QSet<K> nextKeys;
    nextKeys.reserve(next.size());
    for (const T &record : std::as_const(next)) {
        nextKeyList.append(key(record));
        nextKeys.insert(nextKeyList.constLast());
    }
    QList<K> rowKeys;
    rowKeys.reserve(rows.size());
    QSet<K> currentKeys;
    currentKeys.reserve(rows.size());
    for (const T &record : std::as_const(rows)) {
        rowKeys.append(key(record));
        currentKeys.insert(rowKeys.constLast());
    }
    if (nextKeys.size() != next.size() || currentKeys.size() != rows.size()) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
        announceCount(before);
        return;
    }
    // An empty model takes the new list whole, in one insert: the rows share the records with
    // the coordinator's list instead of copying them one by one.
    if (rows.isEmpty()) {
        if (!next.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(next.size() - 1));
            rows = std::move(next);
            endInsertRows();
        }
        announceCount(before);
        return;
    }
    if (m_roleList.isEmpty())
        m_roleList = roles().keys();

    // Removals, runs from the end so earlier rows keep their numbers.
    for (qsizetype last = rows.size() - 1; last >= 0; --last) {
        if (nextKeys.contains(rowKeys.at(last)))
            continue;
        qsizetype first = last;
        while (first > 0 && !nextKeys.contains(rowKeys.at(first - 1)))
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(last));
        for (qsizetype i = first; i <= last; ++i)
            currentKeys.remove(rowKeys.at(i));
        rows.remove(first, last - first + 1);
        rowKeys.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }

    // Inserts, moves and changes in the new order.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const K &wanted = nextKeyList.at(i);
        if (!currentKeys.contains(wanted)) {
            qsizetype end = i + 1;
            while (end < next.size() && !currentKeys.contains(nextKeyList.at(end)))
                ++end;
            beginInsertRows(QModelIndex(), int(i), int(end - 1));
            rows.insert(i, end - i, T());
            rowKeys.insert(i, end - i, K());
            for (qsizetype j = i; j < end; ++j) {
                rows[j] = next.at(j);
                rowKeys[j] = nextKeyList.at(j);
            }
            endInsertRows();
            i = end - 1;
            continue;
        }
        if (!(rowKeys.at(i) == wanted)) {
            qsizetype from = i + 1;
            while (!(rowKeys.at(from) == wanted))
                ++from;
            beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
            rows.move(from, i);
            rowKeys.move(from, i);
            endMoveRows();
        }
        if (rows.at(i) == next.at(i))
            continue;
        QList<int> changed;
        for (int role : std::as_const(m_roleList))
            if (value(rows.at(i), role) != value(next.at(i), role))
                changed.append(role);
        rows[i] = next.at(i);
        if (!changed.isEmpty()) {
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at, changed);
        }
    }
    announceCount(before);
}

} // namespace orvu::app
