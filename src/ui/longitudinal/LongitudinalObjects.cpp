/*
 * Supplies screens with biomarker points by source, the first rows of one data sheet, counts of
 * open and reviewed work, and the head of another list. The first three connect to the
 * coordinator's signals in follow(), recompute in rebuild() and compare with what they hold before
 * announcing a change. BiomarkerSources is the one that waits: it requests its points, stays
 * preparing until they are computed, then passes them through show() and gather() to the inherited
 * series. FirstRows does not read the coordinator; it is a proxy that filters the model it is
 * given by row number.
 */
#include "LongitudinalObjects.h"

#include "LongitudinalRules.h"
#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/ViewValues.h"
#include "insights/HistoryBuilders.h"
#include "insights/HistoryNotes.h"
#include "insights/LocalValues.h"
#include "model/Json.h"
#include "ui/capture/CaptureRules.h"

#include <QMetaObject>

namespace orvu::ui {

using app::AppModel;

// --- biomarkers -----------------------------------------------------------------------------------

BiomarkerSources::BiomarkerSources(QObject *parent)
    : HistorySeries(Unattached{}, parent)
{
    // Set before attach(), whose first rebuild may already filter the points by this source.
    assignSourceID(QStringLiteral("sheet"));
    attach();
}

QList<HistoryPoint> BiomarkerSources::allPoints(const AppModel &model)
{
    return model.derivedValues().sourceLinkedPoints();
}

void BiomarkerSources::follow(AppModel &source)
{
    // A load announces the three lists at once: one request when control returns to the loop.
    for (auto signal : {&AppModel::reportsChanged, &AppModel::dataSheetsChanged, &AppModel::measurementsChanged})
        m_connections << connect(&source, signal, this, &BiomarkerSources::scheduleRebuild);
    // Not queued like the rebuild: the line about rows without a unit comes straight from the
    // sheets and needs no computed points. The direct call below covers sheets that were there
    // before the connection.
    m_connections << connect(&source, &AppModel::dataSheetsChanged, this, &BiomarkerSources::updateUnitless);
    updateUnitless();
    // Delivers the points a rebuild() asked for. Inside the lambda this->source() is spelled out
    // because the parameter of follow() hides the method's name.
    m_connections << connect(&source, &AppModel::sourceLinkedPointsComputed, this, [this] {
        if (const auto &points = this->source()->derivedValues().computedSourceLinkedPoints()) {
            show(*points);
            setPreparing(false);
        }
    });
}

void BiomarkerSources::updateUnitless()
{
    const QList<history::UnitlessRows> sheets =
        source() ? history::unitlessReviewedRows(source()->dataSheetList()) : QList<history::UnitlessRows>();
    QString text = longitudinal::unitlessRowsLine(sheets);
    QString sheetId = sheets.isEmpty() ? QString() : json::uuidText(sheets.constFirst().sheetID);
    // Both are compared because two different sheets can give the same text. The id is that of the
    // first sheet listed, empty when there is none, and one signal announces the pair.
    if (text == m_unitlessText && sheetId == m_unitlessSheetId)
        return;
    m_unitlessText = std::move(text);
    m_unitlessSheetId = std::move(sheetId);
    Q_EMIT unitlessChanged();
}

void BiomarkerSources::scheduleRebuild()
{
    // The flag is up from the first request until rebuild() starts, so three signals in one load
    // queue one call and the other two return here.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(this, &BiomarkerSources::rebuild, Qt::QueuedConnection);
}

void BiomarkerSources::rebuild()
{
    // Lowered before any work, so a change announced from here on can queue another rebuild.
    m_rebuildScheduled = false;
    if (!source()) {
        show({});
        setPreparing(false);
        return;
    }
    // The coordinator builds the values off the GUI thread, once per change of the records;
    // until they are there the object is preparing (its page shows the previous ones nowhere).
    if (const auto &points = source()->derivedValues().computedSourceLinkedPoints()) {
        show(*points);
        setPreparing(false);
    } else {
        // Raised before the request: a result delivered during the call itself would lower it
        // again, and the reverse order would leave the object preparing for good.
        setPreparing(true);
        source()->derivedValues().requestSourceLinkedPoints();
    }
}

void BiomarkerSources::show(const QList<HistoryPoint> &all)
{
    // Both are read before m_all is replaced, since the checks below compare the old state with
    // the new.
    const bool wasShown = hasPoints();
    const int before = totalCount();
    m_all = all;
    const QStringList sources = sourcelinked::sources(m_all);
    if (sources != m_sources) {
        m_sources = sources;
        Q_EMIT sourcesChanged();
    }
    if (totalCount() != before)
        Q_EMIT totalCountChanged();
    // The controls come into view: a source that is not there gives way to the first one, and
    // without a chosen marker the source's first one is chosen.
    const bool appearing = !wasShown && hasPoints();
    // Applies only when points appear after there were none. With "sheet" selected and sources "a"
    // and "b" arriving, "a" is selected along with its first marker. A source that vanishes while
    // others remain shown stays selected, and gather() then passes on an empty list.
    // assignSourceID() is used because setSourceID() would gather a second time.
    if (appearing && !m_sources.contains(sourceID())) {
        assignSourceID(m_sources.value(0, QStringLiteral("sheet")));
        gather(MarkerChoice::first);
        return;
    }
    if (appearing && markerName().isEmpty())
        gather(MarkerChoice::first);
    else
        gather(hasPoints() ? MarkerChoice::keepListed : MarkerChoice::keep);
}

void BiomarkerSources::setSourceID(const QString &source)
{
    if (source == sourceID())
        return;
    assignSourceID(source);
    // The points of every source are already in m_all, so switching filters them again without
    // asking the coordinator. The marker chosen under the former source is not carried over.
    gather(MarkerChoice::first);
}

// Passes on the points of the selected source in the order of m_all; the choice tells setPoints()
// how to settle the marker.
void BiomarkerSources::gather(MarkerChoice choice)
{
    QList<HistoryPoint> points;
    const QString id = sourceID();
    for (const HistoryPoint &point : std::as_const(m_all)) {
        if (point.sourceID == id)
            points.append(point);
    }
    setPoints(std::move(points), choice);
}

QStringList BiomarkerSources::sourceLabels() const
{
    // Keeps the order of m_sources, so a position in the labels is the same position in the
    // sources.
    QStringList labels;
    for (const QString &id : m_sources)
        labels.append(sourcelinked::sourceLabel(id));
    return labels;
}

QString BiomarkerSources::countText() const
{
    return sourcelinked::sourceValueCount(totalCount());
}

void BiomarkerSources::exportExcel()
{
    if (source())
        source()->exportBiomarkersExcel(points()->records(), sourcelinked::excelTitle(sourceID()));
}

void BiomarkerSources::exportPNG()
{
    // Takes the records of the series and titles them by marker, whereas the Excel export takes
    // the points and titles them by source.
    if (source())
        source()->exportTrendPNG(history::linePoints(series()->records()), sourcelinked::pngTitle(markerName()));
}

// --- the data-sheet card's rows ----------------------------------------------------------------------

class DataSheetPreview::Rows : public QAbstractListModel
{
public:
    enum Role { NameRole = Qt::UserRole + 1, ResultCellRole, DateCellRole, SourceRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<SheetBiomarker> rows)
    {
        if (rows == m_rows)
            return;
        // With an unchanged number of rows the views keep their rows and only reread them: three
        // rows replaced by three announce 0 to 2, three replaced by five reset the model. Two
        // empty lists are equal and have returned above, so the last index is never -1.
        if (rows.size() == m_rows.size()) {
            m_rows = std::move(rows);
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
            return;
        }
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat list: rows have no children, so a valid parent has none to count.
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const SheetBiomarker &row = m_rows.at(index.row());
        switch (role) {
        case NameRole: return row.name;
        case ResultCellRole: return rules::resultCell(row);
        case DateCellRole: return sourcelinked::previewDateCell(row);
        case SourceRole: return row.sourceLocation();
        }
        return {};
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return {{NameRole, "name"}, {ResultCellRole, "resultCell"}, {DateCellRole, "dateCell"}, {SourceRole, "source"}};
    }

private:
    QList<SheetBiomarker> m_rows;
};

DataSheetPreview::DataSheetPreview(QObject *parent)
    : WorkspaceObject(parent)
    , m_rows(new Rows(this))
{
    // Comes after m_rows is created, because attach() rebuilds at once and fills that model.
    attach();
}

QAbstractItemModel *DataSheetPreview::rows() const
{
    return m_rows;
}

void DataSheetPreview::setSheetId(const QString &id)
{
    if (id == m_sheetId)
        return;
    m_sheetId = id;
    // Announced before the rebuild, so a handler of this signal still finds the former sheet's
    // rows.
    Q_EMIT sheetIdChanged();
    rebuild();
}

void DataSheetPreview::follow(AppModel &source)
{
    m_connections << connect(&source, &AppModel::dataSheetsChanged, this, &DataSheetPreview::rebuild);
}

void DataSheetPreview::rebuild()
{
    QList<SheetBiomarker> rows;
    qsizetype total = 0;
    // An id that does not parse, a sheet that is not found and a missing source all end the same
    // way: no rows and a total of 0.
    const auto id = app::view::parseID(m_sheetId);
    if (source() && id) {
        for (const HealthDataSheet &sheet : source()->dataSheetList()) {
            if (sheet.id == *id) {
                // The total counts the whole sheet while the rows stop at previewRows; the line
                // about further rows is made from the total. A shorter sheet is taken whole.
                total = sheet.biomarkers.size();
                rows = sheet.biomarkers.mid(0, sourcelinked::previewRows);
                break;
            }
        }
    }
    // Collected before the rows are moved into the model, which leaves the local list unusable.
    QStringList dates;
    for (const SheetBiomarker &row : std::as_const(rows))
        dates << sourcelinked::previewDateCell(row);
    m_rows->setRows(std::move(rows));
    if (dates != m_dateCells) {
        m_dateCells = std::move(dates);
        Q_EMIT dateCellsChanged();
    }
    const QString more = sourcelinked::moreRowsLine(total);
    if (more != m_moreRows) {
        m_moreRows = more;
        Q_EMIT moreRowsChanged();
    }
}

// --- review summary ------------------------------------------------------------------------------------

ReviewSummary::ReviewSummary(QObject *parent)
    : WorkspaceObject(parent)
{
    attach();
}

void ReviewSummary::follow(AppModel &source)
{
    QAbstractItemModel *inbox = source.reviewItems();
    // Takes no arguments, so one lambda serves signals with different parameters. A change in the
    // inbox recounts everything; reports and sheets affect only the reviewed figures here.
    const auto changed = [this] { rebuild(); };
    m_connections << connect(inbox, &QAbstractItemModel::modelReset, this, changed);
    m_connections << connect(inbox, &QAbstractItemModel::rowsInserted, this, changed);
    m_connections << connect(inbox, &QAbstractItemModel::rowsRemoved, this, changed);
    m_connections << connect(inbox, &QAbstractItemModel::dataChanged, this, changed);
    m_connections << connect(&source, &AppModel::reportsChanged, this, &ReviewSummary::rebuildReviewed);
    m_connections << connect(&source, &AppModel::dataSheetsChanged, this, &ReviewSummary::rebuildReviewed);
}

QString ReviewSummary::reviewedDetail() const
{
    return sourcelinked::reviewedDetail(m_reviewed.reports, m_reviewed.values, m_reviewed.sheets);
}

void ReviewSummary::rebuildReviewed()
{
    Reviewed reviewed;
    if (const AppModel *model = source()) {
        reviewed.reports = model->verifiedCount();
        reviewed.values = localvalues::checkedCount(model->reportList());
        reviewed.sheets = model->reviewedSheetCount();
    }
    // Starts from default figures, which also stand when there is no source, and announces the
    // three together if one differs.
    if (reviewed == m_reviewed)
        return;
    m_reviewed = reviewed;
    Q_EMIT reviewedChanged();
}

void ReviewSummary::rebuild()
{
    // Must stay ahead of the early return below, which looks at the inbox counts alone.
    rebuildReviewed();
    const sourcelinked::ReviewCounts counts =
        source() ? sourcelinked::reviewCounts(source()->reviewItems()->records()) : sourcelinked::ReviewCounts();
    if (counts.blocking == m_blocking && counts.verify == m_verify && counts.verifyValues == m_verifyValues)
        return;
    m_blocking = counts.blocking;
    m_verify = counts.verify;
    m_verifyValues = counts.verifyValues;
    Q_EMIT countsChanged();
}

// --- first rows ------------------------------------------------------------------------------------------

FirstRows::FirstRows(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The count follows from the proxy's own rows, so these connections last as long as the object
    // and are not kept in m_connections, which setRows() empties.
    const auto counted = [this] { Q_EMIT countChanged(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, counted);
    connect(this, &QAbstractItemModel::rowsRemoved, this, counted);
    connect(this, &QAbstractItemModel::modelReset, this, counted);
    connect(this, &QAbstractItemModel::layoutChanged, this, counted);
}

void FirstRows::setRows(QAbstractItemModel *rows)
{
    if (rows == sourceModel())
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    setSourceModel(rows);
    // Connected after setSourceModel(), so the proxy has taken in the change before the refilter
    // runs. The proxy by itself tests only the rows inserted: with a limit of 5, a row inserted at
    // 0 pushes row 4 to 5, which must now drop out, and a removal brings row 5 back in.
    if (rows) {
        // Rows added or removed above the limit move others across it.
        const auto refilter = [this] { invalidateFilter(); };
        m_connections << connect(rows, &QAbstractItemModel::rowsInserted, this, refilter);
        m_connections << connect(rows, &QAbstractItemModel::rowsRemoved, this, refilter);
        m_connections << connect(rows, &QAbstractItemModel::rowsMoved, this, refilter);
    }
    Q_EMIT rowsChanged();
}

void FirstRows::setLimit(int limit)
{
    if (limit == m_limit)
        return;
    // Stored before the filter is invalidated, because filterAcceptsRow() reads it during that
    // call.
    m_limit = limit;
    invalidateFilter();
    Q_EMIT limitChanged();
}

bool FirstRows::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Goes by position in the source model, not by content: a limit of 3 accepts rows 0, 1 and 2,
    // and a limit of 0 or below accepts none. Child rows are refused.
    return !sourceParent.isValid() && sourceRow < m_limit;
}

} // namespace orvu::ui
