#pragma once

#include <QQmlEngine>
#include <QSortFilterProxyModel>

namespace orvu::ui {

// The report picker's entries (QML: AnalyzedReports): the rows of the coordinator's report list
// that hold at least one analysis, in its order (newest import first), with the added role
// "title" (the file name without its last extension). `selectedID` is the report the page shows
// (AppModel.selectedReportID); `selectedRow` is its row here, -1 when it is not listed.
class AnalyzedReports : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *source READ sourceModel WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QVariant selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit AnalyzedReports(QObject *parent = nullptr);

    void setSource(QAbstractItemModel *source);
    QVariant selectedID() const { return m_selectedID; }
    void setSelectedID(const QVariant &id);
    int selectedRow() const { return m_selectedRow; }
    int count() const { return rowCount(); }

    // The report identifier of a row ("" outside the rows).
    Q_INVOKABLE QString idAt(int row) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceChanged();
    void selectedIDChanged();
    void selectedRowChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int roleOf(const QByteArray &name) const;
    void update();

    // The source's role numbers by name, read when the source is set.
    QHash<QByteArray, int> m_roles;
    QVariant m_selectedID;
    int m_selectedRow = -1;
    int m_count = 0;
};

} // namespace orvu::ui
