#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

namespace orvu::ui {

class HistorySeries;

// Feeds a chart from a HistorySeries (QML: HistoryPlot): the series' points as (date, value) into
// `line` and `dots` (any XY series of the chart, such as LineSeries and ScatterSeries), and the
// series' axes into `dateAxis` and `valueAxis` (CategoryAxis, their labels at the grid lines).
// Follows the series as it changes; the points reach the chart in one replacement each. Made in
// QML, it fills the chart once its properties are all set.
class HistoryPlot : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(orvu::ui::HistorySeries *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(QObject *line READ line WRITE setLine NOTIFY targetsChanged)
    Q_PROPERTY(QObject *dots READ dots WRITE setDots NOTIFY targetsChanged)
    Q_PROPERTY(QObject *dateAxis READ dateAxis WRITE setDateAxis NOTIFY targetsChanged)
    Q_PROPERTY(QObject *valueAxis READ valueAxis WRITE setValueAxis NOTIFY targetsChanged)

public:
    explicit HistoryPlot(QObject *parent = nullptr);

    HistorySeries *history() const;
    void setHistory(HistorySeries *history);
    QObject *line() const { return m_line; }
    void setLine(QObject *line);
    QObject *dots() const { return m_dots; }
    void setDots(QObject *dots);
    QObject *dateAxis() const { return m_dateAxis; }
    void setDateAxis(QObject *axis);
    QObject *valueAxis() const { return m_valueAxis; }
    void setValueAxis(QObject *axis);

    // Puts the series' current points and axes into the chart now.
    Q_INVOKABLE void refresh();

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void historyChanged();
    void targetsChanged();

private:
    QPointer<HistorySeries> m_history;
    QPointer<QObject> m_line;
    QPointer<QObject> m_dots;
    QPointer<QObject> m_dateAxis;
    QPointer<QObject> m_valueAxis;
    QMetaObject::Connection m_connection;
    // False while QML sets the properties of a new plot.
    bool m_complete = true;
};

} // namespace orvu::ui
