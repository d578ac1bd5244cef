/*
 * Keeps a copy of one data sheet for review and serves its rows to a QML table through a filter
 * and a search. A workspace change or a new sheetId runs DataSheetReview::refresh(), which copies
 * the sheet, recounts its metrics and passes the rows to SheetRowModel; that model's signals make
 * SheetRowFilter judge them again. Search texts are built on a pool thread and posted back to the
 * model, where a generation number rejects those made for older rows. Until both a workspace and a
 * sheetId are set, refresh() does nothing.
 */
#include "DataSheetReview.h"

#include "app/AppModel.h"
#include "app/PresentationArea.h"
#include "app/ViewValues.h"
#include "ui/kit/QmlFmt.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>

namespace orvu::ui {

// --- SheetRowModel ---------------------------------------------------------------------------------

// Shared with the workers building search texts: they hand their texts back only while the model
// lives.
struct SheetRowModel::Link
{
    // Guards `model`. A worker holds it from the null check until its call is posted, so the model
    // cannot be destroyed in between.
    QMutex mutex;
    SheetRowModel *model = nullptr;
};

SheetRowModel::SheetRowModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_link(std::make_shared<Link>())
{
    m_link->model = this;
}

SheetRowModel::~SheetRowModel()
{
    // Waits for a worker that is just posting; later ones find null and drop their texts. Calls
    // already queued are discarded by Qt along with the model.
    QMutexLocker lock(&m_link->mutex);
    m_link->model = nullptr;
}

void SheetRowModel::setRows(const QList<SheetBiomarker> &rows)
{
    // The same list (the workspace's sheet unchanged): nothing to compare.
    if (rows.isSharedWith(m_rows))
        return;
    if (rows.size() != m_rows.size()) {
        // The rows, the emptied texts and the new generation must all be in place before
        // endResetModel(), as the proxy and views may read the model during that call. An active
        // search then builds its texts from the new rows.
        beginResetModel();
        m_rows = rows;
        m_searchText.clear();
        ++m_generation;
        endResetModel();
        buildSearchTextLater();
        return;
    }
    // This is a reference to m_rows, not a copy, so the comparison has to finish before m_rows is
    // replaced below.
    const QList<SheetBiomarker> &stored = std::as_const(m_rows);
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!(rows.at(i) == stored.at(i)))
            changed.append(i);
    }
    // The new list is kept whole (shared with the workspace's copy), so the next comparison with
    // the workspace's sheet is free.
    m_rows = rows;
    if (changed.isEmpty())
        return;
    // Texts a worker is still building are for the rows before this change: they must not land.
    ++m_generation;
    // Read once, before any signal. If it is false, a dataChanged below may let an active search
    // build all the texts, but those come from the new m_rows and need no update here.
    const bool built = hasSearchText();
    for (qsizetype i : std::as_const(changed)) {
        // Must come before dataChanged: the proxy filters the row again while the signal is
        // handled and would otherwise match the old text.
        if (built)
            m_searchText[i] = rules::searchText(m_rows.at(i));
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
    // The raised generation has just made any running worker's texts useless, so a new build is
    // needed.
    if (!built)
        buildSearchTextLater();
}

void SheetRowModel::buildSearchTextLater()
{
    // An empty list already counts as built, since hasSearchText() compares 0 with 0.
    if (m_rows.isEmpty())
        return;
    // The worker gets its own handle on the implicitly shared rows and never reads m_rows. It also
    // carries the generation it started from: texts begun at 4 are dropped if a correction has
    // made it 5.
    QThreadPool::globalInstance()->start([link = m_link, rows = m_rows, generation = m_generation] {
        QList<QString> texts;
        texts.reserve(rows.size());
        for (const SheetBiomarker &row : rows)
            texts.append(rules::searchText(row));
        QMutexLocker lock(&link->mutex);
        if (SheetRowModel *model = link->model) {
            // Queued to the model's own thread, so m_searchText is only changed there and needs no
            // lock.
            QMetaObject::invokeMethod(
                model,
                [model, generation, texts = std::move(texts)]() mutable {
                    // Checked on arrival rather than when posting, because rows can change while
                    // the call waits. Texts that a search has built meanwhile are kept.
                    if (generation != model->m_generation || model->hasSearchText())
                        return;
                    model->m_searchText = std::move(texts);
                    Q_EMIT model->searchTextReady();
                },
                Qt::QueuedConnection);
        }
    });
}

