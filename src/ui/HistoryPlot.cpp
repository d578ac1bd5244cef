/*
 * Copies a history's points and axes into chart objects that are known only as QObject pointers. A
 * change of the history, of a target or of the series itself ends in refresh(), which rebuilds
 * everything from the current state instead of patching it. Targets of an unexpected type, or
 * already destroyed, are skipped.
 */
#include "HistoryPlot.h"

#include "ScreenObjects.h"

#include <QCategoryAxis>
#include <QXYSeries>

namespace orvu::ui {

namespace {

void setAxis(QObject *target, const longitudinal::ChartAxis &axis)
{
    auto *categories = qobject_cast<QCategoryAxis *>(target);
    if (!categories)
        return;
    // Old labels go first because a category axis refuses a label it already has; the loop walks a
    // returned list, so removing is harmless.
    for (const QString &label : categories->categoriesLabels())
        categories->remove(label);
    // Widen first, so that no category falls outside the range while it is replaced.
    categories->setRange(std::min(axis.min, categories->min()), std::max(axis.max, categories->max()));
    categories->setStartValue(axis.min);
    // Each tick is the upper end of its category: from a start of 0, ticks 10 and 20 give 0 to 10
    // and 10 to 20. There must be a label for each tick.
    for (qsizetype i = 0; i < axis.ticks.size(); ++i)
        categories->append(axis.labels.at(i), axis.ticks.at(i));
    categories->setRange(axis.min, axis.max);
}

} // namespace

HistoryPlot::HistoryPlot(QObject *parent)
    : QObject(parent)
{
}

HistorySeries *HistoryPlot::history() const
{
    return m_history;
}

void HistoryPlot::setHistory(HistorySeries *history)
{
    if (m_history == history)
        return;
    // Without this the previous history would go on triggering refreshes here.
    disconnect(m_connection);
    m_history = history;
    if (history)
        m_connection = connect(history, &HistorySeries::seriesChanged, this, &HistoryPlot::refresh);
    Q_EMIT historyChanged();
    refresh();
}

void HistoryPlot::setLine(QObject *line)
{
    m_line = line;
    Q_EMIT targetsChanged();
    refresh();
}

void HistoryPlot::setDots(QObject *dots)
{
    m_dots = dots;
    Q_EMIT targetsChanged();
    refresh();
}

void HistoryPlot::setDateAxis(QObject *axis)
{
    m_dateAxis = axis;
    Q_EMIT targetsChanged();
    refresh();
}

void HistoryPlot::setValueAxis(QObject *axis)
{
    m_valueAxis = axis;
    Q_EMIT targetsChanged();
    refresh();
}

void HistoryPlot::classBegin()
{
    m_complete = false;
}

void HistoryPlot::componentComplete()
{
    m_complete = true;
    refresh();
}

void HistoryPlot::refresh()
{
    // Between classBegin() and componentComplete() the setters' calls stop here, so a
    // half-configured plot draws nothing.
    if (!m_complete)
        return;
    QList<QPointF> points;
    // Without a history the empty list clears both series, while the axes keep their last range
    // and labels.
    if (m_history) {
        const QList<HistoryPoint> &series = m_history->series()->records();
        points.reserve(series.size());
        for (const HistoryPoint &point : series)
            points.append(QPointF(double(point.date.toMSecsSinceEpoch()), point.value));
        setAxis(m_dateAxis, m_history->dateAxis());
        setAxis(m_valueAxis, m_history->valueAxis());
    }
    for (QObject *target : {m_line.data(), m_dots.data()}) {
        if (auto *xy = qobject_cast<QXYSeries *>(target))
            xy->replace(points);
    }
}

} // namespace orvu::ui
