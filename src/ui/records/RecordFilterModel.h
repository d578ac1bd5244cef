#pragma once

#include <QHash>
#include <QQmlEngine>
#include <QSortFilterProxyModel>
#include <QString>

namespace orvu::ui {

// The records library's lists over one of the coordinator's id-keyed list models (reports or
// data sheets): the rows that the record-type filter and the name query let through, in the
// source's order. Rows are the source's own, so a card built for a row keeps its state while
// other rows come, go or change. With `firstAwaitingAnalysis` only the first listed report that
// is ready or failed passes: the one the ready banner speaks of.
//
// The source's rows need the roles "id" and "fileName", and for firstAwaitingAnalysis "status".
class RecordFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT

    // The coordinator's list model.
    Q_PROPERTY(QAbstractItemModel *source READ sourceModel WRITE setSource NOTIFY sourceChanged)
    // "reports" or "sheets": which record kind the source holds (a report's query also tests its
    // whole file name; a sheet's only its name without the extension).
    Q_PROPERTY(QString records READ records WRITE setRecords NOTIFY recordsChanged)
    // The record-type filter by its title: "All", "Reports", "Data sheets" or "Measurements".
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool firstAwaitingAnalysis READ firstAwaitingAnalysis WRITE setFirstAwaitingAnalysis NOTIFY
                   firstAwaitingAnalysisChanged)
    // The number of rows let through.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit RecordFilterModel(QObject *parent = nullptr);

    void setSource(QAbstractItemModel *source);
    QString records() const { return m_records; }
    void setRecords(const QString &records);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool firstAwaitingAnalysis() const { return m_firstAwaitingAnalysis; }
    void setFirstAwaitingAnalysis(bool only);
    int count() const { return rowCount(); }

Q_SIGNALS:
    void sourceChanged();
    void recordsChanged();
    void filterChanged();
    void queryChanged();
    void firstAwaitingAnalysisChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // Whether the record type and the query list the source row.
    bool listed(int sourceRow) const;
    QString text(int sourceRow, const QByteArray &role) const;
    void readRoles();
    // Finds the banner's report again; re-filters when it is another one (or `always`).
    void updateFirstAwaiting(bool always);
    void refilter();

    QString m_records = QStringLiteral("reports");
    QString m_filter = QStringLiteral("All");
    QString m_query;
    // Whether the query is empty once white space is cut (it lets every name through).
    bool m_queryBlank = true;
    bool m_firstAwaitingAnalysis = false;
    QString m_firstAwaitingID;
    QHash<QByteArray, int> m_roles;
    QList<QMetaObject::Connection> m_sourceConnections;
};

} // namespace orvu::ui