const QString &SheetRowModel::searchText(int row) const
{
    // `row` must be a valid row of m_rows. The returned reference holds only until the texts are
    // next rebuilt or updated.
    if (!hasSearchText()) {
        // A search before the worker's texts arrived: build them now.
        m_searchText.clear();
        m_searchText.reserve(m_rows.size());
        for (const SheetBiomarker &stored : m_rows)
            m_searchText.append(rules::searchText(stored));
    }
    return m_searchText.at(row);
}

int SheetRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SheetRowModel::data(const QModelIndex &index, int role) const
{
    // Refuses an index that is out of range or from another model, so the at() below stays within
    // the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SheetBiomarker &row = m_rows.at(index.row());
    switch (role) {
    case MarkerIdRole:
        return row.id();
    case NameRole:
        return row.name;
    case ResultCellRole:
        return rules::resultCell(row);
    case DateCellRole:
        return rules::dateCell(row);
    case DateMissingRole:
        return !row.observedAt.has_value();
    case SourceRole:
        return row.sourceLocation();
    case NeedsReviewRole:
        return row.needsReview;
    default:
        return {};
    }
}

QHash<int, QByteArray> SheetRowModel::roleNames() const
{
    return {{MarkerIdRole, "markerId"}, {NameRole, "name"},           {ResultCellRole, "resultCell"},
            {DateCellRole, "dateCell"}, {DateMissingRole, "dateMissing"}, {SourceRole, "source"},
            {NeedsReviewRole, "needsReview"}};
}

// --- SheetRowFilter --------------------------------------------------------------------------------

SheetRowFilter::SheetRowFilter(SheetRowModel *rows, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_rows(rows)
{
    setSourceModel(rows);
    // A corrected row is filtered again at once (a date given leaves "Missing date").
    setDynamicSortFilter(true);
}

void SheetRowFilter::setFilter(rules::RowFilter filter)
{
    if (filter == m_filter)
        return;
    // Stored before invalidateFilter(), which calls filterAcceptsRow() with the new value.
    // setQuery() keeps the same order.
    m_filter = filter;
    invalidateFilter();
}

void SheetRowFilter::setQuery(const QString &query)
{
    // Compared in normalised form, so a trailing space or a change of case does not filter 20,000
    // rows again.
    const QString normalised = rules::normalisedQuery(query);
    if (normalised == m_query)
        return;
    m_query = normalised;
    invalidateFilter();
}

bool SheetRowFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // `sourceRow` counts in the unfiltered list, so it indexes rows() directly. The cheap filter
    // test runs first and spares the text search for rows it rejects.
    const SheetBiomarker &row = m_rows->rows().at(sourceRow);
    if (!rules::passesFilter(row, m_filter))
        return false;
    // Without a search the search texts are not needed.
    return m_query.isEmpty() || rules::matchesQuery(m_rows->searchText(sourceRow), m_query);
}

// --- DataSheetReview ----------------------------------------------------------------------------------

DataSheetReview::DataSheetReview(QObject *parent)
    : QObject(parent)
    , m_rows(new SheetRowModel(this))
    , m_filtered(new SheetRowFilter(m_rows, this))
{
    // shownCount() reads the proxy's row count, so each signal that can alter it is passed on. A
    // corrected row that leaves "Missing date" arrives as rowsRemoved.
    const auto countChanged = [this] { Q_EMIT shownCountChanged(); };
    connect(m_filtered, &QAbstractItemModel::rowsInserted, this, countChanged);
    connect(m_filtered, &QAbstractItemModel::rowsRemoved, this, countChanged);
    connect(m_filtered, &QAbstractItemModel::modelReset, this, countChanged);
    connect(m_filtered, &QAbstractItemModel::layoutChanged, this, countChanged);
}

QObject *DataSheetReview::workspace() const
{
    return m_workspace.data();
}

void DataSheetReview::setWorkspace(QObject *workspace)
{
    // An object of another type casts to null and is treated as no workspace.
    auto *model = qobject_cast<app::AppModel *>(workspace);
    if (model == m_workspace)
        return;
    // Without this, a former workspace would go on triggering refresh().
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = model;
    if (m_workspace)
        connect(m_workspace, &app::AppModel::dataSheetsChanged, this, &DataSheetReview::refresh);
    Q_EMIT workspaceChanged();
    refresh();
}

void DataSheetReview::setSheetId(const QString &id)
{
    if (id == m_sheetId)
        return;
    m_sheetId = id;
    m_sheet = HealthDataSheet();
    Q_EMIT sheetIdChanged();
    refresh();
}

