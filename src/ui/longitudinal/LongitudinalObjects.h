#pragma once

// The typed screen objects of the biomarkers, progress and review pages (QML_ELEMENT), built on
// WorkspaceObject like the others (kit/WorkspaceObject.h): they read the coordinator's typed records,
// rebuild when one of their own inputs changed and announce a value only when it differs.

#include "ui/history/HistoryObjects.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

namespace orvu::ui {

// The biomarkers page (QML: BiomarkerSources): every source-linked value of the workspace
// (local OCR candidates, then every reviewed value: verified analyses, reviewed sheets,
// measurements), and a HistorySeries of the selected source ("ocr", "sheet", "manual" or a
// provider raw value; "sheet" at first): its points, markers, selected marker, series and
// comparison, for the page's chart card; and the exports. The values are DerivedValues'
// computedSourceLinkedPoints(), built off the GUI thread once per change of the records; the
// object asks for them when they are not current (when created, and once for the changes one
// event-loop turn brings) and is `preparing` until they are announced.
//   sources, sourceLabels: the source identifiers present ordered by label, and their labels;
//   hasPoints, countText ("2 SOURCE VALUES", over every source);
//   unitlessText: why rows of reviewed sheets are in no chart, the sheet giving no unit for them
//   (longitudinal::unitlessRowsLine), or empty; unitlessSheetId: the first such sheet.
// The selection stays valid on its own while there are points (the page's controls show):
// when they appear, a source that is not present gives way to the first one; choosing a source
// selects its first marker; a marker list (compared by content) without the selected marker
// selects its first marker, or none.
class BiomarkerSources : public orvu::ui::HistorySeries
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList sources READ sources NOTIFY sourcesChanged)
    Q_PROPERTY(QStringList sourceLabels READ sourceLabels NOTIFY sourcesChanged)
    Q_PROPERTY(bool hasPoints READ hasPoints NOTIFY totalCountChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY totalCountChanged)
    Q_PROPERTY(QString unitlessText READ unitlessText NOTIFY unitlessChanged)
    Q_PROPERTY(QString unitlessSheetId READ unitlessSheetId NOTIFY unitlessChanged)

public:
    explicit BiomarkerSources(QObject *parent = nullptr);
    QString unitlessText() const { return m_unitlessText; }
    QString unitlessSheetId() const { return m_unitlessSheetId; }

    // The person's choice of source: selects the source's first marker too.
    void setSourceID(const QString &source) override;
    QStringList sources() const { return m_sources; }
    QStringList sourceLabels() const;
    bool hasPoints() const { return !m_all.isEmpty(); }
    int totalCount() const { return int(m_all.size()); }
    QString countText() const;

    // Every source-linked value: the local OCR candidates, then the reviewed values (built on
    // the calling thread).
    static QList<HistoryPoint> allPoints(const app::AppModel &model);

    // Saves every value of the selected source as a workbook, or the series' line (without the
    // values marked for review) as a PNG chart, through the coordinator's save dialog.
    Q_INVOKABLE void exportExcel();
    Q_INVOKABLE void exportPNG();

Q_SIGNALS:
    void sourcesChanged();
    void totalCountChanged();
    void unitlessChanged();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    void scheduleRebuild();
    void updateUnitless();
    QString m_unitlessText;
    QString m_unitlessSheetId;
    // Shows `all` as every source-linked value.
    void show(const QList<HistoryPoint> &all);
    // Takes the selected source's points out of every value.
    void gather(MarkerChoice choice);

    bool m_rebuildScheduled = false;
    QList<HistoryPoint> m_all;
    QStringList m_sources;
};

// The first rows of one data sheet of the workspace, for its card (QML: DataSheetPreview):
// `sheetId` names the sheet; rows: up to eight rows with the roles name, resultCell, dateCell
// ("Not stated" without a date) and source; dateCells: those rows' dateCell texts, in order (the
// card sizes its date column to the widest); moreRows: "+ 12 more source rows" or empty.
class DataSheetPreview : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sheetId READ sheetId WRITE setSheetId NOTIFY sheetIdChanged)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(QStringList dateCells READ dateCells NOTIFY dateCellsChanged)
    Q_PROPERTY(QString moreRows READ moreRows NOTIFY moreRowsChanged)

public:
    explicit DataSheetPreview(QObject *parent = nullptr);

    QString sheetId() const { return m_sheetId; }
    void setSheetId(const QString &id);
    QAbstractItemModel *rows() const;
    QStringList dateCells() const { return m_dateCells; }
    QString moreRows() const { return m_moreRows; }

Q_SIGNALS:
    void sheetIdChanged();
    void dateCellsChanged();
    void moreRowsChanged();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    class Rows;
    QString m_sheetId;
    QStringList m_dateCells;
    QString m_moreRows;
    Rows *m_rows;
};

// The review inbox's summary (QML: ReviewSummary): how many entries block, how many wait for
// verification and how many values those ask to check; and what has been checked against an
// original: reports with a reviewed analysis, values of local extraction confirmed or corrected
// after a mark, and reviewed data sheets (reviewedCount, all three together, and reviewedDetail,
// sourcelinked::reviewedDetail).
class ReviewSummary : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int blockingCount READ blockingCount NOTIFY countsChanged)
    Q_PROPERTY(int verifyCount READ verifyCount NOTIFY countsChanged)
    Q_PROPERTY(int verifyValueCount READ verifyValueCount NOTIFY countsChanged)
    Q_PROPERTY(int reviewedCount READ reviewedCount NOTIFY reviewedChanged)
    Q_PROPERTY(QString reviewedDetail READ reviewedDetail NOTIFY reviewedChanged)

public:
    explicit ReviewSummary(QObject *parent = nullptr);

    int blockingCount() const { return int(m_blocking); }
    int verifyCount() const { return int(m_verify); }
    int verifyValueCount() const { return int(m_verifyValues); }
    int reviewedCount() const { return int(m_reviewed.reports + m_reviewed.values + m_reviewed.sheets); }
    QString reviewedDetail() const;

Q_SIGNALS:
    void countsChanged();
    void reviewedChanged();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    void rebuildReviewed();

    qint64 m_blocking = 0;
    qint64 m_verify = 0;
    qint64 m_verifyValues = 0;
    struct Reviewed
    {
        qint64 reports = 0;
        qint64 values = 0;
        qint64 sheets = 0;
        bool operator==(const Reviewed &) const = default;
    };
    Reviewed m_reviewed;
};

// The first `limit` rows of a list model (QML: FirstRows), kept current as rows come and go, so
// a card builds no more delegates than it shows.
class FirstRows : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *rows READ sourceModel WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit FirstRows(QObject *parent = nullptr);

    void setRows(QAbstractItemModel *rows);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    int count() const { return rowCount(); }

Q_SIGNALS:
    void rowsChanged();
    void limitChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_limit = 0;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace orvu::ui
