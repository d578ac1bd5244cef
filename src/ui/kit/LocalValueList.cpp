/*
 * Turns one report into a summary and a list of rows for the views. The setters and the signals of
 * the application model lead to rebuild(), which finds the report, works out the summary from all
 * its values, and only then orders and shortens the list it hands to the row model. The rows and
 * the summary report their changes separately, so either can change without the other. The full
 * list is kept beside the rows for correctionTexts().
 */
#include "LocalValueList.h"

#include "ViewRules.h"

#include "app/ViewValues.h"
#include "insights/LocalValues.h"
#include "insights/RecordText.h"
#include "model/Fmt.h"
#include "model/Json.h"

#include <QLocale>

#include <algorithm>

namespace orvu::ui {

using app::AppModel;

class LocalValueList::Rows : public QAbstractListModel
{
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, NameRole, ResultCellRole, UnitRole, PageRole, SourceTextRole, NeedsReviewRole
    };

    using QAbstractListModel::QAbstractListModel;

    // Picks the mildest signal that fits: none for equal lists, dataChanged over all rows when the
    // count stays the same, so views can keep their items, and a reset otherwise. The last index
    // is valid in the second case, since two empty lists are equal and have already returned.
    void setValues(QList<OCRMarkerCandidate> values)
    {
        if (values == m_values)
            return;
        if (values.size() == m_values.size()) {
            m_values = std::move(values);
            Q_EMIT dataChanged(index(0), index(int(m_values.size()) - 1));
            return;
        }
        beginResetModel();
        m_values = std::move(values);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The list is flat: a row has no children.
        return parent.isValid() ? 0 : int(m_values.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_values.size())
            return {};
        const OCRMarkerCandidate &value = m_values.at(index.row());
        switch (role) {
        case KeyRole: return value.id();
        case NameRole: return value.name;
        case ResultCellRole: return rules::resultAsUsed(value.resultText, value.numericValue, value.unit);
        case UnitRole: return value.unit;
        case PageRole: return QStringLiteral("p. ") + QString::number(value.sourcePage);
        case SourceTextRole: return value.rawLine;
        case NeedsReviewRole: return value.needsReview;
        }
        return {};
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return {{KeyRole, "key"},   {NameRole, "name"},           {ResultCellRole, "resultCell"},
                {UnitRole, "unit"}, {PageRole, "page"},           {SourceTextRole, "sourceText"},
                {NeedsReviewRole, "needsReview"}};
    }

private:
    QList<OCRMarkerCandidate> m_values;
};

// The row model is made before attach(), because rebuild() writes to it without a null check. As a
// child of this object it is deleted with it.
LocalValueList::LocalValueList(QObject *parent)
    : WorkspaceObject(parent)
    , m_rows(new Rows(this))
{
    attach();
}

QAbstractItemModel *LocalValueList::rows() const
{
    return m_rows;
}

void LocalValueList::setReportId(const QString &id)
{
    if (id == m_reportId)
        return;
    m_reportId = id;
    // Sent before rebuild(), so a handler of this signal still reads the previous report's
    // summary; the new one is announced by changed().
    Q_EMIT reportIdChanged();
    rebuild();
}

void LocalValueList::setLimit(int limit)
{
    // A negative limit becomes 0, which lists everything; setting -3 while the limit is 0
    // therefore changes nothing.
    limit = std::max(0, limit);
    if (limit == m_limit)
        return;
    m_limit = limit;
    Q_EMIT limitChanged();
    rebuild();
}

void LocalValueList::setMarkedFirst(bool markedFirst)
{
    if (markedFirst == m_markedFirst)
        return;
    m_markedFirst = markedFirst;
    Q_EMIT markedFirstChanged();
    rebuild();
}

void LocalValueList::follow(AppModel &source)
{
    m_connections << connect(&source, &AppModel::reportsChanged, this, &LocalValueList::rebuild);
    // The selection matters only while no report is named, so the id is tested when the signal
    // arrives rather than when connecting.
    m_connections << connect(&source, &AppModel::selectedReportChanged, this, [this] {
        if (m_reportId.isEmpty())
            rebuild();
    });
}

void LocalValueList::rebuild()
{
    // Starts blank: without a model, with an id that does not parse or with one that matches no
    // report, the rows are emptied and `exists` turns false.
    State state;
    QList<OCRMarkerCandidate> values;
    std::optional<HealthReport> report;
    if (AppModel *model = source()) {
        if (m_reportId.isEmpty()) {
            report = model->selectedReportValue();
        } else if (const auto id = app::view::parseID(m_reportId)) {
            for (const HealthReport &candidate : model->reportList()) {
                if (candidate.id == *id) {
                    report = candidate;
                    break;
                }
            }
        }
    }
    if (report) {
        state.exists = true;
        state.reportId = json::uuidText(report->id);
        state.reportName = recordtext::fileStem(report->fileName);
        state.scanned = report->localScan.has_value();
        if (report->localScan && report->localScan->reportDate) {
            state.dated = true;
            state.reportDate = Fmt::abbreviatedDate(*report->localScan->reportDate);
        }
        values = localvalues::valuesOf(*report);
        state.count = values.size();
        state.marked = std::count_if(values.cbegin(), values.cend(),
                                     [](const OCRMarkerCandidate &value) { return value.needsReview; });
    }
    // Kept in full and in the report's order, so that correctionTexts() also finds values the
    // limit leaves out of the rows.
    m_values = values;
    // Done before the cut, so marked values take the limited places first; the partition is stable
    // and keeps the order within both groups.
    if (m_markedFirst)
        std::stable_partition(values.begin(), values.end(),
                              [](const OCRMarkerCandidate &value) { return value.needsReview; });
    // With 64 values and a limit of 5, `more` is 59 and the first five stay; `count` remains 64.
    if (m_limit > 0 && values.size() > m_limit) {
        const qsizetype more = values.size() - m_limit;
        state.moreText = QStringLiteral("+ ") + rules::countNumber(more) + QStringLiteral(" more on the report's page");
        values.resize(m_limit);
    }
    // The rows are replaced before changed() goes out, so its handlers find both up to date, and
    // before the early return, since a value's text can change while the summary stays equal.
    m_rows->setValues(std::move(values));
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT changed();
}

QVariantMap LocalValueList::correctionTexts(const QString &key) const
{
    for (const OCRMarkerCandidate &value : m_values) {
        if (value.id() != key)
            continue;
        // The C locale writes a decimal point whatever the desktop's language, and the shortest
        // form adds no spare digits: 5.4 gives "5.4".
        return {{QStringLiteral("name"), value.name},
                {QStringLiteral("resultText"), value.resultText},
                {QStringLiteral("numericText"), QLocale::c().toString(value.numericValue, 'f',
                                                                      QLocale::FloatingPointShortest)},
                {QStringLiteral("unit"), value.unit},
                {QStringLiteral("sourcePageText"), QString::number(value.sourcePage)},
                {QStringLiteral("sourceText"), value.rawLine},
                {QStringLiteral("needsReview"), value.needsReview}};
    }
    return {};
}

} // namespace orvu::ui