QString DataSheetReview::title() const
{
    return QmlFmt::fileStem(m_sheet.fileName);
}

void DataSheetReview::refresh()
{
    if (!m_workspace || m_sheetId.isEmpty())
        return;
    const QUuid id = QUuid::fromString(m_sheetId);
    // Points into the list being searched, so the sheet is copied into m_sheet before anything is
    // emitted.
    const HealthDataSheet *live = nullptr;
    for (const HealthDataSheet &sheet : m_workspace->dataSheetList()) {
        if (sheet.id == id) {
            live = &sheet;
            break;
        }
    }
    if (live) {
        // The same rows as shown (a refresh for another sheet's change, or for the review state):
        // only the review state can differ.
        if (m_sheet.id == id && live->biomarkers.isSharedWith(m_sheet.biomarkers)) {
            m_sheet = *live;
            // The counts depend on the rows alone and still hold, so the pass over the whole sheet
            // is spared.
            m_metrics.reviewed = m_sheet.isReviewed;
            Q_EMIT sheetChanged();
            return;
        }
        m_sheet = *live;
    } else if (m_sheet.id != id) {
        // Not (or no longer) among the workspace's sheets: the copy it was opened with.
        const std::optional<HealthDataSheet> &opened = m_workspace->presentationArea().reviewingDataSheet();
        if (!opened || opened->id != id)
            return;
        m_sheet = *opened;
    } else {
        // The sheet has left the workspace but its copy is already on show, so that copy stays.
        return;
    }
    m_metrics = rules::sheetMetrics(m_sheet);
    // Passing m_sheet's own list keeps the workspace, this copy and the model on shared data,
    // which lets the isSharedWith() checks here and in setRows() succeed next time.
    m_rows->setRows(m_sheet.biomarkers);
    Q_EMIT sheetChanged();
}

void DataSheetReview::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // The proxy normalises the text for itself; m_query keeps it as typed, so the search field
    // reads back unchanged.
    m_filtered->setQuery(query);
    Q_EMIT queryChanged();
    Q_EMIT shownCountChanged();
}

void DataSheetReview::setFilter(int filter)
{
    // Out-of-range numbers are clamped: -1 becomes 0 and 7 becomes 2. The upper bound has to
    // follow the last RowFilter value.
    const auto value = rules::RowFilter(qBound(0, filter, 2));
    if (value == m_filter)
        return;
    m_filter = value;
    m_filtered->setFilter(value);
    Q_EMIT filterChanged();
    Q_EMIT shownCountChanged();
}

QStringList DataSheetReview::leftOut() const
{
    QStringList sentences;
    for (const LeftOutRows &rows : m_sheet.leftOutRows)
        sentences << rows.text() + QLatin1Char('.');
    for (const SkippedSheet &skipped : m_sheet.skippedSheets)
        sentences << skipped.text() + QLatin1Char('.');
    return sentences;
}

QString DataSheetReview::markedRows() const
{
    // Counts over the whole sheet, whatever the filter and search currently hide.
    const qint64 marked = std::count_if(m_sheet.biomarkers.cbegin(), m_sheet.biomarkers.cend(),
                                        [](const SheetBiomarker &row) { return row.needsReview; });
    if (marked == 0)
        return QString();
    if (marked == 1)
        return QStringLiteral("1 row marked CHECK: its number reads two ways, so compare it with the sheet.");
    return rules::countText(marked)
           + QStringLiteral(" rows marked CHECK: their numbers read two ways, so compare them with the sheet.");
}

QVariantMap DataSheetReview::rowAt(int filteredRow) const
{
    // With only stored rows 3 and 7 showing, filteredRow 1 maps to 7. A row outside the table
    // gives an invalid index, which stays invalid through the mapping and yields the empty map.
    const QModelIndex source = m_filtered->mapToSource(m_filtered->index(filteredRow, 0));
    if (!source.isValid())
        return {};
    const SheetBiomarker &row = m_rows->rows().at(source.row());
    return {{QStringLiteral("markerId"), row.id()},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("resultText"), row.resultText},
            {QStringLiteral("unit"), row.unit},
            // As the correction sheet shows and takes it: the date and time written, in local time.
            {QStringLiteral("observedAt"), app::view::wallClockValue(row.observedAt)},
            {QStringLiteral("sourceLocation"), row.sourceLocation()}};
}

} // namespace orvu::ui
