#pragma once

#include "CaptureRules.h"
#include "model/DataSheet.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSortFilterProxyModel>

#include <memory>

namespace orvu::app {
class AppModel;
}

namespace orvu::ui {

// The rows of one data sheet as the review table shows them, keyed by their place in the sheet
// (a correction changes a row's identifier, never its place). Roles: markerId, name, resultCell,
// dateCell, dateMissing, source, needsReview (its number reads two plausible ways: the row is
// marked for the user's check). Replacing the rows with a list of the same length changes only
// the rows that differ (one dataChanged each); another length resets the model. The cells are
// worked out when a row is shown, and the lower-cased texts a search looks in are built on a
// worker thread after a reset (or at once, by the first search that comes before them), so a
// sheet of 20,000 rows opens without building anything per row on the GUI thread.
class SheetRowModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        MarkerIdRole = Qt::UserRole + 1, NameRole, ResultCellRole, DateCellRole, DateMissingRole, SourceRole,
        NeedsReviewRole,
    };

    explicit SheetRowModel(QObject *parent = nullptr);
    ~SheetRowModel() override;

    void setRows(const QList<SheetBiomarker> &rows);
    const QList<SheetBiomarker> &rows() const { return m_rows; }
    // The lower-cased text a search looks in, per row (built now if the worker has not yet).
    const QString &searchText(int row) const;
    // Whether every row's search text is built.
    bool hasSearchText() const { return m_searchText.size() == m_rows.size(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // The search texts built on the worker arrived.
    void searchTextReady();

private:
    void buildSearchTextLater();

    QList<SheetBiomarker> m_rows;
    // Empty until built; then one per row.
    mutable QList<QString> m_searchText;
    // Counts the changes of the rows (resets and corrections), so a worker's texts for rows since
    // replaced or corrected are dropped.
    quint64 m_generation = 0;
    struct Link;
    std::shared_ptr<Link> m_link;
};

// The rows that pass the review's filter and search, in stored order.
class SheetRowFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SheetRowFilter(SheetRowModel *rows, QObject *parent = nullptr);

    void setFilter(rules::RowFilter filter);
    void setQuery(const QString &query);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    SheetRowModel *m_rows;
    rules::RowFilter m_filter = rules::RowFilter::all;
    QString m_query;
};

// The data-sheet review of one sheet, for the review sheet: the live copy of the sheet in the
// workspace (else the copy it was opened with), its metrics, and its rows through the filter and
// the search. Follows every change of the workspace's data sheets; a corrected row changes in
// place, so the table keeps its scroll position, the search and the filter.
class DataSheetReview : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The coordinator (AppModel); set once, before `sheetId`.
    Q_PROPERTY(QObject *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    // The reviewed sheet's identifier (upper-case UUID text).
    Q_PROPERTY(QString sheetId READ sheetId WRITE setSheetId NOTIFY sheetIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY sheetChanged)
    Q_PROPERTY(bool isReviewed READ isReviewed NOTIFY sheetChanged)
    Q_PROPERTY(QString detectedRows READ detectedRows NOTIFY sheetChanged)
    Q_PROPERTY(QString missingDate READ missingDate NOTIFY sheetChanged)
    Q_PROPERTY(QString missingUnit READ missingUnit NOTIFY sheetChanged)
    Q_PROPERTY(QString reviewed READ reviewed NOTIFY sheetChanged)
    Q_PROPERTY(QString reviewButtonTitle READ reviewButtonTitle NOTIFY sheetChanged)
    // The table's rows (the filtered and searched view of every row).
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // A RowFilter value: 0 all rows, 1 missing date, 2 missing unit.
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY filterChanged)
    // "<n> shown".
    Q_PROPERTY(QString shownCount READ shownCount NOTIFY shownCountChanged)
    // What the import left out and why, a sentence a line (leftOut()); empty when nothing was.
    Q_PROPERTY(QString leftOutText READ leftOutText NOTIFY sheetChanged)
    // "2 rows marked CHECK: their numbers read two ways, so compare them with the sheet." when rows
    // are marked for review; empty otherwise.
    Q_PROPERTY(QString markedRows READ markedRows NOTIFY sheetChanged)

public:
    explicit DataSheetReview(QObject *parent = nullptr);

    QObject *workspace() const;
    void setWorkspace(QObject *workspace);
    QString sheetId() const { return m_sheetId; }
    void setSheetId(const QString &id);
    QString title() const;
    bool isReviewed() const { return m_sheet.isReviewed; }
    QString detectedRows() const { return rules::countText(m_metrics.detectedRows); }
    QString missingDate() const { return rules::countText(m_metrics.missingDate); }
    QString missingUnit() const { return rules::countText(m_metrics.missingUnit); }
    QString reviewed() const { return rules::reviewedText(m_metrics.reviewed); }
    QString reviewButtonTitle() const { return rules::reviewButtonTitle(m_sheet.isReviewed); }
    QAbstractItemModel *rows() const { return m_filtered; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int filter() const { return int(m_filter); }
    void setFilter(int filter);
    QString shownCount() const { return rules::shownCountText(m_filtered->rowCount()); }
    // What the import left out and why, a sentence each: the data rows that gave no value by
    // reason, then the worksheets that gave nothing ("Sheet “Soln” skipped: it repeats sheet
    // “Data” (the same dates, names and values)."); empty when nothing was left out.
    QStringList leftOut() const;
    QString leftOutText() const { return leftOut().join(QLatin1Char('\n')); }
    QString markedRows() const;

    // The stored row at `filteredRow` of the table, for the correction sheet: {"markerId",
    // "name", "resultText", "unit", "observedAt" (date or null), "sourceLocation"}; empty for a
    // row that is not there.
    Q_INVOKABLE QVariantMap rowAt(int filteredRow) const;

    // The sheet as the review shows it now.
    const HealthDataSheet &sheet() const { return m_sheet; }

Q_SIGNALS:
    void workspaceChanged();
    void sheetIdChanged();
    void sheetChanged();
    void queryChanged();
    void filterChanged();
    void shownCountChanged();

private:
    void refresh();

    QPointer<app::AppModel> m_workspace;
    QString m_sheetId;
    HealthDataSheet m_sheet;
    rules::SheetMetrics m_metrics;
    QString m_query;
    rules::RowFilter m_filter = rules::RowFilter::all;
    SheetRowModel *m_rows;
    SheetRowFilter *m_filtered;
};

} // namespace orvu::ui
